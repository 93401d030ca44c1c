/*
 * Drives the text editor through the started program: files are opened as documents, edited
 * through their view's editor window, saved, printed, split into panes and closed, and the bytes,
 * titles and commands that result are compared. The fixture installs the editor windows before the
 * program starts and hands out documents and views. Saves write off the UI thread, so a test waits
 * for WritesEnded before it reads a file back. File dialogs and message boxes are answered by
 * responders that a test sets before the step that asks. Helpers that act inside a modal dialog or
 * menu are likewise armed before the call that opens it.
 */
#include "shell/AppTestSupport.h"
#include "shell/HeldWrites.h"

#include "EditWindowTestSupport.h"
#include "LayoutCheck.h"
#include "OpenQuestion.h"
#include "SearchedWindows.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <Qsci/qsciprinter.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "controls/resources/ControlIds.h"
#include "editors/EditorChildFrames.h"
#include "editors/EditorWindows.h"
#include "editors/HTMLEditCtrl.h"
#include "editors/SyntaxColorLexer.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "editors/TextSplitterWnd.h"
#include "editors/resources/EditorIds.h"
#include "platform/DocTemplate.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/OptionsGeneralPage.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/FindServices.h"

namespace {

// Fills a menu that is never shown and returns the action texts in menu order. The texts keep
// their mnemonic ampersand, so callers look for "Insert &Placeholder" and not for the words as the
// user reads them. withPlaceholder is passed straight on to BuildContextMenu.
QStringList MenuCommands(CTextEditWindow& editor, bool withPlaceholder) {
    QMenu menu;
    editor.BuildContextMenu(menu, withPlaceholder);
    QStringList texts;
    for (QAction* action : menu.actions()) texts << action->text();
    return texts;
}

// The program with the text editor and the HTML window installed.
class TextEditorTest : public StartedAppTest {
  protected:
    // The editor windows are installed before the base class starts the program, and TearDown
    // undoes the two steps in reverse: the program ends first, then the windows are removed. Keep
    // both orders together when changing either.
    void SetUp() override {
        InstallEditorWindows();
        StartedAppTest::SetUp();
    }
    void TearDown() override {
        // The responders set by the tests capture locals of the test body by reference. Those
        // locals are gone by now, so the responder is cleared before the base class closes
        // documents that might ask for a file name.
        SetFileDialogResponder({});
        // Documents left modified are closed without saving.
        MessageBoxRecorder discard;
        StartedAppTest::TearDown();
        RemoveEditorWindows();
    }
    // A path that does not open as a text document gives a non-fatal failure and a null result.
    // The test goes on running after that, which is why callers check the pointer with ASSERT_NE
    // before they use it.
    CTextEditDocument* Open(const QString& path) {
        auto* document = dynamic_cast<CTextEditDocument*>(application_->OpenDocumentFile(path));
        EXPECT_NE(document, nullptr);
        return document;
    }
    // A new, untitled text file in the main window, shown and active.
    CTextEditDocument* NewTextFileInTheActiveWindow() {
        // The template is looked up by its resource id, and null is returned when none matches or
        // when the main window does not become active. The wait matters: the tests using this
        // expect keyboard focus in the new editor, and focus needs an active window.
        DocTemplate* textTemplate = nullptr;
        for (DocTemplate* each : application_->DocTemplates())
            if (each->Id() == AppIds::IDR_TEXT_TXT) textTemplate = each;
        if (textTemplate == nullptr) return nullptr;
        frame_->show();
        QApplication::setActiveWindow(frame_);
        if (!QTest::qWaitForWindowActive(frame_)) return nullptr;
        return dynamic_cast<CTextEditDocument*>(textTemplate->OpenDocumentFile(QString()));
    }
    // Takes the first of the document's views and dereferences the cast unchecked, so the document
    // must have a view and that view must be a CTextEditView. For a split window it gives just one
    // of the panes.
    static CTextEditView& ViewOf(CTextEditDocument* document) {
        return *dynamic_cast<CTextEditView*>(document->Views().first());
    }
};

// Every encoding with every line-end form: opened, shown, coloured again and closed without an edit, a
// file is never marked modified and keeps its bytes; a save writes them back unchanged.
TEST_F(TextEditorTest, UneditedFilesOfEveryEncodingAndLineEndStayByteForByte) {
    // The first line is not valid UTF-8, since E9 is followed by a space where a continuation byte
    // would have to stand. It also holds 81 and 9D, which have no character in windows-1252 and
    // still have to come back unchanged.
    const struct {
        const char* name;
        QByteArray line;
    } encodings[] = {
        {"windows-1252", QByteArray("<P>caf\xE9 na\xEFve \x80\x81\x9D\xFF")},
        {"utf-8", QByteArray("<P>caf\xC3\xA9 \xE2\x82\xAC <@VAR x>")},
        {"ascii", QByteArray("<P>plain")},
    };
    // Each form lists three ends because the file is made of three copies of the encoding's line.
    // "none at the end" with the ascii line gives "<P>plain", CR LF, "<P>plain", CR LF,
    // "<P>plain"; "mixed" puts all three kinds of line end into one file.
    const struct {
        const char* name;
        QList<QByteArray> ends;
    } lineEnds[] = {
        {"CR LF", {"\r\n", "\r\n", "\r\n"}},
        {"LF", {"\n", "\n", "\n"}},
        {"CR", {"\r", "\r", "\r"}},
        {"mixed", {"\r\n", "\n", "\r"}},
        {"none at the end", {"\r\n", "\r\n", ""}},
        {"blank lines", {"\r", "\r\r", "\n\n"}},
    };
    for (const auto& encoding : encodings) {
        for (const auto& form : lineEnds) {
            SCOPED_TRACE(std::string(encoding.name) + ", " + form.name);
            QByteArray bytes;
            for (const QByteArray& end : form.ends) bytes += encoding.line + end;
            const QString path = WriteFile("sweep.htm", bytes);
            CTextEditDocument* document = Open(path);
            ASSERT_NE(document, nullptr);
            CTextEditView& view = ViewOf(document);
            // Applying the options and colouring the whole text (from 0 to -1, the end) both work
            // on the component without changing a character. Neither may set the modified state of
            // the document or of the buffer, or closing would ask to save an untouched file.
            document->ApplyOptions();
            view.Editor().SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
            EXPECT_FALSE(document->IsModified());
            EXPECT_FALSE(view.Editor().IsBufferModified());
            QByteArray shown;
            ASSERT_TRUE(view.Editor().FileBytes(&shown));
            EXPECT_EQ(shown, bytes);
            // Set up before the close so that a question about saving would be caught and recorded
            // instead of waiting for a user.
            MessageBoxRecorder boxes;
            document->OnCloseDocument();
            EXPECT_TRUE(boxes.texts.isEmpty()) << "closing asks nothing";
            EXPECT_EQ(ReadBytes(path), bytes);

            // The second round saves without an edit. That sends the bytes through reading and
            // writing back, where a conversion that loses something would show even though the
            // first round, which wrote nothing, passed.
            document = Open(path);
            ASSERT_NE(document, nullptr);
            ASSERT_TRUE(document->DoFileSave());
            ASSERT_TRUE(WritesEnded(*document));
            EXPECT_EQ(ReadBytes(path), bytes);
            document->OnCloseDocument();
        }
    }
}

// Each text gets a two-byte character at its middle byte, and the window's answer is compared with
// a count made line by line. With "a" the insertion is at 1 / 2 = 0 and gives three bytes but two
// characters, so the answer is 2. A text added here must not have its middle inside a multi-byte
// character.
TEST_F(TextEditorTest, TheLongestLineCountsCharactersWithTheLineEndWhereverTheEditsLeftTheText) {
    const QByteArray texts[] = {"",   "a", "ab\r\ncd\r\nxyz", "caf\xC3\xA9\r\nabcd", "a\rbbbbb\r\ncc\n\n",
                                "x\r"};
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        CTextEditDocument* document = Open(WriteFile("long.txt", text));
        ASSERT_NE(document, nullptr);
        CTextEditWindow& editor = ViewOf(document).Editor();
        // An edit in the middle moves the component's gap there, inside a line.
        editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(text.size() / 2),
                             "\xC3\xA9");
        long expected = 0;
        for (int line = 0; line < editor.lines(); ++line) {
            // SCI_LINELENGTH is in bytes and includes the line end, so start and end enclose the
            // whole line with its end. The characters between them are then counted, which makes a
            // two-byte letter count once.
            const long start = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
            const long end = start + editor.SendScintilla(QsciScintillaBase::SCI_LINELENGTH, line);
            expected =
                std::max(expected, editor.SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, start, end));
        }
        EXPECT_EQ(editor.LongestLineLength(), expected);
        document->OnCloseDocument();
    }
}

// The longest line in characters, counted line by line from the component's own lines.
long LongestLineCounted(CTextEditWindow& editor) {
    // Counts afresh on every call and keeps nothing between calls, so it can serve as the
    // reference for the length that the window keeps up to date.
    long longest = 0;
    for (int line = 0; line < editor.lines(); ++line) {
        const long start = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        const long end = start + editor.SendScintilla(QsciScintillaBase::SCI_LINELENGTH, line);
        longest = std::max(longest, editor.SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, start, end));
    }
    return longest;
}

// An editor that can stand alone in a test: it answers AskEditable with yes itself, so edits go
// through although no document or parent window is there to be asked.
class PlainEditor : public CTextEditWindow {
  protected:
    bool AskEditable() override { return true; }
};

// The longest line is kept as the text changes rather than counted again: it follows every kind of edit,
// several between two questions, line ends split and joined, in the window that edits and in another
// showing the same text.
TEST_F(TextEditorTest, TheLongestLineFollowsEveryEdit) {
    // Offsets to start from: CR at 2, "cd" at 3, CR LF at 5 and 6, "efgh" at 7, LF at 11, "ij" at
    // 12, 14 bytes in all. The lone CR at 2 is what the first edits work on: LF inserted at 3
    // joins it into one line end, and "x" at 3 splits the pair again.
    CTextEditDocument* document = Open(WriteFile("edits.txt", "ab\rcd\r\nefgh\nij"));
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = ViewOf(document).Editor();
    PlainEditor other;
    // The second window shows the same text rather than a copy, so an edit made through either has
    // to reach the longest line kept by both. The last edit below is made through this one for
    // that reason.
    other.ShareTextOf(editor);
    const auto insert = [&](long at, const char* text) {
        editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), text);
    };
    const auto remove = [&](long at, long length) {
        editor.SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(at), length);
    };
    // Read anew at each use, because the length changes with every edit. In remove(end() - 10, 10)
    // the start is computed before the removal, so exactly the last ten bytes go.
    const auto end = [&] { return long(editor.length()); };
    // The rows are steps of one sequence, not separate cases: each works on the text the one
    // before it left, and the undo and redo rows rely on the edit just made. For example the last
    // line "ij" grows to 18 characters, loses 10, and is then split four bytes before its end.
    // Inserting or moving a row shifts what the later offsets hit.
    const struct {
        const char* edit;
        std::function<void()> run;
    } edits[] = {
        {"a line feed after a lone carriage return makes one line end", [&] { insert(3, "\n"); }},
        {"a character between them splits it again", [&] { insert(3, "x"); }},
        {"deleting it joins them", [&] { remove(3, 1); }},
        {"the longest line grows at the end", [&] { insert(end(), "klmnopqrstuvwxyz"); }},
        {"and loses its end", [&] { remove(end() - 10, 10); }},
        {"the longest line split in two", [&] { insert(end() - 4, "\r\n"); }},
        {"several edits before the question",
         [&] {
             insert(0, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), remove(2, 2),
                 insert(0, "\n");
         }},
        {"undo", [&] { editor.undo(); }},
        {"redo", [&] { editor.redo(); }},
        {"a block of many lines pasted into a line, counted again in one pass",
         [&] { insert(5, QByteArray("l\xC3\xA9ne\r\n").repeated(100).append("tail").constData()); }},
        {"and taken out again", [&] { editor.undo(); }},
        {"a replaced range across lines",
         [&] { editor.ReplaceFileBytesChecked("ab\nabcdefghijklmnopqrstuvwxyz\r"); }},
        {"everything deleted", [&] { remove(0, end()); }},
        {"a text loaded", [&] { editor.SetFileBytes("one\ntwo lines\n"); }},
        {"typed into the other window",
         [&] { other.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "a much longer first line\n"); }},
    };
    // Both windows are asked after each row, and just once per row, so the row that makes three
    // edits tests that the kept length survives several changes between two questions.
    for (const auto& e : edits) {
        e.run();
        EXPECT_EQ(editor.LongestLineLength(), LongestLineCounted(editor)) << e.edit;
        EXPECT_EQ(other.LongestLineLength(), LongestLineCounted(other)) << e.edit;
    }
    // The text has been edited, so closing would ask about saving; the recorder answers in the
    // user's place.
    MessageBoxRecorder discard;
    document->OnCloseDocument();
}

// Whichever way a text is put in whole, it replaces the text and its undo steps: it is unmodified with
// nothing to undo, and the edits typed after it are recorded, undone back to it byte for byte and redone.
TEST_F(TextEditorTest, AnEditAfterALoadedTextIsUndoneBackToIt) {
    // The CR LF line ends and the exact byte comparisons below show that loading and undoing leave
    // the line ends as they were.
    const QByteArray loaded("<P>loaded\r\ntext\r\n");
    const struct {
        const char* route;
        std::function<void(CTextEditWindow&)> load;
    } routes[] = {
        {"a file's bytes", [&](CTextEditWindow& editor) { editor.SetFileBytes(loaded); }},
        {"a whole text", [&](CTextEditWindow& editor) { editor.SetWholeText(QString::fromUtf8(loaded)); }},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        PlainEditor editor;
        editor.SetFileBytes("an earlier text");
        // Leaves an undo step and a modified state behind, so the checks after the load show that
        // both were dropped and not that they were missing from the start.
        Type(&editor, QStringLiteral("typed "));
        r.load(editor);
        EXPECT_EQ(editor.Utf8Bytes(), loaded.toStdString());
        EXPECT_FALSE(editor.CanUndoChanges());
        EXPECT_FALSE(editor.IsBufferModified());
        // Offset 9 is the end of the first line, after the 3 bytes of "<P>" and the 6 of "loaded".
        // The typed letters land before the CR LF and give "<P>loadedxy".
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 9L);
        Type(&editor, QStringLiteral("x"));
        Type(&editor, QStringLiteral("y"));
        const std::string typed = "<P>loadedxy\r\ntext\r\n";
        EXPECT_EQ(editor.Utf8Bytes(), typed);
        // The two letters may be kept as one undo step or as two, so the loops that follow run
        // until nothing is left to undo or redo instead of counting steps.
        EXPECT_TRUE(editor.IsBufferModified());
        while (editor.CanUndoChanges()) editor.EditUndo();
        EXPECT_EQ(editor.Utf8Bytes(), loaded.toStdString());
        EXPECT_FALSE(editor.IsBufferModified());
        while (editor.CanRedoChanges()) editor.EditRedo();
        EXPECT_EQ(editor.Utf8Bytes(), typed);
    }
}

// Makes inputMethodQuery public, so the test can ask directly what an input method would ask.
class InputMethodEditor : public PlainEditor {
  public:
    using CTextEditWindow::inputMethodQuery;
};

// An input method reads the text around the caret after each key: the caret's line, at most so many
// characters on each side of the caret, never the whole text of a page without blank lines; the caret and
// the anchor count its characters.
TEST_F(TextEditorTest, InputMethodsReadTheCaretsLineAroundTheCaret) {
    // The last case depends on this limit being smaller than 300. The wide line has 300 characters
    // on each side of the caret, apart from the bar, and the expected piece is cut kSide
    // characters to the left and right of it. Its accented letters take two bytes each, so the
    // caret is at byte 600 but at character 300.
    constexpr long kSide = CTextEditWindow::kSurroundingCharacters;
    const QString wide = QString(300, u'\u00e9') + QStringLiteral("|") + QString(300, u'x');
    // cursor and anchor count UTF-16 units within the surrounding text, not within the whole text.
    // In "two three", which starts at 4, a caret at 10 gives 6 and an anchor at 6 gives 2. An
    // anchor on an earlier line is reported as 0, the start of the piece. The character outside
    // the basic plane counts two, so the caret after "a" and that character is at 3.
    const struct {
        const char* what;
        QString text;
        QString caretBefore;   // the text before the caret
        QString anchorBefore;  // the text before the anchor
        QString surrounding;
        int cursor;
        int anchor;
    } cases[] = {
        {"a line among lines", QStringLiteral("one\ntwo three\nfour"), QStringLiteral("one\ntwo "),
         QStringLiteral("one\ntwo "), QStringLiteral("two three"), 4, 4},
        {"an anchor on the line", QStringLiteral("one\ntwo three\nfour"), QStringLiteral("one\ntwo th"),
         QStringLiteral("one\ntw"), QStringLiteral("two three"), 6, 2},
        {"an anchor on another line", QStringLiteral("one\ntwo three\nfour"), QStringLiteral("one\ntwo"),
         QStringLiteral("o"), QStringLiteral("two three"), 3, 0},
        {"a character outside the basic plane", QStringLiteral("a\U0001F600b\r\nc"),
         QStringLiteral("a\U0001F600"), QStringLiteral("a\U0001F600"), QStringLiteral("a\U0001F600b"), 3, 3},
        {"a long line", wide, wide.left(300), wide.left(300), wide.mid(300 - kSide, 2 * kSide), int(kSide),
         int(kSide)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InputMethodEditor editor;
        editor.SetWholeText(c.text);
        // The component places the caret by UTF-8 bytes while the cases are written as text, so
        // the text before a place is converted and measured. "a" with the character outside the
        // basic plane is 3 units but 5 bytes.
        const auto bytes = [](const QString& text) { return long(text.toUtf8().size()); };
        // SCI_SETSEL takes the anchor first and the caret second. Swapping them would still select
        // the same text but would exchange the two expected positions.
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, bytes(c.anchorBefore), bytes(c.caretBefore));
        EXPECT_EQ(editor.inputMethodQuery(Qt::ImSurroundingText).toString(), c.surrounding);
        EXPECT_EQ(editor.inputMethodQuery(Qt::ImCursorPosition).toInt(), c.cursor);
        EXPECT_EQ(editor.inputMethodQuery(Qt::ImAnchorPosition).toInt(), c.anchor);
        EXPECT_EQ(editor.inputMethodQuery(Qt::ImTextBeforeCursor).toString(), c.surrounding.left(c.cursor));
        EXPECT_EQ(editor.inputMethodQuery(Qt::ImTextAfterCursor).toString(), c.surrounding.mid(c.cursor));
    }
}

// Assistive technology counts the text in UTF-16 units, as Qt does, wherever the caret stands: a character
// outside the basic plane counts two, a line end as many as it has. Lines and words are found around the
// offset asked about, on its line and the lines beside it.
TEST_F(TextEditorTest, AssistiveTechnologyCountsTheTextInUtf16Units) {
    // In the third case the caret stands inside "cd" on the second line. The text before it is 1 +
    // 2 + 1 + 2 + 2 + 1 + 1 = 10 UTF-16 units and 14 bytes, so a position passed on without
    // conversion would miss the place. Characters of two units also stand on the line before,
    // which tests the count across lines.
    const struct {
        const char* what;
        QString text;
        QString before;  // the text before the caret
        QString line;    // the caret's line, its line end included
        QString word;    // the word at the caret
    } cases[] = {
        {"plain lines", QStringLiteral("one\r\ntwo three\nfour"), QStringLiteral("one\r\ntwo th"),
         QStringLiteral("two three\n"), QStringLiteral("three")},
        {"accented letters", QStringLiteral("\u00e9t\u00e9\nd\u00e9j\u00e0 vu"),
         QStringLiteral("\u00e9t\u00e9\nd\u00e9"), QStringLiteral("d\u00e9j\u00e0 vu"),
         QStringLiteral("d\u00e9j\u00e0")},
        {"outside the basic plane", QStringLiteral("a\U0001F600b\r\n\U0001F600 cd ef\r\ng"),
         QStringLiteral("a\U0001F600b\r\n\U0001F600 c"), QStringLiteral("\U0001F600 cd ef\r\n"),
         QStringLiteral("cd")},
        {"the last line", QStringLiteral("x\n\U0001F600\U0001F600 yz"),
         QStringLiteral("x\n\U0001F600\U0001F600 yz"), QStringLiteral("\U0001F600\U0001F600 yz"),
         QStringLiteral("yz")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlainEditor editor;
        editor.SetWholeText(c.text);
        const auto bytes = [](const QString& text) { return long(text.toUtf8().size()); };
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, bytes(c.before));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&editor);
        ASSERT_NE(accessible, nullptr);
        QAccessibleTextInterface* text = accessible->textInterface();
        ASSERT_NE(text, nullptr);
        const int caret = int(c.before.size());
        EXPECT_EQ(text->cursorPosition(), caret);
        EXPECT_EQ(text->characterCount(), c.text.size());
        EXPECT_EQ(text->text(0, caret), c.before);
        EXPECT_EQ(text->text(caret, int(c.text.size())), c.text.mid(caret));
        // textAtOffset returns the piece and also its bounds. Reading the text between these
        // bounds again has to give the same piece, which catches bounds counted in bytes or
        // relative to the line.
        int start = -1, end = -1;
        EXPECT_EQ(text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end), c.line);
        EXPECT_EQ(text->text(start, end), c.line);
        EXPECT_EQ(text->textAtOffset(caret, QAccessible::WordBoundary, &start, &end), c.word);
        EXPECT_EQ(text->text(start, end), c.word);
        text->setCursorPosition(0);
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 0);
        // The other direction: units come in, bytes must reach the component. In the accented case
        // unit 1 is byte 2, and in the case outside the basic plane the caret at unit 10 is byte
        // 14.
        text->setSelection(0, 1, caret);
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), bytes(c.text.left(1)));
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), bytes(c.before));
    }
}

// A text file searches its own text: Find and Replace are enabled in it with no project open and search
// the text's window.
TEST_F(TextEditorTest, FindAndReplaceAreEnabledInATextFileWithoutAProject) {
    // Notes the windows that Find and Replace were asked to search, so the two commands can be run
    // below and their target compared.
    SearchedWindows searched;
    for (const CommandId id : {AppIds::ID_EDIT_FIND, AppIds::ID_EDIT_REPLACE})
        EXPECT_FALSE(UpdateCommand(frame_, id).Enabled()) << "no window, no project: " << id;
    CTextEditDocument* document = Open(WriteFile("find.txt", "some text"));
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = ViewOf(document).Editor();
    // The commands are expected to act on the editor that has the focus, so the test waits until
    // the focus has really arrived before it asks for their state.
    QApplication::setActiveWindow(frame_);
    editor.setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &editor; }));
    for (const CommandId id : {AppIds::ID_EDIT_FIND, AppIds::ID_EDIT_REPLACE}) {
        EXPECT_TRUE(UpdateCommand(frame_, id).Enabled()) << id;
        EXPECT_TRUE(RunCommand(frame_, id)) << id;
    }
    EXPECT_EQ(searched.windows, (QList<QWidget*>{&editor, &editor}));
    document->OnCloseDocument();
}

TEST_F(TextEditorTest, AnEditChangesOnlyItsBytesAndTheTitleShowsTheModifiedMark) {
    // E9 followed by CR is not valid UTF-8, so the file is held as windows-1252, and its two lines
    // end differently. After one typed letter the saved file must be these six bytes and FC, with
    // neither line end changed.
    const QByteArray bytes("a\xE9\r\nb\n");
    const QString path = WriteFile("edit.htm", bytes);
    CTextEditDocument* document = Open(path);
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = ViewOf(document).Editor();
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, editor.length());
    Type(&editor, QStringLiteral("\u00FC"));
    EXPECT_EQ(document->Title(), QStringLiteral("edit.htm *"));
    ASSERT_TRUE(document->DoFileSave());
    ASSERT_TRUE(WritesEnded(*document));
    EXPECT_EQ(ReadBytes(path), bytes + "\xFC");
    EXPECT_EQ(document->Title(), QStringLiteral("edit.htm"));
    // The euro sign has a windows-1252 byte; a character without one is refused with a message.
    MessageBoxRecorder messages;
    // The first character is stored as the byte 80. The second has no windows-1252 byte, so it
    // adds nothing to the text and brings the single message; the file then ends in FC 80.
    Type(&editor, QStringLiteral("\u20AC"));
    Type(&editor, QStringLiteral("\u4E2D"));
    EXPECT_EQ(messages.texts.size(), 1);
    ASSERT_TRUE(document->DoFileSave());
    ASSERT_TRUE(WritesEnded(*document));
    EXPECT_EQ(ReadBytes(path), bytes + "\xFC\x80");
}

// F1 opens the help page of the window in front: in a text editor, that of the meta tag the caret is in,
// else the text editor's own; with no window open, the home page. The caret's place counts bytes, so a
// character of two bytes before the tag moves nothing.
TEST_F(TextEditorTest, F1OpensThePageOfTheMetaTagUnderTheCaretElseTheTextEditorsPage) {
    // The program folder is pointed at the test's own folder, where the help pages are written
    // below. The pages stay empty because the test looks at which target is opened and not at its
    // contents.
    application_->SetProgramFolder(Folder());
    QStringList opened;
    // Stands in for the desktop: a target is noted and reported as opened, and no browser starts.
    // It refers to the local list, so the previous responder is put back at the end of the test.
    const DesktopOpenResponder previous = SetDesktopOpenResponder([&opened](const QString& target) {
        opened << target;
        return true;
    });
    QDir().mkpath(Folder() + "/help");
    for (const char* page : {"home.htm", "basicf.htm", "metaff.htm"}) WriteFile(QString("help/") + page, "");
    HKEY key = nullptr;
    ASSERT_EQ(RegistryCreateKey(HKEY_CURRENT_USER, GeneralOptionsKeyPath(), KEY_WRITE, &key), ERROR_SUCCESS);
    RegistrySetDword(key, LoadResourceString(ShellIds::IDS_REG_SHOW_HELP_DLG), 0);
    RegistryCloseKey(key);
    // Empties the list first, so the answer belongs to this key press alone. value(0) gives an
    // empty string when nothing was opened, which fails the comparison instead of reading past the
    // list.
    const auto pressF1 = [&] {
        opened.clear();
        EXPECT_TRUE(RunCommand(frame_, FrameCommandIds::ID_HELP_WINDOW));
        return opened.value(0);
    };
    const QString help = Folder() + "/help/";
    EXPECT_EQ(pressF1(), help + "home.htm") << "no window open";

    const QByteArray line("\xC3\xA9 <@ARG name> x </@IF> <b>");
    CTextEditDocument* document = Open(WriteFile("tags.htm", line + "\r\n<@VAR\r\n"));
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = ViewOf(document).Editor();
    // Positions are byte offsets into the line, where the first letter takes bytes 0 and 1. The
    // first "<" is therefore at 3, and a caret just before "<" or just before ">" at 13 still
    // counts as inside the tag. A closing tag gives the topic of its name, and "<b>" is no meta
    // tag. The last position, 27 + 2, is the start of the second line, whose tag is not closed and
    // is recognised all the same.
    const struct {
        int position;
        const char* topic;
    } cases[] = {
        {0, "basicf.htm#texteditor"},
        {int(line.indexOf('<')), "metaff.htm#tag-ARG"},
        {int(line.indexOf("name")), "metaff.htm#tag-ARG"},
        {int(line.indexOf('>')), "metaff.htm#tag-ARG"},
        {int(line.indexOf('x')), "basicf.htm#texteditor"},
        {int(line.indexOf("IF")), "metaff.htm#tag-IF"},
        {int(line.indexOf("<b>") + 1), "basicf.htm#texteditor"},
        {int(line.size() + 2), "metaff.htm#tag-VAR"},
    };
    for (const auto& each : cases) {
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, each.position);
        // The expected target is a file URL and not a plain path as for the home page, because the
        // topic carries a "#" part that leads to a place inside the page.
        EXPECT_EQ(pressF1(), QUrl::fromLocalFile(help).toString() + each.topic) << each.position;
    }
    SetDesktopOpenResponder(previous);
}

// A new file named by Save As: Ctrl+S pressed in its editor at once, without a click in the window, saves
// the next edit under that name.
TEST_F(TextEditorTest, CtrlSRightAfterSaveAsOfANewFileSavesIt) {
    CTextEditDocument* document = NewTextFileInTheActiveWindow();
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &ViewOf(document).Editor(); }));
    Type(QApplication::focusWidget(), QStringLiteral("a"));
    const QString path = Folder() + "/named.txt";
    SetFileDialogResponder([&](const FileDialogRequest&) { return FileDialogResult{true, {path}, 0}; });
    EXPECT_TRUE(RunCommand(frame_, FrameworkIds::ID_FILE_SAVE_AS));
    ASSERT_TRUE(WritesEnded(*document));
    ASSERT_EQ(ReadBytes(path), "a");

    // Whatever has the focus after the save is taken, without helping it along. If the focus had
    // gone elsewhere, the letter typed next would not reach the document and the check for the
    // modified state would fail.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    Type(focused, QStringLiteral("b"));
    ASSERT_TRUE(document->IsModified());
    // The user pauses before the key: the program idles and brings its commands up to date.
    EXPECT_TRUE(WaitFor([&] { return frame_->Commands().Action(FrameworkIds::ID_FILE_SAVE)->isEnabled(); }));
    // The key goes through the Save command's shortcut, which a disabled action would not answer.
    // That is why the test first waits for the command to be enabled again.
    QTest::keyClick(focused, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WritesEnded(*document));
    EXPECT_EQ(ReadBytes(path), "ab");
    EXPECT_FALSE(document->IsModified());
}

// A real file dialog is a window of its own that takes the activation and the focus while it is open. Once
// it has closed, the keys go to the text that asked again: Ctrl+S saves at once, with no click first.
TEST_F(TextEditorTest, TheKeysGoToTheTextAgainOnceTheSaveAsDialogHasClosed) {
    CTextEditDocument* document = NewTextFileInTheActiveWindow();
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = ViewOf(document).Editor();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &editor; }));
    Type(&editor, QStringLiteral("a"));
    const QString path = Folder() + "/named.txt";
    // Opens a real dialog inside the responder and waits until its name field truly has the focus.
    // Without that wait the focus might never leave the editor, and the test would pass without
    // anything having been handed back.
    SetFileDialogResponder([&](const FileDialogRequest&) {
        QDialog dialog(frame_);
        auto* name = new QLineEdit(&dialog);
        dialog.show();
        dialog.activateWindow();
        name->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_TRUE(WaitFor([&] { return QApplication::focusWidget() == name; }));
        dialog.hide();
        return FileDialogResult{true, {path}, 0};
    });
    EXPECT_TRUE(RunCommand(frame_, FrameworkIds::ID_FILE_SAVE_AS));
    ASSERT_TRUE(WritesEnded(*document));
    ASSERT_EQ(ReadBytes(path), "a");

    // The activation comes back through the event loop, so the focus is waited for and not read at
    // once.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == &editor; }))
        << "the keys go to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    Type(QApplication::focusWidget(), QStringLiteral("b"));
    EXPECT_TRUE(WaitFor([&] { return frame_->Commands().Action(FrameworkIds::ID_FILE_SAVE)->isEnabled(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WritesEnded(*document));
    EXPECT_EQ(ReadBytes(path), "ab");
    EXPECT_FALSE(document->IsModified());
}

// Makes the write fail half-way through a file size limit, then checks that the file chosen as the
// target still has its old content and that the document keeps its old name, its modified state
// and its mark in the title.
TEST_F(TextEditorTest, AFailedSaveAsOverAnExistingFileKeepsItAndReports) {
    const QString original = WriteFile("original.htm", QByteArray(4096, 'o'));
    const QString path = WriteFile("new.htm", QByteArray(4096, 'n'));
    CTextEditDocument* document = Open(path);
    ASSERT_NE(document, nullptr);
    Type(&ViewOf(document).Editor(), QStringLiteral("x"));
    SetFileDialogResponder([&](const FileDialogRequest&) { return FileDialogResult{true, {original}, 0}; });
    MessageBoxRecorder messages;
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error instead, and that is the failure the test needs.
    auto* previous = signal(SIGXFSZ, SIG_IGN);
    // Just the soft limit is lowered, so it can be raised to the saved value again without special
    // rights. 1024 bytes are less than the 4097 to be written, so the write cannot complete.
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The write is under way once the name is chosen; it fails off the UI thread.
    const bool started = document->DoSave(QString());
    // The limit has to stay in force until the write has ended, since it runs on another thread.
    // The limit and the signal apply to the whole process, so both are put back before the results
    // are asserted: an ASSERT leaves the test at once and would leave them changed for the tests
    // that follow.
    const bool ended = WritesEnded(*document);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_TRUE(started);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ReadBytes(original), QByteArray(4096, 'o'));
    EXPECT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(document->Title().endsWith(" *")) << document->Title().toStdString();
    EXPECT_EQ(document->PathName(), path) << "the window keeps its old name";
}

// A text file's notice about its own failed save belongs to its window: closing the window closes the notice.
TEST_F(TextEditorTest, ASaveFailureNoticeClosesWithTheFilesWindow) {
    CTextEditDocument* document = Open(WriteFile("page.htm", "<p>"));
    ASSERT_NE(document, nullptr);
    // Turns null when the frame is destroyed, so the test can tell that the window has gone
    // without touching it.
    const QPointer<MdiChildFrame> frame(document->FirstFrame());
    ASSERT_FALSE(frame.isNull());
    bool closedWithWindow = false;
    // Armed before the save, because the notice opens later, while events are processed. The flag
    // is filled in through a reference and tells that the dialog was there and went with the
    // window.
    CloseWindowUnderNextDialog(frame.data(), closedWithWindow);
    // The folder "missing" does not exist, so the write must fail. The call still returns true: it
    // answers that the save was started, and the failure is reported afterwards.
    EXPECT_TRUE(document->DoSave(Folder() + "/missing/page.htm", false));
    EXPECT_TRUE(ProcessEventsUntil([&] { return frame.isNull(); }));
    EXPECT_TRUE(closedWithWindow);
}

TEST_F(TextEditorTest, SaveOfAReadOnlyFileAsksForANameAndUntitledProposesTheTitleStem) {
    const QString path = WriteFile("locked.txt", "text");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    CTextEditDocument* document = Open(path);
    ASSERT_NE(document, nullptr);
    QStringList proposed;
    // Notes the proposed name and returns a default result, which stands for a cancelled dialog.
    // DoFileSave then reports false, and the proposal is the full path of the locked file.
    SetFileDialogResponder([&](const FileDialogRequest& request) {
        proposed << request.fileName;
        return FileDialogResult{};
    });
    EXPECT_FALSE(document->DoFileSave());
    EXPECT_EQ(proposed, QStringList{path});
    document->OnCloseDocument();

    DocTemplate* htmlTemplate = nullptr;
    for (DocTemplate* each : application_->DocTemplates())
        if (each->Id() == AppIds::IDR_TEXT_HTML) htmlTemplate = each;
    ASSERT_NE(htmlTemplate, nullptr);
    auto* untitled = dynamic_cast<CTextEditDocument*>(htmlTemplate->OpenDocumentFile(QString()));
    ASSERT_NE(untitled, nullptr);
    // The proposal drops the space and what follows it in the stem: "a b.html" becomes "a.html".
    untitled->SetTitle(QStringLiteral("a b.html"));
    EXPECT_EQ(untitled->ProposedFileName(), QStringLiteral("a.html"));
}

// The least that a view can be bound to: it gives the path the test has set and keeps the bytes
// last handed to it, so they can be compared with the file. The view passed to SetView is ignored.
class BoundSnippet : public ITextBoundObject {
  public:
    QString GetPath() const override { return path; }
    QString GetTitle() const override { return QStringLiteral("Snippet"); }
    void SetText(const QByteArray& bytes) override { text = bytes; }
    void SetView(View*) override {}
    QString path;
    QByteArray text;
};

TEST_F(TextEditorTest, PlaceholdersTakeTheSelectionAndOnlyBoundDocumentsOfferThem) {
    CTextEditDocument* document = Open(WriteFile("p.htm", "say word now"));
    ASSERT_NE(document, nullptr);
    CTextEditView& view = ViewOf(document);
    CTextEditWindow& editor = view.Editor();
    const QString tag = QStringLiteral("<I>\u00A5</I>");
    // Bytes 4 to 8 are "word", which takes the place of the yen sign in the tag. The caret ends
    // behind the inserted text: 4 + 3 + 4 + 4 = 15.
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 4L, 8L);
    ASSERT_TRUE(view.InsertSnippetText(tag));
    EXPECT_EQ(editor.text(), QStringLiteral("say <I>word</I> now"));
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 15);
    // Without a selection there is nothing to put in, so the sign just disappears and the caret is
    // left in its place, at 3 between the two tags, ready for typing.
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
    ASSERT_TRUE(view.InsertSnippetText(tag));
    EXPECT_TRUE(editor.text().startsWith(QStringLiteral("<I></I>say")));
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS), 3);

    EXPECT_FALSE(MenuCommands(editor, false).contains(QStringLiteral("Insert &Placeholder")));
    BoundSnippet snippet;
    snippet.path = document->PathName();
    view.SetBoundObject(&snippet);
    // The editor offers Insert Placeholder exactly when its document is bound.
    EXPECT_TRUE(MenuCommands(editor, true).contains(QStringLiteral("Insert &Placeholder")));
    // The bound object gets its text as part of the save, so the write is waited for before its
    // bytes are compared with those on disk.
    document->SaveBoundText();
    ASSERT_TRUE(WritesEnded(*document));
    EXPECT_EQ(snippet.text, ReadBytes(snippet.path));
    EXPECT_TRUE(snippet.text.startsWith("<I></I>say <I>word</I>"));
    // The snippet lives in this test's frame while the view stays open until TearDown, so the
    // binding is undone before the snippet is destroyed.
    view.SetBoundObject(nullptr);
}

TEST_F(TextEditorTest, PrintingToPdfWritesTheText) {
    CTextEditDocument* document = Open(WriteFile("print.htm", "<P>printed page</P>\r\n"));
    ASSERT_NE(document, nullptr);
    // Printing into a PDF file needs no printer on the machine. The text is read back from it by
    // pdftotext, where "-" sends the result to standard output; waitForFinished is also false when
    // that program could not be started.
    QsciPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Folder() + "/out.pdf");
    ASSERT_TRUE(ViewOf(document).PrintText(printer));
    QProcess extract;
    extract.start(QStringLiteral("pdftotext"), {Folder() + "/out.pdf", QStringLiteral("-")});
    ASSERT_TRUE(extract.waitForFinished()) << "pdftotext (poppler-utils) is needed";
    EXPECT_TRUE(extract.readAllStandardOutput().contains("<P>printed page</P>"));
}

TEST_F(TextEditorTest, PrintPreviewShowsThePages) {
    CTextEditDocument* document = Open(WriteFile("preview.htm", "<P>previewed</P>\r\n"));
    ASSERT_NE(document, nullptr);
    // Stays -1 when the timer finds no preview, so a missing dialog is told apart from a preview
    // without pages.
    int pages = -1;
    // Queued before the preview opens, because OnPrintPreview does not return while its dialog is
    // up. The timer fires inside the dialog's event loop, counts the pages and closes the dialog,
    // which lets the call below return. updatePreview comes first so that the pages exist when
    // they are counted.
    QTimer::singleShot(0, [&] {
        QWidget* preview = QApplication::activeModalWidget();
        if (preview == nullptr) return;
        if (auto* widget = preview->findChild<QPrintPreviewWidget*>()) {
            widget->updatePreview();
            pages = widget->pageCount();
        }
        preview->close();
    });
    ViewOf(document).OnPrintPreview();
    EXPECT_EQ(pages, 1);
}

TEST_F(TextEditorTest, TheFileMenuPrintsTheActiveTextWindowAndIsGreyWithoutOne) {
    // The first menu of the main menu bar. The three commands are looked for in it by id, apart
    // from the checks of whether they are enabled.
    const std::vector<MenuItem>& file = Resources::Instance().Menu(AppIds::IDR_MAINFRAME)->front().children;
    const CommandId printing[] = {EditorIds::ID_FILE_PRINT, EditorIds::ID_FILE_PRINT_DIRECT,
                                  EditorIds::ID_FILE_PRINT_PREVIEW};
    for (CommandId id : printing) {
        EXPECT_TRUE(std::any_of(file.begin(), file.end(), [id](const MenuItem& item) {
            return item.command == id;
        })) << id;
        EXPECT_FALSE(UpdateCommand(frame_, id).Enabled()) << id;
    }
    CTextEditDocument* document = Open(WriteFile("menu.htm", "<P>menu</P>\r\n"));
    ASSERT_NE(document, nullptr);
    for (CommandId id : printing) EXPECT_TRUE(UpdateCommand(frame_, id).Enabled()) << id;
    bool previewed = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            previewed = preview->findChild<QPrintPreviewWidget*>() != nullptr;
            preview->close();
        }
    });
    ASSERT_TRUE(RunCommand(frame_, EditorIds::ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(previewed);
    document->OnCloseDocument();
    // Objects marked for later deletion are destroyed here, so the commands are asked about once
    // the closed window has really gone.
    FlushDeletes();
    for (CommandId id : printing) EXPECT_FALSE(UpdateCommand(frame_, id).Enabled()) << id;
}

// The text's window closes while one of its dialogs is open: the dialog goes with it, once, and the command
// ends without touching the window.
TEST_F(TextEditorTest, AWindowClosedWhileItsDialogIsOpenTakesTheDialogAlong) {
    RegisterControlResources();
    const struct {
        const char* dialog;
        std::function<void(CTextEditView&)> open;
    } dialogs[] = {
        {"Insert Meta Tag", [](CTextEditView& view) { view.InsertMetaTag(); }},
        {"Print", [](CTextEditView& view) { view.OnPrint(true); }},
        {"Print Preview", [](CTextEditView& view) { view.OnPrintPreview(); }},
    };
    for (const auto& row : dialogs) {
        SCOPED_TRACE(row.dialog);
        CTextEditDocument* document = Open(WriteFile("closed.htm", "<P>text</P>\r\n"));
        ASSERT_NE(document, nullptr);
        const QPointer<CTextEditView> view(&ViewOf(document));
        // Armed first, since the row's call blocks while its dialog is open. The document is
        // closed from within that dialog, and the call then has to return although its view is
        // going away under it.
        CloseWhileModal([document] { document->OnCloseDocument(); });
        row.open(*view);
        // Afterwards just the guarded pointer is used: the document and its view may already be
        // destroyed, and flushing the deletions makes that certain before it is checked.
        FlushDeletes();
        EXPECT_TRUE(view.isNull());
    }
}

// A windows-1252 text closes while the message about a character it cannot hold is open: typing, pasting
// and an input method's text each end there, touching nothing of the closed window.
TEST_F(TextEditorTest, AWindowClosedWhileItRefusesACharacterIsLeftAlone) {
    const QString refused = QStringLiteral("\u4E2D");
    // Three ways in which text enters the editor. Pasting is sent as a Ctrl+V key press and the
    // input method's text as a commit event, so each goes through the editor's own event handling.
    const struct {
        const char* route;
        std::function<void(CTextEditWindow&)> enter;
    } routes[] = {
        {"typed", [&](CTextEditWindow& editor) { Type(&editor, refused); }},
        {"pasted",
         [&](CTextEditWindow& editor) {
             QApplication::clipboard()->setText(refused);
             QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
             QApplication::sendEvent(&editor, &paste);
         }},
        {"input method",
         [&](CTextEditWindow& editor) {
             QInputMethodEvent commit;
             commit.setCommitString(refused);
             QApplication::sendEvent(&editor, &commit);
         }},
    };
    for (const auto& row : routes) {
        SCOPED_TRACE(row.route);
        CTextEditDocument* document = Open(WriteFile("cp1252.htm", "caf\xE9\r\n"));
        ASSERT_NE(document, nullptr);
        const QPointer<CTextEditWindow> editor(&ViewOf(document).Editor());
        int told = 0;
        // Closes the document from inside the message and lets events run before answering, so the
        // window can be destroyed while the code that asked is still waiting for the answer. The
        // count has to end at 1: a second message would mean that the route went on after the
        // close.
        const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest&) {
            ++told;
            document->OnCloseDocument();
            RunEventsWhileAsking();
            return IDOK;
        });
        row.enter(*editor);
        // Put back before anything else runs events, because the responder refers to the counter
        // and the document of this pass.
        SetMessageBoxResponder(previous);
        FlushDeletes();
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(editor.isNull());
    }
}

// A context menu's command asks a question or opens a dialog, and the window closes under it: the command
// runs after the menu has gone, and the menu goes once, with the window.
TEST_F(TextEditorTest, AContextMenuCommandMeetsItsWindowClosedUnderItsQuestion) {
    RegisterControlResources();
    const struct {
        const char* command;
        ResourceId id;
    } commands[] = {
        {"Paste of a character the file cannot hold", AppIds::ID_EDIT_PASTE},
        {"Insert Meta Tag", AppIds::ID_INSERT_META_TAG},
    };
    QApplication::clipboard()->setText(QStringLiteral("\u4E2D"));
    for (const auto& row : commands) {
        SCOPED_TRACE(row.command);
        CTextEditDocument* document = Open(WriteFile("cp1252.htm", "caf\xE9\r\n"));
        ASSERT_NE(document, nullptr);
        const QPointer<CTextEditWindow> editor(&ViewOf(document).Editor());
        // The menu runs inside the sendEvent below, so the choice has to be arranged before the
        // event is sent.
        ChooseInNextMenu(row.id);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                editor->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(editor->viewport(), &event);
        // Armed after the menu has returned and before events run again. The chosen command starts
        // while WaitFor processes events, so this meets the command's own question.
        CloseWhileModal([document] { document->OnCloseDocument(); });
        EXPECT_TRUE(WaitFor([&] { return editor.isNull(); })) << "no question opened";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the question went with its window";
    }
}

// A parent that refuses every change, as an action window of a file that may not be modified.
class RefusingParent : public QWidget, public IMessageHandler {
  public:
    // Counts the change notices, whose code is in the upper 16 bits of wParam, and lets them pass
    // as not handled. The question whether the text may be edited is the one message it answers,
    // with 1 or 0 from the editable flag.
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM, LRESULT& answer) override {
        if (message == WM_COMMAND && (wParam >> 16) == EN_CHANGE) ++changes;
        if (message != WM_QUERY_EDITABLE) return false;
        answer = editable ? 1 : 0;
        return true;
    }
    bool editable = false;
    int changes = 0;
};

TEST_F(TextEditorTest, TheHtmlControlAsksItsParentBeforeEveryChangeAndReportsEveryChange) {
    RefusingParent parent;
    const int beeps = MessageBeepCount();
    auto* control = new CHTMLEditCtrl(1165, &parent);
    parent.resize(300, 200);
    control->resize(300, 200);
    // Loads the text although the parent refuses changes, and no notice comes of it: the count of
    // changes is still 0 after the refused edits below. Text set by the program is neither asked
    // about nor reported, unlike the user's edits.
    control->SetWholeText(QStringLiteral("abc"));
    control->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    // Typing, cutting, pasting, undoing, deleting and dropping are tried in turn with the whole
    // text selected, so any one that got through would change "abc". The refusal is also silent:
    // the number of beeps stays as it was.
    Type(control, QStringLiteral("x"));
    control->EditCut();
    control->EditPaste();
    control->EditUndo();
    control->EditDelete();
    DropText(*control, 1, QStringLiteral("dropped"));
    EXPECT_EQ(control->text(), QStringLiteral("abc"));
    EXPECT_EQ(parent.changes, 0);
    EXPECT_EQ(MessageBeepCount(), beeps);
    EXPECT_FALSE(MenuCommands(*control, false).isEmpty());

    // The same control now lets a change through, since the parent is asked again at each change.
    // Replacing the selected "b" gives "aBc"; the test asks for more than zero notices and not for
    // one, as replacing a selection can be reported in more than one step.
    parent.editable = true;
    control->SendScintilla(QsciScintillaBase::SCI_SETSEL, 1L, 2L);
    Type(control, QStringLiteral("B"));
    EXPECT_EQ(control->text(), QStringLiteral("aBc"));
    EXPECT_GT(parent.changes, 0);
}

// A dropped text puts the selection in place of each placeholder, in the HTML control as in the text view.
TEST_F(TextEditorTest, ADropRepeatsTheSelectionForEachPlaceholder) {
    RefusingParent parent;
    parent.editable = true;
    auto* control = new CHTMLEditCtrl(1165, &parent);
    CTextEditDocument* document = Open(WriteFile("drop.htm", "say x now"));
    ASSERT_NE(document, nullptr);
    parent.resize(300, 200);
    control->resize(300, 200);
    parent.show();
    control->SetWholeText(QStringLiteral("say x now"));
    for (CTextEditWindow* editor : {static_cast<CTextEditWindow*>(control), &ViewOf(document).Editor()}) {
        // Selects the "x" at byte 4, and the text is dropped on that same place. Both yen signs
        // become "x" and the result takes the place of the selection: "say <B>x</B>=x now".
        editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 4L, 5L);
        DropText(*editor, 4, QStringLiteral("<B>\u00A5</B>=\u00A5"));
        EXPECT_EQ(editor->text(), QStringLiteral("say <B>x</B>=x now"));
    }
    EXPECT_GT(parent.changes, 0);
    EXPECT_EQ(document->Title(), QStringLiteral("drop.htm *"));
}

// The text window splits into two rows and two columns of panes on one text; commands go to the pane
// worked in, and joining the panes again keeps the text.
// A text window names no size of its own: it opens over most of the workspace, inside it.
TEST_F(TextEditorTest, AFileOpensOverMostOfTheWorkspaceShowingAllItsControls) {
    frame_->resize(kFirstMainWindowSize);
    CTextEditDocument* document = Open(WriteFile("page.htm", "<P>text"));
    ASSERT_NE(document, nullptr);
    MdiChildFrame* frame = document->FirstFrame();
    ASSERT_TRUE(WaitFor([&] { return frame->isVisible(); }));
    // The size of the frame's parent, the area in which the text windows lie. The window must take
    // at least half of it each way and still be wholly inside.
    const QSize workspace = frame->parentWidget()->size();
    EXPECT_GE(frame->width(), workspace.width() / 2);
    EXPECT_GE(frame->height(), workspace.height() / 2);
    EXPECT_TRUE(LiesInsideWorkspace(frame));
    EXPECT_EQ(ClippedControls(frame), "");
}

TEST_F(TextEditorTest, TheTextWindowSplitsIntoPanesOfOneText) {
    const QString path = WriteFile("split.htm", "one\r\ntwo\r\n");
    CTextEditDocument* document = Open(path);
    ASSERT_NE(document, nullptr);
    auto* frame = dynamic_cast<CMDIChildTextEditWnd*>(document->FirstFrame());
    ASSERT_NE(frame, nullptr);
    CTextSplitterWnd& splitter = *frame->Splitter();
    // Splitting the rows and then the columns makes two by two panes, so the document has four
    // views. Pane(1, 1) is the one diagonally opposite the first.
    splitter.SplitRow();
    splitter.SplitColumn();
    ASSERT_EQ(document->Views().size(), 4);
    auto* corner = dynamic_cast<CTextEditView*>(splitter.Pane(1, 1));
    ASSERT_NE(corner, nullptr);
    QApplication::setActiveWindow(frame_);
    corner->Editor().setFocus();
    // The focus makes a pane the active view through events, so this is waited for before the
    // typing starts.
    ASSERT_TRUE(WaitFor([&] { return frame->GetActiveView() == corner; }));
    corner->Editor().SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
    Type(&corner->Editor(), QStringLiteral("z"));
    for (View* view : document->Views())
        EXPECT_EQ(dynamic_cast<CTextEditView*>(view)->Editor().text(), QStringLiteral("zone\r\ntwo\r\n"));
    // Removing the second row and then the first column takes away the pane typed in as well as
    // the first one. The pane left must become the active view, and the edit must still be in the
    // text, in the title and in the saved file.
    splitter.DeleteRow(1);
    splitter.DeleteColumn(0);
    ASSERT_EQ(document->Views().size(), 1);
    EXPECT_EQ(frame->GetActiveView(), document->Views().first());
    EXPECT_EQ(document->Title(), QStringLiteral("split.htm *"));
    ASSERT_TRUE(document->DoFileSave());
    ASSERT_TRUE(WritesEnded(*document));
    EXPECT_EQ(ReadBytes(path), QByteArray("zone\r\ntwo\r\n"));
}

}  // namespace

// Every way of bringing lines far down a large page into view (the last line, the scroll bar dragged, the
// caret moved to a far line as finding, replacing and a remembered place move it): the window paints them
// styled at once and styles the lines above them while idle, after which the lines shown keep their styles.
// A window closed while that goes on leaves nothing running.
TEST_F(TextEditorTest, LinesFarDownAPageShowStyledAtOnceAndTheLinesAboveFollowWhileIdle) {
    using Base = QsciScintillaBase;
    frame_->show();
    // Every row closes its own tags and quotes, so a row gets the same styles whether styling
    // starts at it or at the top of the page. This is what allows the styles painted at once to be
    // compared with the final ones.
    const QString path = WriteFile(
        "large.htm", QByteArray("<TR><TD CLASS=\"x\">@@cell <@VAR NAME='n'></TD></TR>\n").repeated(3000));
    const struct {
        const char* name;
        std::function<void(CTextEditWindow&)> move;
    } routes[] = {
        {"Ctrl+End",
         [](CTextEditWindow& editor) { QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier); }},
        {"the scroll bar dragged",
         [](CTextEditWindow& editor) {
             editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
         }},
        {"the caret moved to a far line",
         [](CTextEditWindow& editor) {
             editor.SendScintilla(Base::SCI_GOTOLINE, editor.SendScintilla(Base::SCI_GETLINECOUNT) * 3 / 4);
         }},
    };
    // One character per byte for the style of the lines on screen. The first visible line is
    // turned into a line of the document first, and the line end of the last line is left out.
    const auto shownStyles = [](CTextEditWindow& editor) {
        const long first = editor.SendScintilla(Base::SCI_DOCLINEFROMVISIBLE,
                                                editor.SendScintilla(Base::SCI_GETFIRSTVISIBLELINE));
        const long last = first + editor.SendScintilla(Base::SCI_LINESONSCREEN) - 1;
        std::string styles;
        for (long at = editor.SendScintilla(Base::SCI_POSITIONFROMLINE, first);
             at < editor.SendScintilla(Base::SCI_GETLINEENDPOSITION, last); ++at)
            styles += char(editor.SendScintilla(Base::SCI_GETSTYLEAT, at));
        return styles;
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        CTextEditDocument* document = Open(path);
        ASSERT_NE(document, nullptr);
        CTextEditWindow& editor = ViewOf(document).Editor();
        ASSERT_TRUE(WaitFor([&] { return editor.isVisible(); }));
        const auto* lexer = dynamic_cast<CSyntaxColorLexer*>(editor.lexer());
        ASSERT_NE(lexer, nullptr);
        route.move(editor);
        // Paints at once, without going through the event loop. Idle styling has had no chance to
        // run, so the lexer must still be unsettled and the styles read next are those of the
        // first painting.
        editor.viewport()->repaint();
        EXPECT_GT(editor.SendScintilla(Base::SCI_GETFIRSTVISIBLELINE), 1000);
        EXPECT_FALSE(lexer->Settled()) << "the lines above are styled while idle";
        const std::string styledAtOnce = shownStyles(editor);
        // Style 0 is what unstyled bytes have too, so at least one other value is needed to show
        // that the visible lines were styled.
        EXPECT_NE(styledAtOnce.find_first_not_of('\0'), std::string::npos) << "the lines shown are styled";
        ASSERT_TRUE(ProcessEventsUntil([&] { return lexer->Settled(); }));
        // By now the styling from above has reached the visible lines. Equal styles mean that the
        // user sees no change of colours after the first painting.
        EXPECT_EQ(shownStyles(editor), styledAtOnce);
        document->OnCloseDocument();
    }
    CTextEditDocument* document = Open(path);
    ASSERT_NE(document, nullptr);
    CTextEditWindow& editor = ViewOf(document).Editor();
    ASSERT_TRUE(WaitFor([&] { return editor.isVisible(); }));
    routes[0].move(editor);
    editor.viewport()->repaint();
    // Closes while the styling of the lines above is still outstanding. The wait after it runs the
    // event loop for a while, so idle work left behind by the closed window would get its turn
    // within this test.
    document->OnCloseDocument();
    QTest::qWait(50);
}
