#pragma once

class QWidget;

// The question whether a query document of the previous major version becomes a new application file,
// asked through the message-box layer. "Apply to all" is offered when several files are being opened and
// can be read after either answer.
class CConvertDlg {
  public:
    explicit CConvertDlg(int fileCount) : fileCount_(fileCount) {}
    // Asks; true for Yes, false for No.
    bool Ask(QWidget* parent);
    bool ApplyToAll() const { return applyToAll_; }

  private:
    int fileCount_;
    bool applyToAll_ = false;
};
