#pragma once

#include <QDialog>

#include <memory>
#include <vector>

class CDSPref;
class QComboBox;
class QLineEdit;
class QPushButton;
class TDALDataSource;

// The DAL Data Source dialog: a host of the host file with its login, a DBMS of the host with its login
// and a database of the DBMS. It talks to the hosts while it is open: one DAL data source per host the
// user connects to, kept (with its session) until the dialog goes, fills the DBMS and database lists.
class CDalDataSourceDlg : public QDialog {
  public:
    explicit CDalDataSourceDlg(QWidget* parent = nullptr);
    ~CDalDataSourceDlg() override;

    void LoadFromDescriptor(const CDSPref& descriptor);
    void StoreToDescriptor(CDSPref& descriptor) const;

    // Lists the hosts, shows the members and runs the dialog.
    int exec() override;
    // Closes only with a name, a host, a DBMS and a database.
    void accept() override;

    // The steps the buttons and boxes run.
    void GetDbmsList();
    void GetDatabaseList();
    void HostChanged();
    void DbmsChanged();
    void DatabaseChanged();

    QComboBox* HostBox() const { return hostBox_; }
    QComboBox* DbmsBox() const { return dbmsBox_; }
    QComboBox* DatabaseBox() const { return databaseBox_; }
    QLineEdit* NameField() const { return name_; }
    QLineEdit* UserField() const { return user_; }
    QLineEdit* PasswordField() const { return password_; }
    QLineEdit* DbmsUserField() const { return dbmsUser_; }
    QLineEdit* DbmsPasswordField() const { return dbmsPassword_; }
    QPushButton* DbmsListButton() const { return dbmsListButton_; }
    QPushButton* DatabaseListButton() const { return databaseListButton_; }
    QPushButton* OkButton() const { return ok_; }
    // The data sources made for hosts so far.
    size_t DataSourceCount() const { return dataSources_.size(); }

  private:
    void Initialise();
    void ChooseDataSource(const QString& host);
    void FillDbmsList();
    void FillDatabaseList();
    // OK needs a name, a host, a DBMS and a database.
    void UpdateOk();

    QString host_;
    QString dbmsName_;
    QString databaseName_;
    TDALDataSource* current_ = nullptr;
    std::vector<std::unique_ptr<TDALDataSource>> dataSources_;
    QComboBox* dbmsBox_;
    QComboBox* databaseBox_;
    QComboBox* hostBox_;
    QLineEdit* name_;
    QLineEdit* password_;
    QLineEdit* dbmsPassword_;
    QLineEdit* user_;
    QLineEdit* dbmsUser_;
    QPushButton* dbmsListButton_;
    QPushButton* databaseListButton_;
    QPushButton* ok_;
};
