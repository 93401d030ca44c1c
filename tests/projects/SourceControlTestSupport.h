#pragma once

// Where the source-control tests find the component libraries, and a repository fixture running real git.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vessa_test {

inline QString TestExecutableFolder() {
    return QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
}

inline QString FakeComponentPath() {
    return TestExecutableFolder() + "/libfake_scc.so";
}

// CTest hands the real component's path over; a test run by hand finds it in the build tree.
inline QString GitComponentPath() {
    const QString handed = qEnvironmentVariable("VESSA_SCC_COMPONENT");
    return handed.isEmpty() ? TestExecutableFolder() + "/../app/libvessa_scc.so" : handed;
}

// Runs git as a second user would; fails the test when git fails.
inline QByteArray Git(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start("git", arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(' ').toStdString();
    EXPECT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool IsWritable(const QString& path) {
    return QFile::permissions(path) & QFileDevice::WriteOwner;
}

// Answers each file dialog the component shows while it lives: once the dialog is shown, its event loop
// runs the answer, which fills the widgets in and accepts or rejects. Counts the dialogs answered.
class ComponentDialogAnswer : public QObject {
  public:
    explicit ComponentDialogAnswer(std::function<void(QDialog&)> answer) : answer_(std::move(answer)) {
        qApp->installEventFilter(this);
    }
    ~ComponentDialogAnswer() override { qApp->removeEventFilter(this); }
    int answered = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->objectName() == "sccFileDialog")
            QMetaObject::invokeMethod(
                this,
                [this, shown = QPointer<QDialog>(dialog)] {
                    if (!shown) return;
                    ++answered;
                    answer_(*shown);
                },
                Qt::QueuedConnection);
        return false;
    }

  private:
    std::function<void(QDialog&)> answer_;
};

// A bare repository in a temporary folder as the remote, a clone of it as the work tree, and the author
// and committer set through the environment, away from the user's own git settings.
class GitRepositoryFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temporary_.isValid());
        const QString root = temporary_.path();
        WriteFile(root + "/gitconfig",
                  "[init]\n\tdefaultBranch = main\n[user]\n\tname = Test User\n"
                  "\temail = test@example.invalid\n");
        // Git reads the home and configuration folders too (ignore rules, attributes, credentials): both
        // are the test's own while it runs.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            saved_.emplace_back(
                name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qputenv(name, QFile::encodeName(root));
        }
        qputenv("GIT_CONFIG_GLOBAL", QFile::encodeName(root + "/gitconfig"));
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("GIT_AUTHOR_NAME", "Test User");
        qputenv("GIT_AUTHOR_EMAIL", "test@example.invalid");
        qputenv("GIT_COMMITTER_NAME", "Test User");
        qputenv("GIT_COMMITTER_EMAIL", "test@example.invalid");
        remote_ = root + "/remote.git";
        work_ = root + "/work";
        Git(root, {"init", "-q", "--bare", remote_});
        Git(root, {"clone", "-q", remote_, work_});
    }

    void TearDown() override {
        for (const auto& [name, value] : saved_) value ? qputenv(name, *value) : qunsetenv(name);
    }

    // Makes the work tree's branch track the remote, once something is committed.
    void Publish() { Git(work_, {"push", "-q", "-u", "origin", "HEAD"}); }

    // A second clone that commits a change to a file and pushes it.
    void PushChangeFromSecondClone(const QString& name, const QByteArray& content) {
        const QString other = temporary_.path() + "/other";
        Git(temporary_.path(), {"clone", "-q", remote_, other});
        WriteFile(other + "/" + name, content);
        Git(other, {"commit", "-q", "-am", "from the other clone"});
        Git(other, {"push", "-q"});
    }

    QString File(const QString& name) const { return work_ + "/" + name; }

    QTemporaryDir temporary_;
    QString remote_;
    QString work_;

  private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

}  // namespace vessa_test
