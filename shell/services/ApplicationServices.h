#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/OpenRead.h"
#include "platform/Resources.h"

class CDSPref;
class CVessaDocument;
class DocTemplate;
class Document;
class IActionItem;
class IActionWindow;
class IActionsWindow;
class IProjectView;
class ISnippetView;
class QWidget;
class TQuerySpecification;
class View;
struct FindScope;

// What the shell, the action tree and the action editors ask of the application: the current document,
// opening files, the data-source browser's current data source and the status bar, the SQL Query window,
// the find dialogs, the action editor windows and the Help menu's links. The program's application object
// implements it.
class IApplicationServices {
  public:
    virtual ~IApplicationServices() = default;

    virtual void SetCurrentDocument(CVessaDocument* document) = 0;
    // The document whose action window opens or activates next; null when none or closed.
    virtual CVessaDocument* GetCurrentDocument() const = 0;
    // Opens the files in order as one File Open of several files (sharing the convert answer).
    virtual void OpenFiles(const QStringList& paths) = 0;
    // A project path goes to the project, every other to the document templates; null when nothing opened.
    virtual Document* OpenDocumentFile(const QString& path, OpenRead read = OpenRead::kWhole) = 0;
    virtual void OpenProject(const QString& path) = 0;
    // A text file's first save: the open project may take it.
    virtual void AddFileToProject(const QString& path, QWidget* textView) = 0;
    // Opens the file in a text editor window; that window's view, null when nothing opened.
    virtual View* OpenTextFile(const QString& path) = 0;
    // Whether the file opens in the text editor (its extension is one of the text file types).
    virtual bool IsTextFileType(const QString& path) const = 0;
    // An application file's first save, from its actions window.
    virtual void AddFileToProject(const QString& path, IActionsWindow* window) = 0;
    // The Project pane; null while there is none.
    virtual IProjectView* GetProjectView() const = 0;
    // Whether a query document of the previous version is converted.
    virtual bool AskConvertOldDocument() = 0;
    virtual void ShowDataSourceInStatusBar(const QString& name) = 0;

    virtual bool IsDataSourceOpen(const CDSPref& descriptor) const = 0;
    // Open the data source in the browser and make it current, returning at once; opened (may be empty) is
    // told whether it is open once that is known, false at once without a browser or a data source.
    virtual void OpenDataSource(const CDSPref& descriptor, std::function<void(bool open)> opened) = 0;
    virtual void OpenDataSourceOfSpec(TQuerySpecification* specification,
                                      std::function<void(bool open)> opened) = 0;
    virtual void SelectDataSource(const CDSPref& descriptor) = 0;
    virtual void SelectDataSourceOfSpec(TQuerySpecification* specification) = 0;

    virtual bool CanOpenSqlQueryWindow() const = 0;
    virtual bool HasSqlQueryDocument() const = 0;
    virtual void OpenSqlQueryWindow() = 0;
    virtual void ActivateSqlQueryWindow() = 0;
    virtual bool IsSqlQueryWindowActive() const = 0;
    virtual void SendActionToSqlQuery(IActionItem* item) = 0;

    virtual int OpenFindDialog(const FindScope& scope) = 0;
    virtual int OpenReplaceDialog(const FindScope& scope) = 0;

    virtual IActionWindow* OpenActionWindow(ResourceId templateId, IActionItem* item, intptr_t data) = 0;
    // The templates of the action editor windows; with the HTML window's template when asked for.
    virtual QList<DocTemplate*> ActionWindowTemplates(bool withHtmlWindow) const = 0;
    virtual DocTemplate* HtmlWindowTemplate() const = 0;

    // The Snippets pane; null while there is none.
    virtual ISnippetView* GetSnippetView() const = 0;

    // Lists the link files in the Help menu's links submenu.
    virtual void BuildLinksMenu(std::vector<MenuItem>& menu) = 0;
};

// The running application's services; null while none runs (the action tree's own tests).
IApplicationServices* GetApplicationServices();
