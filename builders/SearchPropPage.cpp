/*
 * Edits the columns of a Search Builder's search form: the operator a column is compared with, and
 * whether the visitor or a fixed value supplies the other side. LoadFromSpec turns the
 * specification's records into the document's search model, the controls show the selected column
 * of that model, edits are written straight into it, and StoreToSpec turns it back into records.
 * The HTML texts travel apart, through LoadTexts and StoreTexts. LoadFromSpec has to come first
 * because it sets spec_, without which the stores and LoadTexts return at once. What the controls
 * allow depends on the operator shown, so the operator box is always set before the value options
 * are worked out.
 */
#include "builders/SearchPropPage.h"

#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/CatalogInfo.h"
#include "builders/ColumnRecords.h"
#include "builders/FieldTextLimit.h"
#include "builders/FieldWizardDlgs.h"
#include "builders/FormInfo.h"
#include "builders/ListWizardDlg.h"
#include "builders/ModelTexts.h"
#include "builders/PageFormatDlg.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderViewInterface.h"
#include "builders/resources/BuilderIds.h"
#include "controls/ButtonTitlesDlg.h"
#include "controls/GreyItemsComboBox.h"
#include "controls/OwnerDrawnListBoxes.h"
#include "controls/resources/ControlIds.h"
#include "model/SearchEngine.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "platform/CommandTarget.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/OwnedDialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <iterator>

namespace {

using namespace BuilderIds;
using namespace search_group_property;

// Ties the four-character code kept in a column's operatorCode to the text shown for it. An
// entry's position in kOperators is also its index in the operator box, so the table and the box
// must keep the same order.
struct OperatorEntry {
    int32_t code;
    ResourceId text;
};

// The operator box's entries in box order.
constexpr OperatorEntry kOperators[] = {
    {FourCC("iseq"), ControlIds::IDS_OPERATOR_EQUAL},
    {FourCC("isnt"), ControlIds::IDS_OPERATOR_NOT_EQUAL},
    {FourCC("gthn"), ControlIds::IDS_OPERATOR_GREATER},
    {FourCC("lthn"), ControlIds::IDS_OPERATOR_LESS},
    {FourCC("gteq"), ControlIds::IDS_OPERATOR_GREATER_EQUAL},
    {FourCC("lteq"), ControlIds::IDS_OPERATOR_LESS_EQUAL},
    {FourCC("cont"), ControlIds::IDS_OPERATOR_CONTAINS},
    {FourCC("swth"), ControlIds::IDS_OPERATOR_BEGINS_WITH},
    {FourCC("ewth"), ControlIds::IDS_OPERATOR_ENDS_WITH},
    {FourCC("inul"), ControlIds::IDS_OPERATOR_IS_NULL},
    {FourCC("nnul"), ControlIds::IDS_OPERATOR_IS_NOT_NULL},
    {kUserOperator, ControlIds::IDS_OPERATOR_USER_ENTERS},
};
// The operators offered only for text columns.
constexpr ResourceId kTextOperators[] = {ControlIds::IDS_OPERATOR_CONTAINS,
                                         ControlIds::IDS_OPERATOR_BEGINS_WITH,
                                         ControlIds::IDS_OPERATOR_ENDS_WITH, ControlIds::IDS_OPERATOR_IS_NULL,
                                         ControlIds::IDS_OPERATOR_IS_NOT_NULL};

// The comparisons with this limit rely on the numeric order of the kinds: a kind below it has a
// text typed into the value box, one at or above it locks that box.
constexpr int32_t kMetaTagKinds = kCurrentTimeStamp;  // kinds from here on take their meta tag

// Decides which operators are greyed and which one stands in for a column that has none yet. A
// type code other than these three counts as not text.
bool IsTextType(int32_t typeCode) {
    const auto code = static_cast<uint32_t>(typeCode);
    return code == FourCC("lcha") || code == FourCC("text") || code == FourCC("vcha");
}
// Narrower than kTextOperators: the two null tests are greyed together with these three, but they
// take no value and are handled by NeedsValue.
bool IsTextOperator(int32_t code) {
    return code == FourCC("cont") || code == FourCC("swth") || code == FourCC("ewth");
}
// The null tests compare with nothing, so they switch off the whole value part of the page. The
// operator the visitor chooses still needs a value and answers true.
bool NeedsValue(int32_t code) {
    return code != FourCC("inul") && code != FourCC("nnul");
}
// Whether the criterion under the operator includes an empty value: a text operator never does, a fixed
// value or none always does, and a value the visitor enters does as the column says.
int32_t IncludesIfEmpty(const TColumnInfo& column, int32_t code) {
    // The text test has to come first: "cont" with a fixed value gives 0, whereas the next line
    // would give 1. "iseq" with a fixed value gives 1, and "iseq" with a visitor's value gives the
    // column's own setting.
    if (IsTextOperator(code)) return 0;
    if (!NeedsValue(code) || column.visitorEntersValue == 0) return 1;
    return column.includeIfEmpty;
}

// The operator box's grey marks are set by item text, so callers turn a code into its text here
// first.
QString OperatorText(int32_t code) {
    for (const OperatorEntry& entry : kOperators)
        if (entry.code == code) return LoadResourceString(entry.text);
    // A code that is not in the table gives an empty string.
    return QString();
}

}  // namespace

// The signals are connected and the boxes filled before the closing EnableControls, which reads
// the column list through GetColumnList; the list is therefore attached ahead of it.
TSearchPropPage::TSearchPropPage(ISearchBuilderView* view, QWidget* parent)
    : TSizablePropPage(kDialogId, view, parent) {
    // Gives a control its dialog id, which is how the value box is named later in
    // ReadEditText(kValue).
    auto place = [](QWidget* control, int id) {
        SetControlId(control, id);
        return control;
    };
    // Every control is a child of the page itself: the boxes tell their parent of a choice.
    group_ = new QGroupBox(QStringLiteral(" Column Options "), this);
    place(group_, kGroup);
    listLabel_ = new QLabel(QStringLiteral("&Search Columns:"), this);
    place(listLabel_, kListLabel);
    auto* list = new CColsListBox(this);
    // Several columns can be selected at once, for instance to remove them, so the option controls
    // have to cope with none, one or many selected rows.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    place(list, kList);
    listLabel_->setBuddy(list);
    titleLabel_ = new QLabel(QStringLiteral("Field &Title:"), this);
    title_ = new QLineEdit(this);
    place(titleLabel_, kTitleLabel);
    place(title_, kTitle);
    titleLabel_->setBuddy(title_);
    operatorLabel_ = new QLabel(QStringLiteral("O&perator:"), this);
    operator_ = new CGreyItemsComboBox(this);
    place(operatorLabel_, kOperatorLabel);
    place(operator_, kOperator);
    operatorLabel_->setBuddy(operator_);
    userEnters_ = new QRadioButton(QStringLiteral("&User enters value"), this);
    fixedValue_ = new QRadioButton(QStringLiteral("Fi&xed value"), this);
    // The page decides which of the two is checked, also neither.
    userEnters_->setAutoExclusive(false);
    // Qt makes radio buttons with the same parent exclusive, and such a group does not let its
    // checked button be unchecked. EnableControls and the null tests need both buttons off.
    fixedValue_->setAutoExclusive(false);
    place(userEnters_, kUserEnters);
    place(fixedValue_, kFixedValue);
    typeLabel_ = new QLabel(LoadResourceString(IDS_FIELD_TYPE_LABEL), this);
    type_ = new QComboBox(this);
    place(typeLabel_, kTypeLabel);
    place(type_, kType);
    typeLabel_->setBuddy(type_);
    value_ = new QLineEdit(this);
    place(value_, kValue);
    includeIfEmpty_ = new QCheckBox(QStringLiteral("In&clude in criteria if value is empty"), this);
    place(includeIfEmpty_, kIncludeIfEmpty);

    // textEdited, activated and clicked fire for the user's actions but not for setText,
    // setCurrentIndex or setChecked. Showing a column therefore does not write back into the model
    // or mark the action as changed.
    connect(title_, &QLineEdit::textEdited, this, &TSearchPropPage::OnTitleEdited);
    connect(value_, &QLineEdit::textEdited, this, &TSearchPropPage::OnValueEdited);
    connect(type_, &QComboBox::activated, this, &TSearchPropPage::OnTypeChosen);
    connect(fixedValue_, &QRadioButton::clicked, this, &TSearchPropPage::OnFixedValueClicked);
    connect(userEnters_, &QRadioButton::clicked, this, &TSearchPropPage::OnUserEntersClicked);
    connect(includeIfEmpty_, &QCheckBox::clicked, this, &TSearchPropPage::OnIncludeClicked);
    // A new selection reloads the option controls from the column now selected.
    connect(list, &QListWidget::itemSelectionChanged, this, &TSearchPropPage::EnableControls);

    AttachColumnList(list);
    // Filled straight from kOperators, so a box index can be used as a table index. The box has no
    // signal connected here; its choices arrive in OnWindowMessage.
    for (const OperatorEntry& entry : kOperators) operator_->AddStringId(entry.text, 0);
    operator_->SetValidIndex(0);
    // These entries last until FillTypeBox switches the box to the field types or to the kinds of
    // fixed value.
    type_->addItem(QStringLiteral("User Enters Value"), 0);
    type_->addItem(QStringLiteral("Fixed Value"), 2);
    type_->addItem(LoadResourceString(IDS_VESSA_VARIABLE), 1);
    type_->setCurrentIndex(0);
    EnableControls();
}

// The model is a member of the document, so the pointer is borrowed and is null while the page has
// no document. Callers test for that.
TSearchInfo* TSearchPropPage::Model() const {
    TSearchBuilder* document = GetDocument();
    return document != nullptr ? &document->searchInfo : nullptr;
}

TInfoBase* TSearchPropPage::GetPageModel() const {
    return Model();
}

// The options describe a single column, so no selection and a multiple selection are both answered
// with false.
bool TSearchPropPage::ExactlyOneSelected() const {
    return GetColumnList()->selectedItems().size() == 1;
}

// Points into the model itself, so a change made through it changes the document at once. Null
// without a document, without a selected key, or when GetColumn finds nothing.
TColumnInfo* TSearchPropPage::CurrentColumn() const {
    const int32_t key = GetSelectedKey();
    return key != -1 && Model() != nullptr ? Model()->GetColumn(key) : nullptr;
}

// ---- showing a column ----

void TSearchPropPage::EnableControls() {
    // Enabling goes from coarse to fine: the list follows the page's editable state, the options
    // also need exactly one selected column, and ShowCurrentColumn at the end disables again what
    // that column's operator and value source rule out.
    const bool editable = IsEditable();
    const bool one = editable && ExactlyOneSelected();
    for (QWidget* control : {static_cast<QWidget*>(GetColumnList()), static_cast<QWidget*>(listLabel_),
                             static_cast<QWidget*>(group_)})
        control->setEnabled(editable);
    for (QWidget* control : {static_cast<QWidget*>(titleLabel_), static_cast<QWidget*>(title_),
                             static_cast<QWidget*>(operatorLabel_), static_cast<QWidget*>(operator_),
                             static_cast<QWidget*>(userEnters_), static_cast<QWidget*>(fixedValue_),
                             static_cast<QWidget*>(typeLabel_), static_cast<QWidget*>(type_),
                             static_cast<QWidget*>(value_), static_cast<QWidget*>(includeIfEmpty_)})
        control->setEnabled(one);
    // Index -1 leaves both boxes blank and both radio buttons go off, so the options do not show
    // values of a column that is no longer the single selected one.
    if (!ExactlyOneSelected()) {
        title_->clear();
        value_->clear();
        operator_->setCurrentIndex(-1);
        type_->setCurrentIndex(-1);
        userEnters_->setChecked(false);
        fixedValue_->setChecked(false);
        includeIfEmpty_->setChecked(false);
    }
    if (editable) ShowCurrentColumn();
}

void TSearchPropPage::ShowCurrentColumn() {
    TColumnInfo* column = CurrentColumn();
    if (column == nullptr) return;
    title_->setText(column->fieldTitle);
    int32_t code = column->operatorCode;
    // "noop" means no operator has been set. The box then shows begins-with for a text column such
    // as "vcha" and equals for other types; this is display only, and the column keeps its "noop".
    if (code == FourCC("noop")) code = IsTextType(column->typeCode) ? FourCC("swth") : FourCC("iseq");
    operator_->SetItemGrey(OperatorText(kUserOperator), column->visitorEntersValue == 0);
    // The operator must be in the box before the next call, because ShowValueOptions reads it from
    // there through SelectedOperator and not from the column.
    SelectOperator(code);
    ShowValueOptions(*column);
}

void TSearchPropPage::GreyOperatorsForType(const TColumnInfo& column) {
    // One box serves all columns in turn, so the marks are set both ways: what a number column
    // greyed must be cleared again when a text column is shown.
    const bool text = IsTextType(column.typeCode);
    for (ResourceId id : kTextOperators) operator_->SetItemGrey(LoadResourceString(id), !text);
}

void TSearchPropPage::SelectOperator(int32_t code) {
    // An unknown code falls back to index 0, equals. A known one gives its place in the table, for
    // example "swth" gives 7.
    int index = 0;
    for (int each = 0; each < int(std::size(kOperators)); ++each)
        if (kOperators[each].code == code) index = each;
    operator_->SetValidIndex(index);
}

int32_t TSearchPropPage::SelectedOperator() const {
    // The box stands at -1 while no single column is shown; the answer is then the first entry,
    // equals, so callers always get a valid code.
    const int index = operator_->currentIndex();
    return index >= 0 && index < int(std::size(kOperators)) ? kOperators[index].code : kOperators[0].code;
}

// The selection is the column's stored fieldType or fixedValueKind used directly as a box index,
// so the two lists of resource names must stay in the order of those numbers.
void TSearchPropPage::FillTypeBox(bool fieldTypes, int selection) {
    const TypeBoxContent content = fieldTypes ? TypeBoxContent::kFieldTypes : TypeBoxContent::kFixedKinds;
    // The items are reloaded just when the box changes between its two contents; moving between
    // columns of the same sort only changes the selection.
    if (typeBoxContent_ != content) {
        type_->clear();
        if (fieldTypes) {
            for (ResourceId id : IDS_FIELD_TYPE_NAMES) type_->addItem(LoadResourceString(id));
        } else {
            for (ResourceId id : IDS_FIXED_VALUE_KIND_NAMES) type_->addItem(LoadResourceString(id));
        }
        typeBoxContent_ = content;
    }
    type_->setCurrentIndex(selection);
}

// Shows the column without changing it. There are three cases: a null test with no value at all, a
// value the visitor enters, and a fixed value.
void TSearchPropPage::ShowValueOptions(const TColumnInfo& column) {
    GreyOperatorsForType(column);
    const bool editable = IsEditable();
    const int32_t code = SelectedOperator();
    const bool needsValue = NeedsValue(code);
    userEnters_->setEnabled(needsValue && editable);
    fixedValue_->setEnabled(needsValue && editable);
    type_->setEnabled(needsValue && editable);
    // With a null test neither source applies, so both radio buttons go off and the type and value
    // are blanked.
    if (!needsValue) {
        userEnters_->setChecked(false);
        fixedValue_->setChecked(false);
        value_->clear();
        value_->setEnabled(false);
        type_->setCurrentIndex(-1);
        includeIfEmpty_->setEnabled(false);
    } else if (column.visitorEntersValue != 0) {
        userEnters_->setChecked(true);
        fixedValue_->setChecked(false);
        typeLabel_->setText(LoadResourceString(IDS_FIELD_TYPE_LABEL));
        FillTypeBox(true, column.fieldType);
        // The visitor will supply the value, so there is no text to show or edit here.
        value_->clear();
        value_->setEnabled(false);
        // This is the one case in which the column's own setting counts, so the box can be clicked
        // only here: enabled for "gteq", disabled for "cont", where the answer is fixed at 0.
        includeIfEmpty_->setEnabled(!IsTextOperator(code) && editable);
    } else {
        userEnters_->setChecked(false);
        fixedValue_->setChecked(true);
        typeLabel_->setText(LoadResourceString(IDS_VALUE_LABEL));
        FillTypeBox(false, column.fixedValueKind);
        if (column.fixedValueKind < kMetaTagKinds) {
            // The edit takes what the column's record field keeps.
            LimitEditToStoredBytes(value_, column.storedFields.Encoding(&SearchColumnInfoRecord::fixedValue));
            value_->setText(column.fixedValue);
            value_->setEnabled(editable);
        } else {
            // The column's fixedValue holds the meta tag of its kind; the box stays blank and
            // locked so the tag is neither shown nor edited.
            value_->clear();
            value_->setEnabled(false);
        }
        includeIfEmpty_->setEnabled(false);
    }
    // Shows the effective answer and not the raw field, also while the box is disabled: a fixed
    // value under equals appears checked and grey.
    includeIfEmpty_->setChecked(IncludesIfEmpty(column, code) != 0);
}

// Brings the column in line with the operator shown in the box and then redraws the options.
// Callers change the column and select the operator first.
void TSearchPropPage::ApplyValueOptions(TColumnInfo& column) {
    const int32_t code = SelectedOperator();
    // A null test drops the visitor's entry. If an operator with a value is chosen afterwards, the
    // column is therefore shown with a fixed value.
    if (!NeedsValue(code)) column.visitorEntersValue = 0;
    column.includeIfEmpty = IncludesIfEmpty(column, code);
    ShowValueOptions(column);
}

// ---- edits ----

void TSearchPropPage::OnOperatorChosen() {
    TColumnInfo* column = CurrentColumn();
    if (column == nullptr || !IsEditable()) return;
    const int index = operator_->currentIndex();
    // A greyed entry can be reported as chosen too; it is refused here and the column stays as it
    // was.
    if (index < 0 || index >= int(std::size(kOperators)) || operator_->IsItemGrey(index)) return;
    // A new operator starts from "not included". ApplyValueOptions then settles it: a visitor's
    // value under "gteq" stays 0, while a fixed value under "gteq" becomes 1.
    column->includeIfEmpty = 0;
    column->operatorCode = kOperators[index].code;
    ApplyValueOptions(*column);
    NotifyActionChanged();
}

void TSearchPropPage::OnTitleEdited(const QString& text) {
    TColumnInfo* column = CurrentColumn();
    if (column == nullptr) return;
    column->fieldTitle = text;
    NotifyActionChanged();
}

void TSearchPropPage::OnValueEdited(const QString& /*text*/) {
    TColumnInfo* column = CurrentColumn();
    if (column == nullptr) return;
    // Read through ReadEditText, as in CommitEdits, so typing and the final commit store the same
    // text.
    column->fixedValue = ReadEditText(kValue);
    NotifyActionChanged();
}

void TSearchPropPage::OnTypeChosen(int index) {
    TColumnInfo* column = CurrentColumn();
    if (column == nullptr || index < 0 || !IsEditable()) return;
    // The same box index means a field type when the visitor enters the value and a kind of fixed
    // value otherwise.
    if (column->visitorEntersValue != 0) {
        column->fieldType = static_cast<int16_t>(index);
        if (RunFieldProperties(*column)) NotifyActionChanged();
    } else {
        column->fixedValueKind = index;
        NotifyActionChanged();
        // Text belonging to the previous kind is dropped: a typed kind starts empty, a meta tag
        // kind stores its tag. This has to precede ApplyValueOptions, which fills the value box
        // from the column.
        column->fixedValue = index < kMetaTagKinds ? QString() : FixedValueMetaTag(index);
    }
    ApplyValueOptions(*column);
}

void TSearchPropPage::OnFixedValueClicked() {
    TColumnInfo* column = CurrentColumn();
    // The buttons are not exclusive, so a click on the one already checked unchecks it.
    // ShowValueOptions puts the marks back to match the column, and nothing is changed.
    if (column == nullptr || column->visitorEntersValue == 0 || !IsEditable()) {
        if (column != nullptr) ShowValueOptions(*column);
        return;
    }
    column->visitorEntersValue = 0;
    // The operator chosen by the visitor makes no sense without a visitor's value, so equals takes
    // its place before the box is updated.
    if (column->operatorCode == kUserOperator) column->operatorCode = FourCC("iseq");
    // ApplyValueOptions is about to overwrite the setting. With equals and 0, the fixed value
    // turns it into 1, and OnUserEntersClicked brings the remembered 0 back.
    includeRemembered_ = column->includeIfEmpty;
    // A fixed value leaves the visitor no operator to choose.
    operator_->SetItemGrey(OperatorText(kUserOperator), true);
    SelectOperator(column->operatorCode);
    column->fixedValueKind = kValueEntered;
    ApplyValueOptions(*column);
    NotifyActionChanged();
}

void TSearchPropPage::OnUserEntersClicked() {
    TColumnInfo* column = CurrentColumn();
    // As with the other button, a click that changes nothing still toggled the mark, so the
    // display is restored from the column.
    if (column == nullptr || column->visitorEntersValue != 0 || !IsEditable()) {
        if (column != nullptr) ShowValueOptions(*column);
        return;
    }
    column->visitorEntersValue = 1;
    operator_->SetItemGrey(OperatorText(kUserOperator), false);
    SelectOperator(column->operatorCode);
    column->fixedValueKind = kValueEntered;
    // The fixed text goes with its source; a later switch back to a fixed value begins with an
    // empty box.
    column->fixedValue.clear();
    // Must be restored before ApplyValueOptions, which keeps it for operators such as equals and
    // forces it to 0 for the text operators.
    column->includeIfEmpty = includeRemembered_;
    ApplyValueOptions(*column);
    NotifyActionChanged();
}

void TSearchPropPage::OnIncludeClicked() {
    TColumnInfo* column = CurrentColumn();
    if (column == nullptr) return;
    // Stored as it is, without ApplyValueOptions: the box is enabled only in the case where the
    // column's own setting is the effective one.
    column->includeIfEmpty = includeIfEmpty_->isChecked() ? 1 : 0;
    NotifyActionChanged();
}

// Opens the dialog that belongs to the column's field type and lets it work on the column's own
// options through a pointer. True means the dialog ended with an answer, and callers then announce
// the change; a type without a dialog gives false.
bool TSearchPropPage::RunFieldProperties(TColumnInfo& column) {
    switch (column.fieldType) {
        case kTextField: {
            COwnedDialog<CEditWizardDlg> dialog(this);
            dialog->target = &column.textOptions;
            // The dialog gets the encoding of the record field in which the default text will be
            // stored.
            dialog->fieldEncoding = column.storedFields.Encoding(&SearchColumnInfoRecord::defaultText);
            return dialog.Exec().has_value();
        }
        case kCheckBox: {
            COwnedDialog<CCheckboxWizardDlg> dialog(this);
            dialog->target = &column.checkboxValues;
            dialog->fieldEncoding = column.storedFields.Encoding(&SearchColumnInfoRecord::checkedValue);
            return dialog.Exec().has_value();
        }
        // The three kinds offer a list of choices, so they share one dialog and the same
        // fieldValues; changing from one kind to another keeps the items.
        case kDropDownList:
        case kListBox:
        case kRadioButtons: {
            COwnedDialog<CListWizardDlg> dialog(this);
            dialog->target = &column.fieldValues;
            return dialog.Exec().has_value();
        }
        default:
            return false;
    }
}

bool TSearchPropPage::OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    // The operator box is the one CGreyItemsComboBox this page creates, so the message is taken as
    // its choice without looking at the parameters.
    if (message == WM_COMBO_ITEM_CHOSEN) {
        OnOperatorChosen();
        answer = 0;
        return true;
    }
    return TSizablePropPage::OnWindowMessage(message, wParam, lParam, answer);
}

// Picks up the value box's text before a store. The test for an enabled box matters: with a meta
// tag kind the box is blank and disabled, and reading it would wipe the tag held in fixedValue.
void TSearchPropPage::CommitEdits() {
    if (TColumnInfo* column = CurrentColumn(); column != nullptr && value_->isEnabled())
        column->fixedValue = ReadEditText(kValue);
}

// ---- columns ----

void TSearchPropPage::AddDroppedColumn(const CColumnInfo& catalogColumn, int index) {
    TSearchInfo* model = Model();
    if (model == nullptr) return;
    AddColumn(catalogColumn, NewColumnKey(), index);
    // The order is taken from the list after the column has been inserted, so the model follows
    // the place where it was dropped.
    model->columnOrder.LoadFromListBox(*GetColumnList());
    EnableControls();
}

void TSearchPropPage::RemoveColumn(int32_t key) {
    TSizablePropPage::RemoveColumn(key);
    // Removal can leave no column selected, so the options are brought up to date afterwards.
    EnableControls();
}

// ---- commands ----

void TSearchPropPage::PageCommand(uint32_t id, CommandUI* state) {
    // Serves two kinds of call: with a state it just reports whether the command is available,
    // without one it carries the command out. Both paths apply the same conditions.
    TSearchInfo* model = Model();
    TColumnInfo* column = CurrentColumn();
    // The visitor's form field, when the shown operator takes a value the visitor enters.
    const bool fieldProperties =
        column != nullptr && IsEditable() && ExactlyOneSelected() && userEnters_->isChecked();
    switch (id) {
        case 600:
        case 601:
        case 603:
            if (state != nullptr) {
                state->Enable(model != nullptr);
            } else if (model != nullptr && GetView() != nullptr) {
                GetView()->OpenHtmlWindow(id == 600   ? kSearchHeaderHtml
                                          : id == 601 ? kSearchFooterHtml
                                                      : kNoRecordsHtml);
            }
            return;
        case 602:
            if (state != nullptr) {
                state->Enable(model != nullptr);
            } else if (model != nullptr) {
                // The dialog also opens on a page that cannot be edited; it is told so by the 0.
                COwnedDialog<CPageFormatDlg> dialog(this, IsEditable() ? 1 : 0);
                dialog->pageFormat = &model->pageFormat;
                if (dialog.Accepted()) NotifyActionChanged();
            }
            return;
        case 604:
            if (state != nullptr) {
                state->Enable(model != nullptr && !model->buttons.empty());
            } else if (model != nullptr && !model->buttons.empty()) {
                COwnedDialog<CButtonTitlesDlg> dialog(this, IsEditable() ? 1 : 0);
                // Hands over at most the first two buttons, the same two whose captions
                // LoadFromSpec and StoreToSpec handle. The pointers are borrowed and the model
                // keeps ownership.
                for (size_t index = 0; index < model->buttons.size() && index < 2; ++index)
                    dialog->buttons << model->buttons[index].get();
                if (dialog.Accepted()) NotifyActionChanged();
            }
            return;
        case 607:
            if (state != nullptr) {
                // The flag includes the test for a null column, which is what allows the branch
                // below to dereference it.
                state->Enable(fieldProperties);
            } else if (fieldProperties && RunFieldProperties(*column)) {
                NotifyActionChanged();
            }
            return;
        default:
            TSizablePropPage::PageCommand(id, state);
    }
}

void TSearchPropPage::OnPageActivated() {
    GetColumnList()->clearSelection();
    // Called directly because clearing a selection that is already empty sends no signal.
    EnableControls();
    if (GetView() != nullptr) GetView()->SetHtmlPageSet(kSearchHeaderHtml);
}

// ---- the specification ----

void TSearchPropPage::LoadFromSpec(TSearchGroupSpecification* spec) {
    // Remembered even when null: the later stores and LoadTexts then do nothing, and the model is
    // left as it is.
    spec_ = spec;
    TSearchInfo* model = Model();
    if (spec == nullptr || model == nullptr) return;
    PageFormatFromRecord(spec->SearchPageFormat(), model->pageFormat);
    CText title;
    spec->GetFindTitle(title);
    // A stored title of length 0 or 1 counts as none, and the button keeps the caption it already
    // has. The second button is handled alike.
    if (title.GetLength() > 1 && !model->buttons.empty()) model->buttons[0]->caption = TextToString(title);
    spec->GetSearchResetTitle(title);
    if (title.GetLength() > 1 && model->buttons.size() > 1) model->buttons[1]->caption = TextToString(title);

    CSearchColumnInfoArray records;
    spec->GetSearchColumns(records);
    TKeyOrder order;
    order.SetCount(int32_t(records.GetCount()));
    for (uint32_t index = 0; index < records.GetCount(); ++index) {
        const SearchColumnInfoRecord& record = *records.ElementAt(index);
        std::unique_ptr<TColumnInfo> column = ColumnFromRecord(record);
        column->visitorEntersValue = record.onForm;
        column->fixedValueKind = record.valueSource;
        column->fixedValue = column->storedFields.Read(record, &SearchColumnInfoRecord::fixedValue);
        FieldLayoutFromRecord(record, *column);
        column->checkboxValues.initiallyChecked = record.checkedByDefault;
        column->builderSetting = record.builderSetting;
        column->operatorCode = static_cast<int32_t>(record.operatorCode);
        column->includeIfEmpty = record.includeIfEmpty;
        // Only the stored items: a bool column's defaults are among them.
        column->fieldValues.clear();
        // Keys are not read from the records but handed out anew on loading. The order maps record
        // positions 0, 1, 2 and so on to them, so the columns appear in the order of the records.
        const int32_t key = NewColumnKey();
        order.SetKey(int32_t(index), key);
        AddStoredColumn(*model, std::move(column), key);
    }
    model->columnOrder = std::move(order);
    CFieldValueInfoArray values;
    spec->GetSearchFieldValues(values);
    // The list items are stored apart from the columns and go into the model's columns, so those
    // have to be added first.
    FieldValuesFromRecords(values, *model);
    FillColumnList();
    EnableControls();
}

void TSearchPropPage::StoreToSpec() {
    TSearchInfo* model = Model();
    if (spec_ == nullptr || model == nullptr) return;
    // Must come before the records are built, so that text still standing in the value box is
    // included.
    CommitEdits();
    PageFormatRecord format{};
    PageFormatToRecord(model->pageFormat, format);
    spec_->SetSearchPageFormat(format);
    using Spec = TSearchGroupSpecification;
    // One routine serves both captions by taking the specification's getter and setter as member
    // pointers. An index beyond the model's buttons is skipped, and the default caption for the
    // button's type is passed along for comparison.
    const auto storeCaption = [&](size_t index, void (Spec::*get)(CText&) const,
                                  void (Spec::*set)(const CText&)) {
        if (index >= model->buttons.size()) return;
        const THtmlButton& button = *model->buttons[index];
        StoreModelTextUnlessSupplied(button.caption, MakeDefaultButton(button.type)->caption, *spec_, get,
                                     set);
    };
    storeCaption(0, &Spec::GetFindTitle, &Spec::SetFindTitle);
    storeCaption(1, &Spec::GetSearchResetTitle, &Spec::SetSearchResetTitle);

    CSearchColumnInfoArray records;
    // Written in display order, because LoadFromSpec rebuilds the order from the position of the
    // records.
    for (const TColumnInfo* column : model->ColumnsInOrder()) {
        SearchColumnInfoRecord record{};
        ColumnToRecord(*column, record);
        record.onForm = column->visitorEntersValue;
        record.valueSource = column->fixedValueKind;
        column->storedFields.Write(record, &SearchColumnInfoRecord::fixedValue, column->fixedValue);
        FieldLayoutToRecord(*column, record);
        record.checkedByDefault = column->checkboxValues.initiallyChecked;
        record.builderSetting = column->builderSetting;
        record.operatorCode = static_cast<uint32_t>(column->operatorCode);
        record.includeIfEmpty = column->includeIfEmpty;
        records.Add(record);
    }
    spec_->SetSearchColumns(&records);
    CFieldValueInfoArray values;
    FieldValuesToRecords(*model, values);
    spec_->SetSearchFieldValues(&values);
}

void TSearchPropPage::StoreTexts() {
    TSearchInfo* model = Model();
    if (spec_ == nullptr || model == nullptr) return;
    CText text;
    // A text is set only if its conversion succeeds; otherwise the specification keeps the one it
    // had, and the remaining texts are still tried.
    if (CStringToText(model->headerHtml, text)) spec_->SetSearchHeaderHtml(text);
    if (CStringToText(model->footerHtml, text)) spec_->SetSearchFooterHtml(text);
    if (CStringToText(model->noRecordsHtml, text)) spec_->SetNoRecordsHtml(text);
}

void TSearchPropPage::LoadTexts() {
    TSearchInfo* model = Model();
    if (spec_ == nullptr || model == nullptr) return;
    CText text;
    spec_->GetSearchHeaderHtml(text);
    model->headerHtml = TextToString(text);
    spec_->GetSearchFooterHtml(text);
    model->footerHtml = TextToString(text);
    spec_->GetNoRecordsHtml(text);
    model->noRecordsHtml = TextToString(text);
}

// ---- find and replace over the column titles ----

bool TSearchPropPage::GetFindContext(CActionMatch& match, bool fromStart) {
    // A search from the start is placed at row 0, ahead of the first column's row 1.
    if (fromStart) {
        match.SetProperty(kSearchColumnLabel, 0);
        match.SetMatch(0, 0);
        return true;
    }
    const QList<QListWidgetItem*> selected = GetColumnList()->selectedItems();
    // The property's rows count from 1.
    const int row = selected.size() == 1 ? GetColumnList()->row(selected.first()) : 0;
    // With the third column selected the list row is 2 and the property row 3. With none or
    // several selected the search goes on from row 1.
    match.SetProperty(kSearchColumnLabel, row + 1);
    match.SetMatch(FieldSelectionStart(title_, StoredPropertyText(spec_, kSearchColumnLabel, row + 1)), 0);
    return true;
}

void TSearchPropPage::ShowFoundText(const CActionMatch& match) {
    CColsListBox* list = GetColumnList();
    const int row = match.GetRow() - 1;
    // Property row 3 becomes list row 2. Row 0, or a row beyond the list, has no column to show
    // and leaves the selection alone.
    if (row < 0 || row >= list->count()) return;
    list->clearSelection();
    list->item(row)->setSelected(true);
    // NoUpdate moves the current row without disturbing the selection made just before.
    list->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    // The title box must hold the found column's title before a range can be selected in it.
    EnableControls();
    title_->setFocus();
    SelectFoundRange(title_, match, StoredPropertyText(spec_, kSearchColumnLabel, match.GetRow()));
}

bool TSearchPropPage::ReplaceFoundText(const CActionMatch& match, const QString& replacement) {
    const QList<QListWidgetItem*> selected = GetColumnList()->selectedItems();
    // The replacement works on the title box, so it is refused unless the found column is the
    // single one selected.
    if (selected.size() != 1 || GetColumnList()->row(selected.first()) != match.GetRow() - 1)
        return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    if (!ReplaceFieldSelection(title_, replacement)) return false;
    // Passes the replaced title to the column in the same way as a typed one.
    OnTitleEdited(title_->text());
    return true;
}

// ---- layout ----

// The rows of the column options, each as high as its controls need; the page's least size holds them.
TSearchPropPage::Rows TSearchPropPage::MeasureRows() const {
    constexpr int kMargin = 9;
    Rows rows;
    rows.height =
        RowHeight({titleLabel_, title_, operator_, type_, value_, userEnters_, fixedValue_, includeIfEmpty_});
    // Labels get at least 80 and otherwise their widest text plus 4, half the margin in whole
    // numbers: a text of 90 gives 94, one of 60 gives 80.
    rows.labelWidth = std::max(80, WidestText({titleLabel_, operatorLabel_, typeLabel_}) + kMargin / 2);
    rows.listLabel = listLabel_->sizeHint().height();
    rows.listWidth = std::max(GetColumnList()->minimumSizeHint().width(), listLabel_->sizeHint().width());
    const int radios = std::max(userEnters_->sizeHint().width(), fixedValue_->sizeHint().width());
    const int fields = std::max({title_->minimumSizeHint().width(), operator_->minimumSizeHint().width(),
                                 type_->minimumSizeHint().width()});
    // The group must hold its widest row: a label with its field, the two radio buttons side by
    // side, the check box, or the value box.
    rows.groupContent = std::max({rows.labelWidth + fields, 2 * radios + kMargin,
                                  includeIfEmpty_->sizeHint().width(), value_->minimumSizeHint().width()});
    return rows;
}

QSize TSearchPropPage::minimumSizeHint() const {
    constexpr int kMargin = 9;
    const Rows rows = MeasureRows();
    // The five margins are the page's two edges, the gap between list and group, and the two inner
    // sides of the group.
    const int width = rows.listWidth + 5 * kMargin + rows.groupContent;
    // Six rows: title, operator, radio buttons, type, value and check box. With rows of 24 and a
    // group title of 16 this gives 9 + 16 + 6 * 28 + 18 = 211.
    const int height = kMargin + GroupTitleHeight(group_) + 6 * (rows.height + kMargin / 2) + 2 * kMargin;
    return {width, height};
}

void TSearchPropPage::LayOut() {
    constexpr int kMargin = 9;
    const Rows rows = MeasureRows();
    const int kRow = rows.height;
    const int width = this->width();
    const int height = this->height();
    // The list takes a bit over a third of the page, less where the group needs more of it.
    const int listWidth = std::max(
        rows.listWidth, std::min(35 * (width - 2 * kMargin) / 100, width - 5 * kMargin - rows.groupContent));
    // For example, a page 600 wide with 300 of group content and a list needing 120 gives the list
    // min(203, 255) = 203; the group then starts at 221 and is 370 wide.
    listLabel_->setGeometry(kMargin, kMargin, listWidth, rows.listLabel);
    const int listTop = kMargin + std::max(kRow, rows.listLabel + kMargin / 2);
    // The lower bound of one row keeps the height from going negative on a very low page; the
    // group's sizes below are bounded for the same reason.
    GetColumnList()->setGeometry(kMargin, listTop, listWidth, std::max(height - listTop - kMargin, kRow));
    const int groupLeft = 2 * kMargin + listWidth;
    const int groupWidth = std::max(width - groupLeft - kMargin, 4 * kRow);
    group_->setGeometry(groupLeft, kMargin, groupWidth, std::max(height - 2 * kMargin, 8 * kRow));
    const int labelWidth = rows.labelWidth;
    const int left = groupLeft + kMargin;
    const int fieldLeft = left + labelWidth;
    const int fieldWidth = std::max(groupWidth - labelWidth - 2 * kMargin, kRow);
    int top = kMargin + GroupTitleHeight(group_);
    // Places a label and its field and moves top down past them, so the order of the calls is the
    // order on the page.
    auto row = [&](QWidget* label, QWidget* field, int fieldHeight) {
        label->setGeometry(left, top, labelWidth, kRow);
        field->setGeometry(fieldLeft, top, fieldWidth, fieldHeight);
        top += fieldHeight + kMargin / 2;
    };
    row(titleLabel_, title_, kRow);
    row(operatorLabel_, operator_, kRow);
    const int half = (groupWidth - 2 * kMargin) / 2;
    userEnters_->setGeometry(left, top, std::max(half, userEnters_->sizeHint().width()), kRow);
    // The second button moves right when the first needs more than half. Qt's right() is the last
    // pixel inside, hence the 1: left 230 and width 176 give right 405 and a start at 415.
    const int fixedLeft = std::max(left + half, userEnters_->geometry().right() + 1 + kMargin);
    fixedValue_->setGeometry(fixedLeft, top, std::max(left + groupWidth - 2 * kMargin - fixedLeft, 0), kRow);
    top += kRow + kMargin / 2;
    row(typeLabel_, type_, kRow);
    // The check box sits at the bottom of the group on a tall page, and directly below the value
    // box when there is no room to spare.
    const int includeTop = group_->geometry().bottom() - kMargin - kRow;
    value_->setGeometry(left, top, groupWidth - 2 * kMargin, kRow);
    includeIfEmpty_->setGeometry(left, std::max(includeTop, top + kRow + kMargin / 2),
                                 groupWidth - 2 * kMargin, kRow);
}
