#pragma once

// Shared by the Data Sources pane tests: a SQLite catalog with a few related tables registered as a user
// data source, stored settings that ask for no login, message boxes answered and recorded.

#include "browser/DataSourceView.h"
#include "browser/ODBCDSrcManager.h"
#include "platform/MessageBox.h"

#include <algorithm>

#include "BrowserTestSupport.h"

// Answers every message box with the answer and keeps what they said, while it lives.
class MessageRecorder {
  public:
    explicit MessageRecorder(int answer = IDOK) {
        previous_ = SetMessageBoxResponder([this, answer](const MessageBoxRequest& request) {
            texts << request.text;
            styles << request.style;
            return answer;
        });
    }
    ~MessageRecorder() { SetMessageBoxResponder(previous_); }
    QStringList texts;
    QList<uint32_t> styles;

  private:
    MessageBoxResponder previous_;
};

// Lets the program run until no catalog load of the pane is running or waiting to start, and every loaded
// catalog is in the tree.
inline void WaitForLoads(const CDataSourceView& view) {
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return std::none_of(view.Records().begin(), view.Records().end(), [&](const auto& record) {
            return view.IsLoading(*record) || view.IsFilling(*record);
        });
    }));
}

// Answers the first modal dialog of the type that runs while this lives, also one that a catalog load opens
// once its worker has listed the tables.
template <typename Dialog>
class ModalAnswerDuringLoad {
  public:
    explicit ModalAnswerDuringLoad(std::function<void(Dialog&)> answer) : answer_(std::move(answer)) {
        Look();
    }
    int shown = 0;

  private:
    void Look() {
        QMetaObject::invokeMethod(
            &context_,
            [this] {
                auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) return Look();
                ++shown;
                answer_(*dialog);
            },
            Qt::QueuedConnection);
    }
    std::function<void(Dialog&)> answer_;
    QObject context_;
};

// Items of the pane's tree.
inline QTreeWidgetItem* Node(const CDataSourceView& view, const QString& name,
                             uint32_t kind = FourCC("odbc")) {
    QTreeWidgetItem* folder = view.Folder(kind);
    for (int i = 0; folder != nullptr && i < folder->childCount(); ++i) {
        const CDSInfo* record = view.RecordOf(folder->child(i));
        if (record != nullptr && record->Name == name) return folder->child(i);
    }
    return nullptr;
}
inline QStringList Labels(const QTreeWidgetItem* parent) {
    QStringList labels;
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i) labels << parent->child(i)->text(0);
    return labels;
}
// The one child of a data source whose tables are not loaded.
inline QStringList NotLoadedLabels(const QString& name) {
    return {"Loading tables of \"" + name + "\""};
}
inline QTreeWidgetItem* Child(const QTreeWidgetItem* parent, const QString& label) {
    for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == label) return parent->child(i);
    return nullptr;
}
inline void Select(CDataSourceView& view, const QList<QTreeWidgetItem*>& items) {
    view.ClearSelection();
    for (QTreeWidgetItem* item : items) item->setSelected(true);
    if (!items.isEmpty()) view.setCurrentItem(items.first(), 0, QItemSelectionModel::NoUpdate);
}

// Stored settings that open the data source without asking, with the user (if any) as its login.
inline void StoreSettings(const QString& dsn, const QString& user = QString(), int askForLogin = 0) {
    TODBCDSrcManager odbc;
    CDSPref settings;
    ASSERT_EQ(odbc.LoadDataSource(dsn, settings), 0) << dsn.toStdString();
    settings.AskForLogin = askForLogin;
    settings.UID = user;
    odbc.StoreDataSource(dsn, settings);
}

class DataSourcePaneTest : public BrowserTest {
  protected:
    void SetUp() override {
        BrowserTest::SetUp();
        catalog = std::make_unique<SqliteCatalog>(Folder());
        catalog->Run("CREATE TABLE customers (id INTEGER PRIMARY KEY, name VARCHAR(40), city VARCHAR(30))");
        catalog->Run("CREATE TABLE Orders (number INTEGER, customer INTEGER, placed DATE)");
        StoreSettings(catalog->dsn);
    }
    void TearDown() override {
        catalog.reset();
        BrowserTest::TearDown();
    }

    std::unique_ptr<SqliteCatalog> catalog;
};
