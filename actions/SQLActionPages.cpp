/*
 * Implements two property pages for an SQL action: one for the statement, one for the row limit
 * and the start row. A page can be loaded before its controls exist; it then keeps what it was
 * given, and OnInitDialog shows it later. Store writes the fields back to the specification set by
 * the last Load. User changes are reported to the parent windows, and the enabled state is brought
 * up to date whenever a page becomes active.
 */
#include "actions/SQLActionPages.h"

#include "actions/EditorTextFields.h"
#include "actions/SQLEdit.h"
#include "model/SearchEngine.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {


// Shows a value without any signal from the field. The blocker holds back textChanged; textEdited
// is not sent by setText in any case.
void SetFieldText(QLineEdit* edit, const QString& text) {
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

}  // namespace

bool CSQLActionPage::OnSetActive() {
    const bool active = PropertyPage::OnSetActive();
    // Repeated at each activation, because the editable flag may have changed while another page
    // was in front.
    EnableControls();
    return active;
}

void CSQLActionPage::NotifyModified() {
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

// ---- SQL ----

CSQLActionSQLTextPage::CSQLActionSQLTextPage() : CSQLActionPage(0, 0) {}

void CSQLActionSQLTextPage::CreateControls() {
    edit_ = new CSQLEditField(this);
    SetControlId(edit_, kSqlEdit);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(WindowMargin(), WindowMargin(), WindowMargin() + 1, WindowMargin());
    layout->addWidget(edit_);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] { NotifyModified(); });
}

bool CSQLActionSQLTextPage::OnInitDialog() {
    edit_->Edit()->ApplyDefaultFont();
    // Shows the statement of a Load that came before the controls were created.
    ShowSql();
    edit_->Edit()->RegisterWithFrame();
    return true;
}

void CSQLActionSQLTextPage::Load(TCustomSpecification* specification) {
    // Only the pointer is kept, so the specification must stay alive until the next Load replaces
    // it.
    specification_ = specification;
    if (!edit_) return;
    ShowSql();
    edit_->setFocus();
}

void CSQLActionSQLTextPage::ShowSql() {
    CText sql;
    // Without a specification the text stays empty, which clears the statement of the action shown
    // before.
    if (specification_ != nullptr) specification_->GetSql(sql);
    ShowStoredText(edit_, sql, true);
}

void CSQLActionSQLTextPage::Store() {
    if (!edit_ || !specification_) return;
    CText sql;
    // The statement is fetched into a local text, updated from the field and handed back; changing
    // the local text alone would not reach the specification.
    specification_->GetSql(sql);
    StoreShownText(edit_, sql, true);
    specification_->SetSql(&sql);
}

void CSQLActionSQLTextPage::EnableControls() {
    if (edit_) edit_->setEnabled(editable != 0);
}

bool CSQLActionSQLTextPage::GetFindContext(CActionMatch& match, bool fromStart) {
    match.SetProperty(custom_property::kSql, -1);
    // Before the control exists the search starts at 0, as it does when a search from the start is
    // asked for.
    match.SetMatch(
        fromStart || !edit_
            ? 0
            : FieldSelectionStart(edit_, StoredPropertyText(specification_, custom_property::kSql)),
        0);
    return true;
}

void CSQLActionSQLTextPage::ShowFoundText(const CActionMatch& match) {
    if (edit_) SelectFoundRange(edit_, match, StoredPropertyText(specification_, custom_property::kSql));
}

bool CSQLActionSQLTextPage::ReplaceFoundText(const CActionMatch& /*match*/, const QString& replacement) {
    // The page has a single text, so the match is not needed to choose a field; the current
    // selection is what gets replaced.
    return ReplaceFieldSelection(edit_, replacement);
}

// ---- Results ----

CSQLActionResultsPage::CSQLActionResultsPage() : CSQLActionPage(0, 0) {}

void CSQLActionResultsPage::CreateControls() {
    group_ = new QGroupBox(QStringLiteral("Number of rows to retrieve"), this);
    // Both buttons share the group as parent, which makes them exclude each other.
    limitButton_ = new QRadioButton(QStringLiteral("&Limit To:"), group_);
    noMaximumButton_ = new QRadioButton(QStringLiteral("&No Maximum"), group_);
    limitEdit_ = new QLineEdit(group_);
    startLabel_ = new QLabel(QStringLiteral("&Start retrieval at match number:"), this);
    startEdit_ = new QLineEdit(this);
    startLabel_->setBuddy(startEdit_);
    for (auto [control, id] :
         std::initializer_list<std::pair<QWidget*, int>>{{group_, kGroup},
                                                         {limitButton_, kLimitButton},
                                                         {noMaximumButton_, kNoMaximumButton},
                                                         {limitEdit_, kLimitEdit},
                                                         {startLabel_, kStartLabel},
                                                         {startEdit_, kStartEdit}})
        SetControlId(control, id);
    new CSmartEdit(limitEdit_);
    new CSmartEdit(startEdit_);

    auto* groupLayout = new QGridLayout(group_);
    groupLayout->addWidget(limitButton_, 0, 0);
    groupLayout->addWidget(limitEdit_, 0, 1);
    groupLayout->addWidget(noMaximumButton_, 1, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(WindowMargin(), WindowMargin(), WindowMargin(), WindowMargin());
    layout->addWidget(group_);
    layout->addWidget(startLabel_);
    layout->addWidget(startEdit_);
    layout->addStretch();

    // The clicked signal comes from the user and not from setChecked, so ShowValues and
    // OnKillActive can set a button without running these handlers.
    connect(limitButton_, &QRadioButton::clicked, this, [this] { OnLimitTo(); });
    connect(noMaximumButton_, &QRadioButton::clicked, this, [this] { OnNoMaximum(); });
    for (QLineEdit* edit : {limitEdit_, startEdit_})
        connect(edit, &QLineEdit::textEdited, this, [this] { NotifyModified(); });
    // Sent on Return or when the field loses the focus; until then the members can lag behind the
    // fields, which is why Store reads the fields themselves.
    connect(limitEdit_, &QLineEdit::editingFinished, this, [this] { limitText_ = limitEdit_->text(); });
    connect(startEdit_, &QLineEdit::editingFinished, this, [this] { startText_ = startEdit_->text(); });
}

bool CSQLActionResultsPage::OnInitDialog() {
    ShowValues();
    for (QLineEdit* edit : {limitEdit_, startEdit_}) CSmartEdit::Of(edit)->RegisterWithFrame();
    return true;
}

void CSQLActionResultsPage::Load(TCustomSpecification* specification) {
    specification_ = specification;
    if (specification == nullptr) return;
    CText text;
    specification->GetMaxMatches(text);
    if (!text.IsEmpty()) limitText_ = TextToString(text);
    specification->GetStartRow(text);
    startText_ = NormalizedStartRow(TextToString(text));
    // Before the controls exist the values wait in the members for OnInitDialog.
    if (IsCreated()) ShowValues();
}

void CSQLActionResultsPage::ShowValues() {
    // The choice is not stored by itself but follows from the limit: a text of 50 selects the
    // limit button, an empty one selects no maximum.
    limited_ = limitText_.isEmpty() ? 0 : 1;
    SetFieldText(limitEdit_, limitText_);
    (limited_ ? limitButton_ : noMaximumButton_)->setChecked(true);
    SetFieldText(startEdit_, editable ? startText_ : QString());
    // Read back from the fields and not from the members, as the two can differ: a page that is
    // not editable shows an empty start row whatever was loaded. Store compares with these texts
    // to find real changes.
    shownLimit_ = limitEdit_->text();
    shownStart_ = startEdit_->text();
}

void CSQLActionResultsPage::Store() {
    if (!IsCreated() || specification_ == nullptr) return;
    limitText_ = limitEdit_->text();
    // If 50 was shown and the field now holds 100, the new limit is stored and remembered as
    // shown, so a second Store writes nothing.
    if (limitText_ != shownLimit_) {
        CText limit;
        specification_->GetMaxMatches(limit);
        StoreStringInText(limitText_, limit);
        specification_->SetMaxMatches(&limit);
        shownLimit_ = limitText_;
    }
    // A page that may not be edited shows no start row; the one it loaded stays stored.
    if (!editable || !startEdit_->isEnabled() || startEdit_->text() == shownStart_) return;
    startText_ = startEdit_->text();
    CText start;
    specification_->GetStartRow(start);
    StoreStringInText(startText_, start);
    // An emptied field is stored as a fresh empty text.
    specification_->SetStartRow(startText_.isEmpty() ? CText() : start);
    shownStart_ = startText_;
}

bool CSQLActionResultsPage::OnKillActive() {
    if (IsCreated()) {
        limitText_ = limitEdit_->text();
        // Leaving the page with the limit chosen but no number entered falls back to no maximum.
        // The flag is set by hand, because setChecked does not run OnNoMaximum.
        if (limitText_.isEmpty()) {
            noMaximumButton_->setChecked(true);
            limited_ = 0;
        }
        // The values are stored before the base class is asked, whatever it answers.
        Store();
    }
    return PropertyPage::OnKillActive();
}

void CSQLActionResultsPage::OnLimitTo() {
    // A click on the button already chosen changes nothing and must not report a modification.
    if (limited_ != 0 || !limitEdit_) return;
    // Enabled first, since a disabled field cannot take the focus.
    limitEdit_->setEnabled(true);
    limitEdit_->setFocus();
    NotifyModified();
    limited_ = 1;
}

void CSQLActionResultsPage::OnNoMaximum() {
    if (limited_ == 0 || !limitEdit_) return;
    // Clearing the field as well makes it differ from a limit shown before, so the next Store
    // writes the empty limit.
    limitText_.clear();
    SetFieldText(limitEdit_, QString());
    limitEdit_->setEnabled(false);
    NotifyModified();
    limited_ = 0;
}

void CSQLActionResultsPage::EnableControls() {
    // The page can be asked for its enabled state before its controls are created.
    if (!IsCreated()) return;
    const bool on = editable != 0;
    for (QWidget* control :
         std::initializer_list<QWidget*>{startEdit_, noMaximumButton_, limitButton_, group_, startLabel_})
        control->setEnabled(on);
    // The field follows the choice, also while a chosen limit is still empty.
    limitEdit_->setEnabled(on && limited_ != 0);
}

// Null for a property that has no field on this page; ShowFoundText then does nothing.
QLineEdit* CSQLActionResultsPage::EditOfProperty(int32_t property) const {
    if (property == custom_property::kMaxMatches) return limitEdit_;
    if (property == custom_property::kStartRow) return startEdit_;
    return nullptr;
}

bool CSQLActionResultsPage::GetFindContext(CActionMatch& match, bool fromStart) {
    return RowFieldsFindContext(match, fromStart, specification_, limitEdit_, custom_property::kMaxMatches,
                                startEdit_, custom_property::kStartRow);
}

void CSQLActionResultsPage::ShowFoundText(const CActionMatch& match) {
    if (QLineEdit* edit = EditOfProperty(match.GetPropertyId()))
        SelectFoundRange(edit, match, StoredPropertyText(specification_, match.GetPropertyId()));
}

bool CSQLActionResultsPage::ReplaceFoundText(const CActionMatch& match, const QString& replacement) {
    return ReplaceFieldSelection(EditOfProperty(match.GetPropertyId()), replacement);
}
