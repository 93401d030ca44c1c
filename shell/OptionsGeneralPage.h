#pragma once

#include "shell/OptionsDlg.h"

#include <QString>
#include <cstdint>

class QCheckBox;
class QLineEdit;

// The registry path of the general options under the current user's root.
QString GeneralOptionsKeyPath();

// The General page of the Preferences dialog: the built-in editor for project text files, system tables
// and how many tables a data source loads, and the Help Information note. It holds the stored values from
// its construction.
class COptionsGeneralPage : public COptionsPage {
  public:
    COptionsGeneralPage();

    // False, the fields unchanged, when the section cannot be opened.
    bool LoadSettings() override;
    // False when the section cannot be created or opened.
    bool SaveSettings() override;

    int showHelpDialog = 1;
    int includeSystemTables = 0;
    int32_t maximumTables = 25;
    int useBuiltInEditor = 1;

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& exchange) override;

  private:
    QCheckBox* builtInEditor_ = nullptr;
    QCheckBox* systemTables_ = nullptr;
    QLineEdit* tables_ = nullptr;
    QCheckBox* helpDialog_ = nullptr;
};
