/*
 * Checks the shell's small helpers by calling them directly and comparing results: text rules,
 * copies between strings and memory blocks, cursor and object cleanup, the search for an enclosing
 * action window, and the placing of controls. Text helpers change their argument in place, so the
 * table-driven tests load a fresh string before each call. The placement tests build a Dialog with
 * fixed geometry and compare the moved control's rectangle. The last tests use a fixture with its
 * own user folder, because they write preferences and read them back.
 */
#include "foundation/Text.h"
#include "platform/DialogControls.h"
#include "platform/QtTestEnvironment.h"
#include "platform/UserFolders.h"
#include "shell/PreferencesFile.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ActionWindowInterface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QWidget>
#include <cstring>

namespace {

// UnwrapMetaTag answers whether the text was a tag and replaces it with the tag's content.
// "<@COLUMN>" gives "COLUMN", while a tag without the @ still counts but leaves an empty string.
// StripMatchingQuotes needs two equal quotes, so a lone quote or a mixed pair stays.
TEST(WindowUtilities, SmallTextRules) {
    struct Case {
        const char* in;
        bool unwrapped;
        const char* unwrapOut;
        const char* stripOut;
    } cases[] = {
        {"<@COLUMN>", true, "COLUMN", "<@COLUMN>"},
        {"<x>", true, "", "<x>"},
        {"<>", true, "", "<>"},
        {"COLUMN", false, "COLUMN", "COLUMN"},
        {"", false, "", ""},
        {"'a b'", false, "'a b'", "a b"},
        {"\"q\"", false, "\"q\"", "q"},
        {"'mixed\"", false, "'mixed\"", "'mixed\""},
        {"'", false, "'", "'"},
    };
    for (const Case& c : cases) {
        QString text = c.in;
        EXPECT_EQ(UnwrapMetaTag(text), c.unwrapped) << c.in;
        EXPECT_EQ(text, c.unwrapOut) << c.in;
        text = c.in;
        StripMatchingQuotes(text);
        EXPECT_EQ(text, c.stripOut) << c.in;
    }
    // An enclosing pair of double quotes is dropped before the rest is quoted, so "it's" loses its
    // outer pair and its inner apostrophe becomes <@SQ>. Quotes inside a meta tag stay as they
    // are, as the last row shows.
    struct Quoting {
        const char* in;
        const char* out;
    } quoting[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"\"it's\"", "'it<@SQ>s'"},
        {"say \"hi\"", "'say <@DQ>hi<@DQ>'"},
        {"<@ARG NAME='x'>", "'<@ARG NAME='x'>'"},
    };
    for (const Quoting& q : quoting) {
        QString value = q.in;
        QuoteMetaTagValue(value);
        EXPECT_EQ(value, q.out) << q.in;
    }
    QString tag = "VAR";
    WrapAsMetaTag(tag);
    EXPECT_EQ(tag, "<@VAR>");
    QString spaced = "first name here";
    SpacesToUnderscores(spaced);
    EXPECT_EQ(spaced, "first_name_here");
    QString html = "a<b & \"c\">";
    HtmlEncodeString(html);
    EXPECT_EQ(html, "a&lt;b &amp; &quot;c&quot;&gt;");
    QString number;
    // The smallest 32-bit value is written as a subtraction because 2147483648 alone does not fit
    // an int.
    FormatLong(-2147483647 - 1, number);
    EXPECT_EQ(number, "-2147483648");
    int32_t parsed = 0;
    // The result tells whether a number was found: leading space and trailing letters are
    // accepted, and text without leading digits answers 0.
    EXPECT_EQ(ParseInt(" 17abc", &parsed), 1);
    EXPECT_EQ(parsed, 17);
    EXPECT_EQ(ParseInt("abc", &parsed), 0);
    EXPECT_TRUE(StringListContainsNoCase({"Alpha", "beta"}, "BETA"));
    EXPECT_FALSE(StringListContainsNoCase({"Alpha"}, "Alph"));
}

TEST(WindowUtilities, CopyStringToBufferCutsAndTerminates) {
    // The size counts the terminating zero, so size 4 leaves room for "hel" and size 1 for an
    // empty string. In the last row two bytes are free after the zero is reserved, but "h" plus
    // the two-byte é needs three, so the copy stops after "h".
    struct Case {
        const char* text;
        int16_t size;
        const char* expected;
    } cases[] = {{"hello", 10, "hello"},
                 {"hello", 4, "hel"},
                 {"hello", 1, ""},
                 {"", 10, ""},
                 {"h\xc3\xa9llo", 3, "h"}};  // a character is never split
    for (const Case& c : cases) {
        char buffer[16];
        // Filling the buffer with X makes a write past the size visible; the largest size is 10,
        // so buffer[c.size] stays within the 16 bytes.
        std::memset(buffer, 'X', sizeof buffer);
        CopyStringToBuffer(QString::fromUtf8(c.text), buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.text << " " << c.size;
        EXPECT_EQ(buffer[c.size], 'X') << "nothing written past the size";
    }
    // With size 0 there is no room even for the terminator, so the byte must keep its value. The
    // null buffer on the last line has no result to compare; the call just has to return.
    char untouched = 'X';
    CopyStringToBuffer("abc", &untouched, 0);
    EXPECT_EQ(untouched, 'X');
    CopyStringToBuffer("abc", nullptr, 5);
}

TEST(WindowUtilities, MemoryBlocksCarryATrailingZero) {
    MemoryHandle block = std::make_unique<QByteArray>("old");
    // The count is passed explicitly because the data holds a zero in the middle. Four bytes go in
    // and the block holds five, the last being the added zero; the old content is replaced.
    CopyToLocalMemory("ab\0c", 4, block);
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, QByteArray("ab\0c\0", 5));
    // The array starts too small and the size wrong on purpose: the copy must allocate anew and
    // set the size to 5, or the comparison below would read past two bytes.
    std::unique_ptr<char[]> heap(new char[2]);
    uint32_t size = 99;
    CopyLocalBufferToHeap(block, heap, size);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(heap.get(), "ab\0c\0", 5), 0);
    // A null block resets both outputs, so a caller does not keep the previous buffer or length.
    CopyLocalBufferToHeap(nullptr, heap, size);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(heap, nullptr);
    QString text;
    // The string ends at the first zero, so the "c" behind it is not taken over.
    LocalBufferToString(block, text);
    EXPECT_EQ(text, "ab");
    LocalBufferToString(nullptr, text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(*CopyToGlobalMemory("xyz", 3), QByteArray("xyz\0", 4));
}

TEST(WindowUtilities, LineFeedsGetTheirCr) {
    // The text starts with a line feed, where no preceding character exists to look at, and holds
    // one complete CR LF pair, which must not gain a second CR.
    QString feeds = "\na\r\nb\nc";
    NormalizeLineFeeds(feeds);
    EXPECT_EQ(feeds, "\r\na\r\nb\r\nc");
}

TEST(WindowUtilities, DeleteAllObjectsAndArrowCursor) {
    int destroyed = 0;
    QList<QObject*> objects;
    for (int i = 0; i < 3; ++i) {
        objects << new QObject;
        // QObject emits destroyed from its destructor, so the count right after the call shows
        // that the objects were deleted at once and not merely queued for deletion.
        QObject::connect(objects.last(), &QObject::destroyed, [&destroyed] { ++destroyed; });
    }
    DeleteAllObjects(objects);
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(objects.isEmpty());

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SetArrowCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    QGuiApplication::restoreOverrideCursor();
}

// Being both a QWidget and an IActionWindow lets the parent search recognise it; the empty
// overrides exist so that it can be instantiated.
class ActionWindowStandIn : public QWidget, public IActionWindow {
    void LoadAction(IActionItem*, intptr_t) override {}
    int32_t SaveAction() override { return 0; }
    void SetCommandSet(int32_t) override {}
    void UpdateEditableState(bool) override {}
    void ShowProperties() override {}
    void RefreshPropertiesBar() override {}
};

TEST(WindowUtilities, FindParentActionWindowLooksUpTheChain) {
    // The parents are declared before their children, so the children are destroyed first and
    // detach themselves; in the other order a parent would delete a widget that lives on the
    // stack.
    ActionWindowStandIn window;
    QWidget middle(&window);
    QWidget leaf(&middle);
    EXPECT_EQ(FindParentActionWindow(&leaf), &window);
    EXPECT_EQ(FindParentActionWindow(&window), &window);
    QWidget alone;
    EXPECT_EQ(FindParentActionWindow(&alone), nullptr);
    EXPECT_EQ(FindParentActionWindow(nullptr), nullptr);
}

// A dialog with a frame at (20, 30) 200 x 100, an anchor at (20, 150) 80 x 20, a neighbour 40 wide,
// all in a 400 x 300 parent.
struct Dialog {
    // The parent owns the four children, so the plain pointers are valid as long as the Dialog
    // lives. Their ids 1 to 4 are what the ById functions look up.
    QWidget parent;
    QWidget *frame, *anchor, *control, *neighbour;
    Dialog() {
        parent.resize(400, 300);
        frame = Child(1, QRect(20, 30, 200, 100));
        anchor = Child(2, QRect(20, 150, 80, 20));
        control = Child(3, QRect(0, 0, 50, 10));
        neighbour = Child(4, QRect(0, 0, 40, 10));
    }
    QWidget* Child(int id, const QRect& rect) {
        auto* child = new QWidget(&parent);
        child->setGeometry(rect);
        SetControlId(child, id);
        return child;
    }
};

TEST(WindowUtilities, PlacementInNormalFontMode) {
    // The expected rectangles hold for the normal font's margins only, so a large font would make
    // every row meaningless.
    ASSERT_FALSE(IsLargeFontMode());
    using Layout = void (*)(QWidget*, QWidget*, QWidget*, QWidget*, int, int, int);
    // A zero height or width keeps the control's own 50 x 10 unless the flags stretch it. Inside
    // the frame the offset is 9 and 17, so (20, 30) gives (29, 47). Right of the anchor, 20 + 80
    // plus a gap of 5 gives 105; below it, 150 + 20 + 5 gives 175.
    struct Case {
        const char* what;
        Layout layout;
        bool frameAnchor;
        bool withNeighbour;
        int flags, height, width;
        QRect expected;
    } cases[] = {
        {"inside", LayoutInsideFrame, true, false, 0, 20, 60, QRect(29, 47, 60, 20)},
        {"inside, keep size", LayoutInsideFrame, true, false, 0, 0, 0, QRect(29, 47, 50, 10)},
        {"inside, stretched", LayoutInsideFrame, true, true, 1 | 2 | 0x80 | 8, 0, 0, QRect(29, 52, 137, 69)},
        {"right of", LayoutRightOf, false, false, 0, 20, 60, QRect(105, 150, 60, 20)},
        {"right of, stretched", LayoutRightOf, false, true, 1 | 2 | 4 | 0x80, 0, 0,
         QRect(105, 148, 232, 134)},
        {"below", LayoutBelow, false, false, 0, 20, 60, QRect(20, 175, 60, 20)},
        {"below, indented", LayoutBelow, false, false, 0x40 | 8 | 0x80, 20, 60, QRect(29, 180, 60, 20)},
        {"below, parent edges", LayoutBelow, false, false, 0x10 | 0x20 | 2, 0, 0, QRect(0, 175, 400, 116)},
        {"below, stretched right", LayoutBelow, false, true, 1, 20, 0, QRect(20, 175, 326, 20)},
    };
    for (const Case& c : cases) {
        // A new dialog for each row keeps one row's move from becoming the next row's starting
        // geometry.
        Dialog dialog;
        c.layout(&dialog.parent, c.frameAnchor ? dialog.frame : dialog.anchor, dialog.control,
                 c.withNeighbour ? dialog.neighbour : nullptr, c.flags, c.height, c.width);
        EXPECT_EQ(dialog.control->geometry(), c.expected) << c.what;
    }
}

TEST(WindowUtilities, PlacementByIdAndInLargeFontMode) {
    Dialog dialog;
    LayoutBelowById(&dialog.parent, 2, 99, 0, 0, 20, 60);  // no such control: nothing moves
    LayoutBelowById(&dialog.parent, 98, 3, 0, 0, 20, 60);
    EXPECT_EQ(dialog.control->geometry(), QRect(0, 0, 50, 10));
    // Without a neighbour the stretched control runs to 9 short of the parent's right edge: 400 -
    // 9 - 105 = 286.
    LayoutRightOfById(&dialog.parent, 2, 3, 77, 1, 20, 0);  // an unknown neighbour means none
    EXPECT_EQ(dialog.control->geometry(), QRect(105, 150, 286, 20));

    QFont normal = QApplication::font();
    QFont large = normal;
    // pixelSize() is -1 for a font set in points, hence the fixed size as a fallback.
    large.setPixelSize(normal.pixelSize() > 0 ? normal.pixelSize() * 2 : 24);
    QApplication::setFont(large);
    EXPECT_TRUE(IsLargeFontMode());
    EXPECT_TRUE(IsExtraLargeFontMode());
    LayoutInsideFrameById(&dialog.parent, 1, 3, 0, 0, 20, 60);
    EXPECT_EQ(dialog.control->pos(), QPoint(20 + 11, 30 + 21))
        << "11 right of and 21 below the frame's corner";
    // The font belongs to the whole application, so leaving it large would upset later tests that
    // expect normal mode.
    QApplication::setFont(normal);
}

class UserFilesTest : public IsolatedUserTest {};

TEST_F(UserFilesTest, LastDirectoryIsRememberedWhileItIsAFolder) {
    QString folder;
    GetLastDirectory(folder);
    EXPECT_TRUE(folder.isEmpty());

    QString projects = Folder() + "/projects";
    QDir().mkpath(projects);
    // The part up to the last slash is what comes back, so the named file need not exist, but its
    // folder must.
    SaveLastDirectory(projects + "/site.vaf");
    GetLastDirectory(folder);
    EXPECT_EQ(folder, projects + "/");

    SaveLastDirectory(Folder() + "/gone/file.txt");
    GetLastDirectory(folder);
    EXPECT_TRUE(folder.isEmpty()) << "a folder that no longer exists";

    QFile file(Folder() + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The path exists but is no directory, so a mere check for existence would not be enough here.
    SaveLastDirectory(Folder() + "/plain/");  // the stored text names a file
    GetLastDirectory(folder);
    EXPECT_TRUE(folder.isEmpty());
}

TEST_F(UserFilesTest, FieldTitlesAreStoredAndDefaulted) {
    QString title;
    // With nothing stored, an empty title is filled from the field name, "first_name" becoming
    // "First name", while a title the caller already has is left alone.
    GetFieldTitle("people", "first_name", title);
    EXPECT_EQ(title, "First name");
    title = "Kept";
    GetFieldTitle("people", "first_name", title);
    EXPECT_EQ(title, "Kept");

    SetFieldTitle("people", "first_name", "Given name");
    SetFieldTitle("people", "first_name", "Forename");  // replaces, never piles up
    title.clear();
    GetFieldTitle("people", "first_name", title);
    EXPECT_EQ(title, "Forename");
    title = "Kept";
    GetFieldTitle("people", "first_name", title);
    EXPECT_EQ(title, "Forename") << "a stored title wins";

    // Reads the stored records directly, since GetFieldTitle alone could not show a leftover
    // "Given name" record. "Forename" has 8 characters, which gives the payload size below.
    CPreferencesFile preferences;
    int records = 0;
    while (auto record = preferences.ReadRecord()) {
        ++records;
        EXPECT_EQ(record->key, CPreferencesFile::kFieldTitleKey);
        EXPECT_EQ(record->kind, 1);
        EXPECT_EQ(record->payload.size(), 8 + 131) << "the title's length plus 131";
        EXPECT_EQ(RecordName(record->payload), "people.first_name");
    }
    EXPECT_EQ(records, 1);
}

}  // namespace
