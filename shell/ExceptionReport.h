#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

// What is known of an exception that nothing handled.
struct ExceptionRecord {
    uint32_t code = 0;
    uintptr_t address = 0;
    QString description;  // the exception's own text, when it has one
};

// The report shown just before the program ends on an unhandled exception: date, product, version,
// system, exception code and address, in a read-only field the user can copy. Its one button closes the
// dialog, after which the process ends.
class CExceptionDialog : public QDialog {
  public:
    explicit CExceptionDialog(const ExceptionRecord& record, QWidget* parent = nullptr);
    const QString& Report() const { return report_; }

  private:
    QString report_;
};

// The report's text, each line ended by CR LF.
QString BuildExceptionReport(const ExceptionRecord& record);

// Makes unhandled exceptions end the program with a report: a C++ exception that escapes shows the report
// dialog (when there is a display to show it on) and ends the process with the exception's code; a fatal
// signal writes a short report to standard error and then takes its usual course.
void InstallUnhandledExceptionFilter();

// Shows the report for the exception and ends the process with its code; never returns.
[[noreturn]] void ReportUnhandledException(const ExceptionRecord& record);
