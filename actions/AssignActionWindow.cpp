/*
 * Edits the assignments of an action as grid rows and writes them back as records and as tags in
 * the results HTML. LoadAction turns the records into rows and remembers for each row its fields,
 * encodings and a copy of its record; SaveAction compares the rows with that memory and rewrites
 * only if something differs. The memory is keyed by row pointer, so a row keeps its identity when
 * it is moved. The grid works directly on the window's row list and must be detached from it
 * before the rows are deleted.
 */
#include "actions/AssignActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "controls/DragProtocol.h"
#include "controls/resources/ControlIds.h"
#include "foundation/CharacterBoundary.h"
#include "model/SearchEngine.h"
#include "model/specs/AssignSpecification.h"
#include "model/specs/AssignTags.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"

#include <QHeaderView>
#include <QMetaObject>
#include <cstring>

using namespace ActionIds;

namespace {

constexpr ResourceId kAssignForm = 433;
// These values index both the list from RowFields() and the RowEncodings array, so the three
// orders must change together. The secure flag follows as the seventh entry of RowFields() and has
// no encoding.
enum Field { kName, kValue, kScope, kExpiry, kPath, kDomain };

QString FieldText(const char* buffer, size_t size, TextEncoding& encoding) {
    // A text that fills its whole field has no terminating zero, so the length is bounded by the
    // field's size.
    const size_t length = strnlen(buffer, size);
    encoding = EncodingOf(buffer, qsizetype(length));
    return DecodeModelText(buffer, qsizetype(length));
}

// The text in the encoding it was read in (UTF-8 when that cannot hold it), so unedited texts keep their
// bytes.
QByteArray EncodedText(const QString& text, TextEncoding encoding) {
    QByteArray bytes;
    if (!EncodeModelText(text, encoding, &bytes)) EncodeModelText(text, TextEncoding::Utf8, &bytes);
    return bytes;
}

// Cut at a character boundary to leave room for the terminating zero; the rest of the field is zeros.
template <size_t Size>
void StoreField(const QString& text, TextEncoding encoding, char (&buffer)[Size]) {
    const QByteArray bytes = EncodedText(text, encoding);
    // With a Size of 8, six letters and a two-byte UTF-8 character make 8 bytes. Only 7 may be
    // used, and the character would be split there, so 6 bytes are copied.
    const size_t length = CharacterBoundaryLength(bytes.constData(), size_t(bytes.size()), Size - 1);
    // The buffer may hold the text of a copied record; clearing it first leaves no tail of a
    // longer old text behind the new one.
    std::memset(buffer, 0, Size);
    std::memcpy(buffer, bytes.constData(), length);
}

// Only the blank itself, not other white space.
QString WithoutOuterBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == QLatin1Char(' ')) ++start;
    while (end > start && text[end - 1] == QLatin1Char(' ')) --end;
    // A text of blanks only ends with start equal to end and gives an empty result, which
    // SaveAction uses to drop such a row.
    return text.mid(start, end - start);
}

// The fields of a row, to tell an edited row from the one loaded.
QStringList RowFields(const CAssignGridListCtrl::CAssignItem& row) {
    // The first six entries stand in the order of the Field values, so that a Field can index the
    // list.
    return {row.name, row.value, row.scope, row.expiry, row.path, row.domain, QString::number(row.secure)};
}

}  // namespace

CAssignActionWindow::CAssignActionWindow(QWidget* parent) : CActionWindow(kAssignForm, parent), grid_(this) {
    SetControlId(&grid_, kGrid);
    // The grid edits this list in place. The rows left in it at the end are deleted by the
    // window's destructor.
    grid_.rowList = &rows_;
    grid_.contextMenuHandler = [this](const QPoint& point, bool fromKeyboard) {
        OnContextMenu(point, fromKeyboard);
    };
    OnCommand(ID_INSERT_ASSIGNMENT, [this] { OnInsertAssignment(); });
    // The range includes its last id: 32 names take the ids 4352 to 4383, one for each entry the
    // variables menu can have.
    OnCommandRange(kFirstVariableCommand, kFirstVariableCommand + kMaxDocumentVariables - 1,
                   [this](CommandId id) { OnDocumentVariable(id); });
}

CAssignActionWindow::~CAssignActionWindow() {
    // The grid is a member and is destroyed only after this body has run, so it must let go of the
    // rows before they are deleted.
    grid_.rowList = nullptr;
    qDeleteAll(rows_);
}

int CAssignActionWindow::Margin() const {
    return IsLargeFontMode() ? 11 : 9;
}

void CAssignActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({430, 136}, {kUnset, kUnset}, {480, 202});
    CActionWindow::OnInitialUpdate();
    grid_.RegisterDropTarget();
    // The columns do not exist yet, so this call only gives the grid its place; a later resize
    // also fits the value column.
    LayoutGrid();
    const int m = Margin();
    const bool large = IsLargeFontMode();
    const int end = large ? width() * 8 / 10 - 9 : width() - 13;
    QList<int> widths;
    // The edges are in small-font units, and large font widens each column by 10/8; that is why
    // end shrinks the window's width by 8/10 first. The first column is 120 - 9 = 111 wide in
    // small font, and (120 - 11) * 10 / 8 = 136 in large.
    const int edges[] = {m, 120, 240, end};
    for (int i = 0; i < 3; ++i)
        widths << (large ? (edges[i + 1] - edges[i]) * 10 / 8 : edges[i + 1] - edges[i]);
    grid_.InsertColumns(
        {ControlIds::IDS_COLUMN_SCOPE, ControlIds::IDS_COLUMN_NAME, ControlIds::IDS_COLUMN_PARAMETER_VALUE},
        widths);
}

void CAssignActionWindow::LayoutGrid() {
    const int m = Margin();
    grid_.setGeometry(rect().adjusted(m, m, -m, -m));
    // A resize can come before OnInitialUpdate has inserted the columns.
    if (grid_.ColumnCount() < 3) return;
    const int inner = grid_.viewport()->width();
    // The value column takes what the other two leave. A viewport of 460 with columns of 111 and
    // 120 gives 460 - 4 - 111 - 120 = 225; the lower bound of 5 keeps the width positive in a
    // narrow window.
    grid_.SetColumnWidth(CAssignGridListCtrl::kValueColumn,
                         std::max(5, inner - 4 - grid_.columnWidth(0) - grid_.columnWidth(1)));
}

void CAssignActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    LayoutGrid();
}

void CAssignActionWindow::paintEvent(QPaintEvent* event) {
    CActionWindow::paintEvent(event);
    if (grid_.hasFocus()) DrawFrameOnParent(&grid_);
}

void CAssignActionWindow::OnActivateView(bool activate, View* activated, View* deactivated) {
    CActionWindow::OnActivateView(activate, activated, deactivated);
    // An open cell edit is ended when the window is left, as SaveAction also does before it looks
    // at the rows.
    if (!activate) grid_.EndCellEdit(true);
}

void CAssignActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    specification_ =
        GetActionItem() ? dynamic_cast<TAssignSpecification*>(GetActionItem()->GetSpecification()) : nullptr;
    // With another kind of specification the pointer stays null, and saving, inserting and the
    // variable commands then do nothing.
    if (!specification_) return;
    // The grid is detached while its rows are deleted and rebuilt, and gets the list back once it
    // is complete.
    grid_.rowList = nullptr;
    qDeleteAll(rows_);
    rows_.clear();
    encodings_.clear();
    loadedOrder_.clear();
    loaded_.clear();
    TAssignItemArray& records = specification_->GetAssignItems();
    for (uint32_t index = 0; index < records.GetCount(); ++index) {
        const TAssignItem* record = records.GetAt(index);
        auto* row = new CAssignGridListCtrl::CAssignItem;
        RowEncodings encodings;
        row->name = FieldText(record->name, sizeof(record->name), encodings[kName]);
        CText value = record->value;
        encodings[kValue] = EncodingOf(value);
        // Rows hold their line ends as CR LF. SaveAction and BuildAssignTags turn them back with
        // CrLfToWidget().
        row->value = value.IsEmpty() ? QString() : WidgetToCrLf(TextToString(value));
        row->scope = FieldText(record->scope, sizeof(record->scope), encodings[kScope]);
        row->expiry = FieldText(record->expiry, sizeof(record->expiry), encodings[kExpiry]);
        row->path = FieldText(record->path, sizeof(record->path), encodings[kPath]);
        row->domain = FieldText(record->domain, sizeof(record->domain), encodings[kDomain]);
        // Any stored value other than 1 is shown as not secure.
        row->secure = record->secure == 1 ? 1 : 0;
        rows_ << row;
        encodings_.insert(row, encodings);
        loadedOrder_ << row;
        // The record is kept as a copy, not as a pointer: SaveAction empties the record array
        // before it writes the rows back from these copies.
        loaded_.insert(row, {RowFields(*row), *record});
    }
    grid_.rowList = &rows_;
    // The blank row is added from the event loop, after this load has finished and the grid knows
    // its action. With this window as the context object, the call is dropped if the window is
    // destroyed first.
    if (records.GetCount() == 0)
        QMetaObject::invokeMethod(
            this, [this] { AddBlankAssignment(); }, Qt::QueuedConnection);
    grid_.ReloadRows();
    grid_.actionItem = GetActionItem();
}

int32_t CAssignActionWindow::SaveAction() {
    if (!specification_) return 0;
    // Ending the cell edit comes first, so that RowsEdited() sees the rows in their final state.
    grid_.EndCellEdit(true);
    // Without an edit neither the HTML nor the records are touched, so opening and leaving an
    // action changes nothing.
    if (!RowsEdited()) return 0;
    CText html;
    specification_->GetResultsHtml(html);
    const QString tags = BuildAssignTags();
    StoreStringInText(tags, html);
    specification_->SetResultsHtml(html);
    TAssignItemArray& records = specification_->GetAssignItems();
    records.DeleteAll();
    for (CRowObject* object : rows_) {
        const auto* row = dynamic_cast<const CAssignGridListCtrl::CAssignItem*>(object);
        if (row == nullptr || row->name.isEmpty()) continue;
        const QString name = WithoutOuterBlanks(row->name);
        // A name made of blanks only counts as no name, and the row gets no record.
        if (name.isEmpty()) continue;
        // Field by field: what the user left as loaded keeps its bytes, line ends and encoding included.
        const auto loaded = loaded_.constFind(object);
        const bool wasLoaded = loaded != loaded_.constEnd();
        const QStringList fields = RowFields(*row);
        if (wasLoaded && loaded->fields == fields) {
            records.Add(new TAssignItem(loaded->record));
            continue;
        }
        // In a new row every field counts as edited. The order of the test matters: loaded is the
        // end iterator then and must not be dereferenced.
        auto edited = [&](Field field) { return !wasLoaded || loaded->fields[field] != fields[field]; };
        RowEncodings encodings;
        encodings.fill(TextEncoding::Utf8);
        // A row added in the grid has no entry here and takes UTF-8 for all its texts.
        encodings = encodings_.value(object, encodings);
        // Starting from the loaded record keeps the fields that are not written below: if only the
        // path was changed, name, value and the rest keep their stored bytes.
        auto* record = wasLoaded ? new TAssignItem(loaded->record) : new TAssignItem;
        if (edited(kName)) StoreField(name, encodings[kName], record->name);
        // A value's lines end with a bare CR unless the stored value ended them otherwise.
        if (edited(kValue)) record->value = EditedText(CrLfToWidget(row->value), record->value, true);
        if (edited(kScope)) StoreField(row->scope, encodings[kScope], record->scope);
        if (edited(kExpiry)) StoreField(row->expiry, encodings[kExpiry], record->expiry);
        if (edited(kPath)) StoreField(row->path, encodings[kPath], record->path);
        if (edited(kDomain)) StoreField(row->domain, encodings[kDomain], record->domain);
        record->secure = row->secure != 0 ? 1 : 0;
        records.Add(record);
    }
    return 0;
}

// A new row without a name is stored nowhere, so it is no edit.
bool CAssignActionWindow::RowsEdited() const {
    QList<const CRowObject*> kept;
    for (const CRowObject* object : rows_) {
        const auto* row = dynamic_cast<const CAssignGridListCtrl::CAssignItem*>(object);
        // Only a new row is skipped for its empty name. A loaded row whose name was cleared goes
        // on to the field comparison and counts as edited.
        if (row == nullptr || (!loaded_.contains(row) && row->name.isEmpty())) continue;
        if (loaded_.contains(row) && loaded_.value(row).fields != RowFields(*row)) return true;
        kept << row;
    }
    // Comparing the pointers in order finds what the field comparison cannot: with A and B loaded,
    // the lists B A, A alone, and A B with a new named row all differ.
    return kept != loadedOrder_;
}

// Works from the rows, not the records, so SaveAction can call it before the records are
// rewritten.
QString CAssignActionWindow::BuildAssignTags() const {
    CText tags;
    for (CRowObject* object : rows_) {
        const auto* row = dynamic_cast<const CAssignGridListCtrl::CAssignItem*>(object);
        if (row == nullptr || row->name.isEmpty()) continue;
        AssignTagFields fields;
        StoreStringInText(row->name, fields.name);
        StoreStringInText(CrLfToWidget(row->value), fields.value);
        StoreStringInText(row->scope, fields.scope);
        StoreStringInText(row->expiry, fields.expiry);
        StoreStringInText(row->path, fields.path);
        StoreStringInText(row->domain, fields.domain);
        fields.secure = row->secure != 0;
        AppendAssignTag(fields, tags);
    }
    return TextToString(tags);
}

// Reads the stored records of the Assign actions in the item list, not the rows of an open grid,
// so unsaved rows are not seen here.
QStringList CAssignActionWindow::CollectDocumentVariables() const {
    QStringList names;
    if (GetItemList() == nullptr) return names;
    for (const CActionItem* item : *GetItemList()) {
        auto* specification = item->GetType() == action_type::kAssign
                                  ? dynamic_cast<TAssignSpecification*>(item->GetSpecification())
                                  : nullptr;
        if (specification == nullptr) continue;
        const TAssignItemArray& records = specification->GetAssignItems();
        for (uint32_t index = 0; index < records.GetCount(); ++index) {
            TextEncoding encoding;
            const QString name = FieldText(records.GetAt(index)->name, sizeof(TAssignItem::name), encoding);
            // The comparison is case-sensitive: "Name" and "name" are listed as two variables.
            if (!name.isEmpty() && !names.contains(name)) names << name;
        }
    }
    return names;
}

std::vector<MenuItem> CAssignActionWindow::ContextMenu() {
    // The variables are collected from stored records, so this window's rows are saved first; a
    // name typed just now would be missing otherwise.
    SaveAction();
    // The list is kept because OnDocumentVariable() finds the chosen name by its position. The
    // limit matches the range of command ids registered in the constructor.
    variables_ = CollectDocumentVariables().mid(0, kMaxDocumentVariables);
    MenuItem variables{0, QStringLiteral("Do&cument Variable"), {}};
    for (int index = 0; index < variables_.size(); ++index)
        variables.children.push_back({kFirstVariableCommand + ResourceId(index), variables_[index], {}});
    return {variables,
            MenuItem{},
            {ID_INSERT_ASSIGNMENT, QStringLiteral("Insert &Assignment"), {}},
            {AppIds::ID_EDIT_CLEAR, QStringLiteral("&Delete Assignment"), {}},
            MenuItem{},
            {AppIds::ID_VIEW_PROPERTIES, QStringLiteral("P&roperties"), {}}};
}

void CAssignActionWindow::OnContextMenu(const QPoint& globalPoint, bool fromKeyboard) {
    QPoint point = globalPoint;
    // A key press gives no useful mouse position: the menu opens over the last selected row, or
    // near the window's top left corner when no row is selected.
    if (fromKeyboard) {
        const int m = Margin();
        point = mapToGlobal(QPoint(m, m));
        const QList<int> selected = grid_.SelectedRows();
        if (!selected.isEmpty()) {
            const QRect row = grid_.RowRect(selected.last());
            point = grid_.viewport()->mapToGlobal(QPoint(row.center().x(), row.center().y() + m));
        }
    }
    const std::vector<MenuItem> menu = ContextMenu();
    ShowContextMenu(point, &menu);
}

void CAssignActionWindow::OnInsertAssignment() {
    // The change is reported here and not in AddBlankAssignment(), which LoadAction also uses for
    // the first row of an empty action, where nothing has been edited.
    if (AddBlankAssignment()) NotifyActionChanged();
}

bool CAssignActionWindow::AddBlankAssignment() {
    if (!IsEditable() || !specification_) return false;
    grid_.AddAssignment(QString());
    return true;
}

void CAssignActionWindow::OnDocumentVariable(CommandId id) {
    // Command 4354 gives index 2, the third name. The registered range covers 32 ids however many
    // names there are, so the index is checked against the list.
    const qsizetype index = qsizetype(id) - kFirstVariableCommand;
    if (!IsEditable() || !specification_ || index < 0 || index >= variables_.size()) return;
    grid_.AddAssignment(variables_[index]);
    NotifyActionChanged();
}

// The specification counts its assignments from 1, the grid its rows from 0.
bool CAssignActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    const int selected = grid_.GetSelectedRow();
    // With grid row 3 selected the search begins at assignment 4; from the start, or with no
    // selection, it begins at assignment 1.
    match.SetProperty(assign_property::kName, (fromStart || selected < 0 ? 0 : selected) + 1);
    return true;
}

int CAssignActionWindow::ColumnOfProperty(int32_t property) {
    if (property == assign_property::kName) return CAssignGridListCtrl::kNameColumn;
    if (property == assign_property::kValue) return CAssignGridListCtrl::kValueColumn;
    return -1;
}

void CAssignActionWindow::ShowFoundText(const CActionMatch& match) {
    const int column = ColumnOfProperty(match.GetPropertyId());
    // A match in a property without a column leaves the selection as it is.
    if (column >= 0) grid_.SelectRow(match.GetRow() - 1, column);
}

bool CAssignActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                                           const QString& /*replacement*/) {
    const int row = match.GetRow() - 1;
    const int column = ColumnOfProperty(match.GetPropertyId());
    if (!GridCellTakesReplacement(&grid_, row, column)) return false;
    // The value column shows a value on one line: its item holds the text.
    const CAssignGridListCtrl::CAssignItem* item = grid_.ItemAt(row);
    // This is a reference into the item, so the comparison after SetCellText() sees the text the
    // item holds by then. If that is not the whole expected text, the replacement is refused.
    const QString& held = column == CAssignGridListCtrl::kValueColumn  ? item->value
                          : column == CAssignGridListCtrl::kNameColumn ? item->name
                                                                       : item->scope;
    if (grid_.SetCellText(row, column, wholeText) && held == wholeText) return true;
    return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_TAKEN);
}

void CAssignActionWindow::EnableControls() {
    grid_.setEnabled(IsEditable());
}
