/*
 * Edits how many rows a search returns, where it starts, and whether it counts matches or keeps
 * distinct rows only. The members hold the values, UpdateControls shows them in the controls, and
 * StoreSpecification writes back from the edits and the two flags. The texts shown after a load
 * are remembered, so an edit is written only when its text differs from them. In summary mode the
 * start row is blank and the row options are disabled. Since the modified mark hangs on the edits'
 * textChanged signal, code that fills an edit must go through SetResultFieldText.
 */
#include "actions/SearchResultsPage.h"

#include "actions/EditorTextFields.h"
#include "actions/SearchActionWindow.h"
#include "actions/resources/ActionIds.h"
#include "controls/SmartEdit.h"
#include "model/SearchEngine.h"
#include "model/specs/SearchSpecification.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The most a maximum-rows text may hold.
constexpr int kMaxMatchesLimit = 255;

// Setting the text would otherwise emit textChanged and mark the action changed although the user
// did nothing.
void SetResultFieldText(QLineEdit* edit, const QString& text) {
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

}  // namespace

CResultsPage::CResultsPage(CSearchActionSheet* sheet)
    : CSearchActionPage(ActionIds::IDD_SEARCH_RESULTS), sheet_(sheet) {}

CResultsPage::~CResultsPage() = default;

void CResultsPage::CreateControls() {
    const int margin = IsLargeFontMode() ? 11 : 9;
    group_ = new QGroupBox(QStringLiteral("Number of rows to retrieve"), this);
    noMaximumButton_ = new QRadioButton(QStringLiteral("&No Maximum"), group_);
    limitButton_ = new QRadioButton(QStringLiteral("&Limit To:"), group_);
    limitEdit_ = new QLineEdit(group_);
    startLabel_ = new QLabel(QStringLiteral("&Start retrieval at row number:"), this);
    startEdit_ = new QLineEdit(this);
    startLabel_->setBuddy(startEdit_);
    distinctCheck_ = new QCheckBox(QStringLiteral("Retrieve &distinct rows only"), this);
    totalCheck_ = new QCheckBox(QStringLiteral("&Get total number of matching rows"), this);
    for (auto [control, id] :
         std::initializer_list<std::pair<QWidget*, int>>{{group_, kGroup},
                                                         {noMaximumButton_, kNoMaximumButton},
                                                         {limitButton_, kLimitButton},
                                                         {limitEdit_, kLimitEdit},
                                                         {startLabel_, kStartLabel},
                                                         {startEdit_, kStartEdit},
                                                         {distinctCheck_, kDistinctCheck},
                                                         {totalCheck_, kTotalCheck}})
        SetControlId(control, id);
    // The wrappers are not kept in members; OnInitDialog finds them again through CSmartEdit::Of.
    new CSmartEdit(limitEdit_);
    new CSmartEdit(startEdit_);

    auto* groupLayout = new QGridLayout(group_);
    groupLayout->addWidget(noMaximumButton_, 0, 0, 1, 2);
    groupLayout->addWidget(limitButton_, 1, 0);
    groupLayout->addWidget(limitEdit_, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(group_);
    layout->addWidget(startLabel_);
    layout->addWidget(startEdit_);
    layout->addWidget(distinctCheck_);
    layout->addWidget(totalCheck_);
    layout->addStretch();

    // Qt emits clicked for the user's clicks but not for setChecked, so UpdateControls can set the
    // buttons and boxes without running these handlers.
    connect(limitButton_, &QRadioButton::clicked, this, [this] { OnLimitTo(); });
    connect(noMaximumButton_, &QRadioButton::clicked, this, [this] { OnNoMaximum(); });
    for (QCheckBox* check : {distinctCheck_, totalCheck_})
        connect(check, &QCheckBox::clicked, this, [this] { OnFlagClicked(); });
    // The page fills the edits with their signals held, so only the user's changes (and replacements)
    // mark the action changed.
    for (QLineEdit* edit : {limitEdit_, startEdit_})
        connect(edit, &QLineEdit::textChanged, this, [this] { NotifyModified(); });
    // The members take the text once editing ends, by Enter or loss of focus. UpdateControls
    // refills the edits from them, so until then a refresh would bring back the earlier text.
    connect(limitEdit_, &QLineEdit::editingFinished, this, [this] { limitText_ = limitEdit_->text(); });
    connect(startEdit_, &QLineEdit::editingFinished, this, [this] { startText_ = startEdit_->text(); });
}

bool CResultsPage::OnInitDialog() {
    for (QLineEdit* edit : {limitEdit_, startEdit_}) CSmartEdit::Of(edit)->RegisterWithFrame();
    UpdateControls();
    return true;
}

void CResultsPage::NotifyModified() {
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

// Serves both boxes and reads both, whichever was clicked.
void CResultsPage::OnFlagClicked() {
    totalRows_ = totalCheck_->isChecked() ? 1 : 0;
    distinctRows_ = distinctCheck_->isChecked() ? 1 : 0;
    NotifyModified();
}

void CResultsPage::LoadSpecification(TSearchSpecification* specification) {
    specification_ = specification;
    if (specification == nullptr) return;
    CText text;
    specification->GetMaxMatches(text);
    if (!text.IsEmpty()) limitText_ = TextToString(text);
    specification->GetStartRow(text);
    startText_ = NormalizedStartRow(TextToString(text));
    totalRows_ = specification->GetTotalRows();
    distinctRows_ = specification->GetDistinctRows();
    // Remembered so that StoreSpecification can tell a summary type chosen since the load from one
    // that was already there.
    loadedSelectType_ = sheet_ != nullptr ? sheet_->SelectType() : 0;
    // Makes the next UpdateControls take new comparison texts. If the controls do not exist yet,
    // that happens in OnInitDialog.
    shownRecorded_ = false;
    if (IsCreated()) UpdateControls();
}

void CResultsPage::UpdateControls() {
    if (!IsCreated()) return;
    // The choice of button is derived from the text: an empty limit means No Maximum.
    limited_ = limitText_.isEmpty() ? 0 : 1;
    SetResultFieldText(limitEdit_, limitText_);
    (limited_ ? limitButton_ : noMaximumButton_)->setChecked(true);
    // Only the display is blanked; startText_ keeps the value, which shows again once the page is
    // editable and out of summary mode.
    SetResultFieldText(startEdit_, editable != 0 && summaryMode_ == 0 ? startText_ : QString());
    totalCheck_->setChecked(totalRows_ != 0);
    distinctCheck_->setChecked(distinctRows_ != 0);
    // The comparison texts are recorded once per load. Taking them again on a later refresh, such
    // as when the page is activated, would make a text not yet stored look unchanged.
    if (shownRecorded_) return;
    shownLimit_ = limitEdit_->text();
    shownStart_ = startEdit_->text();
    shownRecorded_ = true;
}

void CResultsPage::SetSummaryMode(int32_t mode) {
    summaryMode_ = mode;
    UpdateControls();
}

// Does nothing before the controls exist, as the texts are read from the edits. Each text written
// becomes the new comparison text, so a second call does not write it again.
void CResultsPage::StoreSpecification() {
    if (!IsCreated() || specification_ == nullptr) return;
    if (const QString limitText = limitEdit_->text(); limitText != shownLimit_) {
        CText limit;
        specification_->GetMaxMatches(limit);
        // A text longer than the field holds is not taken: no maximum rather than a cut number.
        limit = limitText.toUtf8().size() > kMaxMatchesLimit ? CText() : KeptText(limitText, limit);
        specification_->SetMaxMatches(&limit);
        shownLimit_ = limitText;
    }
    // A page that may not be edited shows no start row; the one it loaded stays stored.
    if (const QString startText = startEdit_->text(); editable != 0 && startText != shownStart_) {
        CText start;
        specification_->GetStartRow(start);
        // A disabled or empty field clears the stored start row. With a start row of 5 loaded,
        // switching to a summary blanks the edit, the text differs from the one recorded, and an
        // empty value is written.
        const bool stored = startEdit_->isEnabled() && !startText.isEmpty();
        specification_->SetStartRow(stored ? KeptText(startText, start) : CText());
        shownStart_ = startText;
    }
    // Summaries return one row per group: neither counting nor distinct rows apply once the user chose one.
    const int32_t type = sheet_ != nullptr ? sheet_->SelectType() : 0;
    // Without a sheet the type is 0, so the sheet is not used when it is null. Flags loaded
    // together with the same summary type are left alone, as are those of a search without
    // selected columns.
    if (type != loadedSelectType_ && type != 0 && sheet_->HasSelectedColumns()) {
        totalRows_ = 0;
        distinctRows_ = 0;
    }
    specification_->SetTotalRows(totalRows_);
    specification_->SetDistinctRows(distinctRows_);
}

bool CResultsPage::OnSetActive() {
    // The mode is set before the base class runs, so the edits already show what fits the sheet's
    // current type.
    if (sheet_ != nullptr) SetSummaryMode(sheet_->SelectType());
    return CSearchActionPage::OnSetActive();
}

bool CResultsPage::OnKillActive() {
    if (IsCreated()) {
        limitText_ = limitEdit_->text();
        // Choosing Limit To and leaving the field empty amounts to no limit, so the buttons are
        // put back to No Maximum.
        if (limitText_.isEmpty()) {
            noMaximumButton_->setChecked(true);
            limited_ = 0;
        }
        // Comes after the limit has been settled; the store itself reads the edits, not
        // limitText_.
        StoreSpecification();
    }
    return CSearchActionPage::OnKillActive();
}

void CResultsPage::OnLimitTo() {
    // A click on the button that is already chosen changes nothing and must not mark the action
    // changed.
    if (limited_ != 0 || limitEdit_ == nullptr) return;
    limitEdit_->setEnabled(true);
    limitEdit_->setFocus();
    NotifyModified();
    // limited_ is set although limitText_ is still empty. EnableControls relies on it to keep the
    // field open until a number is typed.
    limited_ = 1;
}

void CResultsPage::OnNoMaximum() {
    if (limited_ == 0 || limitEdit_ == nullptr) return;
    limitText_.clear();
    // Emptied without a signal, so the one NotifyModified below is the only notice sent.
    SetResultFieldText(limitEdit_, QString());
    limitEdit_->setEnabled(false);
    NotifyModified();
    limited_ = 0;
}

void CResultsPage::EnableControls() {
    if (!IsCreated()) return;
    const bool on = editable != 0;
    // The start row and both check boxes need an editable page outside summary mode; the limit
    // applies to summaries too.
    const bool rows = on && summaryMode_ == 0;
    for (QWidget* control : std::initializer_list<QWidget*>{noMaximumButton_, limitButton_, group_})
        control->setEnabled(on);
    for (QWidget* control :
         std::initializer_list<QWidget*>{startEdit_, startLabel_, distinctCheck_, totalCheck_})
        control->setEnabled(rows);
    // The field follows the choice, also while a chosen limit is still empty.
    limitEdit_->setEnabled(on && limited_ != 0);
}

// Gives null for a property this page does not show, and ShowFoundText then selects nothing.
QLineEdit* CResultsPage::EditOfProperty(int32_t property) const {
    if (property == search_property::kMaxMatches) return limitEdit_;
    if (property == search_property::kStartRow) return startEdit_;
    return nullptr;
}

// Offers the two edits to the search, the maximum first and then the start row.
bool CResultsPage::GetFindContext(CActionMatch& match, bool fromStart) const {
    return RowFieldsFindContext(match, fromStart, specification_, limitEdit_, search_property::kMaxMatches,
                                startEdit_, search_property::kStartRow);
}

void CResultsPage::ShowFoundText(const CActionMatch& match) {
    if (QLineEdit* edit = EditOfProperty(match.GetPropertyId()))
        SelectFoundRange(edit, match, StoredPropertyText(specification_, match.GetPropertyId()));
}

// Sends no notice itself, unlike the grid pages: the changed edit emits textChanged, which does
// it.
bool CResultsPage::ReplaceFoundText(const CActionMatch& match, const QString& replacement) {
    return ReplaceFieldSelection(EditOfProperty(match.GetPropertyId()), replacement);
}
