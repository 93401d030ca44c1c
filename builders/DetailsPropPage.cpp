/*
 * Runs the page where the user chooses how a record's columns are titled, displayed, formatted or
 * updated, and from which table the record may be deleted. The controls edit the document's detail
 * settings in place: a change signal reaches a handler, the handler writes the selected column or
 * the model, and the controls are refilled from it. While they are refilled, updating_ keeps the
 * same signals from being taken for user input. List-dependent setup waits for the first show, so
 * a specification can be loaded before or after it. The two response flags and fieldProperties_
 * carry the current state to the commands and the HTML tabs.
 */
#include "builders/DetailsPropPage.h"

#include <QPointer>

#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/CatalogInfo.h"
#include "browser/common/DataSourceDragList.h"
#include "builders/DetailsSpec.h"
#include "builders/FieldWizardDlgs.h"
#include "builders/ListWizardDlg.h"
#include "builders/PageFormatDlg.h"
#include "builders/PageInfo.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderViewInterface.h"
#include "builders/resources/BuilderIds.h"
#include "controls/ButtonTitlesDlg.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "controls/resources/ControlIds.h"
#include "model/SearchEngine.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "platform/CommandTarget.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/OwnedDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The display kinds and format kinds by list position.
constexpr int32_t kDisplayKinds[] = {kDisplayNormalText, kDisplayLinkToUrl, kDisplayLinkToEmail,
                                     kDisplayImageFile,  kDisplayImageUrl,  kDisplayHtml};
// The names stand in the same order as kDisplayKinds, since the drop-down is filled from here and
// its position is turned into a kind there. A new kind needs an entry at the same place in both
// arrays.
constexpr const char* kDisplayNames[] = {"Normal Text",
                                         "Link to URL Stored in Column",
                                         "Link to E-mail Address Stored in Column",
                                         "Image: File Name Stored in Column",
                                         "Image: URL Stored in Column",
                                         "HTML"};
// Position 0 has to stay the unformatted kind: KindAt falls back to it when the drop-down has no
// current entry.
constexpr int32_t kFormatKinds[] = {0,
                                    static_cast<int32_t>(FourCC("date")),
                                    static_cast<int32_t>(FourCC("time")),
                                    static_cast<int32_t>(FourCC("stmp")),
                                    static_cast<int32_t>(FourCC("ncom")),
                                    static_cast<int32_t>(FourCC("nnco")),
                                    static_cast<int32_t>(FourCC("ccom")),
                                    static_cast<int32_t>(FourCC("cnco"))};
// Parallel to kFormatKinds, position by position: "Timestamp" at 3 stands for the kind 'stmp' at
// 3.
constexpr const char* kFormatNames[] = {"No Formatting",
                                        "Date",
                                        "Time",
                                        "Timestamp",
                                        "Number with Commas",
                                        "Number with No Commas",
                                        "Currency with Commas",
                                        "Currency with No Commas"};
// Commands 600, 601, 605 and 606 open these pages of the action.
constexpr int32_t kDetailFooterPage = 5021;
constexpr int32_t kDeleteResponsePage = 5022;
constexpr int32_t kUpdateResponsePage = 5023;

// The list position of a kind, for example 2 for 'time' in kFormatKinds. A kind that is not listed
// gives -1, which a combo box shows as no selection.
template <size_t N>
int PositionOf(const int32_t (&kinds)[N], int32_t kind) {
    const auto* found = std::find(std::begin(kinds), std::end(kinds), kind);
    return found != std::end(kinds) ? static_cast<int>(found - std::begin(kinds)) : -1;
}

// The kind at the list position; the first kind for any other position.
template <size_t N>
int32_t KindAt(const int32_t (&kinds)[N], int position) {
    // The range check comes first because an empty combo box selection arrives here as -1.
    return position >= 0 && position < static_cast<int>(N) ? kinds[position] : kinds[0];
}

// The formats that use the Decimals field. EnableControls and ShowColumnOptions both ask this, so
// the field is enabled and filled under the same condition.
bool IsNumericFormat(int32_t kind) {
    const auto code = static_cast<uint32_t>(kind);
    return code == FourCC("ncom") || code == FourCC("nnco") || code == FourCC("ccom") ||
           code == FourCC("cnco");
}

// A subset of the numeric formats; OnFormatChanged uses it to notice a switch into currency.
bool IsCurrencyFormat(int32_t kind) {
    const auto code = static_cast<uint32_t>(kind);
    return code == FourCC("ccom") || code == FourCC("cnco");
}

// Hands the control back so that it can be created, numbered and stored in one expression.
// EnableControls finds the controls by these ids, including the labels, which have no member of
// their own.
template <class Control>
Control* WithId(Control* control, int id) {
    SetControlId(control, id);
    return control;
}

// The buddy receives the focus when the user presses the letter marked with & in the text, so a
// label has to be created after its control.
QLabel* Label(const char* text, int id, QWidget* buddy, QWidget* parent) {
    auto* label = WithId(new QLabel(QString::fromUtf8(text), parent), id);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// Without a document model_ stays null, and the page still gets its controls; the code that
// reaches the model checks for this. The model belongs to the document, and the page keeps just a
// pointer to it.
TDetailsPropPage::TDetailsPropPage(ISearchBuilderView* view, QWidget* parent)
    : TSizablePropPage(kDialogId, view, parent) {
    if (TSearchBuilder* document = GetDocument()) {
        model_ = &document->detailsInfo;
        for (int32_t type : {THtmlButton::kSave, THtmlButton::kReset, THtmlButton::kDelete})
            model_->buttons.push_back(MakeDefaultButton(type));
    }
    CreateControls();
}

// Builds the controls first and connects the signals last. Adding the first entry to a combo box
// makes it current and emits currentIndexChanged, which would otherwise run handlers before the
// page is complete.
void TDetailsPropPage::CreateControls() {
    columns_ = WithId(new CColsListBox(this), kDisplayColumns);
    columns_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* left = new QVBoxLayout;
    left->addWidget(Label("&Display Columns:", 1035, columns_, this));
    left->addWidget(columns_, 1);

    auto* columnOptions = WithId(new QGroupBox(QStringLiteral(" Column Options "), this), 1040);
    title_ = WithId(new QLineEdit(columnOptions), kTitle);
    allowUpdate_ = WithId(new QCheckBox(QStringLiteral("Allow &Update :"), columnOptions), kAllowUpdate);
    fieldType_ = WithId(new QComboBox(columnOptions), kFieldType);
    // The position in this list is the stored field type: OnFieldTypeChanged casts the index to
    // fieldType and ShowColumnOptions does the reverse. The names must therefore follow the
    // numbering of the field type constants.
    for (ResourceId name : BuilderIds::IDS_FIELD_TYPE_NAMES) fieldType_->addItem(LoadResourceString(name));
    display_ = WithId(new QComboBox(columnOptions), kDisplay);
    for (const char* name : kDisplayNames) display_->addItem(QString::fromUtf8(name));
    imagePath_ = WithId(new QLineEdit(columnOptions), kImagePath);
    format_ = WithId(new QComboBox(columnOptions), kFormat);
    for (const char* name : kFormatNames) format_->addItem(QString::fromUtf8(name));
    decimals_ = WithId(new QLineEdit(columnOptions), kDecimals);
    lineBreaks_ = WithId(new QCheckBox(QStringLiteral("Add HTML line brea&ks"), columnOptions), kLineBreaks);
    auto* grid = new QGridLayout(columnOptions);
    grid->addWidget(Label("Field &Title:", 1013, title_, columnOptions), 0, 0);
    grid->addWidget(title_, 0, 1);
    grid->addWidget(allowUpdate_, 1, 0, 1, 2);
    grid->addWidget(Label("Field T&ype:", 1051, fieldType_, columnOptions), 2, 0);
    grid->addWidget(fieldType_, 2, 1);
    grid->addWidget(Label("Dis&play As:", 1628, display_, columnOptions), 3, 0);
    grid->addWidget(display_, 3, 1);
    grid->addWidget(Label("&Image Path:", 1630, imagePath_, columnOptions), 4, 0);
    grid->addWidget(imagePath_, 4, 1);
    grid->addWidget(Label("&Format As:", 1632, format_, columnOptions), 5, 0);
    grid->addWidget(format_, 5, 1);
    grid->addWidget(Label("Deci&mals:", 1634, decimals_, columnOptions), 6, 0);
    grid->addWidget(decimals_, 6, 1);
    grid->addWidget(lineBreaks_, 7, 0, 1, 2);
    grid->setRowStretch(8, 1);

    auto* recordOptions = WithId(new QGroupBox(QStringLiteral("Record Options "), this), 1044);
    allowDelete_ =
        WithId(new QCheckBox(QStringLiteral("Allow Delete of &Record From:"), recordOptions), kAllowDelete);
    deleteTable_ = WithId(new QComboBox(recordOptions), kDeleteTable);
    auto* record = new QVBoxLayout(recordOptions);
    record->addWidget(allowDelete_);
    record->addWidget(deleteTable_);
    record->addStretch(1);

    // The column options take three quarters of the height, the list about a third of the width.
    auto* right = new QVBoxLayout;
    right->addWidget(columnOptions, 3);
    right->addWidget(recordOptions, 1);
    auto* page = new QHBoxLayout(this);
    page->addLayout(left, 35);
    page->addLayout(right, 65);

    // Selecting other rows refills the option controls, so the edits below write to the newly
    // selected column from then on.
    connect(columns_, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
    connect(title_, &QLineEdit::textChanged, this, [this] { OnTitleChanged(); });
    connect(imagePath_, &QLineEdit::textChanged, this, [this] { OnImagePathChanged(); });
    connect(decimals_, &QLineEdit::textChanged, this, [this] { OnDecimalsChanged(); });
    connect(display_, &QComboBox::currentIndexChanged, this, [this] { OnDisplayChanged(); });
    connect(format_, &QComboBox::currentIndexChanged, this, [this] { OnFormatChanged(); });
    connect(fieldType_, &QComboBox::currentIndexChanged, this, [this] { OnFieldTypeChanged(); });
    connect(deleteTable_, &QComboBox::currentIndexChanged, this, [this] { OnDeleteTableChanged(); });
    // The check boxes use clicked, which setChecked does not emit, so code can set them without
    // running their handlers. The text and index signals above also fire on changes made by code
    // and need updating_ or a signal blocker.
    connect(lineBreaks_, &QCheckBox::clicked, this, [this] { OnLineBreaksClicked(); });
    connect(allowUpdate_, &QCheckBox::clicked, this, [this] { OnAllowUpdateClicked(); });
    connect(allowDelete_, &QCheckBox::clicked, this, [this] { OnAllowDeleteClicked(); });
}

TInfoBase* TDetailsPropPage::GetPageModel() const {
    return model_;
}

// Setup runs before the base class handles the first show; later shows find initialized_ set and
// skip it.
void TDetailsPropPage::showEvent(QShowEvent* event) {
    if (!initialized_) OnInitDialog();
    TSizablePropPage::showEvent(event);
}

// Fills the delete-table list from the columns the model already holds and then shows the stored
// choice. The order matters: the table entries must exist before the stored table can be looked up
// and made current.
void TDetailsPropPage::OnInitDialog() {
    // Set before the loop below, because AddDeleteTable ignores calls while the page is not
    // initialized.
    initialized_ = true;
    if (model_ == nullptr) return;
    AttachColumnList(columns_);
    {
        const QSignalBlocker blocker(fieldType_);
        fieldType_->setCurrentIndex(0);
    }
    {
        const QSignalBlocker blocker(deleteTable_);
        deleteTable_->clear();
    }
    // One call per column, so an entry's count is the number of columns from that table: two
    // columns of one table and one of another give the counts 2 and 1.
    for (const TColumnInfo* column : model_->ColumnsInOrder())
        AddDeleteTable(column->GetQualifiedTableName());
    // The stored delete table is listed even when no detail column comes from it; no column holds it, so
    // removing columns never takes it away.
    if (!model_->deleteTable.isEmpty() && FindDeleteTable(model_->deleteTable) < 0) {
        // The first entry added to an empty combo box becomes current. Unblocked, that signal
        // would run OnDeleteTableChanged and mark the page as changed just by being shown.
        const QSignalBlocker blocker(deleteTable_);
        deleteTable_->addItem(model_->deleteTable, 0);
    }
    EnableDeleteControls();
    // Holds to the end of the function, so that showing the stored choice is not written back as a
    // new one.
    const QSignalBlocker blocker(deleteTable_);
    if (model_->allowDelete != 0) {
        if (!model_->deleteTable.isEmpty())
            deleteTable_->setCurrentIndex(FindDeleteTable(model_->deleteTable));
        allowDelete_->setChecked(true);
    } else {
        // Undoes the automatic selection of the first entry, so no table appears chosen while
        // deleting is off.
        deleteTable_->setCurrentIndex(-1);
    }
    EnableControls();
    UpdateControls();
    UpdateAnyUpdatable();
}

// ---- the selected column and its options ----

TColumnInfo* TDetailsPropPage::SelectedColumn() const {
    // A key of -1 means there is no one column to edit. Callers get null for that, for a missing
    // model and for a key the model does not know.
    const int32_t key = GetSelectedKey();
    return model_ != nullptr && key != -1 ? model_->GetColumn(key) : nullptr;
}

// The selected columns in list order. The item data of a row is the column's key in the model;
// rows whose key finds no column are left out.
QList<TColumnInfo*> TDetailsPropPage::SelectedColumns() const {
    QList<TColumnInfo*> selected;
    if (model_ == nullptr) return selected;
    for (int index = 0; index < columns_->count(); ++index) {
        if (!columns_->item(index)->isSelected()) continue;
        if (TColumnInfo* column = model_->GetColumn(static_cast<int32_t>(columns_->ItemData(index))))
            selected << column;
    }
    return selected;
}

// Derives the enabled state of the controls from the model and the selection, changing no column.
// An updated column offers its field type, any other one its display options, so the two groups
// are not enabled together.
void TDetailsPropPage::EnableControls() {
    const bool editable = IsEditable();
    TColumnInfo* column = editable ? SelectedColumn() : nullptr;
    const bool one = column != nullptr;
    const bool update = one && column->allowUpdate != 0;
    // Kept for PageCommand, which reports the state of the field properties command from it.
    fieldProperties_ = update ? 1 : 0;
    const int32_t display = one ? column->displayKind : 0;
    const int32_t format = one ? column->formatKind : 0;
    const bool normalText = display == kDisplayNormalText;
    const bool anySelected = !columns_->selectedItems().isEmpty();

    columns_->setEnabled(editable);
    // The lookup by id covers labels as well as fields, and an id without a control is passed
    // over.
    const auto enable = [this](int id, bool enabled) {
        if (QWidget* control = FindControl(this, id)) control->setEnabled(enabled);
    };
    enable(1013, one);
    enable(kTitle, one);
    // Allow Update also works on several rows at once, so it needs a selection but not a single
    // column.
    enable(kAllowUpdate, editable && anySelected);
    // Line breaks apply to plain text or HTML without a format: a normal text column with the
    // format 'date' has the box disabled.
    enable(kLineBreaks, one && !update && (normalText || display == kDisplayHtml) && format == 0);
    enable(kAllowDelete, one);
    // The order of the test protects a null model: one is true only when SelectedColumn found a
    // column in it.
    enable(kDeleteTable, one && model_->allowDelete != 0);
    enable(1051, update);
    enable(kFieldType, update);
    enable(1628, one && !update);
    enable(kDisplay, one && !update);
    enable(1632, one && !update && normalText);
    enable(kFormat, one && !update && normalText);
    enable(1630, one && !update && display == kDisplayImageFile);
    enable(kImagePath, one && !update && display == kDisplayImageFile);
    enable(1634, one && !update && normalText && IsNumericFormat(format));
    enable(kDecimals, one && !update && normalText && IsNumericFormat(format));
}

// Brings the controls in line with the selection and the model. Handlers call it after changing a
// value that other controls depend on.
void TDetailsPropPage::UpdateControls() {
    EnableControls();
    if (!initialized_ || model_ == nullptr) return;
    // The setters below emit the same signals as typing does; with the flag set, the handlers
    // return at once. The previous value is restored at the end, so a nested call does not end the
    // protection of the outer one.
    const bool wasUpdating = std::exchange(updating_, true);
    if (TColumnInfo* column = SelectedColumn())
        ShowColumnOptions(*column);
    else
        ClearColumnOptions();
    updating_ = wasUpdating;
}

// Shows the state without a single column: empty fields, but an Allow Update box that still speaks
// for a multiple selection. It must run with updating_ set, as in UpdateControls, because clearing
// the fields emits their change signals.
void TDetailsPropPage::ClearColumnOptions() {
    fieldType_->setCurrentIndex(-1);
    display_->setCurrentIndex(-1);
    format_->setCurrentIndex(-1);
    title_->clear();
    imagePath_->clear();
    decimals_->clear();
    const QList<TColumnInfo*> selected = SelectedColumns();
    // Checked if every selected column is updated: with two of three it is unchecked, and a click
    // then turns updating on for the three. The test for an empty list is needed because all_of is
    // true for one.
    allowUpdate_->setChecked(!selected.isEmpty() && std::all_of(selected.begin(), selected.end(),
                                                                [](auto* c) { return c->allowUpdate != 0; }));
    lineBreaks_->setChecked(false);
}

// Fills the controls from the column without altering it, under the same conditions that
// EnableControls uses. Values that do not apply are blanked on the page and stay in the column.
// The caller must have set updating_.
void TDetailsPropPage::ShowColumnOptions(const TColumnInfo& column) {
    title_->setText(column.fieldTitle);
    allowUpdate_->setChecked(column.allowUpdate != 0);
    imagePath_->setText(column.imagePath);
    if (column.allowUpdate != 0) {
        // An updated column is written as a form field: its display options do not apply.
        fieldType_->setCurrentIndex(column.fieldType);
        display_->setCurrentIndex(-1);
        format_->setCurrentIndex(-1);
        decimals_->clear();
        lineBreaks_->setChecked(false);
        return;
    }
    fieldType_->setCurrentIndex(-1);
    // A kind missing from the list, such as kDisplayLinkToDetail, leaves the drop-down blank and
    // the column keeps it until the user picks another.
    display_->setCurrentIndex(PositionOf(kDisplayKinds, column.displayKind));
    const bool formatting = column.displayKind == kDisplayNormalText;
    format_->setCurrentIndex(formatting ? PositionOf(kFormatKinds, column.formatKind) : -1);
    // The stored decimals are hidden, not erased, for a format without them, so they reappear when
    // a numeric format is chosen again.
    decimals_->setText(formatting && IsNumericFormat(column.formatKind) ? column.decimals : QString());
    lineBreaks_->setChecked(
        (column.displayKind == kDisplayNormalText || column.displayKind == kDisplayHtml) &&
        column.formatKind == 0 && column.lineBreaks != 0);
}

// While the page fills its own controls the column is taken as null, so nothing is written. The
// other handlers of column options begin in the same way.
void TDetailsPropPage::OnTitleChanged() {
    TColumnInfo* column = updating_ ? nullptr : SelectedColumn();
    if (column == nullptr) return;
    column->fieldTitle = ReadEditText(kTitle);
    NotifyActionChanged();
}

void TDetailsPropPage::OnImagePathChanged() {
    TColumnInfo* column = updating_ ? nullptr : SelectedColumn();
    if (column == nullptr) return;
    column->imagePath = ReadEditText(kImagePath);
    NotifyActionChanged();
}

void TDetailsPropPage::OnDecimalsChanged() {
    TColumnInfo* column = updating_ ? nullptr : SelectedColumn();
    if (column == nullptr) return;
    column->decimals = ReadEditText(kDecimals);
    NotifyActionChanged();
}

void TDetailsPropPage::OnDisplayChanged() {
    TColumnInfo* column = updating_ ? nullptr : SelectedColumn();
    if (column == nullptr) return;
    column->displayKind = KindAt(kDisplayKinds, display_->currentIndex());
    // Only normal text is formatted.
    if (column->displayKind != kDisplayNormalText) column->formatKind = 0;
    // The choice decides which other fields apply: picking the image file kind, for instance,
    // enables the image path and blanks the format.
    UpdateControls();
    NotifyActionChanged();
}

void TDetailsPropPage::OnFormatChanged() {
    TColumnInfo* column = updating_ ? nullptr : SelectedColumn();
    if (column == nullptr) return;
    // Read before the new kind overwrites it, because the test below needs both.
    const int32_t previous = column->formatKind;
    column->formatKind = KindAt(kFormatKinds, format_->currentIndex());
    // Two decimals are preset on entering currency, not on moving within it: from 'ncom' to 'ccom'
    // sets "2", while from 'ccom' to 'cnco' keeps what the user entered.
    if (!IsCurrencyFormat(previous) && IsCurrencyFormat(column->formatKind))
        column->decimals = QStringLiteral("2");
    UpdateControls();
    NotifyActionChanged();
}

void TDetailsPropPage::OnLineBreaksClicked() {
    TColumnInfo* column = updating_ ? nullptr : SelectedColumn();
    if (column == nullptr) return;
    column->lineBreaks = lineBreaks_->isChecked() ? 1 : 0;
    NotifyActionChanged();
}

// Picking a type opens its properties at once, and cancelling them takes the choice back. An index
// below 0 is the blank state of the drop-down, not a type.
void TDetailsPropPage::OnFieldTypeChanged() {
    TColumnInfo* column = updating_ ? nullptr : SelectedColumn();
    if (column == nullptr || fieldType_->currentIndex() < 0) return;
    const int16_t previous = column->fieldType;
    // Stored before the dialog opens, because EditFieldProperties chooses the dialog by the
    // column's current type.
    column->fieldType = static_cast<int16_t>(fieldType_->currentIndex());
    if (EditFieldProperties() == 1) {
        NotifyActionChanged();
        return;
    }
    column->fieldType = previous;
    // Without the flag, putting the drop-down back would run this handler again and open the
    // dialog for the previous type.
    const bool wasUpdating = std::exchange(updating_, true);
    fieldType_->setCurrentIndex(previous);
    updating_ = wasUpdating;
}

// Applies one setting to the whole selection. Turning updating off leaves the field type and its
// options in the column, so they are there if it is turned on again.
void TDetailsPropPage::OnAllowUpdateClicked() {
    if (updating_ || model_ == nullptr) return;
    const int32_t allow = allowUpdate_->isChecked() ? 1 : 0;
    for (TColumnInfo* each : SelectedColumns()) {
        each->allowUpdate = allow;
        // An updated column is written as a form field: display and format start over as normal text.
        if (allow != 0) {
            each->displayKind = kDisplayNormalText;
            each->formatKind = 0;
            each->lineBreaks = 0;
        }
    }
    UpdateControls();
    NotifyActionChanged();
    // The change may have added the first updated column or removed the last, which decides the
    // update response tab.
    UpdateAnyUpdatable();
}

// Opens the dialog that fits the column's field type and returns 1 if it was accepted, 0 if it was
// cancelled. With no column or a type without a dialog there is nothing to refuse, so the result
// is also 1.
int TDetailsPropPage::EditFieldProperties() {
    TColumnInfo* column = SelectedColumn();
    if (column == nullptr) return 1;
    switch (column->fieldType) {
        case kTextField: {
            COwnedDialog<CEditWizardDlg> wizard(this);
            // The dialog gets a pointer to the column's own options, so the column must stay in
            // place while it is open.
            wizard->target = &column->textOptions;
            wizard->hideDefaultValue = true;
            // Passes on the encoding recorded for this field of the stored record, so that an
            // edited text can be kept in it.
            wizard->fieldEncoding = column->storedFields.Encoding(&DetailColumnInfoRecord::defaultText);
            return wizard.Accepted() ? 1 : 0;
        }
        case kCheckBox: {
            COwnedDialog<CCheckboxWizardDlg> wizard(this);
            wizard->target = &column->checkboxValues;
            wizard->fieldEncoding = column->storedFields.Encoding(&DetailColumnInfoRecord::checkedValue);
            return wizard.Accepted() ? 1 : 0;
        }
        // These three types share one list of values, so changing from a list box to radio buttons
        // keeps the items.
        case kDropDownList:
        case kListBox:
        case kRadioButtons: {
            COwnedDialog<CListWizardDlg> wizard(this);
            wizard->target = &column->fieldValues;
            wizard->hideSelected = true;
            return wizard.Accepted() ? 1 : 0;
        }
        default:
            return 1;
    }
}

// Recomputes the flag from the model's columns, so it has to be called after a change to their
// update setting or to the set of columns.
void TDetailsPropPage::UpdateAnyUpdatable() {
    updateResponse_ = model_ != nullptr && model_->AnyUpdatable() ? 1 : 0;
    EnableHtmlTab(IDetailResponseTabs::kUpdateResponseTab, updateResponse_ != 0);
}

void TDetailsPropPage::EnableHtmlTab(int32_t index, bool enabled) {
    // A view that does not offer the response tabs, or no view, makes the cast null and the call
    // does nothing.
    if (auto* tabs = dynamic_cast<IDetailResponseTabs*>(GetView())) tabs->EnableHtmlTab(index, enabled);
}

// ---- record options and the delete-table list ----

void TDetailsPropPage::OnAllowDeleteClicked() {
    if (updating_ || model_ == nullptr) return;
    model_->allowDelete = allowDelete_->isChecked() ? 1 : 0;
    {
        // The index change would otherwise run OnDeleteTableChanged; the table is written once,
        // below, after the list has its final selection.
        const QSignalBlocker blocker(deleteTable_);
        deleteTable_->setEnabled(model_->allowDelete != 0);
        // Turning deletion on starts with the first table of the list; turning it off shows none,
        // and the model's table is emptied to match.
        deleteTable_->setCurrentIndex(model_->allowDelete != 0 && deleteTable_->count() > 0 ? 0 : -1);
    }
    model_->deleteTable = model_->allowDelete != 0 ? deleteTable_->currentText() : QString();
    NotifyActionChanged();
    deleteResponse_ = model_->allowDelete;
    EnableHtmlTab(IDetailResponseTabs::kDeleteResponseTab, deleteResponse_ != 0);
}

// Reached by the user's choice alone, since the code that changes this list blocks its signals
// first.
void TDetailsPropPage::OnDeleteTableChanged() {
    if (updating_ || model_ == nullptr) return;
    model_->deleteTable = deleteTable_->currentText();
    NotifyActionChanged();
}

// The position of the table in the list, or -1. Case is ignored, so two spellings of one name
// share an entry and its count.
int TDetailsPropPage::FindDeleteTable(const QString& qualifiedTable) const {
    for (int index = 0; index < deleteTable_->count(); ++index)
        if (deleteTable_->itemText(index).compare(qualifiedTable, Qt::CaseInsensitive) == 0) return index;
    return -1;
}

// Counts one more column for the table, adding it with a count of 1 if it is new. Calls before the
// first show are dropped, because OnInitDialog counts the model's columns itself and would count
// them twice.
void TDetailsPropPage::AddDeleteTable(const QString& qualifiedTable) {
    if (qualifiedTable.isEmpty() || !initialized_ || model_ == nullptr) return;
    const int entry = FindDeleteTable(qualifiedTable);
    const QSignalBlocker blocker(deleteTable_);
    if (entry >= 0)
        deleteTable_->setItemData(entry, deleteTable_->itemData(entry).toInt() + 1);
    else
        deleteTable_->addItem(qualifiedTable, 1);
    EnableDeleteControls();
}

// The counterpart of AddDeleteTable, called once for a removed column. A count of 2 drops to 1 and
// the entry stays; at 1 the entry goes.
void TDetailsPropPage::ReleaseDeleteTable(const QString& qualifiedTable) {
    if (!initialized_ || model_ == nullptr) return;
    const int entry = FindDeleteTable(qualifiedTable);
    if (entry >= 0) {
        const QSignalBlocker blocker(deleteTable_);
        const int count = deleteTable_->itemData(entry).toInt();
        if (count > 1) {
            deleteTable_->setItemData(entry, count - 1);
        } else {
            deleteTable_->removeItem(entry);
            // Positions have shifted after the removal, so the model's table is looked up again.
            // If it was the one removed, the first remaining table takes its place, and the model
            // follows when deletion is allowed.
            const int kept = FindDeleteTable(model_->deleteTable);
            deleteTable_->setCurrentIndex(kept >= 0 ? kept : deleteTable_->count() > 0 ? 0 : -1);
            if (model_->allowDelete != 0) model_->deleteTable = deleteTable_->currentText();
        }
    }
    EnableDeleteControls();
    // The user's removal of the last table's last column leaves nothing to delete from.
    if (deleteTable_->count() == 0 && IsEditable() && model_->allowDelete != 0) {
        // setChecked does not emit clicked, so OnAllowDeleteClicked does not run and the model,
        // the flag and the tab are brought up to date by hand here.
        allowDelete_->setChecked(false);
        model_->deleteTable.clear();
        model_->allowDelete = 0;
        deleteResponse_ = 0;
        EnableHtmlTab(IDetailResponseTabs::kDeleteResponseTab, false);
    }
}

// Deletion needs an editable page and at least one table. When both are there, only the check box
// is enabled; the table list then depends on whether deletion is allowed, which other methods
// decide.
void TDetailsPropPage::EnableDeleteControls() {
    if (model_ == nullptr) return;
    const bool possible = IsEditable() && deleteTable_->count() > 0;
    allowDelete_->setEnabled(possible);
    if (possible) return;
    // Only the controls: showing the page never changes what it shows.
    const QSignalBlocker blocker(deleteTable_);
    deleteTable_->setEnabled(false);
}

// ---- columns ----

void TDetailsPropPage::InsertDroppedColumns(const CDataSourceDragList& payload) {
    if (model_ == nullptr) return;
    // The drop point is in screen coordinates and the rows are in those of the viewport. A drop
    // outside the list is ignored.
    const QPoint point = columns_->viewport()->mapFromGlobal(payload.dropPoint);
    if (!columns_->viewport()->rect().contains(point)) return;
    const int under = columns_->ItemFromPoint(point);
    // The row where the first new column will land. It is computed before anything is inserted:
    // dropped below the last of four rows, it is 4.
    const int position = under >= 0 ? under : columns_->count();
    int added = 0;
    bool duplicate = false;
    for (int table = 0; table < payload.GetTableCount(); ++table) {
        for (const auto& column : payload.GetTable(table)->Columns()) {
            // Columns already on the page are skipped and the rest are still added, so the notice
            // below can follow a partly successful drop.
            if (model_->HasCatalogColumn(*column)) {
                duplicate = true;
                continue;
            }
            // Counting the added columns keeps their dragged order: dropped on row 2, three new
            // ones go to rows 2, 3 and 4. Skipped duplicates take up no row. -1 stands for the end
            // of the list.
            AddDroppedColumn(*column, under >= 0 ? under + added : -1);
            ++added;
        }
    }
    if (duplicate) {
        NoticeFor(this, ControlIds::IDS_VALUE_COLUMNS_UNIQUE, MB_ICONINFORMATION);
        return;
    }
    if (QListWidgetItem* item = columns_->item(position)) item->setSelected(true);
    UpdateControls();
}

void TDetailsPropPage::AddDroppedColumn(const CColumnInfo& catalogColumn, int index) {
    if (!initialized_ || model_ == nullptr) return;
    const TColumnInfo* column = AddColumn(catalogColumn, NewColumnKey(), index);
    if (column == nullptr) return;
    AddDeleteTable(column->GetQualifiedTableName());
    // The display order is read back from the list box, whose rows include the place where the
    // user dropped the column.
    model_->columnOrder.LoadFromListBox(*columns_);
    UpdateControls();
}

void TDetailsPropPage::RemoveColumn(int32_t key) {
    const TColumnInfo* column = model_ != nullptr ? model_->GetColumn(key) : nullptr;
    if (column == nullptr) {
        // A key the model does not know has no table to release, so the base class handles it
        // alone.
        TSizablePropPage::RemoveColumn(key);
        return;
    }
    // The name is copied first, because the column pointer must not be used after the base class
    // has removed the column.
    const QString table = column->GetQualifiedTableName();
    TSizablePropPage::RemoveColumn(key);
    ReleaseDeleteTable(table);
    UpdateControls();
}

// ---- commands ----

void TDetailsPropPage::PageCommand(uint32_t id, CommandUI* state) {
    // Taken before a command runs, so that the check near the end can tell whether the page
    // outlived it.
    const QPointer<TDetailsPropPage> alive(this);
    // With a state object the call just asks whether the command is available and must not run it;
    // without one it carries the command out.
    if (state != nullptr) {
        switch (id) {
            case kDeleteResponseCommand:
                state->Enable(deleteResponse_ != 0);
                return;
            case kUpdateResponseCommand:
                state->Enable(updateResponse_ != 0);
                return;
            case kFieldPropertiesCommand:
                state->Enable(fieldProperties_ != 0);
                return;
            case kHeaderHtmlCommand:
            case kFooterHtmlCommand:
            case kPageFormatCommand:
            case kButtonTitlesCommand:
                return;
            default:
                TSizablePropPage::PageCommand(id, state);
                return;
        }
    }
    switch (id) {
        case kHeaderHtmlCommand:
        case kFooterHtmlCommand:
        case kDeleteResponseCommand:
        case kUpdateResponseCommand: {
            // Indexed by the distance from the first command: 605 is 5 past 600 and opens
            // kDeleteResponsePage. The zeros fill the places of 602 to 604, which the case labels
            // keep from getting here.
            const int32_t pages[] = {kDetailHeaderPage,   kDetailFooterPage,  0, 0, 0,
                                     kDeleteResponsePage, kUpdateResponsePage};
            if (GetView() != nullptr) GetView()->OpenHtmlWindow(pages[id - kHeaderHtmlCommand]);
            break;
        }
        case kPageFormatCommand:
            if (model_ != nullptr) {
                COwnedDialog<CPageFormatDlg> dialog(this, IsEditable() ? 1 : 0);
                dialog->pageFormat = &model_->pageFormat;
                if (dialog.Accepted()) NotifyActionChanged();
            }
            break;
        case kButtonTitlesCommand:
            if (model_ != nullptr && !model_->buttons.empty()) {
                COwnedDialog<CButtonTitlesDlg> dialog(this, IsEditable() ? 1 : 0);
                // The dialog receives pointers to the model's own buttons, no more than it has
                // places for.
                for (size_t i = 0; i < model_->buttons.size() && i < CButtonTitlesDlg::kButtonCount; ++i)
                    dialog->buttons << model_->buttons[i].get();
                if (dialog.Accepted()) NotifyActionChanged();
            }
            break;
        case kFieldPropertiesCommand:
            if (EditFieldProperties() == 1) NotifyActionChanged();
            break;
        default:
            TSizablePropPage::PageCommand(id, state);
            break;
    }
    // The window may have closed, taking this page along, while one of its dialogs was open.
    if (alive.isNull()) return;
    // Refreshed after whichever command ran, since it may have changed the columns or their
    // settings.
    EnableHtmlTab(IDetailResponseTabs::kDeleteResponseTab, deleteResponse_ != 0);
    UpdateAnyUpdatable();
}

// ---- the group specification ----

void TDetailsPropPage::LoadFromSpec(TSearchGroupSpecification* spec) {
    // Kept for the later store, text and find calls, so the specification has to outlive its use
    // by the page. A null one turns the store and text calls into no-ops.
    specification_ = spec;
    if (spec == nullptr || model_ == nullptr) return;
    // The new columns get their keys from the same source as dropped ones. Before the first show
    // the table counting here has no effect and OnInitDialog makes up for it.
    for (const TColumnInfo* column : LoadDetailsFromSpec(*spec, *model_, [] { return NewColumnKey(); }))
        AddDeleteTable(column->GetQualifiedTableName());
    // Loading bypasses OnAllowDeleteClicked, so the flag behind the delete response tab is taken
    // from the model here.
    deleteResponse_ = model_->allowDelete;
}

void TDetailsPropPage::StoreToSpec() {
    if (specification_ != nullptr && model_ != nullptr) StoreDetailsToSpec(*model_, *specification_);
}

// The HTML texts are stored and loaded apart from the column settings, so saving a page completely
// takes StoreToSpec as well.
void TDetailsPropPage::StoreTexts() {
    if (specification_ != nullptr && model_ != nullptr) StoreDetailsHtml(*model_, *specification_);
}

void TDetailsPropPage::LoadTexts() {
    if (specification_ != nullptr && model_ != nullptr) LoadDetailsHtml(*specification_, *model_);
}

void TDetailsPropPage::OnPageActivated() {
    // The page opens with no column selected, and UpdateControls blanks the options accordingly.
    columns_->clearSelection();
    UpdateControls();
    // The page set is chosen first and the response tabs are then enabled or disabled from the
    // current flags.
    if (GetView() != nullptr) GetView()->SetHtmlPageSet(kDetailHeaderPage);
    EnableHtmlTab(IDetailResponseTabs::kDeleteResponseTab, deleteResponse_ != 0);
    UpdateAnyUpdatable();
}

// ---- find and replace ----

QLineEdit* TDetailsPropPage::PropertyEdit(int32_t propertyId) const {
    // Maps a searchable property to its edit field; a property without one gives null, on which
    // ShowFoundText does nothing.
    switch (propertyId) {
        case kTitleProperty:
            return title_;
        case kImagePathProperty:
            return imagePath_;
        case kDecimalsProperty:
            return decimals_;
        default:
            return nullptr;
    }
}

bool TDetailsPropPage::GetFindContext(CActionMatch& match, bool fromStart) {
    int position = 0, offset = 0;
    if (!fromStart) {
        // A search from the current place starts at the selected row and the cursor in its title;
        // from the start, or with no column selected, it begins at the first row.
        if (GetSelectedKey() != -1) position = columns_->row(columns_->selectedItems().first());
        offset =
            FieldSelectionStart(title_, StoredPropertyText(specification_, kTitleProperty, position + 1));
    }
    // Matches count rows from 1 and the list from 0: the third row has position 2 and is searched
    // as row 3.
    match.SetProperty(kTitleProperty, position + 1);
    match.SetMatch(offset, 0);
    return true;
}

void TDetailsPropPage::ShowFoundText(const CActionMatch& match) {
    const int position = match.GetRow() - 1;
    QLineEdit* edit = PropertyEdit(match.GetPropertyId());
    if (position < 0 || position >= columns_->count() || edit == nullptr) return;
    columns_->clearSelection();
    // The column becomes the single selection so that its text is in the edit field; the found
    // range could not be marked there before.
    columns_->setCurrentRow(position, QItemSelectionModel::ClearAndSelect);
    UpdateControls();
    edit->setFocus();
    SelectFoundRange(edit, match, StoredPropertyText(specification_, match.GetPropertyId(), match.GetRow()));
}

bool TDetailsPropPage::ReplaceFoundText(const CActionMatch& match, const QString& replacement) {
    const QList<QListWidgetItem*> selected = columns_->selectedItems();
    // The edit fields show one column's texts, so a replacement is refused unless the match's
    // column is the one selected. Otherwise it would change the text of another column.
    if (selected.size() != 1 || columns_->row(selected.first()) != match.GetRow() - 1)
        return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    return ReplaceFieldSelection(PropertyEdit(match.GetPropertyId()), replacement);
}
