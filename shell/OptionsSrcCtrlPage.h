#pragma once

#include "shell/OptionsDlg.h"

#include <QString>

class ISourceControl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Source Control page of the Preferences dialog: where new projects go, the prompts of the
// source-control commands, the user's login and the provider's own options. It loads when the user first
// opens it and writes only after it has loaded.
class COptionsSrcCtrlPage : public COptionsPage {
  public:
    // Item values of the provider list's entries.
    enum ProviderEntry { kDontAdd = 0, kAskMe = 1, kProvider = 2 };

    explicit COptionsSrcCtrlPage(ISourceControl* sourceControl);

    bool LoadSettings() override;
    bool SaveSettings() override;

    QString defaultProvider;
    QString defaultUserName;
    int promptOnInsert = 0;
    int addNewProjects = 0;
    int checkoutPrompt = 0;
    int onlySelectedFiles = 0;

    QComboBox* ProviderList() const { return providers_; }
    QLabel* LoggedInText() const { return loggedIn_; }
    QPushButton* AdvancedButton() const { return advanced_; }
    // The provider's options dialog; a failure is reported.
    void OnAdvanced();

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    bool OnSetActive() override;

  private:
    void FillProviderList();
    void RefreshControls();
    void SelectDefaultProvider();
    void UpdateAdvancedButton();
    void TakeControls();

    ISourceControl* sourceControl_;
    bool opened_ = false;
    bool listFilled_ = false;
    QComboBox* providers_ = nullptr;
    QCheckBox* promptOnInsert_ = nullptr;
    QCheckBox* checkoutPrompt_ = nullptr;
    QCheckBox* onlySelected_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLabel* loggedIn_ = nullptr;
    QPushButton* advanced_ = nullptr;
};
