/*
 * Shows a query's rows and the running log on two tabs, and keeps panes 1 and 2 of the window's
 * status bar in step with the tab in front. The result rows are borrowed: ShowResults points the
 * grid at the result set's own list, and Clear takes that pointer away again. Pages find their
 * window by walking up the parents, so they also work, without status texts, while they are in no
 * window.
 */
#include "browser/SQLQueryResultsView.h"

#include "browser/SQLQueryLogs.h"
#include "browser/SQLQueryResultSet.h"
#include "browser/SQLQueryWindow.h"
#include "browser/resources/SQLQueryIds.h"
#include "platform/ModelText.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace SQLQueryIds;

namespace {

constexpr int kColumnWidth = 90;
// Room kept for the frame's border, or for a vertical scroll bar when the rows do not fit.
constexpr int kBorderRoom = 6;
constexpr int kScrollBarRoom = 20;
// A placeholder column that would leave less than this fills the rest.
constexpr int kLastPlaceholderRoom = 140;
constexpr int kLastPlaceholderStep = 50;
constexpr int kPageMargin = 2;

// Null while the widget is not yet placed in a window, as during construction, when the pages have
// no parent at all; callers must test for it.
CSQLQueryWindow* WindowOf(const QWidget* widget) {
    for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget())
        if (auto* window = dynamic_cast<CSQLQueryWindow*>(parent)) return window;
    return nullptr;
}

QString PageCaption(ResourceId dialogId) {
    const DialogInfo* dialog = Resources::Instance().Dialog(dialogId);
    return dialog != nullptr ? dialog->caption : QString();
}

QVBoxLayout* FillingLayout(QWidget* page, int margin) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(margin, margin, margin, margin);
    return layout;
}

}  // namespace

// ---- the grid ----

CSQLQueryGridListCtrl::CSQLQueryGridListCtrl(QWidget* parent) : CGridListCtrl(parent) {
    deleteEnabled = 0;
    insertEnabled = 0;
    dragEnabled = 0;
    dropEnabled = 0;
    reorder = 0;
    // Every column keeps the width it was given, the last one too.
    header()->setStretchLastSection(false);
    setObjectName(QString::number(IDC_RESULTS_GRID));
}

// The texts are added behind what the list already holds. A row of another class is refused,
// because only CSQLResultRow carries values.
bool CSQLQueryGridListCtrl::GetRowTexts(CRowObject* row, QStringList& texts) const {
    if (rowList == nullptr) return false;
    const auto* result = dynamic_cast<const CSQLResultRow*>(row);
    if (result == nullptr) return false;
    texts += result->values;
    return true;
}

bool CSQLQueryGridListCtrl::DeleteAllColumns() {
    setColumnCount(0);
    return columnCount() == 0;
}

// ---- the Results page ----

CSQLQueryResultsPage::CSQLQueryResultsPage(QWidget* parent)
    : QWidget(parent), grid_(new CSQLQueryGridListCtrl(this)) {
    FillingLayout(this, 0)->addWidget(grid_);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(grid_, &QTreeWidget::itemSelectionChanged, this, [this] { RefreshStatusPanes(); });
}

CSQLQueryWindow* CSQLQueryResultsPage::Window() const {
    return WindowOf(this);
}

// Falls back to the page's own width when there is no window or the window has no content widget
// yet, so a column layout can be worked out at any time.
int CSQLQueryResultsPage::FrameClientWidth() const {
    const CSQLQueryWindow* window = Window();
    return window != nullptr && window->widget() != nullptr ? window->widget()->width() : width();
}

void CSQLQueryResultsPage::AddPlaceholderColumns() {
    grid_->DeleteAllColumns();
    QList<uint32_t> titles;
    QList<int> widths;
    int left = 0;
    const int right = FrameClientWidth() - kBorderRoom;
    // With right at 394 the columns become 90, 90, 90 and then 124, since the 124 left over is
    // within 140. That last round moves left by 50 + 90 = 140, at least as much as was left, which
    // is what ends the loop.
    while (left < right) {
        int width = kColumnWidth;
        if (right - left <= kLastPlaceholderRoom) {
            width = right - left;
            left += kLastPlaceholderStep;
        }
        titles << IDS_BLANK;
        widths << width;
        left += kColumnWidth;
    }
    grid_->InsertColumns(titles, widths);
}

// The first row decides how many columns there are, not the names: surplus names are cut off, and
// with fewer names than texts the grid gets only as many columns as there are names. A result
// without rows or without columns gives the placeholder columns.
void CSQLQueryResultsPage::ShowResults(const QStringList& columnNames, CSQLResultSet& rows) {
    const int columns = rows.GetColumnCount();
    if (columns <= 0) {
        Clear();
        AddPlaceholderColumns();
        return;
    }
    // Clear sets rowCount_ to 0, so it has to run before the new count is stored.
    Clear();
    rowCount_ = rows.GetCount();
    const int rowHeight = CGridListCtrl::RowHeight(grid_->fontMetrics());
    // Whole rows that fit the viewport; if fewer than the result has, the wider scroll bar room is
    // taken off the width.
    const int perPage = rowHeight > 0 ? grid_->viewport()->height() / rowHeight : 0;
    const int available = FrameClientWidth() - (perPage < rowCount_ ? kScrollBarRoom : kBorderRoom);
    // With 794 available, 794 / 90 = 8 columns fit: 5 columns get 794 / 5 = 158 each, while 10
    // columns stay at 90 and together run past the visible width.
    const int width = available / kColumnWidth < columns ? kColumnWidth : available / columns;
    const QStringList titles = columnNames.mid(0, columns);
    grid_->InsertColumnsFromTitles(titles, QList<int>(titles.size(), width));
    // GetRowTexts refuses every row while rowList is null, so the list is set before the reload.
    grid_->rowList = &rows.Rows();
    grid_->ReloadRows();
    RefreshStatusPanes();
}

void CSQLQueryResultsPage::Clear() {
    rowCount_ = 0;
    grid_->clear();
    grid_->DeleteAllColumns();
    grid_->rowList = nullptr;
    RefreshStatusPanes();
}

// Pane 2 counts from 1, so selecting the first row shows 1; with no row or several rows selected
// it is blank. Without a window nothing happens.
void CSQLQueryResultsPage::RefreshStatusPanes() {
    CSQLQueryWindow* window = Window();
    if (window == nullptr) return;
    window->SetPaneText(1, rowCount_ > 0 ? LoadResourceString(IDS_TOTAL_ROWS).replace(QLatin1String("%d"),
                                                                                        QString::number(rowCount_))
                                         : QString());
    const QList<int> selected = grid_->SelectedRows();
    window->SetPaneText(2, selected.size() == 1 ? LoadResourceString(IDS_CURRENT_ROW)
                                                      .replace(QLatin1String("%d"), QString::number(selected[0] + 1))
                                                : QString());
}

// Widths chosen by ShowResults stay as they are through a resize; only the placeholder columns are
// built anew to fit.
void CSQLQueryResultsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (grid_->RowCount() == 0) AddPlaceholderColumns();
}

// ---- the Log page ----

CSQLQueryLogsPage::CSQLQueryLogsPage(QWidget* parent) : QWidget(parent), edit_(new QPlainTextEdit(this)) {
    FillingLayout(this, 0)->addWidget(edit_);
    edit_->setObjectName(QString::number(IDC_LOG_EDIT));
    edit_->setReadOnly(true);
    edit_->setTabChangesFocus(true);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    edit_->setPalette(palette);
}

void CSQLQueryLogsPage::ShowLog(const CSQLQueryLogs& log) {
    QString text;
    bool taken = false;
    for (int32_t index = 0; index < log.GetCount(); ++index) {
        QString line;
        if (!log.GetLine(index, line) || line.isEmpty()) continue;
        // The lines are joined with CR LF because a log line may hold such breaks itself; one
        // conversion then serves the whole text.
        text += line + QLatin1String("\r\n");
        taken = true;
    }
    if (!taken) return;
    edit_->setPlainText(CrLfToWidget(text));
    ScrollToEnd();
}

void CSQLQueryLogsPage::ScrollToEnd() {
    edit_->moveCursor(QTextCursor::End);
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}

// A new height changes the scroll bar's maximum, so the end has to be sought again.
void CSQLQueryLogsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ScrollToEnd();
}

// ---- the sheet ----

CSQLQueryResultsSheet::CSQLQueryResultsSheet(QWidget* parent)
    : QTabWidget(parent), results_(new CSQLQueryResultsPage), logs_(new CSQLQueryLogsPage) {
    addTab(results_, PageCaption(IDD_SQL_RESULTS_PAGE));
    addTab(logs_, PageCaption(IDD_SQL_LOG_PAGE));
    setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    // Connected after both tabs are added, because adding the first tab already emits
    // currentChanged.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { OnPageActivated(index); });
}

CSQLQueryWindow* CSQLQueryResultsSheet::Window() const {
    return WindowOf(this);
}

// Switching tabs runs OnPageActivated, but no signal comes when the log is already in front, so
// the log is also shown directly. Clearing the results page lets go of the borrowed rows and
// blanks both row panes.
void CSQLQueryResultsSheet::ShowLogPage(const CSQLQueryLogs& log) {
    setCurrentWidget(logs_);
    logs_->ShowLog(log);
    results_->Clear();
}

void CSQLQueryResultsSheet::ShowResultsPage(const QStringList& columnNames, CSQLResultSet& rows) {
    setCurrentWidget(results_);
    results_->ShowResults(columnNames, rows);
}

// Panes 1 and 2 describe the result rows, so they are blanked for the log page and filled again
// for the results page. The log is read afresh on each switch, which brings in lines added while
// the results were in front.
void CSQLQueryResultsSheet::OnPageActivated(int index) {
    CSQLQueryWindow* window = Window();
    if (widget(index) == results_) {
        results_->RefreshStatusPanes();
    } else if (widget(index) == logs_ && window != nullptr) {
        window->SetPaneText(1, QString());
        window->SetPaneText(2, QString());
        logs_->ShowLog(window->GetLog());
    }
}

// ---- the view ----

CSQLQueryResultsView::CSQLQueryResultsView(QWidget* parent)
    : View(parent), sheet_(new CSQLQueryResultsSheet(this)) {
    FillingLayout(this, 0)->addWidget(sheet_);
}

void CSQLQueryResultsView::ShowActionSql(IActionItem* item) {
    if (auto* window = dynamic_cast<CSQLQueryWindow*>(ParentFrame())) window->TakeAction(item);
}
