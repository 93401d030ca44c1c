#pragma once

// Shared by the builders' tests: builder templates in place of the Snippets pane, a current catalog in
// place of the Data Sources pane, message boxes answered and recorded, and the hand-written golden pages.

#include "browser/common/CatalogInfo.h"
#include "builders/PageInfo.h"
#include "platform/MdiFrameWindow.h"
#include "platform/MessageBox.h"
#include "platform/QtTestEnvironment.h"
#include "platform/WindowMessages.h"
#include "shell/services/DataSourceBrowserServices.h"
#include "shell/services/SnippetServices.h"

#include <gtest/gtest.h>
#include <QFile>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Short builder templates whose texts show where each one lands.
class TestSnippets : public ISnippetView {
  public:
    TestSnippets() {
        for (int32_t id : {6300, 6301, 6302, 6400, 6401, 6402, 6403, 6404, 6405, 6406, 6407, 6408, 6409})
            texts[id] = "[" + QByteArray::number(id) + "]";
    }
    bool GetSnippetText(int32_t resourceId, QByteArray& text) const override {
        auto found = texts.find(resourceId);
        if (found == texts.end()) return false;
        text = found->second;
        return true;
    }
    void ClearColumnSnippets() override {}
    void FillColumnSnippets(const QStringList&) override {}

    std::map<int32_t, QByteArray> texts;
};

// The four-character code of a text of four characters.
// The first pane of the main window's status bar, where the program tells what a command did.
inline QString MainStatusText() {
    auto* frame = dynamic_cast<MdiFrameWindow*>(MainWindow());
    return frame != nullptr ? frame->PaneText(0) : QStringLiteral("no main window");
}

// What the status bar says after Build Actions built these actions, or nothing.
inline QString BuildOutcomeText(const QStringList& built) {
    return built.isEmpty() ? QStringLiteral("No actions were built.")
                           : QStringLiteral("Built %1 actions: %2").arg(built.size()).arg(built.join(", "));
}

inline uint32_t Code(const char* text) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

struct CatalogColumn {
    const char* name;
    const char* type;
    int32_t length = 0;
    bool key = false;
};

// The current data source's catalog while it lives.
class TestCatalog : public IDataSourceBrowser {
  public:
    TestCatalog() { SetDataSourceBrowser(this); }
    ~TestCatalog() override { SetDataSourceBrowser(nullptr); }

    CTableInfo* AddTable(const QString& owner, const QString& name,
                         std::initializer_list<CatalogColumn> columns) {
        auto table = std::make_unique<CTableInfo>();
        table->SetOwner(owner);
        table->SetName(name);
        for (const CatalogColumn& each : columns) {
            auto column = std::make_unique<CColumnInfo>();
            column->SetName(QString::fromUtf8(each.name));
            column->SetTableName(name);
            column->SetTypeCode(static_cast<int32_t>(Code(each.type)));
            column->SetLength(each.length);
            column->SetPrimaryKey(each.key);
            table->AddColumn(std::move(column));
        }
        tables.push_back(std::move(table));
        return tables.back().get();
    }

    bool IsDataSourceOpen(const CDSPref&) override { return true; }
    void OpenDataSource(const CDSPref&, DataSourceOpened opened) override {
        if (opened) opened(true);
    }
    void SelectDataSource(const CDSPref&) override {}
    const TableList* CurrentTables() override { return &tables; }
    bool ChooseDataSource(QWidget*, CDSPref&) override { return false; }
    QString GetDataSourceDescription(const QString&) override { return QString(); }

    TableList tables;
};

// Answers every message box with OK and keeps its text while it lives.
class MessageRecorder {
  public:
    MessageRecorder() {
        previous_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            texts << request.text;
            return IDOK;
        });
    }
    ~MessageRecorder() { SetMessageBoxResponder(previous_); }
    QStringList texts;

  private:
    MessageBoxResponder previous_;
};

// The bytes of a generated text.
inline std::string Bytes(const QString& text) {
    return text.toStdString();
}

// A golden text of a fixture file: each entry is a line "== name", the text's bytes, and a line feed (the
// generated texts hold none).
inline std::string Golden(const char* file, const std::string& name) {
    QFile fixture(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/builders/" + file));
    EXPECT_TRUE(fixture.open(QIODevice::ReadOnly)) << file;
    const std::string content = fixture.readAll().toStdString();
    const std::string marker = "== " + name + "\n";
    const size_t start = content.find(marker);
    if (start == std::string::npos) {
        ADD_FAILURE() << "no entry " << name << " in " << file;
        return "";
    }
    const size_t from = start + marker.size();
    return content.substr(from, content.find('\n', from) - from);
}

// A column of a page, stored under the next key in display order.
inline TColumnInfo* Add(TInfoBase& page, std::unique_ptr<TColumnInfo> column) {
    const int32_t key = page.columns.GetCount() + 1;
    TColumnInfo* added = column.get();
    page.AddColumn(std::move(column), key);
    const int32_t count = page.columnOrder.GetCount();
    TKeyOrder order;
    order.SetCount(count + 1);
    for (int32_t i = 0; i < count; ++i) order.SetKey(i, page.columnOrder.GetKey(i));
    order.SetKey(count, key);
    page.columnOrder = std::move(order);
    return added;
}

inline std::unique_ptr<TColumnInfo> Column(const char* table, const char* name, const char* type,
                                           int32_t length = 0, int32_t key = 0) {
    return std::make_unique<TColumnInfo>(QString::fromUtf8(table), QString::fromUtf8(name), length,
                                         static_cast<int32_t>(Code(type)), key);
}

// Record bytes written by hand: texts at their offsets, integers little-endian (the machine's order).
class RecordBytes {
  public:
    explicit RecordBytes(size_t size) : bytes_(size, 0) {}
    RecordBytes& Text(size_t offset, const std::string& text) {
        std::memcpy(bytes_.data() + offset, text.data(), text.size());
        return *this;
    }
    RecordBytes& Clear(size_t offset, size_t size) {
        std::memset(bytes_.data() + offset, 0, size);
        return *this;
    }
    RecordBytes& Int(size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        return *this;
    }
    template <class Record>
    void ExpectEqual(const Record& record) const {
        ASSERT_EQ(sizeof(Record), bytes_.size());
        const auto* actual = reinterpret_cast<const uint8_t*>(&record);
        for (size_t i = 0; i < bytes_.size(); ++i) ASSERT_EQ(actual[i], bytes_[i]) << "byte " << i;
    }
    template <class Record>
    Record As() const {
        Record record;
        std::memcpy(&record, bytes_.data(), sizeof(Record));
        return record;
    }

  private:
    std::vector<uint8_t> bytes_;
};
