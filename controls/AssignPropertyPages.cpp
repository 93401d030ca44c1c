/*
 * Edits one assignment of the Assign grid through two property pages, one for its name, value and
 * scope, the other for its cookie settings. SetItem keeps pointers to the row and grid and copies
 * the row into members; once the controls exist, it pushes those members into them through
 * DoDataExchange. Edits travel back as they are made: the first page writes through the grid's
 * cells, the second straight into the row object, and both then send WM_DOC_MODIFIED. SetItem
 * needs a non-null row, while a null grid is accepted and suppresses the messages.
 */
#include "controls/AssignPropertyPages.h"

#include "controls/resources/ControlIds.h"
#include "platform/ModelText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace ControlIds;

namespace {

constexpr int64_t kMinutesPerHour = 60;
constexpr int64_t kMinutesPerDay = 1440;
// A year counts as 365 days: 365 * 1440 = 525600.
constexpr int64_t kMinutesPerYear = 525600;
// Every unit is capped at 19 years, 9986400 minutes.
constexpr int64_t kMaxHours = 166440;
// 19 * 365 days; 6935 * 1440 gives the same 9986400 minutes as 166440 * 60.
constexpr int64_t kMaxDays = 6935;
constexpr int64_t kMaxYears = 19;
// Wide enough for 9986400; the edit's length limit, the exchange and JoinExpiry share it.
constexpr int kNumberDigits = 7;

// Ids that have no control on the page are skipped.
void EnableAll(QWidget* page, std::initializer_list<int> ids, bool enable) {
    for (int id : ids)
        if (QWidget* control = FindControl(page, id)) control->setEnabled(enable);
}

QRadioButton* AddRadio(QGridLayout* grid, QButtonGroup* group, int id, const char* text, int row) {
    auto* button = WithId(new QRadioButton(QString::fromLatin1(text)), id);
    // The group's size before the insertion becomes the button's id, so the first button gets 0
    // and the second 1.
    group->addButton(button, group->buttons().size());
    grid->addWidget(button, row, 0);
    return button;
}

}  // namespace

void CAssignPropertyPageBase::SendModified() const {
    if (grid_ != nullptr) SendToParents(grid_, WM_DOC_MODIFIED, 0, 0);
}

// ---- General ----

CAssignGeneralPropertyPage::CAssignGeneralPropertyPage() : CAssignPropertyPageBase(IDD_ASSIGN_GENERAL, 0) {}

void CAssignGeneralPropertyPage::SetItem(CAssignGridListCtrl::CAssignItem* item, CAssignGridListCtrl* grid) {
    item_ = item;
    grid_ = grid;
    name_ = item->name;
    value_ = item->value;
    // A scope missing from ScopeTexts gives -1, which matches no entry.
    scopeIndex_ = int(CAssignGridListCtrl::ScopeTexts().indexOf(item->scope));
    // Until the controls are created, the values simply wait in the members.
    if (IsCreated()) {
        UpdateData(false);
        UpdateControls();
    }
}

void CAssignGeneralPropertyPage::CreateControls() {
    auto* grid = new QGridLayout(this);
    nameEdit_ = WithId(new QLineEdit, kNameEdit);
    valueEdit_ = WithId(new QPlainTextEdit, kValueEdit);
    valueEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scopeList_ = WithId(new QComboBox, kScopeList);
    scopeList_->addItems(CAssignGridListCtrl::ScopeTexts());
    SetControlId(AddPropertyRow(grid, QStringLiteral("Name:"), nameEdit_), 1693);
    SetControlId(AddPropertyRow(grid, QStringLiteral("Value:"), valueEdit_), 1694);
    SetControlId(AddPropertyRow(grid, QStringLiteral("Scope:"), scopeList_), 1695);
    grid->setColumnStretch(1, 1);
    OnChange(nameEdit_, &QLineEdit::textChanged,
             [this] { WriteCell(CAssignGridListCtrl::kNameColumn, nameEdit_->text()); });
    // The editor's line breaks become CR LF, the form in which the row and value_ hold the text;
    // DoDataExchange converts back for display.
    OnChange(valueEdit_, &QPlainTextEdit::textChanged, [this] {
        WriteCell(CAssignGridListCtrl::kValueColumn, WidgetToCrLf(valueEdit_->toPlainText()));
    });
    OnChange(scopeList_, &QComboBox::currentIndexChanged, [this] {
        // The line is looked up before the write, so the refresh addresses the line the item had
        // then, even if the write changes the row list.
        const int row = GridRow();
        WriteCell(CAssignGridListCtrl::kScopeColumn, scopeList_->currentText());
        if (grid_ != nullptr) grid_->ShowItemProperties(row);
    });
    // Lets eventFilter see the focus arriving in either text field while a grid cell is still
    // being edited.
    nameEdit_->installEventFilter(this);
    valueEdit_->installEventFilter(this);
}

void CAssignGeneralPropertyPage::DoDataExchange(DataExchange& dx) {
    dx.Text(nameEdit_, name_, kNameLimit);
    if (dx.SaveAndValidate()) {
        value_ = WidgetToCrLf(valueEdit_->toPlainText());
    } else {
        valueEdit_->setPlainText(CrLfToWidget(value_));
    }
    dx.ComboIndex(scopeList_, scopeIndex_);
}

void CAssignGeneralPropertyPage::UpdateControls() {
    EnableAll(this, {1693, kNameEdit, 1694, kValueEdit, 1695, kScopeList}, IsEditable());
}

// Searched anew on each call, so rows added or removed in the grid leave no stale line number
// behind. The result is -1 without a grid or row list, or when the item is not in the list.
int CAssignGeneralPropertyPage::GridRow() const {
    return grid_ != nullptr && grid_->rowList != nullptr ? int(grid_->rowList->indexOf(item_)) : -1;
}

void CAssignGeneralPropertyPage::WriteCell(int column, const QString& text) {
    const int row = GridRow();
    // An item that is not in the grid is neither written nor reported as modified.
    if (row < 0) return;
    grid_->SetCellText(row, column, text);
    SendModified();
}

bool CAssignGeneralPropertyPage::eventFilter(QObject* watched, QEvent* event) {
    // An open cell editor is closed before typing starts here, so the cell and this page do not
    // edit the same row at once.
    if (event->type() == QEvent::FocusIn && grid_ != nullptr && grid_->IsEditorActive()) {
        grid_->EndCellEdit(true);
        // Closing the editor may move the focus, so it is put back on the field the user chose.
        // The cast holds because the filter is installed on the two edit widgets alone.
        static_cast<QWidget*>(watched)->setFocus();
    }
    return CAssignPropertyPageBase::eventFilter(watched, event);
}

// ---- Cookie ----

CAssignCookiePropertyPage::CAssignCookiePropertyPage() : CAssignPropertyPageBase(IDD_ASSIGN_COOKIE, 0) {}

// Tries years, then days, then hours, and takes the first that divides evenly: 4320 is no whole
// year but is 3 days, while 90 fits none and stays 90 minutes. Zero divides by everything and so
// shows as 0 years.
void CAssignCookiePropertyPage::SplitExpiry(const QString& minutes, QString& number, int& unit) {
    bool valid = false;
    const qlonglong n = minutes.toLongLong(&valid);
    unit = kMinutes;
    number = minutes;
    // Text that is no number, or a negative one, is shown unchanged with the unit minutes.
    if (!valid || n < 0) return;
    for (const auto& [perUnit, unitIndex] :
         {std::pair{kMinutesPerYear, kYears}, std::pair{kMinutesPerDay, kDays},
          std::pair{kMinutesPerHour, kHours}}) {
        if (n % perUnit != 0) continue;
        unit = unitIndex;
        number = QString::number(n / perUnit);
        return;
    }
}

// Clamps the count before multiplying: 200000 hours become 166440, stored as 9986400 minutes, and
// 3 days are stored as 4320.
QString CAssignCookiePropertyPage::JoinExpiry(const QString& number, int unit) {
    // Text that does not parse, including an empty field, counts as 0.
    const int64_t n = number.left(kNumberDigits).toLongLong();
    switch (unit) {
        case kHours:
            return QString::number(std::min(n, kMaxHours) * kMinutesPerHour);
        case kDays:
            return QString::number(std::min(n, kMaxDays) * kMinutesPerDay);
        case kYears:
            return QString::number(std::min(n, kMaxYears) * kMinutesPerYear);
        default:
            return QString::number(n);
    }
}

void CAssignCookiePropertyPage::SetItem(CAssignGridListCtrl::CAssignItem* item, CAssignGridListCtrl* grid) {
    item_ = item;
    grid_ = grid;
    // An empty expiry stands for a session cookie; a stored "0" is not empty and selects "After".
    if (!item->expiry.isEmpty()) {
        expiryChoice_ = 1;
        SplitExpiry(item->expiry, number_, unit_);
    } else {
        expiryChoice_ = 0;
        number_.clear();
        unit_ = kMinutes;
    }
    // An empty path is not the root path: it selects "Other" with an empty field.
    pathChoice_ = item->path == QLatin1String("/") ? 0 : 1;
    path_ = pathChoice_ == 0 ? QString() : item->path;
    domainChoice_ = item->domain.isEmpty() ? 0 : 1;
    domain_ = item->domain;
    secure_ = item->secure != 0 ? 1 : 0;
    if (IsCreated()) {
        // The members must reach the controls first, because ApplyChoices reads the controls back;
        // in the reverse order the previous row's contents would overwrite the new values.
        UpdateData(false);
        ApplyChoices(false);
    }
}

QRadioButton* CAssignCookiePropertyPage::Radio(int id) const {
    return static_cast<QRadioButton*>(FindControl(this, id));
}

void CAssignCookiePropertyPage::CreateControls() {
    auto* page = new QGridLayout(this);
    auto addGroup = [&](int id, const char* title) {
        auto* box = WithId(new QGroupBox(QString::fromLatin1(title)), id);
        // An empty QGridLayout already reports one row, so the groups land in rows 1, 2 and 3 and
        // the check box added later in row 4.
        page->addWidget(box, page->rowCount(), 0);
        return new QGridLayout(box);
    };
    QGridLayout* expiry = addGroup(1696, "Expiry");
    auto* expiryGroup = new QButtonGroup(this);
    AddRadio(expiry, expiryGroup, kSessionButton, "When user quits browser", 0);
    AddRadio(expiry, expiryGroup, kAfterButton, "After", 1);
    numberEdit_ = WithId(new QLineEdit, kNumberEdit);
    numberEdit_->setMaxLength(kNumberDigits);
    numberEdit_->setValidator(new QIntValidator(0, 9999999, numberEdit_));
    unitList_ = WithId(new QComboBox, kUnitList);
    unitList_->addItems({QStringLiteral("minutes"), QStringLiteral("hours"), QStringLiteral("days"),
                         QStringLiteral("years")});
    expiry->addWidget(numberEdit_, 1, 1);
    expiry->addWidget(unitList_, 1, 2);

    QGridLayout* path = addGroup(1697, "Path");
    auto* pathGroup = new QButtonGroup(this);
    AddRadio(path, pathGroup, kRootPathButton, "Server root (/)", 0);
    AddRadio(path, pathGroup, kOtherPathButton, "Other:", 1);
    pathEdit_ = WithId(new QLineEdit, kPathEdit);
    path->addWidget(pathEdit_, 1, 1);

    QGridLayout* domain = addGroup(1698, "Domain");
    auto* domainGroup = new QButtonGroup(this);
    AddRadio(domain, domainGroup, kCurrentDomainButton, "Current server", 0);
    AddRadio(domain, domainGroup, kOtherDomainButton, "Other:", 1);
    domainEdit_ = WithId(new QLineEdit, kDomainEdit);
    domainEdit_->setMaxLength(255);
    domain->addWidget(domainEdit_, 1, 1);

    secureCheck_ =
        WithId(new QCheckBox(QStringLiteral("Require secure connection for client send")), kSecureCheck);
    page->addWidget(secureCheck_, page->rowCount(), 0);

    // idClicked reports user clicks and not programmatic checking, so filling the page for another
    // row does not write to that row through this handler.
    for (QButtonGroup* group : {expiryGroup, pathGroup, domainGroup})
        OnChange(group, &QButtonGroup::idClicked, [this] {
            ApplyChoices(true);
            SendModified();
        });
    OnChange(secureCheck_, &QCheckBox::clicked, [this] {
        // Brings secure_ up to date with the box before it is copied into the row.
        UpdateData(true);
        if (item_ != nullptr) item_->secure = secure_;
        SendModified();
    });
    OnChange(unitList_, &QComboBox::currentIndexChanged, [this] {
        StoreExpiry();
        SendModified();
    });
    // Each text reaches the row as it is typed, so a save without leaving the edit keeps it.
    OnChange(numberEdit_, &QLineEdit::textEdited, [this] {
        StoreExpiry();
        SendModified();
    });
    // textEdited is not emitted by setText, so loading a row does not echo its path back or report
    // a change; the same holds for the number and domain fields.
    OnChange(pathEdit_, &QLineEdit::textEdited, [this] {
        if (item_ != nullptr) item_->path = pathEdit_->text();
        SendModified();
    });
    OnChange(domainEdit_, &QLineEdit::textEdited, [this] {
        if (item_ != nullptr) item_->domain = domainEdit_->text();
        SendModified();
    });
}

bool CAssignCookiePropertyPage::OnInitDialog() {
    ApplyChoices(false);
    return true;
}

void CAssignCookiePropertyPage::DoDataExchange(DataExchange& dx) {
    dx.Check(secureCheck_, secure_);
    dx.Text(domainEdit_, domain_, 255);
    dx.Text(pathEdit_, path_);
    dx.Text(numberEdit_, number_, kNumberDigits);
    // The position in each list is the choice value: 0 for the fixed option, 1 for the one with
    // its own field. SetItem and UpdateControls rely on this order.
    dx.Radio({Radio(kCurrentDomainButton), Radio(kOtherDomainButton)}, domainChoice_);
    dx.Radio({Radio(kSessionButton), Radio(kAfterButton)}, expiryChoice_);
    dx.Radio({Radio(kRootPathButton), Radio(kOtherPathButton)}, pathChoice_);
    dx.ComboIndex(unitList_, unit_);
}

// Reading comes before UpdateControls, which decides from the choice members which fields are
// enabled. With store false the row stays untouched, as needed when it has just been loaded.
void CAssignCookiePropertyPage::ApplyChoices(bool store) {
    if (!IsCreated()) return;
    UpdateData(true);
    UpdateControls();
    if (!store || item_ == nullptr) return;
    if (expiryChoice_ == 0) {
        item_->expiry.clear();
    } else {
        StoreExpiry();
    }
    // The fixed choices have their own stored form, an empty domain and the path "/", whatever
    // text remains in the disabled fields.
    item_->domain = domainChoice_ == 0 ? QString() : domain_;
    item_->path = pathChoice_ == 0 ? QStringLiteral("/") : path_;
}

void CAssignCookiePropertyPage::StoreExpiry() {
    if (!IsCreated() || item_ == nullptr) return;
    UpdateData(true);
    // With an empty number field this stores "0", so the row keeps its "After" choice when it is
    // loaded again.
    item_->expiry = JoinExpiry(number_, unit_);
}

void CAssignCookiePropertyPage::UpdateControls() {
    const bool editable = IsEditable();
    EnableAll(this,
              {1696, kSessionButton, kAfterButton, 1697, kRootPathButton, kOtherPathButton, 1698,
               kCurrentDomainButton, kOtherDomainButton, kSecureCheck},
              editable);
    // A field is usable when the page is editable and the radio button beside it is chosen, so the
    // choice members must be current by now.
    numberEdit_->setEnabled(editable && expiryChoice_ == 1);
    unitList_->setEnabled(editable && expiryChoice_ == 1);
    domainEdit_->setEnabled(editable && domainChoice_ == 1);
    pathEdit_->setEnabled(editable && pathChoice_ == 1);
}
