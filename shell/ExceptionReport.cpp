#include "shell/ExceptionReport.h"

#include "platform/WindowMessages.h"
#include "shell/AdminApplication.h"

#include <sys/utsname.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <typeinfo>

namespace {

// A C++ exception has no code of its own; the process ends with this one.
constexpr uint32_t kCppExceptionCode = 1;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousActions[std::size(kFatalSignals)];

QString OperatingSystemText() {
    struct utsname system {};
    if (uname(&system) != 0) return QString();
    return QStringLiteral("%1, %2, %3, %4")
        .arg(QString::fromLocal8Bit(system.sysname), QString::fromLocal8Bit(system.release),
             QString::fromLocal8Bit(system.version), QString::fromLocal8Bit(system.machine));
}

// Only what is safe inside a signal handler: write(2) of fixed texts and digits formatted by hand.
void WriteText(const char* text) {
    size_t length = 0;
    while (text[length]) ++length;
    ssize_t ignored = write(STDERR_FILENO, text, length);
    (void)ignored;
}

void WriteHex(uintptr_t value) {
    char digits[2 + 2 * sizeof value + 1];
    char* end = digits + sizeof digits - 1;
    *end = '\0';
    char* at = end;
    do {
        *--at = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value);
    *--at = 'x';
    *--at = '0';
    WriteText(at);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    WriteText("Vessa Editor: unhandled exception: signal ");
    WriteHex(uintptr_t(signal));
    WriteText(", address ");
    WriteHex(info ? uintptr_t(info->si_addr) : 0);
    WriteText("\n");
    // The signal's usual course (or the handler that was there before) follows once this one returns.
    for (size_t index = 0; index < std::size(kFatalSignals); ++index)
        if (kFatalSignals[index] == signal) sigaction(signal, &previousActions[index], nullptr);
    raise(signal);
}

ExceptionRecord CurrentExceptionRecord() {
    ExceptionRecord record;
    record.code = kCppExceptionCode;
    try {
        if (std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
    } catch (const std::exception& exception) {
        record.description = QString::fromLocal8Bit(exception.what());
    } catch (...) {
        record.description = QStringLiteral("unknown exception");
    }
    return record;
}

[[noreturn]] void OnTerminate() {
    ReportUnhandledException(CurrentExceptionRecord());
}

// A window can be shown only on the user-interface thread of a program that has a display.
bool CanShowWindow() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    return application && QThread::currentThread() == application->thread() &&
           QGuiApplication::platformName() != QLatin1String("offscreen");
}

}  // namespace

QString BuildExceptionReport(const ExceptionRecord& record) {
    const QString lineEnd = QStringLiteral("\r\n");
    time_t now = time(nullptr);
    char dateText[64] = {};
    ctime_r(&now, dateText);  // ends with its own line feed
    QString version = CAdminApplication::GetFileVersion();
    QString report;
    report += QStringLiteral("Date: %1").arg(QString::fromLocal8Bit(dateText)) + lineEnd;
    report += QStringLiteral("Product: Vessa Editor") + lineEnd;
    report += QStringLiteral("Version: %1").arg(version) + lineEnd;
    report += QStringLiteral("Operating System: %1").arg(OperatingSystemText()) + lineEnd;
    report += QStringLiteral("Unhandled exception: 0x%1").arg(record.code, 0, 16) + lineEnd;
    report += QStringLiteral("Address:0x%1").arg(quint64(record.address), 0, 16) + lineEnd;
    if (!record.description.isEmpty())
        report += QStringLiteral("Description: %1").arg(record.description) + lineEnd;
    return report;
}

CExceptionDialog::CExceptionDialog(const ExceptionRecord& record, QWidget* parent)
    : QDialog(parent), report_(BuildExceptionReport(record)) {
    setWindowTitle(QStringLiteral("Unhandled Exception"));
    auto* layout = new QVBoxLayout(this);
    auto* explanation = new QLabel(
        QStringLiteral("Vessa Editor has met an error it cannot recover from and must close. Please copy the "
                       "information below and send it to your technical support contact, with a description "
                       "of what you were doing."),
        this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    auto* text = new QPlainTextEdit(QString(report_).remove(QLatin1Char('\r')), this);
    text->setObjectName(QStringLiteral("1521"));
    text->setReadOnly(true);
    text->setMinimumSize(420, 150);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* exitButton =
        buttons->addButton(QStringLiteral("Exit Vessa Editor"), QDialogButtonBox::AcceptRole);
    exitButton->setDefault(true);
    layout->addWidget(buttons);
    // The process ends right after the dialog: the main window is not asked to close first, which would
    // run save questions on a program in an unknown state.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

void InstallUnhandledExceptionFilter() {
    static bool installed = false;  // a second time would record its own handler as the previous one
    if (installed) return;
    installed = true;
    std::set_terminate(OnTerminate);
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (size_t index = 0; index < std::size(kFatalSignals); ++index)
        sigaction(kFatalSignals[index], &action, &previousActions[index]);
}

void ReportUnhandledException(const ExceptionRecord& record) {
    std::cerr << BuildExceptionReport(record).remove(QLatin1Char('\r')).toLocal8Bit().constData()
              << std::flush;
    if (CanShowWindow()) {
        CExceptionDialog dialog(record, MainWindow());
        dialog.exec();
    }
    _exit(int(record.code));
}
