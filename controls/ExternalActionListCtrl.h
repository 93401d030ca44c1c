#pragma once

#include "controls/GridListCtrl.h"

// One parameter of an External action: keyword, name or nothing (by the grid's mode) and a value.
class TExternalParam : public CRowObject {
  public:
    QString name;
    QString value;
};

// The parameter grid of the External action's pages. The mode says what the first column is: the row's
// number for a DLL (0) and Java (3), an Apple-event keyword of four characters (1), the name of an
// environment variable of a command line (2). The second column is the value.
class CExternalActionListCtrl : public CGridListCtrl {
  public:
    enum Mode : int32_t { kDllMode = 0, kAppleEventMode = 1, kCommandLineMode = 2, kJavaMode = 3 };
    enum Column { kFirstColumn = 0, kValueColumn = 1 };
    static constexpr int kKeywordLength = 4;

    explicit CExternalActionListCtrl(QWidget* parent = nullptr);

    int32_t mode = kAppleEventMode;

    bool IsNumbered() const { return mode == kDllMode || mode == kJavaMode; }
    // Writes 1, 2, 3 ... into the first column of a numbered grid.
    void RenumberRows();

    void AppendRow() override;
    bool GetRowTexts(CRowObject* row, QStringList& texts) const override;
    bool IsComboColumn(int /*column*/) const override { return false; }
    bool IsCellEditable(int column, int row) const override;
    bool SetCellText(int row, int column, const QString& text) override;
    int BeginCellEdit(int row, int column) override;
    int DeleteSelection(uint32_t confirmTextId) override;
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  private:
    TExternalParam* RowAt(int row) const;
};
