#pragma once

#include "controls/AssignGridListCtrl.h"
#include "shell/PropertyPage.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

// The pages of one assignment in the Properties bar. They write into the row object at once (through the
// grid for what the grid shows) and tell the Assign window that the file changed; the specification
// changes only when the window saves.
class CAssignPropertyPageBase : public CPropertyDlgPage {
  public:
    using CPropertyDlgPage::CPropertyDlgPage;
    CPropertyDlgPage::BarSize GetBarSize() const override { return BarSize::Assign; }

  protected:
    void SendModified() const;

    CAssignGridListCtrl::CAssignItem* item_ = nullptr;
    CAssignGridListCtrl* grid_ = nullptr;
};

// General: the name, value and scope of the assignment.
class CAssignGeneralPropertyPage : public CAssignPropertyPageBase {
  public:
    enum : int { kNameEdit = 1274, kValueEdit = 1275, kScopeList = 1590 };
    static constexpr int kNameLimit = 255;

    CAssignGeneralPropertyPage();
    void SetItem(CAssignGridListCtrl::CAssignItem* item, CAssignGridListCtrl* grid);
    void UpdateControls() override;

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The grid line of the row: its position in the grid's row list.
    int GridRow() const;
    void WriteCell(int column, const QString& text);

    QLineEdit* nameEdit_ = nullptr;
    QPlainTextEdit* valueEdit_ = nullptr;
    QComboBox* scopeList_ = nullptr;
    QString name_;
    QString value_;
    int scopeIndex_ = -1;
};

// Cookie: when the cookie expires, the path and domain it is sent for, and whether it needs a secure
// connection. The expiry is stored in whole minutes and shown in its largest whole unit.
class CAssignCookiePropertyPage : public CAssignPropertyPageBase {
  public:
    enum : int {
        kSessionButton = 1577,
        kAfterButton = 1578,
        kNumberEdit = 1579,
        kUnitList = 1580,
        kRootPathButton = 1581,
        kOtherPathButton = 1487,
        kPathEdit = 1488,
        kCurrentDomainButton = 1585,
        kOtherDomainButton = 1586,
        kDomainEdit = 1587,
        kSecureCheck = 1584,
    };
    enum Unit : int { kMinutes = 0, kHours = 1, kDays = 2, kYears = 3 };

    CAssignCookiePropertyPage();
    void SetItem(CAssignGridListCtrl::CAssignItem* item, CAssignGridListCtrl* grid);
    void UpdateControls() override;

    // Stored minutes as a number of the largest unit they are a whole multiple of.
    static void SplitExpiry(const QString& minutes, QString& number, int& unit);
    // A number of units as stored minutes, capped at 19 years.
    static QString JoinExpiry(const QString& number, int unit);
    // Reads the controls; with store, writes the choices into the row.
    void ApplyChoices(bool store);
    void StoreExpiry();

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    QRadioButton* Radio(int id) const;

    QLineEdit* numberEdit_ = nullptr;
    QComboBox* unitList_ = nullptr;
    QLineEdit* pathEdit_ = nullptr;
    QLineEdit* domainEdit_ = nullptr;
    QCheckBox* secureCheck_ = nullptr;
    int secure_ = 0;
    QString domain_;
    QString path_;
    QString number_;
    int domainChoice_ = 0;
    int expiryChoice_ = 0;
    int pathChoice_ = 0;
    int unit_ = kMinutes;
};
