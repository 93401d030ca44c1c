#include "platform/scc/GitRunner.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

// How long a command runs before the user is shown that it is still waiting and offered Stop.
constexpr int kProgressDelayMs = 400;

enum class WaitEnd { kFinished, kTimedOut, kStopped };

QString& LastFailureText() {
    static QString text;
    return text;
}

// Asks git to end first, so that it removes its lock files; kills it only when it does not.
void EndProcess(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// On the UI thread the window keeps painting while git waits (a fetch or a push may wait on the network),
// and after a moment a progress window offers Stop. What the user types meanwhile waits for the command.
WaitEnd WaitInEventLoop(QProcess& process, const QStringList& arguments, int timeoutMs) {
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, [&loop] { loop.exit(int(WaitEnd::kFinished)); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(int(WaitEnd::kTimedOut)); });
    deadline.start(timeoutMs);
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &loop, [&loop] { loop.exit(-1); });
    patience.start(kProgressDelayMs);
    if (process.state() == QProcess::NotRunning) return WaitEnd::kFinished;
    int end = loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (end >= 0) return WaitEnd(end);
    QProgressDialog progress(QStringLiteral("Waiting for git %1 to finish…").arg(arguments.value(0)),
                             QStringLiteral("Stop"), 0, 0, QApplication::activeWindow());
    progress.setObjectName(QStringLiteral("gitProgress"));
    progress.setWindowTitle(QStringLiteral("Source Control"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // Stop, Escape and closing the window all end the command.
    const auto stop = [&loop] { loop.exit(int(WaitEnd::kStopped)); };
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, stop);
    QObject::connect(&progress, &QDialog::rejected, &loop, stop);
    progress.show();
    if (process.state() == QProcess::NotRunning) return WaitEnd::kFinished;
    return WaitEnd(loop.exec());
}

WaitEnd WaitForGit(QProcess& process, const QStringList& arguments, int timeoutMs) {
    const bool onUiThread = qobject_cast<QApplication*>(QCoreApplication::instance()) &&
                            QThread::currentThread() == QCoreApplication::instance()->thread();
    if (onUiThread) return WaitInEventLoop(process, arguments, timeoutMs);
    return process.waitForFinished(timeoutMs) ? WaitEnd::kFinished : WaitEnd::kTimedOut;
}

}  // namespace

GitResult GitRunner::Run(const QString& folder, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1"));
    environment.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // No editor or pager may start: they would wait for a user who is not there.
    environment.insert(QStringLiteral("GIT_EDITOR"), QStringLiteral("true"));
    environment.insert(QStringLiteral("GIT_PAGER"), QStringLiteral("cat"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("git"), arguments);
    GitResult result;
    if (!process.waitForStarted(timeoutMs)) {
        SetLastFailure(QStringLiteral("The git program could not be started."));
        return result;
    }
    const WaitEnd end = WaitForGit(process, arguments, timeoutMs);
    if (end != WaitEnd::kFinished) {
        EndProcess(process);
        SetLastFailure(end == WaitEnd::kStopped
                           ? QStringLiteral("The git command was stopped.")
                           : QStringLiteral("The git command did not finish in time and was stopped."));
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    result.succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.succeeded) SetLastFailure(QString::fromLocal8Bit(result.errors).trimmed());
    return result;
}

QStringList GitRunner::SplitNulList(const QByteArray& output) {
    QStringList paths;
    for (const QByteArray& part : output.split('\0'))
        if (!part.isEmpty()) paths.append(QFile::decodeName(part));
    return paths;
}

bool GitRunner::IsInstalled(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString GitRunner::LastFailure() {
    return LastFailureText();
}

void GitRunner::SetLastFailure(const QString& text) {
    LastFailureText() = text;
}
