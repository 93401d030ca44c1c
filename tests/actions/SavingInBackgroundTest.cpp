// Saving an application file from its window: the file is written off the UI thread while the window goes on
// taking edits, and every route that needs the file on disk waits for the write.
#include "ShopInAppTest.h"
#include "shell/HeldWrites.h"

#include "actions/ActionItem.h"
#include "actions/ActionsWindow.h"
#include "model/ActionTree.h"
#include "model/QuerySpecification.h"
#include "platform/MdiChildFrame.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

class SavingInBackgroundTest : public ShopInAppTest {
  protected:
    void OpenShop() override {
        ShopInAppTest::OpenShop();
        if (document_ != nullptr) path_ = QFile::encodeName(document_->PathName()).toStdString();
    }
    void TearDown() override {
        if (document_ != nullptr) QueryDocument()->SetModified(false);  // leaving asks nothing then
        ShopInAppTest::TearDown();
    }

    // Renames the first top-level action: an edit of the tree.
    void Rename(const QString& name) {
        CActionTreeCtrl& tree = window_->Tree();
        tree.SelectOnly(tree.RootNode()->child(0));
        ASSERT_TRUE(tree.RenameSelected(name));
        ASSERT_TRUE(document_->IsModified());
    }
    // Whether the file on disk holds an action of that name.
    bool FileHolds(const char* name) const {
        TQueryDocument saved;
        EXPECT_EQ(ReadDocument(saved, ReadFileBytes(path_)), 0);
        return saved.FindNodeByName(CText(name), nullptr) != EndNode();
    }

    // The actions of the file on disk, in file order.
    std::vector<std::unique_ptr<TQuerySpecification>> FileActions() const {
        TQueryDocument saved;
        EXPECT_EQ(ReadDocument(saved, ReadFileBytes(path_)), 0);
        std::vector<std::unique_ptr<TQuerySpecification>> actions;
        for (ActionTreeNode* node = saved.GetRootNode(); node != nullptr;
             node = NextSpecificationInTree(node, saved.GetRootNode()))
            actions.emplace_back(node->specification->Clone(nullptr));
        return actions;
    }
    // Saves and waits for the file.
    void Save() {
        ASSERT_TRUE(document_->DoFileSave());
        ASSERT_TRUE(WritesEnded(*document_));
    }

    std::string path_;
};

// Each save writes the edits made since the last one, whatever way they reached the action, and every other
// action exactly as the file held it.
TEST_F(SavingInBackgroundTest, ASaveWritesTheEditedActionsAndTheOthersAsTheyWere) {
    const struct {
        const char* edit;
        std::function<void(CActionItem&)> apply;
    } edits[] = {
        {"comment", [](CActionItem& item) { item.GetSpecification()->SetComment(CText("Edited comment")); }},
        {"page", [](CActionItem& item) { item.GetSpecification()->SetErrorHtml(CText("<p>edited</p>")); }},
        {"push flag",
         [](CActionItem& item) {
             item.GetSpecification()->SetPushFlag(!item.Specification()->GetPushFlag());
         }},
    };
    Save();  // the first save may differ from the file as read; each save after it changes only the edit
    ActionItemList& items = window_->GetActionItemList();
    ASSERT_GE(items.size(), qsizetype(std::size(edits)));
    for (size_t index = 0; index < std::size(edits); ++index) {
        SCOPED_TRACE(edits[index].edit);
        const std::vector<std::unique_ptr<TQuerySpecification>> before = FileActions();
        CActionItem& edited = *items[qsizetype(index)];
        edits[index].apply(edited);
        QueryDocument()->SetModified(true);
        Save();
        const std::vector<std::unique_ptr<TQuerySpecification>> after = FileActions();
        ASSERT_EQ(after.size(), before.size());
        int changed = 0;
        for (size_t at = 0; at < after.size(); ++at) {
            if (after[at]->IsEqual(*before[at])) continue;
            ++changed;
            EXPECT_TRUE(after[at]->IsEqual(*edited.Specification())) << "action " << at;
        }
        EXPECT_EQ(changed, 1);
    }
}

// An action edited while the file is written keeps its edit out of that file and in the next one.
TEST_F(SavingInBackgroundTest, AnActionEditedWhileTheFileIsWrittenIsInTheNextSave) {
    ActionItemList& items = window_->GetActionItemList();
    ASSERT_GE(items.size(), 2);
    const CText comment("Edited while writing");
    {
        HeldWrites held;
        Rename("Written");
        ASSERT_TRUE(document_->DoFileSave());
        ASSERT_TRUE(held.AwaitWrite());
        items[1]->GetSpecification()->SetComment(comment);
        QueryDocument()->SetModified(true);
        held.Release();
        ASSERT_TRUE(WritesEnded(*document_));
    }
    const auto holdsComment = [&] {
        const auto actions = FileActions();
        return std::any_of(actions.begin(), actions.end(), [&](const auto& action) {
            CText text;
            action->GetComment(text);
            return text.EqualCase(comment, true);
        });
    };
    EXPECT_TRUE(FileHolds("Written"));
    EXPECT_FALSE(holdsComment());
    EXPECT_TRUE(document_->IsModified());
    Save();
    EXPECT_TRUE(holdsComment());
    EXPECT_FALSE(document_->IsModified());
}

// The window is saved for the state that was written: an edit made while the file is written keeps it
// modified, and is in the next save.
TEST_F(SavingInBackgroundTest, AnEditWhileTheFileIsWrittenKeepsTheWindowModified) {
    HeldWrites held;
    Rename("Written");
    ASSERT_TRUE(document_->DoFileSave());
    ASSERT_TRUE(held.AwaitWrite());
    Rename("EditedWhileWriting");
    held.Release();
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_TRUE(FileHolds("Written"));
    EXPECT_FALSE(FileHolds("EditedWhileWriting"));
    EXPECT_TRUE(document_->IsModified());
    EXPECT_TRUE(document_->Title().endsWith(" *")) << document_->Title().toStdString();

    ASSERT_TRUE(document_->DoFileSave());
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_TRUE(FileHolds("EditedWhileWriting"));
    EXPECT_FALSE(document_->IsModified());
}

// A write that fails once under way reaches the user and leaves the window modified under its old name.
TEST_F(SavingInBackgroundTest, AFailedWriteReachesTheUserAndKeepsTheWindowModified) {
    const QString original = document_->PathName();
    ASSERT_TRUE(QDir(Folder()).mkdir("gone"));
    const QString target = Folder() + "/gone/shop.vaf";
    MessageBoxRecorder boxes;
    HeldWrites held;
    Rename("Edited");
    ASSERT_TRUE(document_->DoSave(target));
    ASSERT_TRUE(held.AwaitWrite());
    ASSERT_TRUE(QDir(Folder() + "/gone").removeRecursively());  // the new file cannot take its name now
    held.Release();
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_EQ(boxes.texts, QStringList{LoadResourceString(AppFileIds::IDS_SAVE_WRITE_FAILED)
                                           .arg(QDir::toNativeSeparators(target))});
    EXPECT_TRUE(document_->IsModified());
    EXPECT_EQ(document_->PathName(), original);
    EXPECT_FALSE(FileHolds("Edited"));
}

// Every way of closing the window waits for the write under way, and closes it once the file is in place.
TEST_F(SavingInBackgroundTest, ClosingWaitsForTheWriteUnderWay) {
    const struct {
        const char* route;
        std::function<void()> close;
    } cases[] = {
        {"the window's close", [this] { document_->FirstFrame()->close(); }},
        {"the Close command",
         [this] { EXPECT_TRUE(document_->OnCmdMsg(FrameworkIds::ID_FILE_CLOSE, CommandPass::Run, nullptr)); }},
        // Last: the program closes with it.
        {"leaving the program", [this] { EXPECT_FALSE(CloseFrame()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        if (document_ == nullptr) OpenShop();
        MessageBoxRecorder boxes;
        HeldWrites held;
        Rename("Closed");
        ASSERT_TRUE(document_->DoFileSave());
        ASSERT_TRUE(held.AwaitWrite());
        const QPointer<MdiChildFrame> frame(document_->FirstFrame());
        c.close();
        QCoreApplication::processEvents();
        EXPECT_FALSE(frame.isNull()) << "closed before the file was written";
        EXPECT_FALSE(FileHolds("Closed"));
        held.Release();
        ASSERT_TRUE(ProcessEventsUntil([&] { return frame.isNull() || !frame->isVisible(); }));
        FlushDeletes();
        EXPECT_TRUE(FileHolds("Closed"));
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    }
}

// Yes to the question whether to save starts the write; the window closes once it is through.
TEST_F(SavingInBackgroundTest, TheSaveTheCloseQuestionStartsIsWaitedFor) {
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    HeldWrites held;
    Rename("SavedOnClose");
    const QPointer<MdiChildFrame> frame(document_->FirstFrame());
    frame->close();
    ASSERT_EQ(boxes.texts.size(), 1);
    ASSERT_TRUE(held.AwaitWrite());
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.isNull()) << "closed before the file was written";
    held.Release();
    ASSERT_TRUE(ProcessEventsUntil([&] { return frame.isNull() || !frame->isVisible(); }));
    EXPECT_TRUE(FileHolds("SavedOnClose"));
    EXPECT_EQ(boxes.texts.size(), 1);
}

// A save asked for while one is written waits for it: one write at a time, the later state last.
TEST_F(SavingInBackgroundTest, ASecondSaveWaitsForTheFirst) {
    MessageBoxRecorder boxes;
    HeldWrites held;
    Rename("First");
    ASSERT_TRUE(document_->DoFileSave());
    ASSERT_TRUE(held.AwaitWrite());
    Rename("Second");
    ASSERT_TRUE(document_->DoFileSave());
    QCoreApplication::processEvents();
    EXPECT_EQ(held.Held(), 1) << "two writes of the file at once";
    held.Release();
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_EQ(held.Held(), 2);
    EXPECT_TRUE(FileHolds("Second"));
    EXPECT_FALSE(document_->IsModified());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
}

// The file the program has just written is no change from outside, also before the window has heard that
// the write is through.
TEST_F(SavingInBackgroundTest, TheProgramsOwnWriteIsNotOfferedForReload) {
    MessageBoxRecorder boxes;
    const Bytes before = ReadFileBytes(path_);
    {
        HeldWrites held;
        Rename("Written");
        ASSERT_TRUE(document_->DoFileSave());
        ASSERT_TRUE(held.AwaitWrite());
    }
    ASSERT_TRUE(HoldsWithin([&] { return ReadFileBytes(path_) != before; })) << "the file was not written";
    EXPECT_FALSE(window_->CheckForOutsideChange());
    frame_->CheckForOutsideChanges(true);
    ASSERT_TRUE(WritesEnded(*document_));
    EXPECT_FALSE(window_->CheckForOutsideChange());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('\n').toStdString();
    EXPECT_FALSE(document_->IsModified());
}

}  // namespace
