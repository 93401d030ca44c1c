#pragma once

#include "platform/PropertySheet.h"

#include <QString>
#include <cstdint>

class CActionMatch;
class CSQLEditField;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TCustomSpecification;

// A page of the Direct DBMS editor's sheet: it loads from and stores into the action's specification,
// follows the window's editable state and takes part in find and replace.
class CSQLActionPage : public PropertyPage {
  public:
    using PropertyPage::PropertyPage;

    virtual void Load(TCustomSpecification* specification) = 0;
    virtual void Store() = 0;
    virtual void EnableControls() = 0;
    virtual bool GetFindContext(CActionMatch& match, bool fromStart) = 0;
    virtual void ShowFoundText(const CActionMatch& match) = 0;
    virtual bool ReplaceFoundText(const CActionMatch& match, const QString& replacement) = 0;
    bool OnSetActive() override;

    int32_t editable = 1;

  protected:
    // Tells the action window the action changed.
    void NotifyModified();
};

// The SQL statement; stored with bare CRs, shown with CR LF.
class CSQLActionSQLTextPage : public CSQLActionPage {
  public:
    enum : int { kSqlEdit = 1167 };

    CSQLActionSQLTextPage();

    void Load(TCustomSpecification* specification) override;
    void Store() override;
    void EnableControls() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& replacement) override;

    CSQLEditField* Edit() const { return edit_; }

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;

  private:
    void ShowSql();

    CSQLEditField* edit_ = nullptr;
    TCustomSpecification* specification_ = nullptr;
};

// How many rows to retrieve (a limit, or none) and the match number where retrieval starts.
class CSQLActionResultsPage : public CSQLActionPage {
  public:
    enum : int {
        kGroup = 1284,
        kLimitButton = 1135,
        kNoMaximumButton = 1140,
        kLimitEdit = 393,
        kStartLabel = 1679,
        kStartEdit = 394
    };

    CSQLActionResultsPage();

    void Load(TCustomSpecification* specification) override;
    void Store() override;
    void EnableControls() override;
    bool GetFindContext(CActionMatch& match, bool fromStart) override;
    void ShowFoundText(const CActionMatch& match) override;
    bool ReplaceFoundText(const CActionMatch& match, const QString& replacement) override;
    bool OnKillActive() override;

    void OnLimitTo();
    void OnNoMaximum();
    QLineEdit* LimitEdit() const { return limitEdit_; }
    QLineEdit* StartEdit() const { return startEdit_; }
    bool IsLimited() const { return limited_ != 0; }

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;

  private:
    void ShowValues();
    QLineEdit* EditOfProperty(int32_t property) const;

    QGroupBox* group_ = nullptr;
    QRadioButton* limitButton_ = nullptr;
    QRadioButton* noMaximumButton_ = nullptr;
    QLineEdit* limitEdit_ = nullptr;
    QLabel* startLabel_ = nullptr;
    QLineEdit* startEdit_ = nullptr;
    TCustomSpecification* specification_ = nullptr;
    QString limitText_;
    QString startText_;
    int32_t limited_ = 0;
    // What the fields showed for the loaded action: a field still showing it is no edit, and its stored
    // text stays (an empty start row is shown as 1).
    QString shownLimit_;
    QString shownStart_;
};
