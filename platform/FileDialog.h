#pragma once

// File dialogs that take the platform's filter strings, and opening a file or URL with the desktop's
// program. A responder can be installed to answer dialogs without showing a window.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

struct FileDialogRequest {
    bool open = true;        // false: a Save dialog
    bool multiple = false;   // several files may be chosen (Open only)
    bool mustExist = false;  // chosen files must exist (Open only)
    QString title;
    QString folder;          // initial folder; empty for the current one
    QString fileName;        // initial file name
    QString defaultSuffix;   // without the dot; added to a name typed without one
    QStringList filters;     // in Qt's form, "Name (*.a *.b)"
    int selectedFilter = 0;  // index into filters
};

struct FileDialogResult {
    bool accepted = false;
    QStringList paths;
    int selectedFilter = -1;
    // The window that asked closed while the dialog was open (the dialog went with it): nothing was chosen,
    // and nothing of that window may be used.
    bool ownerGone = false;
};

using FileDialogResponder = std::function<FileDialogResult(const FileDialogRequest&)>;

// Installs (or, with an empty function, removes) the responder; returns the one it replaces.
FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);

// The dialog over its owner, the window that waits for the path; the main window when the choice belongs
// to no window of its own.
FileDialogResult RunFileDialog(const FileDialogRequest& request, QWidget* owner);

// One filter from a name and a pattern list: ("Text Files (*.txt)", "*.txt;*.htm") gives
// "Text Files (*.txt *.htm)"; a pattern list in parentheses at the end of the name is replaced.
QString MakeFileFilter(const QString& name, const QString& patterns);
// Filters from a "name|patterns|name|patterns||" string.
QStringList ParseFileFilters(const QString& filterString);

// Reason why the desktop's opener did not open a target, in words for the user.
using DesktopOpenFailure = std::function<void(const QString& reason)>;
// Opens a path or a URL with the program the desktop associates with it; false when it cannot be
// tried. The opener runs on its own: when it cannot start or ends with a failure status, onFailure
// hears why afterwards. A responder, when installed, answers in its place (headless tests).
bool OpenWithDesktop(const QString& pathOrUrl, DesktopOpenFailure onFailure = {});
using DesktopOpenResponder = std::function<bool(const QString& pathOrUrl)>;
// Installs (or, with an empty function, removes) the responder; returns the one it replaces.
DesktopOpenResponder SetDesktopOpenResponder(DesktopOpenResponder responder);
