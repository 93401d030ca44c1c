/*
 * Builds the MDI windows in which a text file and the HTML pages of an action are edited. For
 * HTML, OnCreateClient makes the tab widget with one view and keeps the view factory; SetAction,
 * which has to follow it, binds document and action, adds the further tabs and gives each its page
 * id. HtmlPagesOfType and PageSetOf tie tab positions to page ids, and switching, enabling and
 * titling rely on that mapping. Activation makes the window's action the application's current
 * one. Closing stores the pages first and lets go of the action only once the close is accepted.
 */
#include "editors/EditorChildFrames.h"

#include <QCloseEvent>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>

#include "actions/ActionItem.h"
#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "controls/RecordFields.h"
#include "editors/HTMLEditCtrl.h"
#include "editors/HTMLView.h"
#include "editors/TextEditDocument.h"
#include "editors/TextSplitterWnd.h"
#include "editors/resources/EditorIds.h"
#include "model/specs/SearchSpecification.h"
#include "platform/MdiFrameWindow.h"
#include "platform/WindowMessages.h"
#include "shell/ActionWindowDoc.h"
#include "shell/ChildFrames.h"
#include "shell/WinQueryDocument.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/MainWindowServices.h"
#include "shell/services/SnippetServices.h"

using namespace EditorIds;

namespace {

// The select list of a Search action as the Column Snippets show it: "table.column", or the column alone
// without a table, each with one pair of enclosing quotes dropped. An open editor stores its controls first.
QStringList SelectListColumns(CActionItem& item) {
    // The columns are read from the specification, which would otherwise miss what is still only
    // in the editor's controls.
    if (CActionWindow* editor = item.GetEditorWindow()) editor->SaveAction();
    QStringList columns;
    auto* search = dynamic_cast<TSearchSpecification*>(item.GetSpecification());
    if (search == nullptr) return columns;
    const CSearchColumnArray& select = search->SelectColumns();
    for (uint32_t index = 0; index < select.GetCount(); ++index) {
        FieldReader read;
        QString column = read(select.ElementAt(index)->column), table = read(select.ElementAt(index)->table);
        // Each part loses its quotes before the two are joined: "Orders" and "Id", both quoted,
        // give Orders.Id. Stripping the joined text would take only the outer pair and leave
        // Orders"."Id.
        StripMatchingQuotes(column);
        StripMatchingQuotes(table);
        columns << (table.isEmpty() ? column : table + QLatin1Char('.') + column);
    }
    return columns;
}

}  // namespace

CMDIChildTextEditWnd::CMDIChildTextEditWnd() {
    SetMinTrackSize(kMinTrackSize);
}

bool CMDIChildTextEditWnd::OnCreateClient(const CreateContext& context) {
    // The first pane is set up with the frame; later ones as they appear.
    splitter_ = new CTextSplitterWnd([this, context](QWidget* parent) {
        // This runs again for later panes, after OnCreateClient has returned, so context is
        // captured by copy. splitter_ is read through this and is set only once the constructor
        // has returned, which is why the first pane is made by a separate call.
        View* view = context.CreateView(parent);
        if (view != nullptr && splitter_->RowCount() > 0) view->OnInitialUpdate();
        return view;
    });
    View* first = splitter_->CreateFirstPane();
    if (first == nullptr) return false;
    setWidget(splitter_);
    SetActiveView(first);
    return true;
}

void CMDIChildTextEditWnd::closeEvent(QCloseEvent* event) {
    auto* document = dynamic_cast<CTextEditDocument*>(GetActiveDocument());
    // The path is copied before the base class handles the close, so the notice below need not
    // touch the document again.
    const QString path = document != nullptr ? document->PathName() : QString();
    if (document != nullptr) document->OnFrameClose();
    MdiChildFrame::closeEvent(event);
    // A refused close leaves the file on screen, and a document without a path has nothing to
    // report, so neither sends the notice. The null second argument says that no view shows the
    // file any more.
    if (event->isAccepted() && !path.isEmpty())
        if (IMainWindowServices* frame = GetMainWindowServices())
            frame->NotifyProjectTextViewOpened(path, nullptr);
}

// The position in the list is the tab index: a search has pages 3, 4 and 5 on tabs 0, 1 and 2,
// while an insert has page 5 on tab 1. For a Search Builder only the first two entries vary: page
// 5021 belongs to set 5020 and gives 5020, 5021, 5002, 5022, 5023.
std::vector<int32_t> HtmlPagesOfType(int32_t actionType, int32_t pageId) {
    using namespace action_type;
    switch (actionType) {
        case kSearch:
        case kDirectDbms:
        case kScript:
        case kExternal:
            return {3, 4, 5};
        case kInsert:
        case kUpdate:
        case kDelete:
        case kResults:
        case kMail:
            return {3, 5};
        case kBeginTransaction:
        case kEndTransaction:
        case kFile:
        case kAssign:
        case kIf:
        case kElseIf:
        case kWhileLoop:
        case kForLoop:
        case kBranch:
            return {5};
        case kSearchBuilder: {
            const int32_t set = PageSetOf(pageId);
            return {set, set + 1, 5002, 5022, 5023};
        }
        case kNewRecordBuilder:
            return {5101, 5102, 5103};
        default:
            return {};
    }
}

// Ids outside the two tested groups fall to the search set, so 5002 gives it, and so does an
// unrelated id such as 3.
int32_t PageSetOf(int32_t pageId) {
    if (pageId == 5010 || pageId == 5011) return html_page::kRecordListPageSet;
    if (pageId >= 5020 && pageId <= 5023) return html_page::kRecordDetailPageSet;
    return html_page::kSearchPageSet;
}

CMDIChildHTMLWnd::CMDIChildHTMLWnd() {
    SetMinTrackSize(kMinTrackSize);
}

CMDIChildHTMLWnd::~CMDIChildHTMLWnd() = default;

// Runs before SetAction has given the frame its action, so the saved rectangle is taken from the
// current item of the application's current document. Whoever opens the window has to make the
// action current first, or it opens with another action's place. An empty rectangle counts as none
// saved: then only a default size is set, and no position.
void CMDIChildHTMLWnd::PreCreateWindow(CreateStruct& create) {
    IApplicationServices* application = GetApplicationServices();
    auto* document =
        application ? dynamic_cast<CWinQueryDocument*>(application->GetCurrentDocument()) : nullptr;
    auto* item = document ? dynamic_cast<CActionItem*>(document->GetCurrentItem()) : nullptr;
    if (item != nullptr && !item->htmlFrameRect.isEmpty()) {
        create.position = item->htmlFrameRect.topLeft();
        create.hasPosition = true;
        create.size = item->htmlFrameRect.size();
    } else {
        create.size =
            IsLargeFontMode() ? CMDIChildActionWnd::kLargeFontDefaultSize : CMDIChildActionWnd::kDefaultSize;
    }
    MdiChildFrame::PreCreateWindow(create);
}

bool CMDIChildHTMLWnd::OnCreateClient(const CreateContext& context) {
    tabs_ = new QTabWidget(this);
    // SetAction makes the further tabs with this factory after the context's call has ended.
    newView_ = context.newView;
    View* first = context.CreateView(tabs_);
    if (first == nullptr) return false;
    tabs_->addTab(first, EditorIcon(IDI_PAGE_RESULTS), LoadResourceString(IDS_PAGE_RESULTS));
    setWidget(tabs_);
    SetActiveView(first);
    // Keeps the frame's active view in step with the shown tab; PreparedActionPage asks that view
    // whether the text is editable. Connecting after the first addTab keeps the signal for that
    // tab from arriving here, as its view is made active directly.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (auto* view = dynamic_cast<View*>(tabs_->widget(index))) SetActiveView(view);
    });
    // The keyboard moves between the pages: Ctrl+Tab or Ctrl+PgDn to the next, Ctrl+Shift+Tab or Ctrl+PgUp
    // back.
    const struct {
        QKeySequence key;
        int step;
    } tabKeys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                   {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
                   {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}};
    // Qt reports Tab with Shift held as Key_Backtab, hence that key in the backward entry.
    for (const auto& [key, step] : tabKeys) {
        auto* shortcut = new QShortcut(key, tabs_);
        // The keys work only while the focus is in the tab widget or a page inside it, so several
        // open HTML windows do not compete for them.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The init-capture makes a copy of step, since before C++20 a structured binding cannot be
        // captured by its name alone.
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { StepTab(step); });
    }
    return true;
}

// Adding count before the remainder keeps the index from going negative: from tab 0 of 3 with step
// -1, (0 - 1 + 3) % 3 is 2. At most count - 1 tabs are tried, so the search ends before it is back
// at the current tab, and nothing changes when the others are disabled or there is just one tab.
void CMDIChildHTMLWnd::StepTab(int step) {
    const int count = tabs_->count();
    for (int tried = 1, index = tabs_->currentIndex(); tried < count; ++tried) {
        index = (index + step + count) % count;
        if (!tabs_->isTabEnabled(index)) continue;
        tabs_->setCurrentIndex(index);
        if (CHTMLView* view = ActiveTabView()) view->EditCtrl().setFocus();
        return;
    }
}

CHTMLView* CMDIChildHTMLWnd::TabView(int index) const {
    return tabs_ != nullptr ? dynamic_cast<CHTMLView*>(tabs_->widget(index)) : nullptr;
}

CHTMLView* CMDIChildHTMLWnd::ActiveTabView() const {
    return tabs_ != nullptr ? TabView(tabs_->currentIndex()) : nullptr;
}

// Needs OnCreateClient to have run, since tabs_ is used without a test once there is an item. Tabs
// that exist are reused by position and given their new page; only the missing ones are created. A
// null item still becomes the document's current item, but leaves the tabs as they were.
void CMDIChildHTMLWnd::SetAction(int32_t pageId, CWinQueryDocument* document, CActionItem* item) {
    document_ = document;
    item_ = item;
    MakeActionCurrent();
    if (item == nullptr) return;
    const std::vector<int32_t> pages = HtmlPagesOfType(item->GetType(), pageId);
    Document* own = GetActiveDocument();
    for (size_t index = 0; index < pages.size(); ++index) {
        if (int(index) >= tabs_->count()) {
            View* view = newView_ ? newView_() : nullptr;
            // Without a further view the loop ends, and the tabs made so far are still enabled,
            // selected and titled below.
            if (view == nullptr) break;
            view->setParent(tabs_);
            if (own != nullptr) own->AddView(view);
            tabs_->addTab(view, QString());
            // Comes last, when the view has its parent, its document and its tab; SetPage then
            // follows for new and reused views alike.
            view->OnInitialUpdate();
        }
        tabs_->setTabText(int(index), LoadResourceString(HtmlPageTitle(pages[index])));
        tabs_->setTabIcon(int(index), EditorIcon(HtmlPageIcon(pages[index])));
        if (CHTMLView* view = TabView(int(index))) view->SetPage(pages[index], item, document);
    }
    // Has to come before ActivateTabOfPage, which passes over disabled tabs.
    if (item->GetType() == action_type::kSearchBuilder) EnableTabsForPage(pageId);
    ActivateTabOfPage(pageId);
    RefreshColumnSnippets();
    UpdateTitle();
}

void CMDIChildHTMLWnd::RefreshColumnSnippets() {
    ISnippetView* snippets = ApplicationSnippetView();
    if (item_ == nullptr || snippets == nullptr) return;
    // Clearing before the type test means that going from a Search window to one of another type
    // leaves no old columns behind.
    snippets->ClearColumnSnippets();
    if (item_->GetType() == action_type::kSearch) snippets->FillColumnSnippets(SelectListColumns(*item_));
}

void CMDIChildHTMLWnd::MakeActionCurrent() {
    // document_ is a QPointer: once the document is destroyed it reads as null, and the stale item
    // is not made current anywhere.
    if (!document_) return;
    document_->SetCurrentItem(item_);
    if (IApplicationServices* application = GetApplicationServices())
        application->SetCurrentDocument(document_);
}

void CMDIChildHTMLWnd::OnMDIActivate(bool active, MdiChildFrame* other) {
    MdiChildFrame::OnMDIActivate(active, other);
    if (!active) {
        if (ISnippetView* snippets = ApplicationSnippetView()) snippets->ClearColumnSnippets();
        return;
    }
    // With this frame itself as the other one, the activation has not moved between windows, so
    // the current action and the snippets still stand.
    if (other == this) return;
    RefreshColumnSnippets();
    MakeActionCurrent();
    if (item_ == nullptr) return;
    // The frame's own document carries the command set, not document_, which is the one that holds
    // the action.
    if (auto* own = dynamic_cast<CActionWindowDoc*>(GetActiveDocument()))
        own->SetCommandSet(item_->GetType());
    RefreshPropertiesBar();
}

void CMDIChildHTMLWnd::RefreshPropertiesBar() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (item_ != nullptr && frame != nullptr && frame->IsPropertiesBarVisible())
        frame->SetPropertiesPage(PreparedActionPage(), LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));
}

void CMDIChildHTMLWnd::OnProperties() {
    IMainWindowServices* frame = GetMainWindowServices();
    if (frame == nullptr || frame->IsPropertiesBarVisible()) return;
    frame->ShowPropertiesPage(PreparedActionPage(), LoadResourceString(AppIds::IDS_ACTION_PROPERTIES));
}

// Returns the frame's one page, refilled on each call, so the caller does not own it. Only the
// answer 1 from the active view makes the page editable; without an active view it is read-only.
CPropertyActionPage* CMDIChildHTMLWnd::PreparedActionPage() {
    View* view = GetActiveView();
    actionPage_->SetEditable(view != nullptr && SendWindowMessage(view, WM_QUERY_EDITABLE, 1, 0) == 1);
    actionPage_->SetObject(item_);
    return actionPage_.get();
}

// When no enabled tab holds the page, the current tab stays.
void CMDIChildHTMLWnd::ActivateTabOfPage(int32_t pageId) {
    for (int index = 0; index < tabs_->count(); ++index)
        if (CHTMLView* view = TabView(index); view && view->GetPage() == pageId && tabs_->isTabEnabled(index))
            tabs_->setCurrentIndex(index);
}

void CMDIChildHTMLWnd::ShowPage(int32_t pageId) {
    if (isMinimized() || isHidden()) showNormal();
    if (MdiFrameWindow* main = MainMdiFrame()) main->MDIActivate(this);
    // The page set is switched before a tab is looked for. With 5000 and 5001 on the first tabs, a
    // request for 5021 turns them into 5020 and 5021, and only then can ActivateTabOfPage find
    // 5021 on tab 1.
    SetPageSet(pageId);
    ActivateTabOfPage(pageId);
}

void CMDIChildHTMLWnd::SetPageSet(int32_t pageId) {
    if (item_ == nullptr || item_->GetType() != action_type::kSearchBuilder) return;
    const int32_t set = PageSetOf(pageId);
    EnableTabsForPage(pageId);
    // Only the first two tabs change their page with the set; the others keep 5002, 5022 and 5023
    // and are merely enabled or disabled.
    if (CHTMLView* view = TabView(0)) view->SwitchPage(set);
    if (CHTMLView* view = TabView(1)) view->SwitchPage(set + 1);
    // The title names the set by the page on tab 0, so it has to be built after the switch.
    UpdateTitle();
    // An id that itself starts a set brings the first tab forward; for other ids the current tab
    // is left for the caller to choose, as ShowPage does.
    if (pageId == html_page::kSearchPageSet || pageId == html_page::kRecordListPageSet ||
        pageId == html_page::kRecordDetailPageSet)
        tabs_->setCurrentIndex(0);
}

// Tabs 0 and 1 are not touched. For 5002, tab 2 is enabled and tabs 3 and 4 are not; for 5010 all
// three are disabled; for 5022 tab 2 is disabled and tabs 3 and 4 are enabled. Ids outside these
// ranges enable all three.
void CMDIChildHTMLWnd::EnableTabsForPage(int32_t pageId) {
    bool tab2 = true, tabs34 = true;
    if (pageId >= 5000 && pageId <= 5002) {
        tabs34 = false;
    } else if (pageId == 5010 || pageId == 5011) {
        tab2 = tabs34 = false;
    } else if (pageId >= 5020 && pageId <= 5023) {
        tab2 = false;
    }
    EnableTab(2, tab2);
    EnableTab(3, tabs34);
    EnableTab(4, tabs34);
}

void CMDIChildHTMLWnd::EnableTab(int index, bool enable) {
    // Callers may name tabs this action does not have; such an index is ignored.
    if (tabs_ == nullptr || index >= tabs_->count()) return;
    // Leaving the tab before it is disabled makes tab 0 the next one shown, where QTabWidget would
    // otherwise choose a neighbour.
    if (!enable && tabs_->currentIndex() == index) tabs_->setCurrentIndex(0);
    tabs_->setTabEnabled(index, enable);
}

void CMDIChildHTMLWnd::UpdateTitle() {
    if (!document_ || item_ == nullptr) return;
    QString title = document_->Title();
    // Cuts the title at the first " *", so "Orders *" with an action named Find becomes "Orders :
    // Find : " and the suffix, with the page set's name before the suffix for a Search Builder.
    if (const qsizetype mark = title.indexOf(QStringLiteral(" *")); mark >= 0) title.truncate(mark);
    title += QStringLiteral(" : ") + item_->GetName() + QStringLiteral(" : ");
    if (item_->GetType() == action_type::kSearchBuilder) {
        const CHTMLView* first = TabView(0);
        const int32_t set = PageSetOf(first != nullptr ? first->GetPage() : html_page::kSearchPageSet);
        const ResourceId name = set == html_page::kRecordListPageSet     ? IDS_PAGE_SET_RECORD_LIST
                                : set == html_page::kRecordDetailPageSet ? IDS_PAGE_SET_RECORD_DETAIL
                                                                         : IDS_PAGE_SET_SEARCH;
        title += LoadResourceString(name) + QStringLiteral(" : ");
    }
    title += LoadResourceString(IDS_HTML_TITLE_SUFFIX);
    if (auto* own = dynamic_cast<CActionWindowDoc*>(GetActiveDocument())) {
        own->SetTitle(title);
        own->SetCommandSet(item_->GetType());
    }
}

int32_t CMDIChildHTMLWnd::StoreAllPages() {
    // The test of tabs_ lets this run on a frame whose client was never created, where there is
    // nothing to store.
    for (int index = 0; tabs_ != nullptr && index < tabs_->count(); ++index)
        if (CHTMLView* view = TabView(index)) view->StorePage();
    return 0;
}

void CMDIChildHTMLWnd::LoadAllPages() {
    for (int index = 0; tabs_ != nullptr && index < tabs_->count(); ++index)
        if (CHTMLView* view = TabView(index)) view->LoadPage();
}

void CMDIChildHTMLWnd::ApplyOptions() {
    for (int index = 0; tabs_ != nullptr && index < tabs_->count(); ++index)
        if (CHTMLView* view = TabView(index)) view->OnOptionsChanged();
}

bool CMDIChildHTMLWnd::InsertTextInActiveView(const QString& text) {
    CHTMLView* view = ActiveTabView();
    if (view == nullptr) return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    CHTMLEditCtrl& edit = view->EditCtrl();
    if (edit.isReadOnly()) return RefuseReplacement(ActionIds::IDS_REPLACE_READ_ONLY);
    // Has to be read before the replacement, which moves the selection.
    const long start = edit.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    // The control asks whether the file may change and refuses characters the page's encoding lacks,
    // saying why.
    if (!edit.ReplaceSelectionChecked(text)) return false;
    // Read back: the page holds the text where the selection was, the caret after it.
    const QByteArray inserted = text.toUtf8();
    // Scintilla counts positions in bytes, so the check uses the UTF-8 length and not the number
    // of characters: a single "é" inserted at 10 takes two bytes and has to leave the caret at 12.
    const std::string_view held = edit.Utf8Bytes().substr(size_t(start));
    if (edit.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) == start + inserted.size() &&
        held.substr(0, size_t(inserted.size())) ==
            std::string_view(inserted.constData(), size_t(inserted.size())))
        return true;
    return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_TAKEN);
}

void CMDIChildHTMLWnd::ShowFoundTextInActiveView(int start, int length) {
    if (CHTMLView* view = ActiveTabView()) view->ShowFoundRange(start, length);
}

void CMDIChildHTMLWnd::closeEvent(QCloseEvent* event) {
    // Stored before the base class closes the window, so the views still exist. This also happens
    // when the close is then refused.
    StoreAllPages();
    MdiChildFrame::closeEvent(event);
    if (!event->isAccepted() || item_ == nullptr) return;
    // PreCreateWindow reads this rectangle when the action's window is opened again.
    item_->htmlFrameRect = geometry();
    // The link is cleared only while it points to this frame, so a window registered since then
    // keeps its place.
    if (item_->GetHtmlWindow() == this) item_->SetHtmlWindow(nullptr);
    item_ = nullptr;
}

void SendCloseMessage(QWidget* window) {
    // close() goes through closeEvent, so an HTML window still stores its pages and unlinks itself
    // from its action.
    if (window != nullptr) window->close();
}
