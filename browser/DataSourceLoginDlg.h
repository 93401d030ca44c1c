#pragma once

#include "platform/BackgroundWork.h"

#include <QDialog>
#include <memory>

class CDataSourceInfo;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Connect as": asks for the user name and password of a data source and tries them on the catalog access
// it is given; it closes with OK only once the data source opened (and leaves it open for the caller).
// A refused login shows why and keeps what the user typed. The connect runs off the UI thread: meanwhile
// the dialog says it is connecting with OK disabled, and Cancel ends the connect with the dialog.
class CDataSourceLoginDlg : public QDialog {
  public:
    explicit CDataSourceLoginDlg(QWidget* parent = nullptr);
    ~CDataSourceLoginDlg() override;

    // Shared with a connect that may outlive the dialog; without one, OK is always refused.
    void SetDataSourceInfo(std::shared_ptr<CDataSourceInfo> access) { access_ = std::move(access); }
    // The data source's name, which becomes the caption unless empty.
    void SetName(const QString& name);

    QString UserName() const;
    QString Password() const;
    bool Remember() const;
    // From OK until the connect's answer has come back.
    bool IsConnecting() const { return connect_.IsRunning(); }

    QLineEdit* UserField() const { return user_; }
    QLineEdit* PasswordField() const { return password_; }
    QCheckBox* RememberBox() const { return remember_; }
    QPushButton* OkButton() const { return ok_; }

    // Starts the connect; the dialog closes with OK once the data source opened.
    void accept() override;
    // Ends a connect under way too; a data source it opens after all is closed again.
    void reject() override;

  private:
    void OnConnectEnded(bool opened);
    // Lets a connect under way end on its own, closing what it opens.
    void AbandonConnect();
    void ShowConnecting(bool connecting);

    std::shared_ptr<CDataSourceInfo> access_;
    // Whether the connect under way opened the data source; read once it has ended.
    std::shared_ptr<bool> opened_;
    QString name_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* remember_;
    QLabel* status_;
    QPushButton* ok_;
    CBackgroundWork connect_;
};
