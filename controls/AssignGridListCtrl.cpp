/*
 * Runs a grid whose rows are CAssignItem objects in rowList, each mirrored by a visible line of
 * scope, name and flattened value. Scope cells use the base class's combo box, while names and
 * values use two widgets laid over the cell; SetCellText writes a cell's text to both the item and
 * the line. BeginCellEdit records the current cell, and EndCellEdit and RepositionEditor depend on
 * it to know which editor is open. Selecting a row or ending an edit brings that row's property
 * pages up to date. CAssignDropTarget filters the viewport's drag events and turns accepted text
 * into new rows.
 */
#include "controls/AssignGridListCtrl.h"

#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDragList.h"
#include "controls/AssignCellEditors.h"
#include "controls/AssignPropertyPages.h"
#include "controls/DragProtocol.h"
#include "controls/SmartEdit.h"
#include "controls/resources/ControlIds.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionWindowInterface.h"
#include "shell/services/MainWindowServices.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>

using namespace ControlIds;

namespace {

// Just these four characters count; other Unicode spaces, such as the no-break space, stay part of
// a name or value.
bool IsWhiteSpace(QChar character) {
    return character == QLatin1Char(' ') || character == QLatin1Char('\t') ||
           character == QLatin1Char('\n') || character == QLatin1Char('\r');
}

QString Trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsWhiteSpace(text[start])) ++start;
    while (end > start && IsWhiteSpace(text[end - 1])) --end;
    // For text that is all white space start has reached end, so the result is empty.
    return text.mid(start, end - start);
}

// White space shown as blanks, so a value of several lines stays on its one grid line.
QString ShownValue(QString value) {
    // Works on a copy, so the item keeps its line ends. Each character is replaced singly: a CR LF
    // pair becomes two blanks.
    for (QChar& character : value)
        if (IsWhiteSpace(character)) character = QLatin1Char(' ');
    return value;
}

// The rest of the text after the first of the keyword's spellings and the one character after it (the
// "="); false when none is there or nothing follows.
bool FindKeyword(const QString& text, std::initializer_list<const char*> spellings, QString& rest,
                 bool& found) {
    // Two answers come back: found says that a spelling occurs, the return value that text follows
    // it. ParseDroppedAssignment needs both to tell a missing name from an empty one.
    found = false;
    // The order of the spellings decides, not their place in the text: with NAME listed first,
    // "name=a NAME=b" yields "b".
    for (const char* keyword : spellings) {
        const qsizetype at = text.indexOf(QLatin1String(keyword));
        if (at < 0) continue;
        found = true;
        // For "NAME=id" the keyword is at 0 and after is 5, which leaves "id". For "NAME=" after
        // equals the size of 5, so the call returns false with found set.
        const qsizetype after = at + qsizetype(qstrlen(keyword)) + 1;
        if (after >= text.size()) return false;
        rest = text.mid(after);
        return true;
    }
    return false;
}

}  // namespace

// Defined here so that the header can do with forward declarations of the page classes.
struct CAssignGridListCtrl::Pages {
    OwnedPropertyPage<CAssignGeneralPropertyPage> general;
    OwnedPropertyPage<CAssignCookiePropertyPage> cookie;
};

// Both editors are children of the viewport, so a cell rectangle can be used directly as their
// geometry. They are created once and then shown or hidden, never rebuilt for each edit.
CAssignGridListCtrl::CAssignGridListCtrl(QWidget* parent)
    : CGridListCtrl(parent),
      nameField_(new QLineEdit(viewport())),
      nameEdit_(new CAssignNameEdit(nameField_, this)),
      valueField_(new QPlainTextEdit(viewport())),
      valueEdit_(new CAssignValueEdit(valueField_)),
      pages_(std::make_unique<Pages>()) {
    SetControlId(nameField_, 1238);
    SetControlId(valueField_, 1239);
    valueField_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The list type is spelled out because the two pointers have different types and the loop
    // could not deduce a common one.
    for (QWidget* editor : std::initializer_list<QWidget*>{nameField_, valueField_}) {
        editor->hide();
        // Lets eventFilter see the keys typed in the editors before the widgets do.
        editor->installEventFilter(this);
    }
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
}

// Must stay in this unit, after Pages is defined: destroying the unique_ptr needs the complete
// type.
CAssignGridListCtrl::~CAssignGridListCtrl() = default;

QStringList CAssignGridListCtrl::ScopeTexts() {
    QStringList texts;
    // Relies on the scope string ids being consecutive from IDS_SCOPE_DEFAULT to IDS_SCOPE_SYSTEM.
    // Their order is also the order in the combo box.
    for (ResourceId id = IDS_SCOPE_DEFAULT; id <= IDS_SCOPE_SYSTEM; ++id) texts << LoadResourceString(id);
    return texts;
}

// Text such as "two words" in double quotes gives both words, without quotes only the first. Empty
// text succeeds with an empty value; on failure the caller's value is left untouched.
bool CAssignGridListCtrl::ParseAssignmentValue(const QString& text, QString& value) {
    const QString trimmed = Trimmed(text);
    if (trimmed.startsWith(QLatin1Char('"'))) {
        // The search starts at 1 to pass over the opening quote.
        const qsizetype close = trimmed.indexOf(QLatin1Char('"'), 1);
        if (close < 0) return false;
        value = Trimmed(trimmed.mid(1, close - 1));
        return true;
    }
    qsizetype end = 0;
    while (end < trimmed.size() && !IsWhiteSpace(trimmed[end])) ++end;
    value = Trimmed(trimmed.left(end));
    return true;
}

// Success depends on the name alone. A value or scope that is missing or cannot be parsed just
// stays empty. The three keywords are looked up separately over the whole text, so they may come
// in any order: VALUE="7" NAME="id" gives the name id and the value 7.
bool CAssignGridListCtrl::ParseDroppedAssignment(const QString& text, QString& scope, QString& name,
                                                 QString& value) {
    scope.clear();
    name.clear();
    value.clear();
    QString rest;
    bool found = false;
    bool result = false;
    if (FindKeyword(text, {"NAME", "Name", "name"}, rest, found)) {
        QString parsed;
        result = ParseAssignmentValue(rest, parsed);
        if (result) name = parsed;
    } else {
        // A name keyword with nothing after it still counts as an assignment, with an empty name;
        // without the keyword found is false and the text is refused.
        result = found;
    }
    if (FindKeyword(text, {"VALUE", "Value", "value"}, rest, found)) {
        QString parsed;
        if (ParseAssignmentValue(rest, parsed)) value = parsed;
    }
    if (FindKeyword(text, {"SCOPE", "Scope", "scope"}, rest, found)) {
        QString parsed;
        if (ParseAssignmentValue(rest, parsed)) scope = parsed;
    }
    return result;
}

// No scope is fine because AddDroppedAssignment then fills in the default one. A given scope has
// to match a known text, but upper and lower case do not matter.
bool CAssignGridListCtrl::AcceptsDroppedText(const QString& text) {
    QString scope, name, value;
    if (!ParseDroppedAssignment(text, scope, name, value)) return false;
    if (scope.isEmpty()) return true;
    for (const QString& known : ScopeTexts())
        if (scope.compare(known, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void CAssignGridListCtrl::RegisterDropTarget() {
    // Calling this again is harmless to the first target: a second filter is not installed.
    if (dropTarget_) return;
    dropTarget_ = std::make_unique<CAssignDropTarget>(this);
    // Qt delivers the drag events of a scrolling view to its viewport, so the drops are enabled
    // and filtered there.
    viewport()->setAcceptDrops(true);
    viewport()->installEventFilter(dropTarget_.get());
}

// Gives null when there is no row list, when the row is out of range, and when the row object is
// of another class. Callers use that as their test for a usable row.
CAssignGridListCtrl::CAssignItem* CAssignGridListCtrl::ItemAt(int row) const {
    if (rowList == nullptr || row < 0 || row >= rowList->size()) return nullptr;
    return dynamic_cast<CAssignItem*>(rowList->at(row));
}

CAssignGeneralPropertyPage* CAssignGridListCtrl::GeneralPage() const {
    return pages_->general.get();
}

CAssignCookiePropertyPage* CAssignGridListCtrl::CookiePage() const {
    return pages_->cookie.get();
}

int CAssignGridListCtrl::AppendItem(std::unique_ptr<CAssignItem> item) {
    // Nothing has been released yet, so the item is destroyed with its unique_ptr.
    if (rowList == nullptr) return -1;
    QStringList texts;
    GetRowTexts(item.get(), texts);
    // The object has to be in rowList before the row is selected, because the selection handler
    // looks it up through ItemAt.
    rowList->append(item.release());
    // Taken before the visible line is added, so it is the new line's index: with three rows
    // present it is 3. This holds only while rowList and the visible lines stay in step.
    const int row = RowCount();
    AddRowTexts(texts, row);
    SelectRow(row, kNameColumn);
    ShowItemProperties(row);
    return row;
}

void CAssignGridListCtrl::AddAssignment(const QString& name) {
    // Stores an open edit while the current cell is still the one being edited; later the text
    // would have no row to go to.
    EndCellEdit(true);
    auto item = std::make_unique<CAssignItem>();
    item->scope = LoadResourceString(IDS_SCOPE_DEFAULT);
    if (!name.isEmpty()) item->name = name;
    const int row = AppendItem(std::move(item));
    if (row >= 0) BeginCellEdit(row, kNameColumn);
}

void CAssignGridListCtrl::AddDroppedAssignment(const QString& name, const QString& value,
                                               const QString& scope) {
    auto item = std::make_unique<CAssignItem>();
    item->scope = scope.isEmpty() ? LoadResourceString(IDS_SCOPE_DEFAULT) : scope;
    // The marker is not kept as a value. The row starts with an empty one, and the value editor
    // opens on it at the end.
    const bool marker = value == QString(kSelectionMarker);
    if (!value.isEmpty() && !marker) item->value = value;
    if (!name.isEmpty()) item->name = name;
    const int row = AppendItem(std::move(item));
    if (row < 0) return;
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
    if (marker) BeginCellEdit(row, kValueColumn);
}

void CAssignGridListCtrl::SetCurrentRowCell(int column, const QString& text) {
    SetCellText(CurrentRow(), column, text);
}

QList<CPropertyDlgPage*> CAssignGridListCtrl::PagesOf(const CAssignItem& item) const {
    // The general page comes first, and the cookie page follows only for the cookie scope.
    QList<CPropertyDlgPage*> pages{pages_->general.get()};
    if (item.scope == LoadResourceString(IDS_SCOPE_COOKIE)) pages << pages_->cookie.get();
    return pages;
}

void CAssignGridListCtrl::ShowItemProperties(int row) {
    if (row < 0) row = GetSelectedRow();
    CAssignItem* item = ItemAt(row);
    IMainWindowServices* frame = GetMainWindowServices();
    if (item == nullptr || frame == nullptr) return;
    const bool editable = IsEditable();
    // Both pages are given the item, even if the scope leaves the cookie page out of the bar.
    pages_->general->SetItem(item, this);
    pages_->cookie->SetItem(item, this);
    for (CPropertyDlgPage* page : {static_cast<CPropertyDlgPage*>(pages_->general.get()),
                                   static_cast<CPropertyDlgPage*>(pages_->cookie.get())})
        page->SetEditable(editable);
    frame->SetPropertiesPages(PagesOf(*item), LoadResourceString(IDS_ASSIGN_PROPERTIES));
}

// One selected row shows its pages. Several rows empty the bar, but only if it is visible. With
// none selected the surrounding window decides what the bar shows.
void CAssignGridListCtrl::OnSelectionChanged() {
    const QList<int> selected = SelectedRows();
    IMainWindowServices* frame = GetMainWindowServices();
    if (selected.size() == 1) {
        ShowItemProperties(selected.first());
    } else if (!selected.isEmpty()) {
        if (frame != nullptr && frame->IsPropertiesBarVisible())
            frame->SetPropertiesPages({}, LoadResourceString(IDS_ASSIGN_PROPERTIES));
    } else {
        // Climbs to the nearest ancestor that is an action window and stops there; without one
        // nothing happens.
        for (QWidget* parent = parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
            if (auto* window = dynamic_cast<IActionWindow*>(parent)) {
                window->RefreshPropertiesBar();
                break;
            }
        }
    }
}

bool CAssignGridListCtrl::GetRowTexts(CRowObject* row, QStringList& texts) const {
    const auto* item = dynamic_cast<const CAssignItem*>(row);
    if (item == nullptr) return false;
    // The value is flattened just as SetCellText does it, so a new line and an edited one look
    // alike.
    texts = {item->scope, item->name, ShownValue(item->value)};
    return true;
}

bool CAssignGridListCtrl::IsCellEditable(int column, int row) const {
    if (column < 0 || column >= ColumnCount()) return false;
    // A negative row stands for the selected one, so it passes only if there is a selection.
    if (row >= RowCount() || (row < 0 && GetSelectedRow() < 0)) return false;
    return true;
}

void CAssignGridListCtrl::PrepareColumnEditor(int column) {
    if (column != kScopeColumn) return;
    SetComboStyle(3);
    // Cleared first, otherwise the scopes would pile up with each edit.
    ComboList().clear();
    ComboList().addItems(ScopeTexts());
}

// The item is updated first, then the base class changes the visible text. An unknown column or a
// row without an item returns false and changes nothing.
bool CAssignGridListCtrl::SetCellText(int row, int column, const QString& text) {
    CAssignItem* item = ItemAt(row);
    if (item == nullptr) return false;
    switch (column) {
        case kScopeColumn:
            item->scope = text;
            break;
        case kNameColumn:
            item->name = text;
            break;
        case kValueColumn:
            item->value = text;
            // The item holds the value with its line ends, while the line shows blanks in their
            // place.
            return CGridListCtrl::SetCellText(row, column, ShownValue(text));
        default:
            return false;
    }
    return CGridListCtrl::SetCellText(row, column, text);
}

QWidget* CAssignGridListCtrl::OwnEditor(int column) const {
    if (column == kNameColumn) return nameField_;
    if (column == kValueColumn) return valueField_;
    return nullptr;
}

bool CAssignGridListCtrl::IsEditorActive() const {
    if (QWidget* editor = OwnEditor(CurrentColumn())) return editor->isVisible();
    return CGridListCtrl::IsEditorActive();
}

int CAssignGridListCtrl::BeginCellEdit(int row, int column) {
    QWidget* editor = OwnEditor(column);
    CAssignItem* item = ItemAt(row);
    // Scope cells, and rows without an item, are left to the base class.
    if (editor == nullptr || item == nullptr) return CGridListCtrl::BeginCellEdit(row, column);
    // Scrolling comes before measuring, so that the rectangle belongs to the cell's final place.
    scrollToItem(topLevelItem(row));
    QRect cell;
    if (!GetCellRect(&cell, row, column)) return 0;
    SelectRow(row, column);
    if (column == kNameColumn) {
        nameEdit_->SetInitialText(item->name);
        nameField_->selectAll();
    } else {
        // Makes the value editor five rows tall and one pixel wider on each side: a cell 20 pixels
        // high gives 20 + 4 * 20 = 100.
        cell.adjust(-1, 0, 1, 4 * cell.height());
        valueEdit_->SetInitialText(item->value);
        valueField_->selectAll();
    }
    editor->setGeometry(cell);
    editor->show();
    editor->raise();
    editor->setFocus();
    // EndCellEdit reads this cell to find the row and column that the text belongs to.
    SetCurrentCell(row, column);
    return 1;
}

void CAssignGridListCtrl::EndCellEdit(bool store) {
    QWidget* editor = OwnEditor(CurrentColumn());
    // Covers the scope's combo box as well as a name or value cell whose editor is not open. Only
    // the scope needs the pages refreshed here, since a new scope can add or remove the cookie
    // page.
    if (editor == nullptr || !editor->isVisible()) {
        CGridListCtrl::EndCellEdit(store);
        if (editor == nullptr) ShowItemProperties();
        return;
    }
    const int row = CurrentRow();
    // An emptied name field is ignored and the row keeps its former name. A value, by contrast,
    // may be stored empty.
    if (store && CurrentColumn() == kNameColumn && !nameField_->text().isEmpty())
        SetCellText(row, kNameColumn, nameField_->text());
    if (store && CurrentColumn() == kValueColumn) SetCellText(row, kValueColumn, valueEdit_->Value());
    editor->hide();
    ShowItemProperties(row);
    setFocus();
    activateWindow();
}

void CAssignGridListCtrl::RepositionEditor() {
    QWidget* editor = OwnEditor(CurrentColumn());
    if (editor == nullptr) {
        CGridListCtrl::RepositionEditor();
        return;
    }
    QRect cell;
    if (!editor->isVisible() || !GetCellRect(&cell, CurrentRow(), CurrentColumn())) return;
    // Only the position changes, so the value editor keeps its height of several rows.
    editor->move(cell.topLeft());
    editor->setFocus();
}

std::unique_ptr<CRowObject> CAssignGridListCtrl::CreateRowFromColumn(const CColumnInfo* column) {
    auto item = std::make_unique<CAssignItem>();
    const QString table = column->GetTableName();
    // The table name doubles as the scope, the reverse of what MakeDragPayload does. A column from
    // a table "Cookie" gets that scope; one from "Orders" gets the default.
    item->scope = ScopeTexts().contains(table) ? table : LoadResourceString(IDS_SCOPE_DEFAULT);
    item->name = column->GetName();
    item->value = column->GetValueText();
    return item;
}

// Columns of every source can become rows, because CreateRowFromColumn falls back to the default
// scope.
bool CAssignGridListCtrl::AcceptDroppedDataSource(const CDataSourceDragList* /*payload*/) {
    return true;
}

// All selected rows go under a single table named after the first row's scope. Rows of other
// scopes lose nothing by it, since each column carries its own scope as its table name. The result
// is null if nothing is selected or the first selected row has no item.
std::unique_ptr<CDataSourceDragList> CAssignGridListCtrl::MakeDragPayload(const QPoint& screenPoint,
                                                                          bool /*ctrl*/) {
    const QList<int> selected = SelectedRows();
    if (selected.isEmpty() || ItemAt(selected.first()) == nullptr) return nullptr;
    auto payload = std::make_unique<CDataSourceDragList>();
    payload->dropPoint = screenPoint;
    CDSPref source;
    source.Name = GetDataSourceName();
    payload->SetDataSource(&source);
    CTableInfo table;
    table.SetName(Unquoted(ItemAt(selected.first())->scope));
    payload->AddTable(&table);
    for (int row : selected) {
        const CAssignItem* item = ItemAt(row);
        if (item == nullptr) continue;
        CColumnInfo column;
        column.SetName(Unquoted(item->name));
        column.SetTableName(Unquoted(item->scope));
        column.SetValueText(item->value);
        payload->AddColumn(&table, &column, false);
    }
    return payload;
}

void CAssignGridListCtrl::DropPayload(QWidget* target, std::unique_ptr<CDataSourceDragList> payload) {
    // Posted under a message of its own, so a receiver can tell assignment rows from ordinary
    // columns.
    PostColumnsDrop(target, std::move(payload), WM_ASSIGN_ROWS_DROP);
}

bool CAssignGridListCtrl::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        case WM_QUERY_OWN_PROPERTIES: {
            answer = 1;
            IMainWindowServices* frame = GetMainWindowServices();
            if (frame == nullptr) return true;
            CAssignItem* item = ItemAt(GetSelectedRow());
            if (item == nullptr) {
                // With no row to describe, the request just switches the bar on or off.
                frame->TogglePropertiesBar();
                return true;
            }
            pages_->general->SetItem(item, this);
            pages_->cookie->SetItem(item, this);
            frame->ShowPropertiesPages(PagesOf(*item), LoadResourceString(IDS_ASSIGN_PROPERTIES));
            return true;
        }
        case WM_ASSIGN_EDITOR_DONE:
            answer = 0;
            return true;
        case WM_ASSIGN_ROWS_DROP:
            // On this grid dropped assignment rows take the same path as dropped columns; only the
            // message number is exchanged.
            return CGridListCtrl::OnWindowMessage(WM_COLUMNS_DROP, wParam, lParam, answer);
        default:
            return CGridListCtrl::OnWindowMessage(message, wParam, lParam, answer);
    }
}

void CAssignGridListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    if (!contextMenuHandler) return CGridListCtrl::contextMenuEvent(event);
    // Ends the edit first, so that the menu's commands work on the stored text.
    EndCellEdit(true);
    contextMenuHandler(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
}

bool CAssignGridListCtrl::eventFilter(QObject* watched, QEvent* event) {
    // Enter ends the edit as in every cell; Shift+Enter starts a new line in the value, as a plain line
    // feed so the value holds no separator character of the widget's own.
    if (watched == valueField_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ShiftModifier)) {
            valueField_->textCursor().insertText(QStringLiteral("\n"));
            return true;
        }
    }
    return CGridListCtrl::eventFilter(watched, event);
}

// ---- dropped text ----

CAssignDropTarget::CAssignDropTarget(CAssignGridListCtrl* grid) : grid_(grid) {}

QString CAssignDropTarget::DroppedText(const QMimeData* data) {
    if (data == nullptr || !data->hasText()) return {};
    const QByteArray bytes =
        data->data(QStringLiteral("text/plain")).left(CAssignGridListCtrl::kDropTextLimit);
    // The raw bytes are cut before decoding, at 0x4000 or 16384. If that format yields none, the
    // text itself is used and the limit counts its characters instead.
    return bytes.isEmpty() ? data->text().left(CAssignGridListCtrl::kDropTextLimit)
                           : QString::fromUtf8(bytes);
}

bool CAssignDropTarget::OnDragOver(const QMimeData* data) const {
    // Refused while a cell is being edited, so a drop cannot add and select a row under an open
    // editor.
    if (data == nullptr || !data->hasText() || grid_->IsEditorActive()) return false;
    return CAssignGridListCtrl::AcceptsDroppedText(DroppedText(data));
}

// Does not check the scope itself; eventFilter calls OnDragOver first for that. Other callers must
// do the same if unknown scopes are to be kept out.
bool CAssignDropTarget::OnDrop(const QMimeData* data) {
    if (data == nullptr || !data->hasText()) return false;
    QString scope, name, value;
    if (!CAssignGridListCtrl::ParseDroppedAssignment(DroppedText(data), scope, name, value)) return false;
    grid_->AddDroppedAssignment(name, value, scope);
    return true;
}

bool CAssignDropTarget::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // One cast serves both events because QDragEnterEvent derives from QDragMoveEvent.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Returning false passes the event on to the viewport's normal handling.
            if (!OnDragOver(drag->mimeData())) return false;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!OnDragOver(drop->mimeData()) || !OnDrop(drop->mimeData())) return false;
            // The action is set to copy whatever the source proposed, so that the source is not
            // told to remove its text. accept() keeps this choice, where acceptProposedAction()
            // would put the proposed one back.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
        default:
            return false;
    }
}
