#include "platform/scc/GitRunner.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

QString& LastFailureText() {
    static QString text;
    return text;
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
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        SetLastFailure(QStringLiteral("The git command did not finish in time and was stopped."));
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
