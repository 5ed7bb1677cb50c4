#pragma once
// The database-folder window: proposes a folder (the stored location, else Documents),
// lets the user pick another one, and on Continue with a writable folder stores it as the
// location ("dbLocation" in the preference list), opens the main window and closes.
// Closing it any other way quits the program. A folder whose path holds a line break
// cannot be stored: choosing it shows a message and keeps the current choice.
//
// Controls keep the positions they are given, in window coordinates, with locks applied on
// resize (fw::WindowGeometry).

#include <QString>
#include <QWidget>

#include <memory>

class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;
namespace fw {
class Canvas;
class WindowGeometry;
}

class winWelcome : public QWidget {
    Q_OBJECT
public:
    // The one window, made on first use (which runs Event_Open); closing destroys it.
    static winWelcome *instance();
    // The window when it exists, else nullptr.
    static winWelcome *existing();

    ~winWelcome() override;

    // The proposed folder, as an absolute path; empty when none is proposed.
    QString f;

    QGroupBox *const GroupBox1;
    QLabel *const lblDBLocation;
    QPushButton *const btnSelectFolder;
    QPushButton *const btnOK;
    fw::Canvas *const KolvaneLogoCanvas;
    QLabel *const Label2;
    QLabel *const Label3;

    void Event_Open();
    void Event_Close();
    void btnSelectFolder_Action();
    void btnOK_Action();
    void KolvaneLogoCanvas_Paint(QPainter *g);

    // The logo picture, loaded from the Resources folder on first use; null when missing.
    static const QImage &kolvane64NLogo();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    winWelcome();
    // True for a path that can be stored; otherwise tells the user why not (a line break)
    // and returns false.
    bool isStorableLocation(const QString &path);
    // The location label shows the path on one line, elided in the middle to the label's
    // width (again when the window is resized); its tooltip holds the whole path.
    void showLocation(const QString &path);
    void elideLocation();

    std::unique_ptr<fw::WindowGeometry> geometry_;
    QString shownLocation_;
    bool continued_ = false; // Continue succeeded: closing does not quit
};
