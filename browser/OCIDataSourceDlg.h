#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// The Oracle Data Source dialog: a definition's name and its SQL connect string. OK is enabled only while
// both are filled in.
class COCIDataSourceDlg : public QDialog {
  public:
    explicit COCIDataSourceDlg(QWidget* parent = nullptr);

    void SetDataSourceName(const QString& name);
    void SetConnectString(const QString& connectString);
    QString GetDataSourceName() const;
    QString GetConnectString() const;

    // Shows the values, an empty name as "Untitled", and runs the dialog.
    int exec() override;
    // Closes only while both fields are filled in.
    void accept() override;

    QLineEdit* NameField() const { return name_; }
    QLineEdit* ConnectStringField() const { return connectString_; }
    QPushButton* OkButton() const { return ok_; }

  private:
    void UpdateOk();

    QLineEdit* name_;
    QLineEdit* connectString_;
    QPushButton* ok_;
};
