#pragma once

// Shared by the browser tests: the registry and the profile folder in a temporary folder per test, the
// private ODBC configuration of the data-source tests with the SQLite and PostgreSQL drivers installed by
// name, a SQLite database of its own per test as a user data source, a user with no data source at all, and
// answers to modal dialogs.

#include "FreshProcess.h"
#include "browser/OdbcInstaller.h"
#include "browser/common/DataSourceDescriptor.h"
#include "datasources/OdbcTestDatabases.h"
#include "model/FourCC.h"
#include "platform/QtTestEnvironment.h"
#include "shell/Profile.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "EventWaits.h"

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

// The shared PostgreSQL cluster holds the tables of every suite: more than a new user's limit, above which a
// catalog load would ask which tables to list.
inline void ListEveryTableWithoutAsking() {
    CUserRegistryProfile().WriteInt(ShellIds::IDS_REG_GENERAL_OPTIONS, ShellIds::IDS_REG_NUM_OF_TABLES, 100000);
}

// Opens the data source in the browser and lets the program run until the open has answered: whether it is
// open. The answer must come exactly once.
inline bool OpenAndWait(IDataSourceBrowser& browser, const CDSPref& descriptor) {
    auto answers = std::make_shared<std::vector<bool>>();
    browser.OpenDataSource(descriptor, [answers](bool open) { answers->push_back(open); });
    EXPECT_TRUE(ProcessEventsUntil([&] { return !answers->empty(); }));
    EXPECT_LE(answers->size(), 1u);
    return !answers->empty() && answers->front();
}

// Another connection holding the database exclusively until released: readers of the catalog wait.
class ExclusiveHold {
  public:
    explicit ExclusiveHold(const QString& dsn) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_);
        SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_);
        QByteArray connect = "DSN=" + dsn.toUtf8() + ";";
        EXPECT_TRUE(
            SQL_SUCCEEDED(SQLDriverConnect(connection_, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()),
                                           SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
        SQLAllocHandle(SQL_HANDLE_STMT, connection_, &statement_);
        EXPECT_TRUE(Run("BEGIN EXCLUSIVE"));
    }
    ~ExclusiveHold() {
        Release();
        SQLFreeHandle(SQL_HANDLE_STMT, statement_);
        SQLDisconnect(connection_);
        SQLFreeHandle(SQL_HANDLE_DBC, connection_);
        SQLFreeHandle(SQL_HANDLE_ENV, environment_);
    }
    void Release() {
        if (held_) {
            EXPECT_TRUE(Run("COMMIT"));
        }
        held_ = false;
    }

  private:
    bool Run(const char* statement) {
        return SQL_SUCCEEDED(
            SQLExecDirect(statement_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(statement)), SQL_NTS));
    }
    SQLHENV environment_ = SQL_NULL_HENV;
    SQLHDBC connection_ = SQL_NULL_HDBC;
    SQLHSTMT statement_ = SQL_NULL_HSTMT;
    bool held_ = true;
};

class BrowserTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        OdbcDriversFolder();
    }
};

// A user with no data source at all while this lives: an ODBC configuration of its own with the drivers only,
// and a data folder, in the given folder. The driver manager keeps the paths of its configuration for the
// life of the process, so a test of such a user runs its body InFreshProcess.
class NewOdbcUser {
  public:
    explicit NewOdbcUser(const QString& folder)
        : saved_{qgetenv("ODBCINI"), qgetenv("ODBCSYSINI"), qgetenv("XDG_DATA_HOME")} {
        QDir().mkpath(folder + "/system");
        QFile::copy(QString::fromStdString(OdbcDriversFolder()) + "/odbcinst.ini",
                    folder + "/system/odbcinst.ini");
        qputenv("ODBCSYSINI", (folder + "/system").toUtf8());
        qputenv("ODBCINI", (folder + "/odbc.ini").toUtf8());
        qputenv("XDG_DATA_HOME", (folder + "/data").toUtf8());
    }
    ~NewOdbcUser() {
        qputenv("ODBCINI", saved_[0]);
        qputenv("ODBCSYSINI", saved_[1]);
        qputenv("XDG_DATA_HOME", saved_[2]);
    }
    NewOdbcUser(const NewOdbcUser&) = delete;
    NewOdbcUser& operator=(const NewOdbcUser&) = delete;

  private:
    QList<QByteArray> saved_;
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

// Runs the dialog until it is answered; one still open at the limit is ended with -1, which fails the test
// that expected an answer.
inline int ExecWithin(QDialog& dialog) {
    QTimer::singleShot(kWorkWaitLimit, &dialog, [&dialog] { dialog.done(-1); });
    return dialog.exec();
}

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
