#pragma once
// The application object: start-up, quit and unhandled exceptions.
//
// run() raises Event_Open once and then runs the event loop. When the loop ends (the last
// window closed, or a quit request, which first closes the open windows) Event_Close runs,
// exactly once for the life of the object. Every event goes through notify(): an exception
// that escapes a handler ends that handler and goes to Event_UnhandledException, and the
// event loop goes on; so do the exceptions that the framework's event dispatch and the
// cooperative threads catch.
//
// The constructor installs the quit hook (quitHook::quitProgram quits this application).
// The main window is made through the factory of MainWindowHost, installed by the program
// before run(). From run() on, SIGTERM, SIGINT and SIGHUP quit like the last window closing;
// while a message or another modal window holds its own loop (a start-up message before the
// event loop runs, a question in a handler), they close the windows, run the close step and
// end the process there, since nothing below that loop may go on.

#include <QApplication>

#include <exception>
#include <memory>

class QuitSignals;

class App : public QApplication {
    Q_OBJECT
public:
    App(int &argc, char **argv);
    ~App() override;

    // Writes the settings into the preference list ("silentUpdate" as true in builds other
    // than final), writes the preference file, closes the database and removes the
    // attachment copies. A run refused its database (another copy holds it) does none of it.
    void Event_Close();
    // Reads the preference file. When another running copy holds the stored database folder
    // (and Shift is not held), says so and opens no window, changing no file. Otherwise
    // removes attachment copies left by an earlier run, prepares the user folder
    // Documents/"Kolvane", reads the preferences into the settings, and shows the first window: the database-folder window when Shift is held,
    // when no location is stored, or (after a message) when the stored folder is missing or
    // is no absolute path; otherwise the main window.
    void Event_Open();
    // Shows the error report with the location "General Exception". True: handled, the
    // program goes on.
    bool Event_UnhandledException(const std::exception &error);

    // The running build's stage code: 0 development, 1 alpha, 2 beta, 3 final.
    int StageCode() const;

    // Turns the quit signals on, raises Open (an exception in it goes to the
    // unhandled-exception step), then runs the event loop; returns its exit code, 1 for a
    // run refused its database. When Open
    // left no window open (its failure was reported), the program quits in order at once.
    int run();
    // Quits once the event loop runs (a request made before it starts waits for it).
    void Quit();

    bool notify(QObject *receiver, QEvent *event) override;

private:
    // The unhandled-exception step for an exception caught on its way out of a handler.
    void reportEscaped(std::exception_ptr error);
    void closeOnce();
    // What SIGTERM, SIGINT and SIGHUP do.
    void quitSignalArrived();
    bool closed_ = false;
    bool inEventLoop_ = false; // exec() runs
    bool quitAsked_ = false; // a quit was asked for; one asked before exec() is asked again
    std::unique_ptr<QuitSignals> quitSignals_;
};
