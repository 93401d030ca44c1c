/*
 * Lets the user put together one meta tag and stores its text in metaTagText_ when Insert is
 * pressed. BuildControls creates the controls of all categories at once, with a table saying which
 * category shows which control, and ShowCategory switches between them by that table. The lists
 * are filled on the first show, from the action items present at that moment. While the user
 * edits, UpdateInsertButton decides whether the tag is complete enough, and OnOK has BuildTagText
 * read the controls of the current category.
 */
#include "controls/VariablesWindow.h"

#include "controls/SmartEdit.h"
#include "controls/resources/ControlIds.h"
#include "model/specs/AssignSpecification.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "shell/PropertyPage.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionTreeServices.h"
#include "shell/services/FormatServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>
#include <ctime>

namespace {

using namespace ControlIds;

// Further names are left out of the list without a message, though they can still be typed.
constexpr int kMaxVariableNames = 32;
// The current time as the formatter reads it for a sample.
constexpr char kSampleInputFormat[] = "datetime:%Y-%m-%d %H:%M:%S";
// Must stay equal to the part after "datetime:" above: strftime writes the time with this format
// and the formatter reads it with the other.
constexpr char kSampleTimeFormat[] = "%Y-%m-%d %H:%M:%S";
// A four-digit year gives 19 characters and the terminator, far below the limit; strftime returns
// 0 if the text does not fit.
constexpr size_t kSampleBufferSize = 64;

// The position in this list is the combo index, which the code compares with kArgument, kVariable
// and the other category constants, so both have to keep the same order.
const char* const kCategories[] = {"Form Field or URL Argument", "Variable", "Current Date or Time",
                                   "Request Parameter", "Action Result Item"};
// Entry 0 adds no scope to the tag. The others are written into it as they stand here, so changing
// a text changes the tag too.
const char* const kScopes[] = {"Default", "Local", "User", "Cookie", "Domain", "System"};
constexpr char kResultItemNote[] =
    "Only items from the first row of action results are available with this meta tag. Use the resultSet "
    "variable to access items from other rows.";

// Decides which actions are offered as the source of a result item.
bool IsResultBearing(int32_t type) {
    return type == action_type::kSearch || type == action_type::kDirectDbms || type == action_type::kMail ||
           type == action_type::kScript || type == action_type::kExternal;
}

// Accepts ASCII digits only. An empty text passes as well, but the Insert button stays disabled
// for an empty item number.
bool AllDecimalDigits(const QString& text) {
    for (QChar c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

CVariablesWindow::CVariablesWindow(QWidget* parent) : QDialog(parent) {
    const DialogInfo* info = Resources::Instance().Dialog(IDD_INSERT_META_TAG);
    setWindowTitle(info != nullptr ? info->caption : QString());
    BuildControls();
    // The dialog opens at the size of the category it shows, not of all the categories' controls at once.
    ShowCategory(kArgument);
}

// Puts the controls of all categories into one grid; rows whose controls are hidden take no part
// in what the user sees. The connections come last, when each control their handlers use exists.
void CVariablesWindow::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    category_ = WithId(new QComboBox(this), 1117);
    for (const char* text : kCategories) category_->addItem(QString::fromLatin1(text));
    layout->addWidget(category_);

    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    auto* nameLabel = WithId(new QLabel(QStringLiteral("&Name:"), this), 1177);
    argumentName_ = WithId(new QLineEdit(this), 1615);
    variableName_ = WithId(new CSmartComboBox(this), 1190);
    variableName_->setEditable(true);
    variableName_->setInsertPolicy(QComboBox::NoInsert);
    nameLabel->setBuddy(argumentName_);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(argumentName_, 0, 1);
    // Shares its cell with argumentName_, which works because the two are never shown in the same
    // category.
    grid->addWidget(variableName_, 0, 1);

    // Radio buttons exclude one another within their parent, so each set needs its own group box;
    // value type and argument type can then be chosen independently.
    auto* valueType = WithId(new QGroupBox(QStringLiteral("Value type"), this), 1616);
    auto* valueLayout = new QVBoxLayout(valueType);
    singleValue_ = WithId(new QRadioButton(QStringLiteral("&Single value"), valueType), 1599);
    arrayOfValues_ = WithId(new QRadioButton(QStringLiteral("&Array of values"), valueType), 1600);
    valueLayout->addWidget(singleValue_);
    valueLayout->addWidget(arrayOfValues_);
    auto* argumentType = WithId(new QGroupBox(QStringLiteral("Argument Type"), this), 1617);
    auto* argumentLayout = new QVBoxLayout(argumentType);
    either_ = WithId(new QRadioButton(QStringLiteral("&Either"), argumentType), 1601);
    formField_ = WithId(new QRadioButton(QStringLiteral("&Form field"), argumentType), 1602);
    urlArgument_ = WithId(new QRadioButton(QStringLiteral("&URL argument"), argumentType), 1603);
    for (QRadioButton* button : {either_, formField_, urlArgument_}) argumentLayout->addWidget(button);
    grid->addWidget(valueType, 1, 0, 1, 2);
    grid->addWidget(argumentType, 2, 0, 1, 2);

    auto* scopeLabel = WithId(new QLabel(QStringLiteral("&Scope:"), this), 1618);
    scope_ = WithId(new QComboBox(this), 1604);
    for (const char* text : kScopes) scope_->addItem(QString::fromLatin1(text));
    scopeLabel->setBuddy(scope_);
    arrayElement_ = WithId(new QCheckBox(QStringLiteral("&Array Element"), this), 1605);
    auto* rowLabel = WithId(new QLabel(QStringLiteral("&Row:"), this), 1619);
    row_ = WithId(new QLineEdit(this), 1606);
    rowLabel->setBuddy(row_);
    auto* columnLabel = WithId(new QLabel(QStringLiteral("&Column:"), this), 1620);
    column_ = WithId(new QLineEdit(this), 1607);
    columnLabel->setBuddy(column_);
    grid->addWidget(scopeLabel, 3, 0);
    grid->addWidget(scope_, 3, 1);
    grid->addWidget(arrayElement_, 4, 0, 1, 2);
    grid->addWidget(rowLabel, 5, 0);
    grid->addWidget(row_, 5, 1);
    grid->addWidget(columnLabel, 6, 0);
    grid->addWidget(column_, 6, 1);

    auto* dateGroup = WithId(new QGroupBox(this), 1621);
    auto* dateLayout = new QVBoxLayout(dateGroup);
    currentDate_ = WithId(new QRadioButton(QStringLiteral("Current &date"), dateGroup), 1608);
    currentTime_ = WithId(new QRadioButton(QStringLiteral("Current &time"), dateGroup), 1609);
    currentTimestamp_ = WithId(new QRadioButton(QStringLiteral("Current timestam&p"), dateGroup), 1610);
    for (QRadioButton* button : {currentDate_, currentTime_, currentTimestamp_})
        dateLayout->addWidget(button);
    auto* formatLabel = WithId(new QLabel(QStringLiteral("&Format:"), this), 1622);
    format_ = WithId(new QComboBox(this), 1612);
    format_->setEditable(true);
    format_->setInsertPolicy(QComboBox::NoInsert);
    formatLabel->setBuddy(format_);
    grid->addWidget(dateGroup, 7, 0, 1, 2);
    grid->addWidget(formatLabel, 8, 0);
    grid->addWidget(format_, 8, 1);

    auto* parameterLabel = WithId(new QLabel(QStringLiteral("&Parameter:"), this), 1623);
    parameters_ = WithId(new QListWidget(this), 1613);
    parameterLabel->setBuddy(parameters_);
    grid->addWidget(parameterLabel, 9, 0);
    grid->addWidget(parameters_, 9, 1);

    auto* actionLabel = WithId(new QLabel(QStringLiteral("&Action:"), this), 1624);
    action_ = WithId(new QComboBox(this), 1178);
    actionLabel->setBuddy(action_);
    auto* itemLabel = WithId(new QLabel(QStringLiteral("&Item Number:"), this), 1625);
    itemNumber_ = WithId(new QLineEdit(this), 1614);
    itemLabel->setBuddy(itemNumber_);
    auto* note = WithId(new QLabel(QString::fromLatin1(kResultItemNote), this), 1626);
    note->setWordWrap(true);
    grid->addWidget(actionLabel, 10, 0);
    grid->addWidget(action_, 10, 1);
    grid->addWidget(itemLabel, 11, 0);
    grid->addWidget(itemNumber_, 11, 1);
    grid->addWidget(note, 12, 0, 1, 2);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    insert_ = WithId(buttons->addButton(QStringLiteral("&Insert"), QDialogButtonBox::AcceptRole), 1);
    insert_->setDefault(true);
    WithId(buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole), 2);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Ties controls to the categories that show them. The name label serves two categories. A
    // control not listed here, like the category box and the buttons, stays visible in all of
    // them, so a new control of one category needs an entry.
    const QList<QPair<QList<QWidget*>, QList<int>>> groups = {
        {{nameLabel}, {kArgument, kVariable}},
        {{argumentName_, valueType, argumentType}, {kArgument}},
        {{variableName_, scopeLabel, scope_, arrayElement_, rowLabel, row_, columnLabel, column_},
         {kVariable}},
        {{dateGroup, formatLabel, format_}, {kDateTime}},
        {{parameterLabel, parameters_}, {kRequestParameter}},
        {{actionLabel, action_, itemLabel, itemNumber_, note}, {kActionResult}},
    };
    for (const auto& group : groups)
        for (QWidget* control : group.first) categoryControls_.append({control, group.second});

    // Connected only after the category box was filled: adding the first entry changes the index,
    // which would have called ShowCategory and UpdateInsertButton before the controls were ready.
    connect(category_, &QComboBox::currentIndexChanged, this, [this](int index) {
        ShowCategory(index);
        UpdateInsertButton();
    });
    connect(argumentName_, &QLineEdit::textChanged, this, [this] { UpdateInsertButton(); });
    // Both signals are needed, as picking an entry and typing a name are separate ways to fill the
    // box.
    connect(variableName_, &QComboBox::currentIndexChanged, this, [this] { UpdateInsertButton(); });
    connect(variableName_, &QComboBox::editTextChanged, this, [this] { UpdateInsertButton(); });
    connect(itemNumber_, &QLineEdit::textChanged, this, [this] { UpdateInsertButton(); });
    connect(arrayElement_, &QCheckBox::toggled, this, [this](bool checked) {
        row_->setEnabled(checked);
        column_->setEnabled(checked);
    });
    // clicked comes from the user only, not from setChecked, so OnInitDialog has to fill the list
    // itself. It also avoids filling twice for one change, as toggled would fire for the button
    // switched off too.
    for (QRadioButton* button : {currentDate_, currentTime_, currentTimestamp_})
        connect(button, &QRadioButton::clicked, this, [this] { FillFormatList(); });
}

void CVariablesWindow::OnInitDialog() {
    // Later shows skip this method, so the user's earlier choices survive hiding and showing the
    // dialog.
    initialized_ = true;
    FillVariableNames();
    parameters_->clear();
    for (ResourceId id : IDS_REQUEST_PARAMETER_NAMES) parameters_->addItem(LoadResourceString(id));
    FillActions();
    singleValue_->setChecked(true);
    either_->setChecked(true);
    scope_->setCurrentIndex(0);
    currentDate_->setChecked(true);
    // Reads the radio buttons, so the date button has to be checked before this call.
    FillFormatList();
    parameters_->setCurrentRow(0);
    // Without any suitable action the index is -1, and ShowCategory keeps the action and item
    // number disabled.
    action_->setCurrentIndex(action_->count() > 0 ? 0 : -1);
    category_->setCurrentIndex(kArgument);
    // Called directly because setCurrentIndex sends no signal when the box already stands on this
    // category.
    ShowCategory(kArgument);
    UpdateInsertButton();
}

void CVariablesWindow::showEvent(QShowEvent* event) {
    if (!initialized_) OnInitDialog();
    SayWhenTypingIsCut(this);
    QDialog::showEvent(event);
}

// Names set by the Assign actions, each once, in the order they are first met.
void CVariablesWindow::FillVariableNames() {
    QStringList names;
    for (IActionItem* item : actionItems_) {
        if (item == nullptr || item->GetActionType() != action_type::kAssign) continue;
        auto* assign = dynamic_cast<TAssignSpecification*>(item->GetSpecification());
        if (assign == nullptr) continue;
        for (uint32_t index = 0; index < assign->GetAssignItems().GetCount(); ++index) {
            const TAssignItem* entry = assign->GetAssignItems().GetAt(index);
            // The name may fill its array without a terminator, so the search for its end stops at
            // the size of the field.
            const QString name = DecodeModelText(
                entry->name, static_cast<qsizetype>(strnlen(entry->name, sizeof entry->name)));
            // The comparison respects case, so "Total" and "total" are both listed. Empty names
            // are skipped.
            if (!name.isEmpty() && !names.contains(name) && names.size() < kMaxVariableNames) names << name;
        }
    }
    variableName_->clear();
    variableName_->addItems(names);
}

void CVariablesWindow::FillActions() {
    // With no action items the box is left as it is, not cleared.
    if (actionItems_.isEmpty()) return;
    action_->clear();
    for (IActionItem* item : actionItems_) {
        // Only the name is kept, which is what the tag uses to refer to the action.
        if (item != nullptr && IsResultBearing(item->GetActionType())) action_->addItem(item->GetName());
    }
}

void CVariablesWindow::ShowCategory(int category) {
    for (const auto& [control, categories] : categoryControls_) {
        const bool shown = categories.contains(category);
        control->setVisible(shown);
        // Disabling goes with hiding; UpdateInsertButton also reads the enabled state of the item
        // number.
        control->setEnabled(shown);
    }
    // The loop has just enabled everything in the category, so the finer rules are applied after
    // it: row and column need the array check box, and the result controls need at least one
    // action.
    if (category == kVariable) {
        row_->setEnabled(arrayElement_->isChecked());
        column_->setEnabled(arrayElement_->isChecked());
    }
    if (category == kActionResult) {
        action_->setEnabled(action_->count() > 0);
        itemNumber_->setEnabled(action_->count() > 0);
    }
}

void CVariablesWindow::UpdateInsertButton() {
    switch (category_->currentIndex()) {
        case kArgument:
            insert_->setEnabled(!argumentName_->text().isEmpty());
            break;
        case kVariable:
            // A chosen entry or any typed text will do, so names not set by an Assign action can
            // be used.
            insert_->setEnabled(variableName_->currentIndex() >= 0 ||
                                !variableName_->currentText().isEmpty());
            break;
        case kActionResult:
            // A disabled item number means there is no action to name, so Insert stays off even if
            // text was entered.
            insert_->setEnabled(itemNumber_->isEnabled() && !itemNumber_->text().isEmpty());
            break;
        default:
            // The date and request parameter categories need no typed text, so a tag can be built
            // at once.
            insert_->setEnabled(true);
            break;
    }
}

// Offers the patterns of the checked kind, each with a sample of how the current time looks in it.
// A pattern "%H:%M" appears as "%H:%M (14:05)" and carries "%H:%M" as its data. If a sample fails,
// a message appears and the notice's answer decides between going on with the next pattern and
// stopping with the entries added so far.
void CVariablesWindow::FillFormatList() {
    // The loop runs from first to last inclusive, so the ids of each kind have to be consecutive.
    ResourceId first = IDS_FIRST_DATE_PATTERN;
    ResourceId last = IDS_LAST_DATE_PATTERN;
    if (currentTime_->isChecked()) {
        first = IDS_FIRST_TIME_PATTERN;
        last = IDS_LAST_TIME_PATTERN;
    } else if (currentTimestamp_->isChecked()) {
        first = IDS_FIRST_TIMESTAMP_PATTERN;
        last = IDS_LAST_TIMESTAMP_PATTERN;
    }
    format_->clear();
    format_->addItem(QStringLiteral("Default"));
    // Read once for the whole list, so all samples show the same moment.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    IFormatServices* formatter = GetFormatServices();
    // Without a formatter the list holds only "Default", and a format can still be typed.
    for (ResourceId id = first; id <= last && formatter != nullptr; ++id) {
        const QString pattern = LoadResourceString(id);
        char current[kSampleBufferSize] = {};
        QByteArray sample;
        if (std::strftime(current, sizeof current, kSampleTimeFormat, &local) == 0) {
            if (!NoticeFor(this, QStringLiteral("strftime Failed."), MB_OK)) return;
            continue;
        }
        const int32_t result =
            formatter->FormatText("datetime:" + pattern.toUtf8(), kSampleInputFormat, current, sample);
        // The sign tells the failures apart: a negative result gives the first message, a positive
        // one the second, and 0 means the sample is usable.
        if (result != 0) {
            const QString failure =
                result < 0 ? QStringLiteral("GetType Failed.") : QStringLiteral("FormatString failed");
            if (!NoticeFor(this, failure, MB_OK)) return;
        } else {
            // The entry carries its own pattern, so a sample left out never shifts the others.
            format_->addItem(pattern + " (" + DecodeModelText(sample) + ")", pattern);
        }
    }
    format_->setCurrentIndex(0);
}

// The typed format as typed, or the chosen entry's pattern; empty for "Default".
QString CVariablesWindow::FormatText() const {
    const int index = format_->currentIndex();
    // Editing the text of a chosen entry leaves the index where it was, so the text is compared
    // too. "%H:%M (14:05)" left alone gives its pattern, while the same entry cut down to "%H"
    // gives "%H".
    const bool typed = index < 0 || format_->currentText() != format_->itemText(index);
    if (typed) return format_->currentText();
    return index > 0 ? format_->itemData(index).toString() : QString();
}

// Joins the tag name from the resources with the options of the current category, separated by
// spaces, and adds the brackets at the end. Options left at their default are not written.
QString CVariablesWindow::BuildTagText() const {
    QString text;
    switch (category_->currentIndex()) {
        case kArgument:
            // URL argument is what remains when neither of the other two is checked.
            text = LoadResourceString(either_->isChecked()      ? IDS_TAG_ARG
                                      : formField_->isChecked() ? IDS_TAG_POSTARG
                                                                : IDS_TAG_SEARCHARG);
            text += ' ' + argumentName_->text();
            if (arrayOfValues_->isChecked()) text += ' ' + LoadResourceString(IDS_TAG_TYPE_ARRAY);
            break;
        case kVariable:
            text = LoadResourceString(IDS_TAG_VAR) + ' ' + variableName_->currentText();
            if (arrayElement_->isChecked()) {
                // An empty row or column becomes an asterisk: row 2 with no column gives [2,*]
                // right after the variable name.
                const QString row = row_->text().isEmpty() ? QStringLiteral("*") : row_->text();
                const QString column = column_->text().isEmpty() ? QStringLiteral("*") : column_->text();
                text += '[' + row + ',' + column + ']';
            }
            if (scope_->currentIndex() > 0)
                text += ' ' + LoadResourceString(IDS_TAG_SCOPE) + scope_->currentText();
            break;
        case kDateTime: {
            text = LoadResourceString(currentDate_->isChecked()   ? IDS_TAG_CURRENTDATE
                                      : currentTime_->isChecked() ? IDS_TAG_CURRENTTIME
                                                                  : IDS_TAG_CURRENTTIMESTAMP);
            const QString format = FormatText();
            // Quoted because a pattern may contain spaces; with "Default" the whole option is left
            // out.
            if (!format.isEmpty()) text += ' ' + LoadResourceString(IDS_TAG_FORMAT) + '"' + format + '"';
            break;
        }
        case kRequestParameter:
            // The row is added to the first tag id, so these ids must be consecutive and in the
            // order of the names in the list; row 3 takes the first id + 3. With no row selected,
            // -1 is raised to 0 and the first parameter is used.
            text = LoadResourceString(IDS_TAG_FIRST_CGIPARAM + std::max(parameters_->currentRow(), 0));
            break;
        case kActionResult: {
            // Anything but plain digits falls back to the first item: "12" stays 12, while "2a"
            // and "-1" become 1.
            const QString number =
                AllDecimalDigits(itemNumber_->text()) ? itemNumber_->text() : QStringLiteral("1");
            // The two-argument form fills both places in one pass, so a "%2" inside an action's
            // name is not replaced by the number.
            text = LoadResourceString(IDS_TAG_ACTIONRESULT).arg(action_->currentText(), number);
            break;
        }
        default:
            break;
    }
    return "<@" + text + ">";
}

void CVariablesWindow::OnOK() {
    // Stored before accept, so the text is ready for whoever reacts to the dialog being accepted.
    // Cancel goes straight to reject and leaves the stored text unchanged.
    metaTagText_ = BuildTagText();
    accept();
}
