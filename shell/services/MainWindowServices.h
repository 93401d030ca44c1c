#pragma once

#include "platform/CommandTarget.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class CPropertyDlgPage;
class IWordWrapNotify;
class QWidget;
struct FindScope;

// What the windows above the shell ask of the program's main window: the Properties bar, the Find and
// Replace texts and dialogs, Word Wrap, the current tool of the Actions palette, the check for files changed
// by other programs, the Project pane's marks and the Workspace bar's tabs. The main frame implements it.
class IMainWindowServices {
  public:
    virtual ~IMainWindowServices() = default;

    // The Properties bar shows pages of the caller's selection under a caption. The Show forms toggle the
    // bar and set the pages when it is then visible; the Set forms change only a visible bar. The pages stay
    // the caller's, which must clear the bar before it destroys them.
    virtual bool IsPropertiesBarVisible() const = 0;
    virtual void ShowPropertiesBar(bool show) = 0;
    virtual void TogglePropertiesBar() = 0;
    virtual void ShowPropertiesPage(CPropertyDlgPage* page, const QString& caption) = 0;
    virtual void SetPropertiesPage(CPropertyDlgPage* page, const QString& caption) = 0;
    virtual void ShowPropertiesPages(const QList<CPropertyDlgPage*>& pages, const QString& caption) = 0;
    virtual void SetPropertiesPages(const QList<CPropertyDlgPage*>& pages, const QString& caption) = 0;
    virtual void ClearPropertiesPages() = 0;
    virtual void RemoveAllPropertyPages() = 0;

    // The texts the Find and Replace dialogs start with; each keeps only the first line it is given.
    virtual const QString& FindText() const = 0;
    virtual void SetFindText(const QString& text) = 0;
    virtual const QString& ReplaceFindText() const = 0;
    virtual void SetReplaceFindText(const QString& text) = 0;
    // Runs the Find or Replace dialog over the scope; 0 when it does not run.
    virtual int OpenFindDialog(const FindScope& scope) = 0;
    virtual int OpenReplaceDialog(const FindScope& scope) = 0;

    virtual bool IsWordWrapOn() const = 0;
    // False when the listener is already registered.
    virtual bool RegisterWordWrapNotify(IWordWrapNotify* listener) = 0;
    // False when the listener was not registered.
    virtual bool UnregisterWordWrapNotify(IWordWrapNotify* listener) = 0;

    // The tool chosen in the Actions palette: Select, or the kind of action an action tree inserts next.
    virtual int32_t CurrentTool() const = 0;
    virtual void SetCurrentTool(CommandId id) = 0;

    // Asks about every document whose file changed on disk (and, with offerModified, every modified one)
    // whose path is in the list (every path when none is given), reloading those the user wants.
    virtual void CheckForOutsideChanges(bool offerModified, const QStringList* paths = nullptr) = 0;
    // While 0 the check does nothing (a rewrite of many files in progress).
    virtual int32_t OutsideChangeCheck() const = 0;
    virtual void SetOutsideChangeCheck(int32_t on) = 0;

    // A text view now shows the path (null: no view shows it any more); the project tree marks its item.
    virtual void NotifyProjectTextViewOpened(const QString& path, QWidget* view) = 0;
    // Shows the Workspace bar with the tree's tab enabled and in front.
    virtual void ShowWorkspaceTab(WorkspaceTreeKind kind) = 0;
};

// The main window's services; null while the program's main window is none (tests without it, or once it
// has gone).
IMainWindowServices* GetMainWindowServices();
