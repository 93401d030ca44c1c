#pragma once

// Shared by the browser tests: the registry and the profile folder in a temporary folder per test, the
// private ODBC configuration of the data-source tests with the SQLite and PostgreSQL drivers installed by
// name, a SQLite database of its own per test as a user data source, and answers to modal dialogs.

#include "browser/OdbcInstaller.h"
#include "browser/common/DataSourceDescriptor.h"
#include "datasources/OdbcTestDatabases.h"
#include "model/FourCC.h"
#include "platform/QtTestEnvironment.h"

#include <QApplication>
#include <QObject>
#include <fstream>
#include <functional>

// The drivers as the installer lists them, added once to the private odbcinst.ini.
inline const std::string& OdbcDriversFolder() {
    static const std::string& folder = *new std::string([] {
        const std::string path = OdbcTestFolder();
        std::ofstream(path + "/odbcinst.ini", std::ios::app)
            << "\n[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver="
            << FirstExisting({"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so",
                              "/usr/lib/aarch64-linux-gnu/odbc/libsqlite3odbc.so"})
            << "\n\n[PostgreSQL]\nDescription=PostgreSQL ODBC Driver\nDriver="
            << FirstExisting({"/usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so",
                              "/usr/lib/aarch64-linux-gnu/odbc/psqlodbca.so"})
            << "\n";
        return path;
    }());
    return folder;
}

class BrowserTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        OdbcDriversFolder();
    }
};

// A fresh SQLite database registered as a user data source of a name no other test uses.
class SqliteCatalog {
  public:
    explicit SqliteCatalog(const QString& folder) {
        static int serial = 0;
        dsn = QStringLiteral("VessaCatalog%1").arg(++serial);
        EXPECT_TRUE(OdbcInstaller::WriteDataSource(OdbcInstaller::Scope::User, dsn.toUtf8(), "SQLite3",
                                                   {{"Database", (folder + "/catalog.db").toUtf8()}}));
        source = std::make_unique<TODBCDataSource>(nullptr, dsn.toUtf8().constData(), nullptr);
        EXPECT_EQ(source->ConnectWithRetries(0, 0), 0);
    }
    ~SqliteCatalog() {
        source->DisconnectCounted(1);
        OdbcInstaller::RemoveDataSource(OdbcInstaller::Scope::User, dsn.toUtf8());
    }
    void Run(const std::string& statement) { EXPECT_EQ(source->Execute(statement.c_str()), 0) << statement; }
    // Tables t1 to tn of one integer column.
    void MakeTables(int count) {
        for (int i = 1; i <= count; ++i) Run("CREATE TABLE t" + std::to_string(i) + " (id INTEGER)");
    }
    CDSPref Descriptor() const {
        CDSPref descriptor;
        descriptor.HostType = FourCC("odbc");
        descriptor.Name = dsn;
        descriptor.HostName = dsn;
        return descriptor;
    }

    QString dsn;
    std::unique_ptr<TODBCDataSource> source;
};

// Answers the next modal dialog of the type once it runs; nothing when none runs while this lives.
template <typename Dialog>
class ModalAnswer {
  public:
    explicit ModalAnswer(std::function<void(Dialog&)> answer) {
        QMetaObject::invokeMethod(
            &context_,
            [this, answer] {
                auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) return;
                ++shown;
                answer(*dialog);
            },
            Qt::QueuedConnection);
    }
    int shown = 0;

  private:
    QObject context_;
};
