#pragma once

#include "ActionTestSupport.h"
#include "shell/HeldWrites.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionWindow.h"
#include "platform/MdiChildFrame.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"

#include <QFile>
#include <QFileDevice>

// The program with one editor registered for its action-window template and shop.vaf open in its
// actions window: actions added there open their editor as a double click in the tree does.
template <typename Editor>
class EditorWindowTest : public StartedAppTest {
  protected:
    explicit EditorWindowTest(ResourceId editorTemplate) : template_(editorTemplate) {}

    void SetUp() override {
        SetActionWindowViewFactory(template_, [] { return new Editor; });
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
        path_ = Folder() + "/shop.vaf";
        ASSERT_TRUE(QFile::copy(QString(VESSA_FIXTURES_DIR) + "/actions/shop.vaf", path_));
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
        OpenOwner();
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        SetActionWindowViewFactory(template_, {});
        SetApplicationFileViewFactory({});
    }

    void OpenOwner() {
        owner_ = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path_));
        ASSERT_NE(owner_, nullptr);
        actions_ = dynamic_cast<CActionsWindow*>(owner_->GetView());
        ASSERT_NE(actions_, nullptr);
    }

    CActionItem* Add(int32_t type, const QString& name) { return AddAction(*actions_, type, name); }
    Editor* Open(CActionItem* item) {
        actions_->OpenAction(item);
        return dynamic_cast<Editor*>(item->GetEditorWindow());
    }
    CActionItem* Find(const QString& name) {
        for (CActionItem* item : actions_->GetActionItemList())
            if (item->GetName() == name) return item;
        return nullptr;
    }

    // Saves through the editor, closes the file and opens it again; the action of the name after it.
    CActionItem* SaveAndReopen(Editor* editor, const QString& name) {
        EXPECT_TRUE(RunCommand(editor, FrameworkIds::ID_FILE_SAVE));
        EXPECT_TRUE(AllWritesEnded());
        return Reopen(name);
    }
    // Closes the saved file and opens it again; the action of the name after it.
    CActionItem* Reopen(const QString& name) {
        EXPECT_FALSE(owner_->IsModified());
        owner_->OnCloseDocument();
        FlushDeletes();
        OpenOwner();
        return Find(name);
    }

    // Loads the editor's action once more, now that the editor is bound to its file.
    static void ReloadInto(Editor* editor) {
        editor->LoadAction(editor->GetActionItem(), CActionWindow::ItemListData(editor->GetItemList()));
    }

    void MakeFileReadOnly() {
        QFile::setPermissions(path_,
                              QFile::permissions(path_) & ~QFileDevice::WriteOwner & ~QFileDevice::WriteUser);
        ASSERT_TRUE(owner_->RememberFileStatus());
    }

    ResourceId template_;
    MessageBoxRecorder boxes_;
    QString path_;
    CWinQueryDocument* owner_ = nullptr;
    CActionsWindow* actions_ = nullptr;
};
