/*
 * Checks that the text of application files keeps its encoding from opening through editing to
 * saving, for a windows-1252 file and a UTF-8 one. A test opens a copy of a fixture in the started
 * program with an actions window as its view, works on the tree or the file comment, saves, and
 * compares the saved bytes or reads them into a fresh document. Open closes the document of the
 * case before, so one document is open at a time.
 */
#include "ActionTestSupport.h"
#include "shell/HeldWrites.h"
#include "shell/AppTestSupport.h"

#include "platform/ModelText.h"
#include "shell/DocTemplates.h"

#include <QFile>

namespace {

QByteArray FixtureBytes(const char* name) {
    QFile file(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/appfile/" + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray SavedBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray BytesOf(const CText& text) {
    // The character count sets the length, not a terminator, and an empty text gives an empty
    // array without a look at its characters.
    return text.IsEmpty() ? QByteArray() : QByteArray(text.GetText(), text.GetCharacterCount());
}

// The program with application files opening into actions windows.
class ActionNamesTest : public StartedAppTest {
  protected:
    // The factory must be in place before the program starts and opens documents; TearDown takes
    // it out after the program has ended.
    void SetUp() override {
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
    }
    void TearDown() override {
        Close();
        StartedAppTest::TearDown();
        SetApplicationFileViewFactory(nullptr);
    }
    // Opens a copy of the fixture; its path.
    QString Open(const char* fixture) {
        Close();
        const QString path = WriteFile(fixture, FixtureBytes(fixture));
        document_ = application_->OpenDocumentFile(path);
        EXPECT_NE(document_, nullptr) << fixture;
        window_ = document_ != nullptr ? dynamic_cast<CActionsWindow*>(document_->Views().first()) : nullptr;
        EXPECT_NE(window_, nullptr) << fixture;
        return path;
    }
    // Does nothing when no document is open, so both Open and TearDown may call it. The pending
    // deletes are run here, so the old window is gone before the next file opens.
    void Close() {
        if (document_ == nullptr) return;
        document_->SetModifiedFlag(false);
        document_->OnCloseDocument();
        FlushDeletes();
        document_ = nullptr;
        window_ = nullptr;
    }

    Document* document_ = nullptr;
    CActionsWindow* window_ = nullptr;
};

TEST_F(ActionNamesTest, OpeningAndSavingKeepEveryByteInEitherEncoding) {
    for (const char* fixture : {"shop-windows-1252.vaf", "shop-utf8.vaf"}) {
        const QString path = Open(fixture);
        ASSERT_NE(window_, nullptr);
        CActionTreeCtrl& tree = window_->Tree();
        EXPECT_EQ(tree.RootNode()->child(0)->text(0), QString::fromUtf8("Caf\xc3\xa9")) << fixture;
        // The literal is in two pieces because a hex escape takes in all hex digits after it, and
        // would swallow both letters f.
        EXPECT_EQ(tree.RootNode()->child(1)->child(0)->text(0), QString::fromUtf8("\xc3\x96"
                                                                                  "ffnen"));

        ASSERT_TRUE(document_->DoSave(document_->PathName())) << fixture;
        // The file is read back after the writes have ended, or the comparison could see a
        // half-written one.
        EXPECT_TRUE(AllWritesEnded());
        EXPECT_TRUE(SavedBytes(path) == FixtureBytes(fixture)) << fixture;

        // An edited comment is stored back in the encoding it came in.
        TQueryDocument* queryDocument = window_->GetQueryDocument();
        CText comment;
        queryDocument->GetComment(comment);
        const QByteArray before = BytesOf(comment);
        // The added mark is one byte in either encoding, so the stored comment must be the old
        // bytes plus that one.
        window_->SetFileComment(TextToString(comment) + "!");
        queryDocument->GetComment(comment);
        EXPECT_EQ(BytesOf(comment), before + "!") << fixture;
    }
}

TEST_F(ActionNamesTest, ARenameStoresWholeCharactersInTheEncodingOfTheName) {
    const QString acute = QString::fromUtf8("\xc3\xa9");
    const QString menu = QString::fromUtf8("Men\xc3\xbc");
    // A name is limited in bytes, not letters, so the encoding decides what fits. In windows-1252
    // the menu name and 20 more letters take 4 + 20 = 24 bytes and stay whole, while 40 letters
    // are cut to 31.
    const struct {
        const char* fixture;
        QString typed;
        bool renamed;
        QString shown;
        QByteArray stored;
    } cases[] = {
        // 20 letters of two bytes each: the 31 bytes of a name hold 15 of them.
        {"shop-utf8.vaf", acute.repeated(20), true, acute.repeated(15), QByteArray("\xc3\xa9").repeated(15)},
        {"shop-windows-1252.vaf", menu + acute.repeated(20), true, menu + acute.repeated(20),
         "Men\xfc" + QByteArray("\xe9").repeated(20)},
        {"shop-windows-1252.vaf", acute.repeated(40), true, acute.repeated(31),
         QByteArray("\xe9").repeated(31)},
        // A snowman has no windows-1252 byte: the rename is refused.
        {"shop-windows-1252.vaf", QString::fromUtf8("Men\xe2\x98\x83"), false, menu, "Men\xfc"},
    };
    for (const auto& c : cases) {
        const QString path = Open(c.fixture);
        ASSERT_NE(window_, nullptr);
        CActionTreeCtrl& tree = window_->Tree();
        QTreeWidgetItem* group = tree.FindNodeByName(menu);
        ASSERT_NE(group, nullptr);
        tree.SelectOnly(group);
        EXPECT_EQ(tree.RenameSelected(c.typed), c.renamed) << c.fixture;
        EXPECT_EQ(group->text(0), c.shown);

        // Saved after a refused rename too: the old name must then be found in the file.
        ASSERT_TRUE(document_->DoSave(document_->PathName()));
        EXPECT_TRUE(AllWritesEnded());
        const QByteArray saved = SavedBytes(path);
        TQueryDocument back;
        ASSERT_EQ(ReadDocument(back, ::Bytes(saved.begin(), saved.end())), 0) << c.fixture;
        const ActionTreeNode* stored = back.FindNodeByName(CText(c.stored.constData()), nullptr);
        // The search answers a miss with EndNode(), so the check compares with that and not with
        // null.
        ASSERT_NE(stored, EndNode()) << c.shown.toStdString();
        EXPECT_EQ(BytesOf(stored->specification->Name()), c.stored);
        ASSERT_NE(stored->firstChild, nullptr);  // the group's body follows it by its parent name
        EXPECT_EQ(BytesOf(stored->firstChild->specification->ParentName()), c.stored);
    }
}

}  // namespace
