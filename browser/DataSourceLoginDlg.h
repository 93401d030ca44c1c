#pragma once

#include <QDialog>

class CDataSourceInfo;
class QCheckBox;
class QLineEdit;

// "Connect as": asks for the user name and password of a data source and tries them on the catalog access
// it is given; it closes with OK only once the data source opened (and leaves it open for the caller).
// A refused login shows why and keeps what the user typed.
class CDataSourceLoginDlg : public QDialog {
  public:
    explicit CDataSourceLoginDlg(QWidget* parent = nullptr);

    // Not owned; without one, OK is always refused.
    void SetDataSourceInfo(CDataSourceInfo* access) { access_ = access; }
    // The data source's name, which becomes the caption unless empty.
    void SetName(const QString& name);

    QString UserName() const;
    QString Password() const;
    bool Remember() const;

    QLineEdit* UserField() const { return user_; }
    QLineEdit* PasswordField() const { return password_; }
    QCheckBox* RememberBox() const { return remember_; }

    void accept() override;

  private:
    CDataSourceInfo* access_ = nullptr;
    QString name_;
    QLineEdit* user_;
    QLineEdit* password_;
    QCheckBox* remember_;
};
