#pragma once
// The release-notes window that the update offer opens: shows the web site's release-notes
// page, loaded anew each time the window opens, with "&Update" (opens the download page; the
// program goes on) and "Close". The page is read up to clsAutoUpdate's cap (1 MiB); when it
// cannot be had (a larger one too) the viewer says so and why, as plain text. The page is outside text: it is
// rendered without scripts and without loading anything it refers to (pictures, style
// sheets), and only its http and https links open, in the system's browser.

#include "framework/Window.h"

class QPushButton;
class QTextBrowser;
class QUrl;

class winUpdate : public fw::Window {
    Q_OBJECT
public:
    // The open window, or a new one (made and opened) when none is open. Closing the window
    // destroys it.
    static winUpdate *instance();
    // The open window, else nullptr.
    static winUpdate *existing();

    ~winUpdate() override;

    QTextBrowser *ReleaseNotesField;
    QPushButton *btnUpdate;
    QPushButton *btnCancel;

signals:
    // The release-notes page has arrived (or failed) and is shown.
    void notesLoaded();

private:
    winUpdate();

    void ReleaseNotesField_Open();
    void ReleaseNotesField_LinkClicked(const QUrl &link);
    void btnUpdate_Action();
    void btnCancel_Action();
};
