#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the git program: always from an argument vector (never a shell), with literal path specifications,
// no terminal prompt and a time-out, so no file name, comment or remote can change the command or hang
// the caller.
struct GitResult {
    bool succeeded = false;
    QByteArray output;
    QByteArray errors;
};

class GitRunner {
  public:
    static constexpr int kTimeoutMs = 120000;
    // Runs git in the folder; the arguments go to git as they stand.
    static GitResult Run(const QString& folder, const QStringList& arguments, int timeoutMs = kTimeoutMs);
    // Splits NUL-terminated output into paths.
    static QStringList SplitNulList(const QByteArray& output);
    // True when the program is installed.
    static bool IsInstalled(const QString& program);
    // What the last run that failed said on its error output, or what a command set in its place: the
    // message the user is shown for a failed command.
    static QString LastFailure();
    static void SetLastFailure(const QString& text);
};
