#pragma once

#include <QDialog>

class QCheckBox;

// The question whether a query document of the previous major version becomes a new application file.
// Yes accepts, No rejects; "Apply to all" is offered when several files are being opened and can be read
// after either answer.
class CConvertDlg : public QDialog {
  public:
    explicit CConvertDlg(int fileCount, QWidget* parent = nullptr);
    bool ApplyToAll() const;
    QCheckBox* ApplyToAllBox() const { return applyToAll_; }

  private:
    QCheckBox* applyToAll_;
};
