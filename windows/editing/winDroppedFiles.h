#pragma once
// The multiple-files import sheet: asks once for a category and a syntax, then stores each
// file of modExtra::arDroppedFiles as a new snippet (title: the file's name, trimmed; code: its
// whole text; both dates: the moment it is stored), one insert and one commit per file.
//
// The main window's drop handler shows it with ShowModalWithin over the main window and waits
// for it to close. One window at a time, made afresh for every drop (its pop-ups are filled at
// each opening); however it closes, the path list is emptied. Nothing is refreshed afterwards.
//
// The import runs as a cooperative thread, so the window keeps painting and answering between
// files; OK does nothing while it runs, and Cancel stops it between two files (those stored stay
// stored). A file that cannot be read (gone, not a regular file, over 20 MB) is skipped; once
// the others are stored, one message lists what was skipped and why.
//
// An insert that fails stops the import with a message and keeps the window open; the files
// stored before it stay stored and a second OK goes on from the file that failed.
//
// 441 x 200, not resizable.

#include "framework/Window.h"

#include <QStringList>

#include <memory>

class IntelliCanvas;
class OKCancelControl;
class QComboBox;
class QLabel;

class winDroppedFiles : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made and opened) when none is open. Closing the window
    // destroys it.
    static winDroppedFiles *instance();
    // The open window, else nullptr.
    static winDroppedFiles *existing();

    ~winDroppedFiles() override;

    IntelliCanvas *const IntelliCanvas1;
    QLabel *const Label1;
    QLabel *const Label2;
    QLabel *const Label3;
    QComboBox *const popCategories;
    QComboBox *const popSyntaxes;
    OKCancelControl *const OKCancelControl1;

    void OKCancelControl1_OKButtonClicked();
    void OKCancelControl1_CancelButtonClicked();

    // An import started by OK is still going.
    bool importing() const;
    // Lines naming dropped files that are not in the list, for the message at the end of the
    // import.
    void leaveOut(const QStringList &lines);

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;

private:
    winDroppedFiles();
    class Import;

    // The body of the import: stores the files from stored_ on.
    void importFiles();

    std::unique_ptr<Import> import_;
    // Paths of the list already stored (or skipped) by this window, from the first.
    int stored_ = 0;
    // One line for each file skipped, for the message at the end.
    QStringList skipped_;
};
