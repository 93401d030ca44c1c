/*
 * Edits one data source in a form and hands its values back as text. The caller fills the form
 * with the setters, runs it, and reads the getters after OK. Settings travel as key=value lines in
 * one text field: SetSettings joins them, GetSettings splits them again. CheckInput examines the
 * same lines beforehand, so accepted text always splits into pairs with a key.
 */
#include "browser/OdbcDsnDlg.h"

#include "browser/DSrcRegistry.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Keys the dialog writes from its own fields.
bool IsOwnKey(const QString& key) {
    // The driver and the description have fields of their own, so the same key among the settings
    // would give the value twice. Case is ignored: "DRIVER" is caught too.
    return key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0;
}

// Characters that would break the section or the line of the data-source file.
bool BreaksIniFile(const QString& text) {
    return text.contains(QLatin1Char('[')) || text.contains(QLatin1Char(']'));
}

}  // namespace

COdbcDsnDlg::COdbcDsnDlg(const QStringList& drivers, const QString& name, const QStringList& takenNames,
                         QWidget* parent)
    : QDialog(parent),
      name_(new QLineEdit(name, this)),
      driver_(new QComboBox(this)),
      description_(new QLineEdit(this)),
      settings_(new QPlainTextEdit(this)),
      takenNames_(takenNames) {
    setWindowTitle(QStringLiteral("ODBC Data Source"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // An existing data source keeps its name, and CheckInput takes the read-only state as the sign
    // to skip the duplicate check.
    name_->setReadOnly(!name.isEmpty());
    driver_->addItems(drivers);
    form->addRow(QStringLiteral("Data source &name:"), name_);
    form->addRow(QStringLiteral("&Driver:"), driver_);
    form->addRow(QStringLiteral("D&escription:"), description_);
    form->addRow(QStringLiteral("&Settings (key=value, one per line):"), settings_);
    layout->addLayout(form);
    AddOkCancelButtons(this, layout);
}

void COdbcDsnDlg::SetDriver(const QString& driver) {
    // A data source may name a driver that is not among the installed ones; adding it keeps that
    // value instead of silently selecting another.
    if (driver_->findText(driver) < 0) driver_->addItem(driver);
    driver_->setCurrentIndex(driver_->findText(driver));
}

void COdbcDsnDlg::SetDescription(const QString& description) {
    description_->setText(description);
}

void COdbcDsnDlg::SetSettings(const QList<Setting>& settings) {
    QStringList lines;
    for (const Setting& setting : settings)
        if (!IsOwnKey(setting.first)) lines.append(setting.first + QLatin1Char('=') + setting.second);
    settings_->setPlainText(lines.join(QLatin1Char('\n')));
}

QString COdbcDsnDlg::GetName() const {
    return name_->text().trimmed();
}

QString COdbcDsnDlg::GetDriver() const {
    return driver_->currentText();
}

QString COdbcDsnDlg::GetDescription() const {
    return description_->text();
}

QList<COdbcDsnDlg::Setting> COdbcDsnDlg::GetSettings() const {
    QList<Setting> settings;
    for (const QString& line : settings_->toPlainText().split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Only the first equals sign separates: "Server = a=b" gives the key "Server" and the
        // value "a=b". Without one, left(-1) returns the whole line as the key and the value is
        // null, a case CheckInput refuses.
        settings.append(
            {line.left(equals).trimmed(), equals < 0 ? QString() : line.mid(equals + 1).trimmed()});
    }
    return settings;
}

QString COdbcDsnDlg::CheckInput() const {
    const QString name = GetName();
    if (name.isEmpty()) return QStringLiteral("Enter a name for the data source.");
    if (!TDSrcRegistry::IsValidName(name) || BreaksIniFile(name))
        return QStringLiteral(
            "A data-source name cannot be \".\" or \"..\" or contain \"\\\", \"[\" or \"]\".");
    // Case is ignored here, so "sales" is refused when "Sales" is taken.
    if (!name_->isReadOnly() && takenNames_.contains(name, Qt::CaseInsensitive))
        return QStringLiteral("A data source named \"%1\" already exists.").arg(name);
    if (GetDriver().isEmpty()) return QStringLiteral("Choose the driver of the data source.");
    int lineNumber = 0;
    for (const QString& line : settings_->toPlainText().split(QLatin1Char('\n'))) {
        // Blank lines are counted before they are skipped, so the number in a message matches the
        // line the user sees.
        ++lineNumber;
        if (line.trimmed().isEmpty()) continue;
        const QString key = line.left(line.indexOf(QLatin1Char('='))).trimmed();
        if (!line.contains(QLatin1Char('=')) || key.isEmpty() || BreaksIniFile(key))
            return QStringLiteral("Line %1 of the settings is not a key=value line.").arg(lineNumber);
        if (IsOwnKey(key))
            return QStringLiteral("Line %1 of the settings sets \"%2\", which the fields above give.")
                .arg(lineNumber)
                .arg(key);
    }
    return QString();
}

void COdbcDsnDlg::accept() {
    const QString problem = CheckInput();
    // Returning without calling QDialog::accept keeps the dialog open with its input, so the user
    // can correct it.
    if (!problem.isEmpty()) {
        NoticeFor(this, problem, MB_ICONWARNING);
        return;
    }
    QDialog::accept();
}
