#pragma once

// Shared by the Qt test executables: one QApplication for the whole run (offscreen when no platform is
// chosen) and a temporary folder per test that holds the registry file and the user's profile folder. A text
// formatted with fewer places than arguments (a missing string, a format without its %1) fails the test
// that made it.

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        previousHandler_ = qInstallMessageHandler(&FailOnMissingArgument);
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "vessa-tests";
        static char* argv[] = {name, nullptr};
        application_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete application_;
        application_ = nullptr;
        qInstallMessageHandler(previousHandler_);
    }

  private:
    static void FailOnMissingArgument(QtMsgType type, const QMessageLogContext& context,
                                      const QString& message) {
        if (message.startsWith(QLatin1String("QString::arg: Argument missing")))
            ADD_FAILURE() << message.toStdString();
        if (previousHandler_ != nullptr) previousHandler_(type, context, message);
    }

    static inline QtMessageHandler previousHandler_ = nullptr;
    QApplication* application_ = nullptr;
};

// Points the registry and the profile folder ($XDG_CONFIG_HOME) at a fresh temporary folder.
class IsolatedUserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        savedRegistry_ = qgetenv("VESSA_REGISTRY");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("VESSA_REGISTRY", (folder_.path() + "/registry").toUtf8());
        qputenv("XDG_CONFIG_HOME", folder_.path().toUtf8());
    }
    void TearDown() override {
        qputenv("VESSA_REGISTRY", savedRegistry_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }
    QString Folder() const { return folder_.path(); }
    QString RegistryFile() const { return folder_.path() + "/registry"; }
    // Writes a file of the given content into the test's folder and returns its path.
    QString WriteFile(const QString& name, const QByteArray& content) {
        QString path = Folder() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

  private:
    QTemporaryDir folder_;
    QByteArray savedRegistry_;
    QByteArray savedConfig_;
};

#define VESSA_QT_TEST_ENVIRONMENT()                      \
    static ::testing::Environment* const qtEnvironment = \
        ::testing::AddGlobalTestEnvironment(new QtEnvironment)
