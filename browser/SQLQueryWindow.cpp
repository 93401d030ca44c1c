/*
 * Builds the SQL Query child window, with toolbar, SQL text, results and status bar from top to
 * bottom, and passes texts, results and status between the document and the views. Names and
 * actions dropped on the window arrive as messages and reach the SQL text through callbacks that
 * the document may run later, so these hold a guarded pointer to the window and do nothing once it
 * is gone. InstallSqlQueryWindow must run before the program can create such windows through its
 * factories.
 */
#include "browser/SQLQueryWindow.h"

#include "actions/ActionDragList.h"
#include "actions/ActionItem.h"
#include "browser/SQLQueryDocument.h"
#include "browser/SQLQueryResultsView.h"
#include "browser/SQLQueryTextView.h"
#include "browser/SQLQueryToolBar.h"
#include "browser/common/DataSourceDragList.h"
#include "browser/resources/SQLQueryIds.h"
#include "platform/DocTemplate.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "shell/DocTemplates.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace SQLQueryIds;

namespace {

constexpr int kTextViewHeight = 100;
constexpr int kResultsViewHeight = 160;
constexpr int kPaneWidth = 100;

// The outer size of the last SQL Query window, for the next one.
QSize& RememberedSize() {
    // One value shared by all these windows; it starts at the default size and lasts as long as
    // the program runs.
    static QSize size = CSQLQueryWindow::kDefaultSize;
    return size;
}

// Relies on the order of the action type values: whatever lies from kSearch to kDirectDbms, both
// included, counts as a database action.
bool IsDatabaseAction(int32_t type) {
    return type >= action_type::kSearch && type <= action_type::kDirectDbms;
}

}  // namespace

CSQLQueryWindow::CSQLQueryWindow() {
    SetMinTrackSize(kMinTrackSize);
}

CSQLQueryWindow::~CSQLQueryWindow() = default;

QSize CSQLQueryWindow::NextWindowSize() {
    return RememberedSize();
}

void CSQLQueryWindow::PreCreateWindow(CreateStruct& create) {
    create.size = RememberedSize();
}

bool CSQLQueryWindow::OnCreateClient(const CreateContext& context) {
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new CSQLQueryToolBar(client);
    layout->addWidget(toolBar_);
    splitter_ = new QSplitter(Qt::Vertical, client);
    layout->addWidget(splitter_, 1);
    textView_ = dynamic_cast<CSQLQueryTextView*>(context.CreateView(splitter_));
    if (textView_ == nullptr || context.document == nullptr) {
        delete client;
        return false;
    }
    // The context is asked for the text view only, so the results view is made here and has to be
    // added to the document explicitly.
    resultsView_ = new CSQLQueryResultsView(splitter_);
    context.document->AddView(resultsView_);
    splitter_->setSizes({kTextViewHeight, kResultsViewHeight});
    statusBar_ = new QStatusBar(client);
    for (int pane = 0; pane < 3; ++pane) {
        panes_[pane] = new QLabel(statusBar_);
        // Pane 0 takes the free width for messages; panes 1 and 2, for the total and the current
        // row, keep a fixed width at the right.
        if (pane == 0) {
            statusBar_->addWidget(panes_[pane], 1);
        } else {
            panes_[pane]->setFixedWidth(kPaneWidth);
            statusBar_->addPermanentWidget(panes_[pane]);
        }
    }
    layout->addWidget(statusBar_);
    setWidget(client);
    SetActiveView(textView_);
    // Naming this window as the context ends the connection when the window is destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FollowFocus(now); });
    // Done last, because a successful choice writes the data source's name into the toolbar made
    // above.
    UseSelectedDataSource(dynamic_cast<CSQLQueryDocument*>(context.document));
    return true;
}

// Only focus inside one of the two views changes the active view; a move to the toolbar or to
// another window keeps the last one.
void CSQLQueryWindow::FollowFocus(QWidget* focused) {
    if (focused == nullptr || resultsView_ == nullptr || textView_ == nullptr) return;
    if (resultsView_->isAncestorOf(focused))
        SetActiveView(resultsView_);
    else if (textView_->isAncestorOf(focused))
        SetActiveView(textView_);
}

void CSQLQueryWindow::resizeEvent(QResizeEvent* event) {
    MdiChildFrame::resizeEvent(event);
    // Each resize is recorded, so the next window takes the size of the one resized last, not of
    // the one closed last.
    RememberedSize() = size();
}

void CSQLQueryWindow::OnMDIActivate(bool active, MdiChildFrame* other) {
    MdiChildFrame::OnMDIActivate(active, other);
    CSQLQueryDocument* document = GetDocument();
    IApplicationServices* application = GetApplicationServices();
    // Coming to the front makes the document's data source the application's selection; a document
    // without one leaves that selection alone.
    if (active && document != nullptr && application != nullptr && !document->GetDescriptor().IsUnset())
        application->SelectDataSource(document->GetDescriptor());
}

bool CSQLQueryWindow::OnWindowMessage(uint32_t message, WPARAM, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_COLUMNS_DROP:
            OnColumnsDrop(lParam);
            break;
        case WM_TREE_DROP:
            OnTreeDrop(lParam);
            break;
        default:
            return false;
    }
    // A drop message is answered with 1 even when its payload was ignored.
    answer = 1;
    return true;
}

// Dropping names of the data source in use keeps its connection and the work not yet committed. Names of
// another data source go in once the switch is done, which may wait for a commit: the names and the drop
// point are taken now, since the payload goes with the drop and the selection may change meanwhile.
void CSQLQueryWindow::OnColumnsDrop(LPARAM payload) {
    const auto* dropped = reinterpret_cast<const CDataSourceDragList*>(payload);
    if (dropped == nullptr) return;
    QStringList names;
    // Without a browser the names stay empty: the data source may still be switched, but
    // InsertDroppedNames then inserts nothing.
    if (IDataSourceBrowser* browser = GetDataSourceBrowser()) browser->GetSelectedNames(names);
    // Names and point are captured by value; selected names ID and NAME become "ID,NAME".
    const auto insert = [window = QPointer<CSQLQueryWindow>(this), text = names.join(QLatin1Char(',')),
                         point = dropped->dropPoint] {
        if (window != nullptr && window->textView_ != nullptr)
            window->textView_->InsertDroppedNames(text, point);
    };
    CSQLQueryDocument* document = GetDocument();
    const CDSPref* source = dropped->GetDataSource();
    if (document != nullptr && source != nullptr && !source->IsSame(&document->GetDescriptor()))
        document->SetDataSource(*source, insert);
    else
        insert();
}

void CSQLQueryWindow::OnTreeDrop(LPARAM payload) {
    const auto* dropped = reinterpret_cast<const CActionDragList*>(payload);
    // Only a single dragged action is taken; a drop of several is ignored.
    if (dropped != nullptr && dropped->GetCount() == 1) TakeAction(dropped->GetAt(0));
}

// Returns 1 when the action is accepted and 0 when it is not: silently for an item without a
// specification, with a notice for a type that is no database action. The SQL comes through the
// callback, so 1 does not promise that text has been appended.
int CSQLQueryWindow::TakeAction(IActionItem* item) {
    TQuerySpecification* specification = item != nullptr ? item->GetSpecification() : nullptr;
    if (specification == nullptr) return 0;
    if (!IsDatabaseAction(item->GetActionType())) {
        NoticeFor(this, IDS_ONLY_DATA_SOURCE_ACTIONS, MB_ICONSTOP);
        return 0;
    }
    CSQLQueryDocument* document = GetDocument();
    if (resultsView_ != nullptr && document != nullptr)
        document->GenerateActionSql(specification, [window = QPointer<CSQLQueryWindow>(this)](
                                                       const QString& text, TextEncoding encoding) {
            if (window != nullptr) window->AppendQueryText(text, encoding);
        });
    // Brings this window to the front, since the action may have been sent while another one was
    // active.
    if (MdiFrameWindow* main = MainMdiFrame()) main->MDIActivate(this);
    return 1;
}

// A new window starts on the data source the user points at in the Data Sources pane.
void CSQLQueryWindow::UseSelectedDataSource(CSQLQueryDocument* document) {
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    CDSPref selected;
    // The order of the tests matters: GetSelectedDataSource fills in selected, which SetDataSource
    // then uses. A document that already has a data source keeps it, and the label changes only
    // when the switch has succeeded.
    if (document == nullptr || !document->GetDescriptor().IsUnset() || browser == nullptr ||
        !browser->GetSelectedDataSource(selected) || !document->SetDataSource(selected))
        return;
    SetDataSourceLabel(document->GetDescriptor().Name);
}

CSQLQueryDocument* CSQLQueryWindow::GetDocument() const {
    return dynamic_cast<CSQLQueryDocument*>(GetActiveDocument());
}

QString CSQLQueryWindow::GetMaxMatchesText() const {
    return toolBar_ != nullptr ? toolBar_->GetMaxMatchesText() : QString();
}

void CSQLQueryWindow::SetDataSourceLabel(const QString& text) {
    if (toolBar_ != nullptr) toolBar_->SetDataSourceLabel(text);
}

// Without a text view the caller's text is left as it was.
void CSQLQueryWindow::GetQueryText(QString& text) const {
    if (textView_ != nullptr) text = textView_->GetQueryText();
}

TextEncoding CSQLQueryWindow::QueryTextEncoding() const {
    return textView_ != nullptr ? textView_->Encoding() : TextEncoding::Utf8;
}

// A window without a text view counts as empty.
bool CSQLQueryWindow::IsQueryTextEmpty() const {
    return textView_ == nullptr || textView_->IsEmpty();
}

void CSQLQueryWindow::AppendQueryText(const QString& text, TextEncoding encoding) {
    if (textView_ != nullptr) textView_->AppendQueryText(text, encoding);
}

void CSQLQueryWindow::ShowLog(const CSQLQueryLogs& log) {
    if (resultsView_ == nullptr) return;
    resultsView_->Sheet()->ShowLogPage(log);
    // Gives the focus back to the SQL text after the tab switch, so that typing goes on there;
    // FollowFocus then makes the text view the active one.
    if (textView_ != nullptr) textView_->setFocus();
}

// The grid keeps a pointer to the list inside rows until the results page is cleared or filled
// anew, so rows must live at least that long.
void CSQLQueryWindow::ShowResults(const QStringList& columnNames, CSQLResultSet& rows) {
    if (resultsView_ == nullptr) return;
    resultsView_->Sheet()->ShowResultsPage(columnNames, rows);
    if (textView_ != nullptr) textView_->setFocus();
}

void CSQLQueryWindow::SetPaneText(int pane, const QString& text) {
    if (pane < 0 || pane >= 3 || panes_[pane] == nullptr) return;
    panes_[pane]->setText(text);
    // Painted at once, without waiting for the event loop, so a message shows even when the caller
    // goes straight on with long work.
    if (pane == 0) panes_[pane]->repaint();
}

QString CSQLQueryWindow::PaneText(int pane) const {
    return pane >= 0 && pane < 3 && panes_[pane] != nullptr ? panes_[pane]->text() : QString();
}

const CSQLQueryLogs& CSQLQueryWindow::GetLog() const {
    static const CSQLQueryLogs empty;
    const CSQLQueryDocument* document = GetDocument();
    return document != nullptr ? document->GetLog() : empty;
}

void InstallSqlQueryWindow() {
    // The toolbar and the tabs load their texts from resources while they are built, so these are
    // registered before any window can be made.
    RegisterSQLQueryResources();
    // Document, window and text view, in this order; the results view has no factory because the
    // window makes it itself.
    SetSqlQueryFactories([] { return new CSQLQueryDocument; }, [] { return new CSQLQueryWindow; },
                         [] { return new CSQLQueryTextView; });
}

void RemoveSqlQueryWindow() {
    // Empty functions replace all three factories; the resources stay registered.
    SetSqlQueryFactories({}, {}, {});
}
