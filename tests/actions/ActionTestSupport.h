#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionsWindow.h"
#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/DataFile.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/SpecificationServer.h"
#include "shell/VessaDocument.h"

using Bytes = std::vector<uint8_t>;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline Bytes ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::filesystem::path ActionFixture(const char* name) {
    return std::filesystem::path(VESSA_FIXTURES_DIR) / "actions" / name;
}

// Reads an application file into the document, as the editor opens it.
inline int16_t ReadDocument(TQueryDocument& document, const Bytes& bytes) {
    auto* image = static_cast<uint8_t*>(malloc(bytes.size() + 1));
    if (!bytes.empty()) memcpy(image, bytes.data(), bytes.size());
    TDataFile file(image, static_cast<int32_t>(bytes.size()));
    TQuerySpecificationServer server(0);
    const int16_t status = document.ReadApplicationFile(&file, &server, nullptr, false);
    file.Close();
    return status;
}

inline QString NameOf(const TQuerySpecification* specification) {
    const CText& name = specification->Name();
    return name.IsEmpty() ? QString() : QString::fromUtf8(name.GetText(), name.GetCharacterCount());
}

inline QString ParentNameOf(const TQuerySpecification* specification) {
    const CText& name = specification->ParentName();
    return name.IsEmpty() ? QString() : QString::fromUtf8(name.GetText(), name.GetCharacterCount());
}

// An actions window over a document of its own, attached to an editable document object.
class ActionsWindowFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        document.AddView(&window);
        window.SetQueryDocument(&queryDocument);
    }
    void TearDown() override { document.RemoveView(&window); }

    // The labels of the tree in pre-order, children indented by two blanks per level.
    QStringList TreeOutline() {
        QStringList lines;
        Outline(window.Tree().RootNode(), 0, lines);
        return lines;
    }

    TQueryDocument queryDocument;
    CVessaDocument document;
    CActionsWindow window;

  private:
    static void Outline(QTreeWidgetItem* node, int depth, QStringList& lines) {
        lines << QString(depth * 2, ' ') + node->text(0);
        for (int i = 0; i < node->childCount(); ++i) Outline(node->child(i), depth + 1, lines);
    }
};

// A new action of the type in the window's list, placed last under the parent (the root when null).
inline CActionItem* AddAction(CActionsWindow& window, int32_t type, const QString& name,
                              QTreeWidgetItem* parent = nullptr) {
    CActionItem* item = window.Tree().NewActionItem(type, name).release();
    window.GetActionItemList().append(item);
    window.Tree().InsertActionItem(item, parent != nullptr ? parent : window.Tree().RootNode());
    return item;
}
