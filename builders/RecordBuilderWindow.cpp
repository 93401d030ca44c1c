/*
 * Shows an insert group's form columns in a list beside the options of the one selected column.
 * The document's form owns the column objects; the window holds plain pointers to them, in row
 * order, and one to the current column. Loading carries the specification into form, rows and
 * list, and text edits go straight into the current column. Saving and building first write the
 * controls back, then put the columns into the form in row order. List item n must stand for row n
 * throughout, and the old current column must be stored before another takes its place.
 */
#include "builders/RecordBuilderWindow.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "builders/BuilderActions.h"
#include "builders/FieldTextLimit.h"
#include "builders/FieldWizardDlgs.h"
#include "builders/FormInfo.h"
#include "builders/ListWizardDlg.h"
#include "builders/ModelTexts.h"
#include "builders/RecordBuilderChildWnd.h"
#include "builders/RecordBuilderDocument.h"
#include "builders/resources/BuilderIds.h"
#include "platform/OwnedDialog.h"
#include "model/SearchEngine.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ApplicationServices.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using namespace BuilderIds;

// Set while no New Record Builder window is active: the next one activated shows its frame's floating
// toolbar.
bool showFloatingBar = true;

// Numbers and parents a new control, then returns it under its own type so that it can be assigned
// to its member in the same expression. The Qt parent deletes it.
template <class Control>
Control* Make(QWidget* parent, int id, Control* control) {
    SetControlId(control, id);
    control->setParent(parent);
    return control;
}

}  // namespace

// Creates the controls, lays them out and only then connects their signals. The signals of the
// edits, the buttons and the type box are ones Qt emits for user input, not for setText,
// setChecked or setCurrentIndex, so showing a column does not come back as an edit.
CRecordBuilderWindow::CRecordBuilderWindow(QWidget* parent) : CActionWindow(IDD_RECORD_BUILDER, parent) {
    columnsLabel_ = Make(this, kColumnsLabel, new QLabel(QStringLiteral("&Columns:")));
    list_ = Make(this, kColumnList, new CNewRecordColsListBox);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->owner = this;
    list_->rowList = &rows_;
    columnsLabel_->setBuddy(list_);
    // The window itself never holds the focus: commands for the focused control would come back to it.
    setFocusProxy(list_);
    options_ = Make(this, kOptionsGroup, new QGroupBox(QStringLiteral("Column Options")));
    titleLabel_ = Make(options_, kTitleLabel, new QLabel(QStringLiteral("Field &Title:")));
    title_ = Make(options_, kTitleEdit, new QLineEdit);
    titleLabel_->setBuddy(title_);
    userEnters_ = Make(options_, kUserEnters, new QRadioButton(QStringLiteral("&User Enters Value")));
    fixedValue_ = Make(options_, kFixedValue, new QRadioButton(QStringLiteral("Fi&xed Value")));
    typeLabel_ = Make(options_, kTypeLabel, new QLabel(LoadResourceString(IDS_FIELD_TYPE_LABEL)));
    type_ = Make(options_, kTypeCombo, new QComboBox);
    typeLabel_->setBuddy(type_);
    value_ = Make(options_, kValueEdit, new QLineEdit);
    required_ = Make(options_, kRequired, new QCheckBox(QStringLiteral("&Required")));
    // UTF-8 is the limit until a column is shown; ShowCurrentColumn then sets both limits to the
    // encoding of that column's own record.
    LimitEditToStoredBytes(title_, TextEncoding::Utf8);
    LimitEditToStoredBytes(value_, TextEncoding::Utf8);
    LayOutControls();

    QObject::connect(list_, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChange(); });
    QObject::connect(type_, QOverload<int>::of(&QComboBox::activated), this,
                     [this](int index) { OnTypeAccepted(index); });
    QObject::connect(title_, &QLineEdit::textEdited, this,
                     [this] { OnTextEdited(title_, &CNRFormColumnInfo::title); });
    QObject::connect(value_, &QLineEdit::textEdited, this,
                     [this] { OnTextEdited(value_, &CNRFormColumnInfo::fixedValue); });
    QObject::connect(userEnters_, &QRadioButton::clicked, this, [this] { OnUserEntersClicked(); });
    QObject::connect(fixedValue_, &QRadioButton::clicked, this, [this] { OnFixedValueClicked(); });
    QObject::connect(required_, &QCheckBox::clicked, this, [this] { OnRequiredClicked(); });

    OnCommand(ID_BUILD_ACTIONS, [this] { OnBuildActions(); });
    // Clear needs both the focus in the list and a selected column, so it stays disabled while the
    // user is typing in one of the edits.
    CommandTarget::OnUpdate(AppIds::ID_EDIT_CLEAR, [this](CommandUI& ui) {
        ui.Enable(list_ && list_->hasFocus() && !list_->selectedItems().isEmpty());
    });
}

CRecordBuilderWindow::~CRecordBuilderWindow() {
    // The form owns the columns: the list must not delete them.
    if (list_) list_->rowList = nullptr;
}

// Null when no document is attached or it is of another class, so callers test the result before
// they use it.
CRecordBuilderDocument* CRecordBuilderWindow::Document() const {
    return dynamic_cast<CRecordBuilderDocument*>(GetDocument());
}

// Opens with no current column: the options stay blank and disabled until a single column is
// selected.
void CRecordBuilderWindow::OnInitialUpdate() {
    SetFrameTrackSizes({350, 250}, {kUnset, kUnset}, {400, 280});
    CActionWindow::OnInitialUpdate();
    RefreshTitle();
    if (CRecordBuilderDocument* document = Document()) list_->dataSourceName = document->dataSource.Name;
    ClearColumnOptions();
}

// On deactivation the status bar text is emptied, the toolbar hidden and showFloatingBar set
// again. On activation the toolbar is shown only if that flag is set, and the flag is then
// cleared, so a second activation with no deactivation between them does not bring up the toolbar
// again.
void CRecordBuilderWindow::OnActivateView(bool activate, View* activated, View* deactivated) {
    CActionWindow::OnActivateView(activate, activated, deactivated);
    IApplicationServices* application = GetApplicationServices();
    auto* frame = dynamic_cast<CRecordChildWnd*>(window());
    CRecordBuilderDocument* document = Document();
    if (!activate) {
        if (application) application->ShowDataSourceInStatusBar(QString());
        if (frame) frame->ShowFloatingToolBar(false);
        showFloatingBar = true;
        return;
    }
    if (document == nullptr) return;
    const CDSPref& source = document->dataSource;
    // A data source without a name is shown by its host name, both in the status bar and in the
    // list.
    const QString name = source.Name.isEmpty() ? source.HostName : source.Name;
    if (application) {
        application->ShowDataSourceInStatusBar(name);
        if (!source.IsUnset()) application->SelectDataSource(source);
    }
    list_->dataSourceName = name;
    if (frame && showFloatingBar) frame->ShowFloatingToolBar(true);
    showFloatingBar = false;
}

// ---- load and store ----

void CRecordBuilderWindow::LoadAction(IActionItem* item, intptr_t data) {
    // The base class loads first because the action item is read from it. An action with another
    // kind of specification leaves specification_ null, and the load, save and build steps that
    // need it then do nothing.
    CActionWindow::LoadAction(item, data);
    CActionItem* action = GetActionItem();
    specification_ = action ? dynamic_cast<TInsertGroupSpecification*>(action->GetSpecification()) : nullptr;
    CRecordBuilderDocument* document = Document();
    if (specification_ == nullptr || document == nullptr) return;
    CFormInfo& form = document->form;
    if (action->newAction != 0) {
        // A new builder starts from the snippet pages; nothing else is stored yet.
        specification_->SetHeaderHtml(NewModelText(form.headerHtml));
        specification_->SetFooterHtml(NewModelText(form.footerHtml));
        specification_->SetResponseHtml(NewModelText(form.responseHtml));
        action->newAction = 0;
        return;
    }
    // The document keeps its present data source when the specification yields none.
    if (std::unique_ptr<CDSPref> source = MakeDSPrefFromSpec(*specification_)) document->dataSource = *source;
    // current_ and rows_ point at columns the form owns, so both are emptied before the form is
    // loaded again and rebuilt from it afterwards.
    current_ = nullptr;
    rows_.clear();
    form.LoadFromSpec(*specification_);
    RowsFromForm();
    FillList();
    list_->dataSourceName = document->dataSource.Name;
    ClearColumnOptions();
}

// Works in one direction: controls to current column, rows to form, form to specification.
// Swapping the steps would store an older state. The answer is 0 on each path, also when there is
// nothing to store into.
int32_t CRecordBuilderWindow::SaveAction() {
    CRecordBuilderDocument* document = Document();
    if (specification_ == nullptr || document == nullptr || !list_) return 0;
    StoreCurrentColumn();
    FormFromRows();
    // The HTML pages live in the specification, edited in the HTML window: kept as they stand.
    CText header, footer, response;
    // Read before StoreToSpec and written back after it, so the pages in the specification outlast
    // whatever the form holds for them.
    specification_->GetHeaderHtml(header);
    specification_->GetFooterHtml(footer);
    specification_->GetResponseHtml(response);
    document->form.StoreToSpec(*specification_);
    specification_->SetHeaderHtml(header);
    specification_->SetFooterHtml(footer);
    specification_->SetResponseHtml(response);
    return 0;
}

// Makes the form follow rows_, which decides both membership and order: with columns A, B, C in
// the form and rows C, A, the form ends up with C, A. B is released as well, so the form no longer
// owns it.
void CRecordBuilderWindow::FormFromRows() {
    CRecordBuilderDocument* document = Document();
    if (document == nullptr) return;
    // The same objects: released, never deleted, before the form takes them in list order.
    for (auto& column : document->form.columns) column.release();
    // The pointers are empty by now, so clearing the vector destroys no column.
    document->form.columns.clear();
    for (CRowObject* row : rows_) document->form.columns.emplace_back(static_cast<CNRFormColumnInfo*>(row));
}

// The reverse of FormFromRows. The rows are borrowed pointers and hold good only while the form
// keeps those columns.
void CRecordBuilderWindow::RowsFromForm() {
    rows_.clear();
    if (CRecordBuilderDocument* document = Document())
        for (const auto& column : document->form.columns) rows_.append(column.get());
}

// Adds one item for each row in the same order, since the other methods use a list index directly
// as an index into rows_. Signals are blocked so that clearing the old items does not run
// OnSelectionChange halfway through the fill.
void CRecordBuilderWindow::FillList() {
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (CRowObject* row : rows_) list_->AddItem(list_->GetRowText(row), 0);
}

// The comparison is exact, including case. The first match wins, null means no such column, and
// the result still belongs to the form.
CNRFormColumnInfo* CRecordBuilderWindow::FindColumnByName(const QString& name) const {
    for (CRowObject* row : rows_) {
        auto* column = static_cast<CNRFormColumnInfo*>(row);
        if (column->GetColumnName() == name) return column;
    }
    return nullptr;
}

// ---- the current column ----

void CRecordBuilderWindow::OnSelectionChange() {
    // None or several selected means no current column. Nothing needs storing here, as each
    // control's handler has already written its edit into the column.
    if (list_->selectedItems().size() != 1) {
        ClearColumnOptions();
        return;
    }
    // The controls still show the previous column at this point. Selecting first would write that
    // column's title and type into the newly selected one.
    StoreCurrentColumn();
    SelectCurrentColumn();
    ShowCurrentColumn();
}

// Leaves current_ null unless exactly one item is selected and its index lies within rows_.
void CRecordBuilderWindow::SelectCurrentColumn() {
    current_ = nullptr;
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.size() != 1) return;
    const int index = list_->row(selected.first());
    if (index < 0 || index >= rows_.size()) return;
    current_ = static_cast<CNRFormColumnInfo*>(rows_[index]);
}

// The title a column is shown with: its own, or its name while it has none.
QString CRecordBuilderWindow::ShownTitle(const CNRFormColumnInfo& column) {
    return column.title.isEmpty() ? column.GetColumnName() : column.title;
}

// Sets the byte limits before the texts, because the record of each column may store its label and
// fixed value in a different encoding from the last one shown.
void CRecordBuilderWindow::ShowCurrentColumn() {
    if (current_ == nullptr) return;
    EnableControls();
    LimitEditToStoredBytes(title_, current_->storedFields.Encoding(&InsertColumnRecord::label));
    LimitEditToStoredBytes(value_, current_->storedFields.Encoding(&InsertColumnRecord::fixedValue));
    title_->setText(ShownTitle(*current_));
    if (CRecordBuilderDocument* document = Document())
        document->fieldPropertiesEnabled = current_->userEnters;
    userEnters_->setChecked(current_->userEnters != 0);
    fixedValue_->setChecked(current_->userEnters == 0);
    ShowColumnOptions();
}

// One combo box serves two lists: field types when the user enters the value, fixed value kinds
// otherwise. It must be filled before its index is set, and the stored number is the index itself,
// so the order of the names has to match the order of the constants.
void CRecordBuilderWindow::ShowColumnOptions() {
    if (current_ == nullptr) return;
    const bool field = current_->userEnters != 0;
    typeLabel_->setText(LoadResourceString(field ? IDS_FIELD_TYPE_LABEL : IDS_VALUE_LABEL));
    FillTypeCombo(field);
    type_->setCurrentIndex(field ? current_->fieldType : current_->fixedValueKind);
    if (field) {
        value_->clear();
        value_->setEnabled(false);
        required_->setEnabled(IsEditable());
        required_->setChecked(current_->required != 0);
    } else {
        ShowFixedValue();
        // Only the box is unchecked here; the column's own flag is unchanged until
        // StoreCurrentColumn copies the box. Switching back to a user field before that shows the
        // old setting again.
        required_->setEnabled(false);
        required_->setChecked(false);
    }
    if (CRecordBuilderDocument* document = Document()) document->fieldPropertiesEnabled = field ? 1 : 0;
}

// Kinds up to kSqlStatement have a text of their own. For later kinds the edit is blank and
// disabled, but the column keeps its fixedValue, so returning to an earlier kind shows the text
// again. Needs a current column.
void CRecordBuilderWindow::ShowFixedValue() {
    const bool hasValue = current_->fixedValueKind <= kSqlStatement;
    value_->setText(hasValue ? current_->fixedValue : QString());
    value_->setEnabled(hasValue && IsEditable());
}

// Leaves the first entry selected; ShowColumnOptions then sets the column's own index.
void CRecordBuilderWindow::FillTypeCombo(bool fieldTypes) {
    const QSignalBlocker quiet(type_);
    type_->clear();
    if (fieldTypes) {
        for (ResourceId id : IDS_FIELD_TYPE_NAMES) type_->addItem(LoadResourceString(id));
    } else {
        for (ResourceId id : IDS_FIXED_VALUE_KIND_NAMES) type_->addItem(LoadResourceString(id));
    }
    type_->setCurrentIndex(0);
}

// Copies the controls into the current column and does nothing without one. It must run while they
// still show that column. For a column CITY without a title the edit shows CITY: left alone, the
// title stays empty; changed to Town, Town is stored.
void CRecordBuilderWindow::StoreCurrentColumn() {
    if (current_ == nullptr) return;
    // A column without a title keeps none while the edit shows its name unchanged.
    if (title_->text() != ShownTitle(*current_)) current_->title = title_->text();
    current_->required = required_->isChecked() ? 1 : 0;
    current_->userEnters = userEnters_->isChecked() ? 1 : 0;
    // A combo box with nothing selected gives -1, which becomes 0, the first type or kind.
    const int selection = std::max(type_->currentIndex(), 0);
    if (current_->userEnters != 0) {
        current_->fieldType = static_cast<int16_t>(selection);
    } else {
        current_->fixedValueKind = static_cast<int16_t>(selection);
        // For kinds without a text the blank edit is not copied, which keeps the earlier
        // fixedValue in the column.
        if (selection <= kSqlStatement) current_->fixedValue = value_->text();
    }
}

// Drops the current column before blanking the controls, so that a later StoreCurrentColumn cannot
// write the blanks into it.
void CRecordBuilderWindow::ClearColumnOptions() {
    current_ = nullptr;
    title_->clear();
    value_->clear();
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{userEnters_, fixedValue_}) {
        // Unchecking one of an exclusive pair needs the pair made non-exclusive for the moment.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    required_->setChecked(false);
    {
        const QSignalBlocker quiet(type_);
        type_->setCurrentIndex(-1);
    }
    EnableControls();
    if (CRecordBuilderDocument* document = Document()) document->fieldPropertiesEnabled = 0;
}

// Derives the enabled state from three things: whether the action is editable, how many items are
// selected and what the current column is. One user field enables all but the value edit; one
// fixed value enables all but the required box, with the value edit depending on its kind; three
// selected columns enable the list and the required box alone.
void CRecordBuilderWindow::EnableControls() {
    if (!list_) return;
    const bool editable = IsEditable();
    const bool one = current_ != nullptr && list_->selectedItems().size() == 1;
    list_->setEnabled(editable);
    for (QWidget* control :
         std::initializer_list<QWidget*>{titleLabel_, title_, userEnters_, fixedValue_, typeLabel_, type_})
        control->setEnabled(editable && one);
    // current_ is read only when "one" holds, which includes the test for null.
    const bool field = one && current_->userEnters != 0;
    value_->setEnabled(editable && one && !field && current_->fixedValueKind <= kSqlStatement);
    // Several selected form fields can be made required at once.
    required_->setEnabled(editable && (one ? field : !list_->selectedItems().isEmpty()));
}

// ---- edits ----

void CRecordBuilderWindow::OnTextEdited(QLineEdit* edit, QString CNRFormColumnInfo::*field) {
    // Writes each keystroke into the member the caller names, so the column is up to date before
    // the action is reported as changed. Does nothing without a current column or when the action
    // is not editable.
    if (current_ == nullptr || !IsEditable()) return;
    current_->*field = edit->text();
    NotifyActionChanged();
}

void CRecordBuilderWindow::OnTypeAccepted(int index) {
    // The index counts within the list the combo box is showing, so userEnters decides whether it
    // is a field type or a fixed value kind.
    if (current_ == nullptr || index < 0) return;
    if (current_->userEnters != 0) {
        current_->fieldType = static_cast<int16_t>(index);
        if (ShowFieldProperties()) NotifyActionChanged();
        return;
    }
    current_->fixedValueKind = static_cast<int16_t>(index);
    NotifyActionChanged();
    // The new kind may or may not have a text, so the value edit is refreshed to match.
    ShowFixedValue();
}

// Only a real switch resets the kind to kValueEntered; a click on the button already chosen keeps
// the kind the column has. The type list is refilled because its meaning changes with the button.
void CRecordBuilderWindow::OnFixedValueClicked() {
    if (current_ == nullptr) return;
    if (current_->userEnters != 0) {
        current_->userEnters = 0;
        current_->fixedValueKind = kValueEntered;
    }
    ShowColumnOptions();
    NotifyActionChanged();
}

// The counterpart of OnFixedValueClicked: a real switch starts at kTextField. The column's
// fixedValue is not touched and is shown again if the user switches back.
void CRecordBuilderWindow::OnUserEntersClicked() {
    if (current_ == nullptr) return;
    if (current_->userEnters == 0) {
        current_->userEnters = 1;
        current_->fieldType = kTextField;
    }
    ShowColumnOptions();
    NotifyActionChanged();
}

// With several columns selected there is no current one, so the setting goes to each selected
// column whose value the user enters. Of two form fields and one fixed value, the two fields
// change and the third is skipped.
void CRecordBuilderWindow::OnRequiredClicked() {
    const int32_t required = required_->isChecked() ? 1 : 0;
    if (current_ != nullptr) {
        current_->required = required;
    } else {
        for (QListWidgetItem* item : list_->selectedItems()) {
            const int index = list_->row(item);
            auto* column =
                index >= 0 && index < rows_.size() ? static_cast<CNRFormColumnInfo*>(rows_[index]) : nullptr;
            if (column != nullptr && column->userEnters != 0) column->required = required;
        }
    }
    NotifyActionChanged();
}

// Opens the dialog for the type shown in the combo box, with its target inside the current column.
// The result is true when the dialog returned a value, and false for types that have no dialog or
// without a current column.
bool CRecordBuilderWindow::ShowFieldProperties() {
    if (current_ == nullptr) return false;
    switch (type_->currentIndex()) {
        case kTextField: {
            COwnedDialog<CEditWizardDlg> dialog(this);
            dialog->fieldEncoding = current_->storedFields.Encoding(&InsertColumnRecord::defaultText);
            dialog->target = &current_->textOptions;
            return dialog.Exec().has_value();
        }
        case kCheckBox: {
            COwnedDialog<CCheckboxWizardDlg> dialog(this);
            dialog->fieldEncoding = current_->storedFields.Encoding(&InsertColumnRecord::checkedValue);
            dialog->target = &current_->checkboxValues;
            return dialog.Exec().has_value();
        }
        // These three types share one dialog and one set of values, so a change from one to
        // another keeps the entries.
        case kDropDownList:
        case kListBox:
        case kRadioButtons: {
            COwnedDialog<CListWizardDlg> dialog(this);
            dialog->target = &current_->values;
            return dialog.Exec().has_value();
        }
        default:
            return false;
    }
}

// ---- drops and deletions ----

void CRecordBuilderWindow::AdoptDataSource(const CDSPref& source) {
    // The first source wins: once the document has one, later calls change nothing. The action
    // item gets the document's copy, not the caller's object.
    CRecordBuilderDocument* document = Document();
    if (document == nullptr || !document->dataSource.IsUnset()) return;
    document->dataSource.Assign(source);
    if (CActionItem* item = GetActionItem()) item->ApplyDataSource(&document->dataSource);
}

void CRecordBuilderWindow::ColumnsDropped() {
    // Makes the form the owner of the columns now in the rows, then reports the change.
    FormFromRows();
    EnableControls();
    NotifyActionChanged();
}

bool CRecordBuilderWindow::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    switch (message) {
        // The current column may be among those removed, so the pointer is dropped before anything
        // can store into it. The form then takes over the remaining rows.
        case WM_DELETE_SELECTION: {
            current_ = nullptr;
            FormFromRows();
            NotifyActionChanged();
            if (list_->selectedItems().isEmpty()) ClearColumnOptions();
            // Without columns the builder gives up its data source in the action, the list and the
            // document, which lets AdoptDataSource accept a different one next time.
            if (rows_.isEmpty()) {
                if (CActionItem* item = GetActionItem()) item->ApplyDataSource(nullptr);
                list_->dataSourceName.clear();
                if (CRecordBuilderDocument* document = Document()) document->dataSource = CDSPref();
            }
            answer = 0;
            return true;
        }
        default:
            return CActionWindow::OnWindowMessage(message, wParam, lParam, answer);
    }
}

// ---- Build Actions ----

void CRecordBuilderWindow::StoreBeforeBuild() {
    // Brings the form fully up to date before a build. Open windows store into the action first,
    // and the three pages are read from the specification after that, so the build uses the latest
    // page texts.
    StoreCurrentColumn();
    FormFromRows();
    CActionItem* item = GetActionItem();
    if (item != nullptr) item->StoreOpenWindows();
    CRecordBuilderDocument* document = Document();
    if (specification_ == nullptr || document == nullptr) return;
    CText text;
    specification_->GetHeaderHtml(text);
    document->form.headerHtml = TextToString(text);
    specification_->GetFooterHtml(text);
    document->form.footerHtml = TextToString(text);
    specification_->GetResponseHtml(text);
    document->form.responseHtml = TextToString(text);
}

void CRecordBuilderWindow::OnBuildActions() {
    ShowBuildOutcome(BuildGroup());
}

// Returns the names of the items built, or an empty list when the build was refused or stopped.
// The form is stored before it is checked, and checked before the group is cleared, so a form that
// cannot be built leaves the group's existing items in place.
QStringList CRecordBuilderWindow::BuildGroup() {
    if (!IsEditable()) {
        NoticeFor(this, IDS_BUILD_READ_ONLY, MB_ICONSTOP);
        return {};
    }
    StoreBeforeBuild();
    CRecordBuilderDocument* document = Document();
    CActionItem* item = GetActionItem();
    CActionTreeCtrl* tree = item != nullptr ? item->GetTreeControl() : nullptr;
    if (document == nullptr || tree == nullptr || !document->CanBuildActions()) return {};
    if (!tree->ClearBuilderGroup(item->GetTreeNode())) return {};
    // The unique_ptr frees the list itself at the end; the items in it go to the tree.
    std::unique_ptr<ActionItemList> items(document->BuildActions());
    if (items == nullptr) return {};
    tree->FillBuilderGroup(items.get(), item->GetTreeNode());
    QStringList names;
    for (const CActionItem* built : *items) names.append(built->GetName());
    return names;
}

// ---- find and replace ----

// The current column's title as its record stores it: find counts in those bytes.
CText CRecordBuilderWindow::StoredTitle() const {
    CText stored;
    // When the title cannot be converted to the record's encoding, StoreStringInText stores it
    // instead. Without a current column the result is empty.
    if (current_ != nullptr &&
        !CStringToText(current_->title, stored, current_->storedFields.Encoding(&InsertColumnRecord::label)))
        StoreStringInText(current_->title, stored);
    return stored;
}

bool CRecordBuilderWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // List rows count from 0 and the match from 1: with the third item selected the property is 3.
    // A search from the start, or one with none or several selected, begins at 1.
    const int position = !fromStart && selected.size() == 1 ? list_->row(selected.first()) : 0;
    match.SetProperty(insert_group_property::kColumnLabel, position + 1);
    match.SetMatch(fromStart ? 0 : FieldSelectionStart(title_, StoredTitle()), 0);
    return true;
}

void CRecordBuilderWindow::ShowFoundText(const CActionMatch& match) {
    // Turns the match's row, counted from 1, into a list index. A row of 0 or one past the last
    // item is ignored.
    const int position = match.GetRow() - 1;
    if (position < 0 || position >= list_->count()) return;
    // Selecting the single item runs OnSelectionChange, which loads that column's title into the
    // edit; the found range can be marked only after that. The Current flag alone moves the
    // current item and leaves the selection as it is.
    list_->clearSelection();
    list_->item(position)->setSelected(true);
    list_->setCurrentRow(position, QItemSelectionModel::Current);
    SelectFoundRange(title_, match, StoredTitle());
}

bool CRecordBuilderWindow::ReplaceFoundText(const CActionMatch& match, const QString& /*wholeText*/,
                                            const QString& replacement) {
    // Replaces only while the found column is still the single one selected: a match in row 3
    // needs list index 2. Otherwise the edit would show another column's title, and the
    // replacement is refused.
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.size() != 1 || list_->row(selected.first()) != match.GetRow() - 1)
        return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    if (!ReplaceFieldSelection(title_, replacement)) return false;
    // Stores the new title and reports the change just as typing would.
    OnTextEdited(title_, &CNRFormColumnInfo::title);
    return true;
}

// ---- layout ----

void CRecordBuilderWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    // The frame is drawn for the list's old size, so it is drawn again when the list has the
    // focus.
    if (list_->hasFocus()) list_->DrawFocusFrame();
}

// The list takes about a third of the width, the options the rest; each control as large as its text in
// the font shown.
void CRecordBuilderWindow::LayOutControls() {
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(columnsLabel_);
    listColumn->addWidget(list_, 1);
    // Constructed with the window as parent, this becomes the window's own layout, the one
    // SetSpacingForFont gets from layout().
    auto* window = new QHBoxLayout(this);
    // The stretch factors share the width 35 to 65: of 400 free pixels, 140 go to the list and 260
    // to the options, as far as minimum sizes allow.
    window->addLayout(listColumn, 35);
    window->addWidget(options_, 65);
    auto* options = new QGridLayout(options_);
    options->addWidget(titleLabel_, 0, 0);
    options->addWidget(title_, 0, 1);
    options->addWidget(userEnters_, 1, 0);
    options->addWidget(fixedValue_, 1, 1);
    options->addWidget(typeLabel_, 2, 0);
    options->addWidget(type_, 2, 1);
    options->addWidget(value_, 3, 0, 1, 2);
    options->addWidget(required_, 4, 0, 1, 2);
    options->setColumnStretch(1, 1);
    // Row 5 is empty and takes the spare height, which keeps the controls together at the top.
    options->setRowStretch(5, 1);
    // Comes last because it needs both layouts in place.
    SetSpacingForFont();
}

void CRecordBuilderWindow::SetSpacingForFont() {
    // Margins and gaps are fixed pixel numbers that do not grow with the font, so they are chosen
    // for the font mode: 11 and 6 when large, 9 and 5 otherwise.
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    const int gap = large ? 6 : 5;
    for (QLayout* layout : {layout(), options_->layout()}) {
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->setSpacing(gap);
    }
}

void CRecordBuilderWindow::changeEvent(QEvent* event) {
    CActionWindow::changeEvent(event);
    // Applies the spacing again, since the font mode may have changed along with the font.
    if (event->type() == QEvent::FontChange) SetSpacingForFont();
}
