// The application's services for the other subsystems: the current document, the text editor, the action
// editor windows, the SQL Query window, the data-source browser, the status bar and the bars of the main
// frame.

#include "browser/common/DataSourceDescriptor.h"
#include "platform/DocTemplate.h"
#include "platform/MdiChildFrame.h"
#include "platform/View.h"
#include "shell/ActionWindowDoc.h"
#include "shell/AdminApplication.h"
#include "shell/DocTemplates.h"
#include "shell/MainFrame.h"
#include "shell/WorkspaceWnd.h"
#include "shell/resources/AppFileIds.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/FindServices.h"
#include "shell/services/SnippetServices.h"
#include "shell/services/SqlQueryServices.h"

#include <QMdiArea>

using namespace AppFileIds;

namespace {

// The one frame of the SQL Query document; null when the window is not open.
MdiChildFrame* SqlQueryFrame(const CAdminApplication& application) {
    DocTemplate* sqlQuery = application.SqlQueryTemplate();
    // The emptiness test has to come before first(), which needs at least one document in the
    // list. The frame can still be null, so callers test the result.
    if (!sqlQuery || sqlQuery->Documents().isEmpty()) return nullptr;
    return sqlQuery->Documents().first()->FirstFrame();
}

}  // namespace

void CAdminApplication::SetCurrentDocument(CVessaDocument* document) {
    // The member is a QPointer: it does not own the document and turns null when the document is
    // destroyed, so GetCurrentDocument then answers null instead of a dangling pointer.
    currentDocument_ = document;
}

CVessaDocument* CAdminApplication::GetCurrentDocument() const {
    return currentDocument_.data();
}

Document* CAdminApplication::OpenTextDocument(const QString& path) {
    // Index 1 is used below, so a single registered template is not enough.
    if (DocTemplates().size() < 2) return nullptr;
    return DocTemplates()[1]->OpenDocumentFile(path);
}

View* CAdminApplication::OpenTextFile(const QString& path) {
    // The opened document is only tested for null. The view returned comes from whichever child
    // frame is active afterwards, so the result depends on the opening having activated the file's
    // window.
    if (DocTemplates().size() < 2 || !DocTemplates()[1]->OpenDocumentFile(path)) return nullptr;
    CMainFrame* main = GetMainFrame();
    MdiChildFrame* frame = main ? main->ActiveChild() : nullptr;
    return frame ? frame->GetActiveView() : nullptr;
}

ISnippetView* CAdminApplication::GetSnippetView() const {
    CMainFrame* main = GetMainFrame();
    CWorkspaceWnd* workspace = main ? main->Workspace() : nullptr;
    // The cast also gives null when the pane does not exist or does not implement ISnippetView.
    return workspace ? dynamic_cast<ISnippetView*>(workspace->Tree(WorkspaceTreeKind::Snippets)) : nullptr;
}

void CAdminApplication::OpenSqlQueryWindow() {
    // At most one SQL Query document is opened from here. When there is one already the call does
    // nothing, not even bring it forward; ActivateSqlQueryWindow does that.
    if (!SqlQueryTemplate() || HasSqlQueryDocument()) return;
    if (Document* document = SqlQueryTemplate()->OpenDocumentFile(QString()))
        document->SetTitle(LoadResourceString(IDS_SQL_QUERY_TITLE));
}

bool CAdminApplication::CanOpenSqlQueryWindow() const {
    // A template can exist with empty factories, so its presence alone does not answer the
    // question.
    return SqlQueryTemplate() && SqlQueryTemplate()->CanCreateDocuments();
}

bool CAdminApplication::HasSqlQueryDocument() const {
    return SqlQueryTemplate() && !SqlQueryTemplate()->Documents().isEmpty();
}

void CAdminApplication::ActivateSqlQueryWindow() {
    MdiChildFrame* frame = SqlQueryFrame(*this);
    CMainFrame* main = GetMainFrame();
    if (!frame || !main) return;
    // Only a hidden frame goes through showNormal; a visible one keeps its window state and is
    // just activated.
    if (frame->isHidden()) frame->showNormal();
    main->MDIActivate(frame);
}

bool CAdminApplication::IsSqlQueryWindowActive() const {
    MdiChildFrame* frame = SqlQueryFrame(*this);
    // The frame is tested first because both sides of the comparison could be null: with no SQL
    // Query window and no active child, the equality alone would answer true.
    return frame && GetMainFrame() && GetMainFrame()->ActiveChild() == frame;
}

void CAdminApplication::ShowDataSourceInStatusBar(const QString& name) {
    CMainFrame* main = GetMainFrame();
    // Panes count from zero, so pane 1 exists only when there are at least two.
    if (!main || main->PaneCount() < 2) return;
    // The two-argument arg() fills both places in one pass, so a name that itself contains "%1" is
    // shown as it is.
    main->SetPaneText(1, name.isEmpty()
                             ? QString()
                             : QStringLiteral("%1: %2").arg(LoadResourceString(IDS_DATA_SOURCE_LABEL), name));
}

void CAdminApplication::SetBarVisible(QWidget* bar, bool show) {
    if (CMainFrame* main = GetMainFrame()) main->SetBarVisible(bar, show);
}

IActionWindow* CAdminApplication::OpenActionWindow(ResourceId templateId, IActionItem* item, intptr_t data) {
    // The row in kActionTemplates serves as the index into actionTemplates_, so the templates must
    // have been added in the order of that table. IDR_SEARCH_ACTION, for example, is row 1 and
    // needs its template at index 1.
    const int index = ActionTemplateIndex(templateId);
    DocTemplate* actionTemplate = index < 0 ? nullptr : GetActionTemplate(index);
    Document* document = actionTemplate ? actionTemplate->OpenDocumentFile(QString()) : nullptr;
    MdiChildFrame* frame = document ? document->FirstFrame() : nullptr;
    auto* window = frame ? dynamic_cast<IActionWindow*>(frame->GetActiveView()) : nullptr;
    // A failure at any step above carries a null down to here, so this one test covers an unknown
    // id, a document that was not created, a missing frame and a view of another kind.
    if (!window) return nullptr;
    // The document gets the item before the view loads it, so it already holds the item while
    // LoadAction runs. The cast is needed because a builder's factories may supply a document of
    // another class.
    if (auto* actionDocument = dynamic_cast<CActionWindowDoc*>(document))
        actionDocument->SetActionItem(item, data);
    window->LoadAction(item, data);
    // Loading may grow the editor (a condition shown as an expression).
    frame->KeepInsideArea();
    // A window opened without an item gets the commands of the kResults type.
    const int32_t type = item ? item->GetActionType() : action_type::kResults;
    window->SetCommandSet(type);
    // This comes after the item and the command set are in place; a window of the kAssign type is
    // left out.
    if (type != action_type::kAssign) window->RefreshPropertiesBar();
    return window;
}

QList<DocTemplate*> CAdminApplication::ActionWindowTemplates(bool withHtmlWindow) const {
    // This is a copy, so appending the HTML template below leaves the application's own array and
    // its indexes unchanged. The pointers handed out stay owned by the application.
    QList<DocTemplate*> templates = actionTemplates_;
    if (withHtmlWindow && htmlTemplate_) templates << htmlTemplate_.get();
    return templates;
}

void CAdminApplication::SendActionToSqlQuery(IActionItem* item) {
    MdiChildFrame* frame = SqlQueryFrame(*this);
    if (auto* window = frame ? dynamic_cast<ISqlQueryWindow*>(frame->GetActiveView()) : nullptr)
        window->ShowActionSql(item);
}

int CAdminApplication::OpenFindDialog(const FindScope& scope) {
    return GetMainFrame() ? GetMainFrame()->OpenFindDialog(scope) : 0;
}

int CAdminApplication::OpenReplaceDialog(const FindScope& scope) {
    return GetMainFrame() ? GetMainFrame()->OpenReplaceDialog(scope) : 0;
}

bool CAdminApplication::IsDataSourceOpen(const CDSPref& descriptor) const {
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    return browser != nullptr && browser->IsDataSourceOpen(descriptor);
}

void CAdminApplication::OpenDataSource(const CDSPref& descriptor, std::function<void(bool open)> opened) {
    // With a browser the callback is handed on to it. Without one it is called with false before
    // this function returns, so a caller must be ready for an answer during the call.
    if (IDataSourceBrowser* browser = GetDataSourceBrowser())
        browser->OpenDataSource(descriptor, std::move(opened));
    else if (opened)
        opened(false);
}

void CAdminApplication::OpenDataSourceOfSpec(TQuerySpecification* specification,
                                             std::function<void(bool open)> opened) {
    // The descriptor is owned here and destroyed on return, so nothing that receives it by
    // reference may hold on to that reference for a later answer. No specification, or none that
    // yields a descriptor, answers false at once.
    std::unique_ptr<CDSPref> descriptor = specification ? MakeDSPrefFromSpec(*specification) : nullptr;
    if (descriptor != nullptr)
        OpenDataSource(*descriptor, std::move(opened));
    else if (opened)
        opened(false);
}

void CAdminApplication::SelectDataSource(const CDSPref& descriptor) {
    if (IDataSourceBrowser* browser = GetDataSourceBrowser()) browser->SelectDataSource(descriptor);
}

void CAdminApplication::SelectDataSourceOfSpec(TQuerySpecification* specification) {
    if (std::unique_ptr<CDSPref> descriptor = specification ? MakeDSPrefFromSpec(*specification) : nullptr)
        SelectDataSource(*descriptor);
}

const CTableInfo* CAdminApplication::FindTableInfo(const QString& name) const {
    return FindCurrentTable(name);
}

const CColumnInfo* CAdminApplication::FindColumnInfo(const QString& table, const QString& column) const {
    return FindCurrentColumn(table, column);
}
