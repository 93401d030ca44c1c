/*
 * Starts the application for each test with a fresh copy of the fixture file in the test's folder,
 * opens it as the owner document and keeps its actions window at hand. The window factories are
 * global, so SetUp fills them before the file is opened and TearDown empties them after the base
 * class has torn down. AddAction extends the open file, Children turns a part of its tree into
 * comparable lines, and Open leads from an action to its builder view.
 */
#pragma once

// The program with the Search Builder registered for its template and shop.vaf open in its actions
// window, for the tests of the Search Builder's window and Build Actions.

#include "BuilderTestSupport.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionsWindow.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderChildWnd.h"
#include "builders/SearchBuilderView.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QFile>
#include <QFileDevice>

// A new action of the type, placed last under the parent (the root when null).
inline CActionItem* AddAction(CActionsWindow& window, int32_t type, const QString& name,
                              QTreeWidgetItem* parent = nullptr) {
    // release() gives up the smart pointer's hold, because the item must outlive this call in the
    // window's list and tree.
    CActionItem* item = window.Tree().NewActionItem(type, name).release();
    window.GetActionItemList().append(item);
    window.Tree().InsertActionItem(item, parent != nullptr ? parent : window.Tree().RootNode());
    return item;
}

// The labels under the node in pre-order, children indented by two blanks per level.
inline QStringList Children(QTreeWidgetItem* node, int depth = 0) {
    QStringList lines;
    for (int i = 0; i < node->childCount(); ++i) {
        lines << QString(depth * 2, ' ') + node->child(i)->text(0);
        // A child's own subtree follows it directly, so a branch IfList holding RecordList reads
        // IfList, then RecordList indented by two blanks.
        lines << Children(node->child(i), depth + 1);
    }
    return lines;
}

class SearchBuilderAppTest : public StartedAppTest {
  public:
    void SetUp() override {
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        SetBuilderWindowFactories(
            AppIds::IDR_SEARCH_BUILDER, [] { return new TSearchBuilder; },
            [] { return new CMDIChildSearchBuilderWnd; }, [] { return new CSearchBuilderView; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
        path = Folder() + "/shop.vaf";
        ASSERT_TRUE(QFile::copy(QString::fromStdString(FixturePath()), path));
        // The copy can take over a read-only mode from the fixture, and the tests that build need
        // a writable file.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        OpenOwner();
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        SetBuilderWindowFactories(AppIds::IDR_SEARCH_BUILDER, {}, {}, {});
        SetApplicationFileViewFactory({});
    }
    // SetUp asks for this path before it opens the file, so an override is enough to test another
    // one.
    virtual std::string FixturePath() const { return std::string(VESSA_FIXTURES_DIR) + "/actions/shop.vaf"; }

    void OpenOwner() {
        owner = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path));
        ASSERT_NE(owner, nullptr);
        actions = dynamic_cast<CActionsWindow*>(owner->GetView());
        ASSERT_NE(actions, nullptr);
    }
    CActionItem* Find(const QString& name) const {
        for (CActionItem* item : actions->GetActionItemList())
            if (item->GetName() == name) return item;
        return nullptr;
    }
    CSearchBuilderView* Open(CActionItem* item) {
        actions->OpenAction(item);
        // Null when the item's editor window is not a Search Builder view.
        return dynamic_cast<CSearchBuilderView*>(item->GetEditorWindow());
    }
    void MakeFileReadOnly() {
        QFile::setPermissions(path,
                              QFile::permissions(path) & ~QFileDevice::WriteOwner & ~QFileDevice::WriteUser);
        ASSERT_TRUE(owner->RememberFileStatus());
    }

    MessageBoxRecorder boxes;
    QString path;
    CWinQueryDocument* owner = nullptr;
    CActionsWindow* actions = nullptr;
};
