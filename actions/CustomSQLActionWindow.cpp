/*
 * Hosts a sheet of two pages, SQL and Results, inside the editor window and passes loading,
 * storing, enabling, find and replace on to them. LoadAction takes the specification from the
 * action and hands it to both pages; SaveAction has them store their fields, and does nothing
 * while there is no specification. Find and replace choose the page by the match's property and
 * bring it to the front. A drop of columns arrives as a window message and can change the action's
 * data source, insert names into the SQL, or both.
 */
#include "actions/CustomSQLActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/ActionSheetKeys.h"
#include "actions/EditorTextFields.h"
#include "actions/SQLActionPages.h"
#include "actions/SQLEdit.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/EditCaret.h"
#include "model/SearchEngine.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "shell/services/ApplicationServices.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QMouseEvent>
#include <QTabWidget>

namespace {

constexpr ResourceId kCustomSqlForm = 175;
const char kCustomSQLCaption[] = "Custom SQL";
// Indexed by page number, so the titles must follow the order of the AddPage calls and of the
// sheet's Page enum, with one title for each page added.
const char* const kPageTitles[] = {"SQL", "Results"};

}  // namespace

// ---- the sheet ----

CCustomSQLActionSheet::CCustomSQLActionSheet(QWidget* parent)
    : PropertySheet(QString::fromLatin1(kCustomSQLCaption), parent, false),
      sqlPage_(std::make_unique<CSQLActionSQLTextPage>()),
      resultsPage_(std::make_unique<CSQLActionResultsPage>()) {
    // Makes the sheet a plain child widget inside the editor instead of a window of its own.
    setWindowFlags(Qt::Widget);
    AddPage(sqlPage_.get());
    AddPage(resultsPage_.get());
    for (int index = 0; index < PageCount(); ++index)
        TabControl()->setTabText(index, QString::fromLatin1(kPageTitles[index]));
    CSheetKeyFilter::Install(TabControl());
}

CCustomSQLActionSheet::~CCustomSQLActionSheet() {
    // The pages are the sheet's members: handed back before they go.
    RemoveAllPages();
}

QList<CSQLActionPage*> CCustomSQLActionSheet::Pages() const {
    return {sqlPage_.get(), resultsPage_.get()};
}

CSQLActionPage* CCustomSQLActionSheet::ActivePage() const {
    return dynamic_cast<CSQLActionPage*>(GetActivePage());
}

void CCustomSQLActionSheet::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The sheet need not be a direct child of the editor, so the nearest CActionWindow up the
        // parent chain shows its context menu.
        for (QWidget* parent = parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
            if (auto* window = dynamic_cast<CActionWindow*>(parent)) {
                window->ShowContextMenu(event->globalPosition().toPoint());
                break;
            }
        }
    }
    PropertySheet::mouseReleaseEvent(event);
}

// ---- the window ----

CCustomSQLActionWindow::CCustomSQLActionWindow(QWidget* parent)
    : CActionWindow(kCustomSqlForm, parent), sheet_(new CCustomSQLActionSheet(this)) {
    sheet_->show();
}

CCustomSQLActionWindow::~CCustomSQLActionWindow() = default;

void CCustomSQLActionWindow::OnInitialUpdate() {
    // Set before the base call, so that a resize during it already places the sheet; until then
    // resizeEvent leaves the sheet alone.
    ready_ = true;
    SetFrameTrackSizes({300, 165}, {kUnset, kUnset}, {360, 240});
    CActionWindow::OnInitialUpdate();
    RefreshTitle();
    if (sheet_) sheet_->setGeometry(2, 5, width() - 4, height() - 7);
}

void CCustomSQLActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    if (sheet_ && ready_) sheet_->setGeometry(2, 4, width() - 4, height() - 6);
}

void CCustomSQLActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    CActionItem* action = GetActionItem();
    // An item without a Direct DBMS specification leaves this null. The pages are then not loaded,
    // and SaveAction stores nothing.
    specification_ = action ? dynamic_cast<TCustomSpecification*>(action->GetSpecification()) : nullptr;
    if (!specification_ || !sheet_) return;
    sheet_->specification = specification_;
    for (CSQLActionPage* page : sheet_->Pages()) page->Load(specification_);
    CText dataSource;
    specification_->GetDataSourceName(dataSource);
    // An action that names no data source yet has one picked as soon as it is opened, after the
    // pages are filled.
    if (dataSource.IsEmpty()) action->PickDataSource(true, {});
}

int32_t CCustomSQLActionWindow::SaveAction() {
    if (!specification_ || !sheet_) return 0;
    for (CSQLActionPage* page : sheet_->Pages()) page->Store();
    return 0;
}

void CCustomSQLActionWindow::SetWindowTitle(const QString& caption) {
    CActionWindow::SetWindowTitle(caption);
    caption_ = caption;
}

void CCustomSQLActionWindow::EnableControls() {
    if (!sheet_) return;
    const int32_t editable = IsEditable() ? 1 : 0;
    for (CSQLActionPage* page : sheet_->Pages()) {
        // The flag has to be set first, as the page's EnableControls goes by it.
        page->editable = editable;
        page->EnableControls();
    }
}

bool CCustomSQLActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    if (!sheet_) return false;
    // A search from the start begins on the SQL page whatever page is in front; one that goes on
    // stays with the page shown, if there is one.
    CSQLActionPage* page = fromStart ? sheet_->SqlPage() : sheet_->ActivePage();
    return page != nullptr && page->GetFindContext(match, fromStart);
}

void CCustomSQLActionWindow::ShowFoundText(const CActionMatch& match) {
    if (!sheet_) return;
    const int32_t property = match.GetPropertyId();
    if (property == custom_property::kSql) {
        // The page is turned to before the match is shown, so that the selection is made where the
        // user can see it. Properties of neither page are ignored.
        sheet_->SetActivePage(CCustomSQLActionSheet::kSqlPage);
        sheet_->SqlPage()->ShowFoundText(match);
    } else if (property == custom_property::kMaxMatches || property == custom_property::kStartRow) {
        sheet_->SetActivePage(CCustomSQLActionSheet::kResultsPage);
        sheet_->ResultsPage()->ShowFoundText(match);
    }
}

// The match goes to the page that shows its property, whatever page is in front: the user may have turned
// to another page since the match was shown, and an edit's selection may have moved.
bool CCustomSQLActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& /*wholeText*/,
                                              const QString& replacement) {
    const int32_t property = match.GetPropertyId();
    if (sheet_ && property == custom_property::kSql) {
        ShowFoundText(match);
        return sheet_->SqlPage()->ReplaceFoundText(match, replacement);
    }
    if (sheet_ && (property == custom_property::kMaxMatches || property == custom_property::kStartRow)) {
        ShowFoundText(match);
        return sheet_->ResultsPage()->ReplaceFoundText(match, replacement);
    }
    // Reached when the sheet is gone or the property belongs to neither page.
    return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
}

bool CCustomSQLActionWindow::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam,
                                             LRESULT& answer) {
    if (message != WM_COLUMNS_DROP) return CActionWindow::OnWindowMessage(message, wParam, lParam, answer);
    // The message carries a pointer to the drag list in lParam. Returning true with the answer 0
    // marks it as handled, even when the drop changes nothing.
    OnColumnsDrop(reinterpret_cast<const CDataSourceDragList*>(lParam));
    answer = 0;
    return true;
}

// The two effects are independent: the data source is applied whatever page is in front, and the
// names are inserted even if the source was not applied.
void CCustomSQLActionWindow::OnColumnsDrop(const CDataSourceDragList* payload) {
    if (payload == nullptr || !sheet_) return;
    IDataSourceBrowser* browser = GetDataSourceBrowser();
    const CDSPref* source = payload->GetDataSource();
    // Only a data source the browser has open is given to the action: a payload dragged out of a grid
    // names one without its login, and applying it would empty the action's.
    if (CActionItem* item = GetActionItem();
        item && source && browser && browser->IsDataSourceOpen(*source)) {
        item->ApplyDataSource(source);
        SetWindowTitle(GetWindowTitle());
    }
    QStringList names;
    // The names come from the browser's current selection, not from the payload. Two selected
    // names a and b give the text "a,b"; without a browser the text is empty and nothing is
    // inserted.
    if (browser != nullptr) browser->GetSelectedNames(names);
    const QString text = names.join(QLatin1Char(','));
    if (text.isEmpty() || sheet_->GetActiveIndex() != CCustomSQLActionSheet::kSqlPage) return;
    CSQLEditField* edit = sheet_->SqlPage()->Edit();
    if (edit == nullptr || !edit->isEnabled()) return;
    // The drop point is in screen coordinates and is mapped to the viewport. The caret must move
    // before the insertion, which happens at the caret and not at the pointer.
    SetEditCaretFromPoint(edit, edit->viewport()->mapFromGlobal(payload->dropPoint));
    edit->insertPlainText(text);
}
