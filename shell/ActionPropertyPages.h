#pragma once

#include "shell/PropertyPage.h"

#include <QString>
#include <cstdint>

class CActionMatch;
class CLimitedTextEdit;
class IActionItem;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TQuerySpecification;

// Base of the pages that show the action selected in an action tree. The tree window keeps one of each,
// gives it the selected item (not owned) and sets its editable flag before handing the pages to the
// Properties bar.
class CPropertyActionPageBase : public CPropertyDlgPage {
  public:
    using CPropertyDlgPage::CPropertyDlgPage;

    virtual void SetObject(IActionItem* item) { item_ = item; }
    // Copies the item's values into the page's fields; nothing without an item.
    virtual void LoadFromObject() {}
    IActionItem* GetObject() const { return item_; }

  protected:
    IActionItem* item_ = nullptr;
};

// General: the action's name and type, its comment and its Push flag.
class CPropertyActionPage : public CPropertyActionPageBase {
  public:
    static constexpr int kCommentsLimit = 1024;

    CPropertyActionPage();

    void SetObject(IActionItem* item) override;
    void LoadFromObject() override;
    void UpdateControls() override;
    bool OnSetActive() override;
    // Shows a match that find or replace found in the action's comment.
    void ShowMatch(const CActionMatch& match);
    // Replaces the match that ShowMatch selected in the comment.
    EditReplacement ReplaceMatch(const QString& replacement);

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    void OnCommentsEdited();
    void OnPushClicked();

    QString name_;
    QString comments_;
    QString typeName_;
    int push_ = 0;
    TQuerySpecification* specification_ = nullptr;
    QLabel* nameText_ = nullptr;
    QLabel* typeText_ = nullptr;
    QCheckBox* pushBox_ = nullptr;
    CLimitedTextEdit* commentsEdit_ = nullptr;
};

// Data Source: the action's data source, and the choice of another one.
class CPropertyActionPage2 : public CPropertyActionPageBase {
  public:
    CPropertyActionPage2();

    void SetObject(IActionItem* item) override;
    void LoadFromObject() override;
    void UpdateControls() override;

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    void OnChange();

    QString host_;
    QString name_;
    QString type_;
    QString userName_;
    QLabel* nameText_ = nullptr;
    QLabel* typeText_ = nullptr;
    QLabel* hostLabel_ = nullptr;
    QLabel* hostText_ = nullptr;
    QLabel* userText_ = nullptr;
    QPushButton* changeButton_ = nullptr;
};

// Deployment Logon: the login the server uses, the same as at design time or one of its own. The
// password is never shown in clear.
class CPropertyActionPage3 : public CPropertyActionPageBase {
  public:
    CPropertyActionPage3();

    void SetObject(IActionItem* item) override;
    void LoadFromObject() override;
    void UpdateControls() override;
    bool OnSetActive() override;

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    void OnSameAsDevelopmentClicked();
    void WriteDeploymentLogon();

    int sameAsDevelopment_ = 1;
    QString userName_;
    QString password_;
    QCheckBox* sameBox_ = nullptr;
    QLineEdit* userEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
};

// The action pages one window gives the Properties bar.
class CActionPropertyPageSet {
  public:
    // General, and for an action with a data source Data Source and Deployment Logon, showing the item.
    QList<CPropertyDlgPage*> PagesFor(IActionItem* item, bool editable);
    CPropertyActionPage* General() const { return general_.get(); }

  private:
    OwnedPropertyPage<CPropertyActionPage> general_;
    OwnedPropertyPage<CPropertyActionPage2> dataSource_;
    OwnedPropertyPage<CPropertyActionPage3> logon_;
};
