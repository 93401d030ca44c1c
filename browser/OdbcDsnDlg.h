#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Defines an ODBC data source: its name, its driver (one of the installed drivers), a description and
// the driver's other settings as key=value lines. OK is refused, with the reason, while the input cannot
// be written as a data source.
class COdbcDsnDlg : public QDialog {
  public:
    using Setting = QPair<QString, QString>;

    // A new data source when the name is empty (refusing the names taken); otherwise that data source,
    // whose name stays.
    COdbcDsnDlg(const QStringList& drivers, const QString& name, const QStringList& takenNames,
                QWidget* parent = nullptr);

    void SetDriver(const QString& driver);
    void SetDescription(const QString& description);
    void SetSettings(const QList<Setting>& settings);

    QString GetName() const;
    QString GetDriver() const;
    QString GetDescription() const;
    // The key=value lines; blank lines are skipped.
    QList<Setting> GetSettings() const;

    QLineEdit* NameField() const { return name_; }
    QComboBox* DriverBox() const { return driver_; }
    QLineEdit* DescriptionField() const { return description_; }
    QPlainTextEdit* SettingsField() const { return settings_; }

    // The reason the input cannot be written; empty when it can.
    QString CheckInput() const;
    void accept() override;

  private:
    QLineEdit* name_;
    QComboBox* driver_;
    QLineEdit* description_;
    QPlainTextEdit* settings_;
    QStringList takenNames_;
};
