#pragma once

#include "builders/FormOptions.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class QComboBox;
class QPushButton;

// "Page Format": the table format of a generated page, each attribute chosen from a fixed list. A text
// that no entry begins with leaves its list without a selection.
class CPageFormatDlg : public QDialog {
  public:
    // The builders pass their window's editable state: OK is enabled only when it is not 0.
    explicit CPageFormatDlg(int32_t editable, QWidget* parent = nullptr);

    // Not owned; set before the dialog runs. Null loads and stores nothing.
    CPageFormat* pageFormat = nullptr;

    void OnInitDialog();
    // Stores the chosen texts into the page format.
    void accept() override;

    // The dialog's texts, as the lists show them.
    QString borderColour;
    QString backgroundColour;
    QString cellPadding;
    QString cellSpacing;
    QString borderWidth;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void LoadLists();
    void StoreLists();

    int32_t editable_;
    bool initialized_ = false;
    QComboBox* borderWidth_;
    QComboBox* borderColour_;
    QComboBox* backgroundColour_;
    QComboBox* cellSpacing_;
    QComboBox* cellPadding_;
    QPushButton* ok_;
};
