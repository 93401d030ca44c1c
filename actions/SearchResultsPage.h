#pragma once

#include "actions/SearchActionPage.h"

#include <QString>

class CActionMatch;
class CSearchActionSheet;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TSearchSpecification;

// How many rows the search returns and from where: a maximum (or none), the start row, distinct rows only
// and the count of all matching rows. Summaries return one row per group, so the start row and the two
// flags only apply to a normal select.
class CResultsPage : public CSearchActionPage {
  public:
    enum : int {
        kGroup = 1284,
        kNoMaximumButton = 1140,
        kLimitButton = 1135,
        kLimitEdit = 393,
        kStartLabel = 1679,
        kStartEdit = 394,
        kDistinctCheck = 1433,
        kTotalCheck = 1113
    };

    explicit CResultsPage(CSearchActionSheet* sheet);
    ~CResultsPage() override;

    void LoadSpecification(TSearchSpecification* specification);
    void StoreSpecification();
    // Shows the texts in the edits and the radio buttons.
    void UpdateControls();
    // The Select page's select type, which decides whether the start row applies.
    void SetSummaryMode(int32_t mode);
    void OnLimitTo();
    void OnNoMaximum();

    bool GetFindContext(CActionMatch& match, bool fromStart) const;
    void ShowFoundText(const CActionMatch& match);
    bool ReplaceFoundText(const CActionMatch& match, const QString& replacement);

    void EnableControls() override;
    bool OnSetActive() override;
    bool OnKillActive() override;

    QLineEdit* LimitEdit() const { return limitEdit_; }
    QLineEdit* StartEdit() const { return startEdit_; }
    bool IsLimited() const { return limited_ != 0; }

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;

  private:
    QLineEdit* EditOfProperty(int32_t property) const;
    void OnFlagClicked();
    void NotifyModified();

    CSearchActionSheet* sheet_;
    QGroupBox* group_ = nullptr;
    QRadioButton* noMaximumButton_ = nullptr;
    QRadioButton* limitButton_ = nullptr;
    QLineEdit* limitEdit_ = nullptr;
    QLabel* startLabel_ = nullptr;
    QLineEdit* startEdit_ = nullptr;
    QCheckBox* distinctCheck_ = nullptr;
    QCheckBox* totalCheck_ = nullptr;
    int32_t totalRows_ = 0;
    int32_t distinctRows_ = 0;
    TSearchSpecification* specification_ = nullptr;
    QString limitText_;
    QString startText_;
    int32_t limited_ = 0;
    int32_t summaryMode_ = 0;
    // What the fields showed for the loaded action: a field still showing it is no edit, and its stored
    // text stays (an empty start row shown as 1, one not shown in summary mode, a limit past the field's).
    QString shownLimit_;
    QString shownStart_;
    bool shownRecorded_ = false;
    // The select type the action was loaded with; only the user's change of it clears the row flags.
    int32_t loadedSelectType_ = 0;
};
