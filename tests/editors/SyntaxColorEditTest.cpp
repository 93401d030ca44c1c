#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QKeyEvent>
#include <QTimerEvent>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "EditorTestSupport.h"
#include "EventWaits.h"
#include "ThreadWaits.h"
#include "editors/SyntaxColorEdit.h"
#include "platform/QtTestEnvironment.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "shell/resources/ShellIds.h"
#include "tests/PaintCounter.h"

namespace {

using namespace ShellIds;

// The current folder as it was, restored on destruction.
class ScopedCurrentFolder {
  public:
    explicit ScopedCurrentFolder(const QString& folder) : saved_(QDir::currentPath()) {
        QDir::setCurrent(folder);
    }
    ~ScopedCurrentFolder() { QDir::setCurrent(saved_); }

  private:
    QString saved_;
};

// An editor coloured from the settings of a fresh registry, in a folder whose "html.ini" the test writes.
class SyntaxColorEditTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        folder_ = std::make_unique<ScopedCurrentFolder>(Folder());
    }
    void TearDown() override {
        coloring_.reset();
        editor_.reset();
        folder_.reset();
        IsolatedUserTest::TearDown();
    }
    void WriteKeywords(const QByteArray& ini = "[Keywords]\nA=\nB=\nTD=\nTABLE=\n") {
        WriteFile("html.ini", ini);
    }
    void SetOption(ResourceId name, uint32_t value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegistryCreateKey(HKEY_CURRENT_USER, OptionsKey(), KEY_READ_WRITE, &key), ERROR_SUCCESS);
        RegistrySetDword(key, LoadResourceString(name), value);
        RegistryCloseKey(key);
    }
    void SetFontName(const QString& name) {
        HKEY key = nullptr;
        ASSERT_EQ(RegistryCreateKey(HKEY_CURRENT_USER, OptionsKey(), KEY_READ_WRITE, &key), ERROR_SUCCESS);
        RegistrySetString(key, LoadResourceString(IDS_REG_FONT_NAME), name);
        RegistryCloseKey(key);
    }
    static QString OptionsKey() {
        return LoadResourceString(IDS_REG_EDITOR_KEY) + "\\" + LoadResourceString(IDS_REG_TEXT_OPTIONS);
    }
    QsciScintilla& Open(const QByteArray& text = QByteArray()) {
        coloring_.reset();  // it holds the editor it colours
        editor_ = std::make_unique<QsciScintilla>();
        editor_->setUtf8(true);
        editor_->resize(600, 400);
        coloring_ = std::make_unique<CSyntaxColorEdit>();
        coloring_->InitializeColoring(editor_.get());
        editor_->SendScintilla(QsciScintillaBase::SCI_SETTEXT, 0UL, text.constData());
        return *editor_;
    }
    long Send(unsigned int message, unsigned long w = 0, long l = 0) {
        return editor_->SendScintilla(message, w, l);
    }
    // Every byte's class once the text not yet styled is styled too.
    std::string Classes() {
        Send(QsciScintillaBase::SCI_COLOURISE, Send(QsciScintillaBase::SCI_GETENDSTYLED), -1);
        if (!ProcessEventsUntil([this] { return coloring_->Lexer().Settled(); })) return "(not settled)";
        std::string letters;
        for (long i = 0; i < Send(QsciScintillaBase::SCI_GETLENGTH); ++i)
            letters +=
                ClassLetter(CSyntaxColorLexer::ClassOfStyle(int(Send(QsciScintillaBase::SCI_GETSTYLEAT, i))));
        return letters;
    }
    void Type(QChar character) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(editor_.get(), &press);
    }
    void DriveFlashTimer() {
        QTimerEvent tick(coloring_->FlashTimer().timerId());
        QApplication::sendEvent(&coloring_->FlashTimer(), &tick);
    }
    void PutCaretAtEnd() { Send(QsciScintillaBase::SCI_DOCUMENTEND); }
    // The classes of the bytes the editor counts as styled, as they stand.
    std::string StyledClasses() {
        std::string letters;
        for (long i = 0; i < Send(QsciScintillaBase::SCI_GETENDSTYLED); ++i)
            letters +=
                ClassLetter(CSyntaxColorLexer::ClassOfStyle(int(Send(QsciScintillaBase::SCI_GETSTYLEAT, i))));
        return letters;
    }

    std::unique_ptr<ScopedCurrentFolder> folder_;
    std::unique_ptr<QsciScintilla> editor_;
    std::unique_ptr<CSyntaxColorEdit> coloring_;
};

TEST_F(SyntaxColorEditTest, ColoursTheTextWithTheKeywordsOfTheCurrentFolder) {
    WriteKeywords();
    Open("<B CLASS=x>\n");
    EXPECT_EQ(Classes(), "kk.nnnnnnvk.");
}

TEST_F(SyntaxColorEditTest, KeywordsComeFromTheSectionNamedLikeTheFileWhenKeywordsIsMissing) {
    WriteKeywords("[html]\nB\n");
    Open("<B X=1>");
    EXPECT_EQ(Classes(), "kk.nnvk");
}

TEST_F(SyntaxColorEditTest, WithoutHtmlIniOnlyMetaTagsCommentsAndVariablesAreColoured) {
    Open("<B X=1><@VAR x><!--c-->@@v");
    EXPECT_EQ(Classes(), ".......mmmmm.vmccccccccaaa");
}

// The keyword file is read as each editor opens, on the UI thread: one that is not a small regular file is
// not read at all, and the editor colours as without one.
TEST_F(SyntaxColorEditTest, AKeywordFileThatIsNoSmallRegularFileIsNotRead) {
    ASSERT_EQ(mkfifo("html.ini", 0600), 0);
    const int writer = open("html.ini", O_RDWR);
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(ReturnsWithoutWaitingOnPipe(writer, [&] { Open("<B X=1>"); }))
        << "the editor waited on the pipe";
    close(writer);
    ASSERT_TRUE(QFile::remove("html.ini"));
    WriteKeywords("[Keywords]\nB=\n" + QByteArray(1 << 20, ';'));
    Open("<B X=1>");
    EXPECT_EQ(Classes(), ".......");
}

TEST_F(SyntaxColorEditTest, SettingsOfTextOptions) {
    SetOption(IDS_REG_TAB_SIZE, 0);
    SetOption(IDS_REG_AUTO_INDENT, 0);
    SetOption(IDS_REG_BACKGROUND_CRF, 0x1FFFFFF);
    SetOption(IDS_REG_COMMENT_CRF, 0x0000FF);
    SetOption(IDS_REG_META_TAG_KEYWORD_CRF, 0x00FF00);
    SetOption(IDS_REG_FONT_SIZE, 12);
    SetFontName("DejaVu Sans Mono");
    QsciScintilla& editor = Open();
    EXPECT_EQ(editor.tabWidth(), 4);
    EXPECT_FALSE(editor.autoIndent());
    EXPECT_EQ(coloring_->Colour(CSyntaxColorEdit::kBackgroundColour), editor.palette().color(QPalette::Base));
    EXPECT_EQ(coloring_->Lexer().paper(CSyntaxColorLexer::kHtmlKeywordStyle),
              editor.palette().color(QPalette::Base));
    EXPECT_EQ(coloring_->Lexer().color(CSyntaxColorLexer::kCommentStyle), QColor(255, 0, 0));
    EXPECT_EQ(coloring_->Lexer().color(CSyntaxColorLexer::kMetaTagKeywordStyle), QColor(0, 255, 0));
    EXPECT_EQ(coloring_->Lexer().color(CSyntaxColorLexer::kVariableStyle), QColor(0, 255, 0));
    EXPECT_EQ(coloring_->Lexer().color(CSyntaxColorLexer::kAttributeValueStyle), QColor(255, 0, 0));
    ASSERT_TRUE(coloring_->OwnFont().has_value());
    EXPECT_EQ(QFontInfo(coloring_->Lexer().font(CSyntaxColorLexer::kDefaultStyle)).pixelSize(), 12);
    EXPECT_GE(Send(QsciScintillaBase::SCI_TEXTHEIGHT, 0), 12) << "the component shows 12-pixel characters";
    // The left margin is as wide as a line is high.
    EXPECT_EQ(editor.marginWidth(1), int(Send(QsciScintillaBase::SCI_TEXTHEIGHT, 0)));
}

TEST_F(SyntaxColorEditTest, MissingSettingsKeepTheirDefaultsAndTheKeyIsCreated) {
    QsciScintilla& editor = Open();
    EXPECT_EQ(editor.tabWidth(), 4);
    EXPECT_TRUE(editor.autoIndent());
    EXPECT_EQ(coloring_->Colour(CSyntaxColorEdit::kHtmlKeywordColour), QColor(0, 0, 255));
    // The font the Preferences dialog shows: "Courier New" 12, or the machine's fixed-pitch font for it.
    ASSERT_TRUE(coloring_->OwnFont().has_value());
    const QFontInfo font(coloring_->Lexer().font(CSyntaxColorLexer::kDefaultStyle));
    EXPECT_TRUE(font.fixedPitch());
    EXPECT_EQ(font.pixelSize(), 12);
    EXPECT_GE(Send(QsciScintillaBase::SCI_TEXTHEIGHT, 0), 12);
    HKEY key = nullptr;
    EXPECT_EQ(RegistryOpenKey(HKEY_CURRENT_USER, OptionsKey(), KEY_READ, &key), ERROR_SUCCESS);
    RegistryCloseKey(key);
}

// Whatever family the settings name, the editor draws in a fixed-pitch font: one the machine lacks, one of
// variable pitch that it has, and the generic name.
TEST_F(SyntaxColorEditTest, EveryFontNameGivesAFixedPitchFont) {
    for (const char* name : {"Courier New", "No Such Family", "DejaVu Sans", "DejaVu Serif", "monospace"}) {
        SetFontName(QString::fromLatin1(name));
        Open();
        ASSERT_TRUE(coloring_->OwnFont().has_value()) << name;
        EXPECT_TRUE(QFontInfo(coloring_->Lexer().font(CSyntaxColorLexer::kDefaultStyle)).fixedPitch())
            << name;
    }
}

TEST_F(SyntaxColorEditTest, TheMarginIsACheckerboardOfScrollBarAndBackgroundColours) {
    QsciScintilla& editor = Open("x\n");
    editor.show();
    const QImage image = editor.viewport()->grab().toImage();
    const QColor a = image.pixelColor(2, 2), b = image.pixelColor(3, 2), below = image.pixelColor(2, 3);
    EXPECT_NE(a, b);
    EXPECT_EQ(below, b);
    const QColor background = coloring_->Colour(CSyntaxColorEdit::kBackgroundColour);
    const QColor scrollBar = editor.palette().color(QPalette::Button);
    EXPECT_TRUE((a == background && b == scrollBar) || (a == scrollBar && b == background));
}

TEST_F(SyntaxColorEditTest, DisabledColouringDrawsEverythingInTheDefaultColourAndNeverFlashes) {
    WriteKeywords();
    SetOption(IDS_REG_ENABLE_COLOR, 0);
    Open("<TD CLASS=x><!-- c -->\n<TD");
    EXPECT_FALSE(coloring_->ColoringEnabled());
    EXPECT_EQ(Classes(), std::string(26, '.'));
    PutCaretAtEnd();
    Type('>');
    EXPECT_FALSE(editor_->hasSelectedText());
    EXPECT_FALSE(coloring_->IsFlashing());
}

TEST_F(SyntaxColorEditTest, TypingACloserFlashesTheOpeningTagThenRestoresTheCaret) {
    WriteKeywords();
    QsciScintilla& editor = Open("<B>x</B>\n<TD");
    PutCaretAtEnd();
    Type('>');
    EXPECT_EQ(editor.selectedText(), "<TD>");
    EXPECT_TRUE(coloring_->FlashTimer().isActive());
    EXPECT_EQ(coloring_->FlashTimer().interval(), 150);
    DriveFlashTimer();
    EXPECT_FALSE(editor.hasSelectedText());
    EXPECT_EQ(Send(QsciScintillaBase::SCI_GETCURRENTPOS), Send(QsciScintillaBase::SCI_GETLENGTH));
}

TEST_F(SyntaxColorEditTest, AMetaTagCloserFlashesFromItsLessThanOverQuotes) {
    QsciScintilla& editor = Open("<@VAR NAME='a>b'");
    PutCaretAtEnd();
    Type('>');
    EXPECT_EQ(editor.selectedText(), "<@VAR NAME='a>b'>");
}

TEST_F(SyntaxColorEditTest, AKeyTypedDuringTheFlashLandsAfterTheCloser) {
    WriteKeywords();
    QsciScintilla& editor = Open("<TD");
    PutCaretAtEnd();
    Type('>');
    ASSERT_TRUE(coloring_->IsFlashing());
    Type('x');
    EXPECT_EQ(editor.text(), "<TD>x");
    EXPECT_FALSE(coloring_->IsFlashing());
    EXPECT_FALSE(coloring_->FlashTimer().isActive());
}

TEST_F(SyntaxColorEditTest, ACloserEndingACommentSelectsNothing) {
    WriteKeywords();
    QsciScintilla& editor = Open("<TD><!-- a --");
    PutCaretAtEnd();
    Type('>');
    EXPECT_FALSE(editor.hasSelectedText());
    EXPECT_FALSE(coloring_->IsFlashing());
}

// Random edits of tag characters, quotes, comment starts and line ends, each followed by the styling of a
// window of lines around it as painting would ask for it: afterwards the styles of the whole text equal a
// full classification of the new text.
TEST_F(SyntaxColorEditTest, IncrementalStylingEqualsAFullClassificationAfterRandomEdits) {
    WriteKeywords();
    QFile page(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/editors/page.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    QsciScintilla& editor = Open(page.readAll());
    Classes();
    CSyntaxClassifier reference;
    reference.SetKeywords({"A", "B", "TD", "TABLE"});
    const char* const pieces[] = {"<",   ">",          "\"",          "'",    "<!--", "-->",
                                  "\n",  "<TD ",       "<@VAR ",      "=",    " ",    "x",
                                  "@@v", "<@COMMENT>", "</@COMMENT>", "<@! ", "\n\n"};
    std::mt19937 random(2024);
    for (int edit = 0; edit < 400; ++edit) {
        const long length = Send(QsciScintillaBase::SCI_GETLENGTH);
        const long at = long(random() % uint32_t(length + 1));
        if (random() % 3 == 0 && length > 0) {
            Send(QsciScintillaBase::SCI_DELETERANGE, at, std::min<long>(long(random() % 6) + 1, length - at));
        } else {
            const char* piece = pieces[random() % std::size(pieces)];
            editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), piece);
        }
        const long styledTo = Send(QsciScintillaBase::SCI_GETENDSTYLED);
        const long line = Send(QsciScintillaBase::SCI_LINEFROMPOSITION, at) + long(random() % 4);
        Send(QsciScintillaBase::SCI_COLOURISE, styledTo,
             Send(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
        const QByteArray text = editor.text().toUtf8();
        ASSERT_EQ(Classes(),
                  ClassLettersOfBytes(reference, std::string_view(text.constData(), size_t(text.size()))))
            << "after edit " << edit << " of text:\n"
            << text.constData();
    }
}

// Look-aheads that stay open over many lines: after each edit, the look-ahead results remembered beside the
// lines still colour the text as a full classification does.
TEST_F(SyntaxColorEditTest, EditsAmongTagsLeftOpenKeepTheStylingRight) {
    struct Edit {
        long line, column;
        const char* text;  // null: the byte there is deleted
    };
    const struct {
        QByteArray text;
        std::vector<Edit> edits;
    } cases[] = {
        // Lines that each open a meta tag and a quote, closed late by ">" that only some of their
        // look-aheads reach.
        {QByteArray("<@VAR \"a\n").repeated(30) + "=x\"\n>>>\n" + QByteArray("<@VAR \"a\n").repeated(10),
         {{41, 0, ">>>>>>\n"},
          {20, 6, "\""},
          {20, 6, nullptr},
          {31, 0, ">"},
          {5, 0, "\n"},
          {31, 2, "\""},
          {3, 1, nullptr}}},
        // A tag closed early, a line below what its look-ahead had read changed, then the early close
        // taken out: the look-ahead reads again what changed.
        {"<@VAR \"a\nx\ny\nz\n", {{1, 0, "\""}, {1, 1, ">"}, {3, 1, "\""}, {3, 2, ">"}, {1, 0, nullptr}}},
    };
    CSyntaxClassifier reference;
    for (const auto& c : cases) {
        QsciScintilla& editor = Open(c.text);
        Classes();
        for (const Edit& edit : c.edits) {
            const long at = Send(QsciScintillaBase::SCI_POSITIONFROMLINE, edit.line) + edit.column;
            if (edit.text != nullptr)
                editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at),
                                     edit.text);
            else
                Send(QsciScintillaBase::SCI_DELETERANGE, at, 1);
            const QByteArray text = editor.text().toUtf8();
            ASSERT_EQ(Classes(),
                      ClassLettersOfBytes(reference, std::string_view(text.constData(), size_t(text.size()))))
                << "after an edit of line " << edit.line << " of text:\n"
                << text.constData();
        }
    }
}

// Styles reach the editor in pieces: a text of many pieces is styled as one full classification.
TEST_F(SyntaxColorEditTest, ALongTextIsStyledAsAFullClassification) {
    WriteKeywords();
    QFile page(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/editors/page.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QByteArray text = page.readAll().repeated(300);
    Open(text);
    CSyntaxClassifier reference;
    reference.SetKeywords({"A", "B", "TD", "TABLE"});
    EXPECT_EQ(Classes(),
              ClassLettersOfBytes(reference, std::string_view(text.constData(), size_t(text.size()))));
}

// Each edit of an unclosed tag's name carries a state never met before into every line below it; the
// states no line holds any more are dropped along the way, and the styling stays right.
TEST_F(SyntaxColorEditTest, StylingStaysRightWhileEditsLeaveStatesNoLineHolds) {
    WriteKeywords();
    QsciScintilla& editor = Open("<TD\n" + QByteArray("x=\"1\" @@v\n").repeated(10));
    Classes();
    CSyntaxClassifier reference;
    reference.SetKeywords({"A", "B", "TD", "TABLE"});
    for (int edit = 0; edit < 150; ++edit) {
        editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 3UL, edit % 2 == 0 ? "B" : "\"");
        const QByteArray text = editor.text().toUtf8();
        ASSERT_EQ(Classes(),
                  ClassLettersOfBytes(reference, std::string_view(text.constData(), size_t(text.size()))))
            << "after edit " << edit;
    }
}

// A quote typed into a tag leaves it open until a quote far below: its look-ahead stops a bounded way below
// the lines asked for and reads on while the application is idle; then the styled lines read as a full
// classification.
TEST_F(SyntaxColorEditTest, ALookAheadReadingOnWhileIdleEndsAsAFullClassification) {
    WriteKeywords();
    const QByteArray farBelow = QByteArray("plain words and no tag\n").repeated(12000) + "\">end\n";
    CSyntaxClassifier reference;
    reference.SetKeywords({"A", "B", "TD", "TABLE"});
    for (const char* tag : {"<TD TITLE=", "<@VAR NAME="}) {
        QsciScintilla& editor = Open("<TABLE>\n" + QByteArray(tag) + "open\n" + farBelow);
        Classes();
        const long at = Send(QsciScintillaBase::SCI_POSITIONFROMLINE, 1) + long(strlen(tag));
        editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(at), "\"");
        Send(QsciScintillaBase::SCI_COLOURISE, Send(QsciScintillaBase::SCI_GETENDSTYLED),
             Send(QsciScintillaBase::SCI_GETLINEENDPOSITION, 40));
        EXPECT_FALSE(coloring_->Lexer().Settled()) << tag;
        ASSERT_TRUE(ProcessEventsUntil([this] { return coloring_->Lexer().Settled(); })) << tag;
        ASSERT_GT(Send(QsciScintillaBase::SCI_GETENDSTYLED),
                  Send(QsciScintillaBase::SCI_GETLINEENDPOSITION, 1));
        const QByteArray text = editor.text().toUtf8();
        const std::string styled = StyledClasses();
        EXPECT_EQ(styled,
                  ClassLettersOfBytes(reference, std::string_view(text.constData(), size_t(text.size())))
                      .substr(0, styled.size()))
            << tag;
    }
}

}  // namespace

// Lines far below the last styled one, brought into view as moving to a line and painting the window do:
// they are styled at once and the lines above them while the application is idle, an edit made meanwhile
// included; once idle, every line reads as a full classification. The pages hold comments, script, tags
// and quotes left open, and meta tags that span the line moved to.
TEST_F(SyntaxColorEditTest, LinesShownFarBelowTheStyledOnesEndAsAFullClassification) {
    WriteKeywords();
    const QByteArray rows =
        QByteArray("<TR><TD CLASS=\"x\">@@cell <@VAR NAME='n'></TD></TR>\n").repeated(100);
    const QByteArray above = rows.repeated(17);
    enum class Edit { kNone, kInTheShownLines, kAboveThem };
    const struct {
        const char* name;
        QByteArray page;
        Edit edit;
    } pages[] = {
        {"rows", above + rows.repeated(19), Edit::kNone},
        {"a comment over the middle", above + "<!-- open\n" + rows.repeated(2) + "-->\n" + above,
         Edit::kNone},
        {"a script block",
         above + "<SCRIPT>\nif (a < b && c > d) { s = \"<TD>\"; }\n" +
             QByteArray("x = '<@VAR y>' < 3;\n").repeated(1000) + "</SCRIPT>\n" + above,
         Edit::kInTheShownLines},
        {"a quote left open", above + "<TD TITLE=\"open\n" + rows.repeated(19), Edit::kNone},
        {"a tag left open", above + "<TABLE\n" + QByteArray("x=1\n").repeated(10000) + ">\n" + rows,
         Edit::kAboveThem},
        {"a meta tag over the middle", above + "<@IF EXPR='\n" + rows.repeated(2) + "'>\n" + above,
         Edit::kInTheShownLines},
        {"a meta comment over the middle",
         above + "<@COMMENT>\n" + rows.repeated(2) + "</@COMMENT>\n" + above, Edit::kAboveThem},
    };
    CSyntaxClassifier reference;
    reference.SetKeywords({"A", "B", "TD", "TABLE"});
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        QsciScintilla& editor = Open(page.page);
        const long middle = Send(QsciScintillaBase::SCI_GETLINECOUNT) / 2;
        Send(QsciScintillaBase::SCI_GOTOLINE, middle);
        Send(QsciScintillaBase::SCI_COLOURISE, Send(QsciScintillaBase::SCI_GETENDSTYLED),
             Send(QsciScintillaBase::SCI_GETLINEENDPOSITION, middle + 20));
        EXPECT_FALSE(coloring_->Lexer().Settled()) << "the lines above are styled later";
        if (page.edit != Edit::kNone) {
            const long line = page.edit == Edit::kInTheShownLines ? middle : middle / 8;
            editor.SendScintilla(
                QsciScintillaBase::SCI_INSERTTEXT,
                static_cast<unsigned long>(Send(QsciScintillaBase::SCI_POSITIONFROMLINE, line)), "<TD \"\n");
        }
        const QByteArray text = editor.text().toUtf8();
        ASSERT_EQ(Classes(),
                  ClassLettersOfBytes(reference, std::string_view(text.constData(), size_t(text.size()))));
    }
}

// A page moved to far down in a shown window: the idle steps that style only lines above the shown ones
// leave the window unpainted (the component would repaint all of it for each), a repaint the window needs
// still comes, and once idle every line reads as a full classification.
TEST_F(SyntaxColorEditTest, StylingAboveTheShownLinesLeavesTheWindowUnpainted) {
    WriteKeywords();
    const QByteArray rows =
        QByteArray("<TR><TD CLASS=\"x\">@@cell <@VAR NAME='n'></TD></TR>\n").repeated(100);
    const QByteArray above = rows.repeated(60);
    const struct {
        const char* name;
        QByteArray page;
    } pages[] = {
        {"rows", above + rows.repeated(60)},
        // The styling from above gives the shown lines other styles when it gets there.
        {"a comment over the shown lines", rows.repeated(30) + "<!-- open\n" + rows.repeated(90) + "-->\n"},
    };
    const struct {
        const char* name;
        unsigned int message;
    } moves[] = {{"to the middle", QsciScintillaBase::SCI_GOTOLINE},
                 {"to the end", QsciScintillaBase::SCI_DOCUMENTEND}};
    CSyntaxClassifier reference;
    reference.SetKeywords({"A", "B", "TD", "TABLE"});
    for (const auto& page : pages)
        for (const auto& move : moves) {
            SCOPED_TRACE(std::string(page.name) + ", " + move.name);
            QsciScintilla& editor = Open(page.page);
            Send(QsciScintillaBase::SCI_SETCARETPERIOD, 0);
            Send(QsciScintillaBase::SCI_SETMODEVENTMASK, QsciScintillaBase::SC_MOD_CHANGESTYLE);
            editor.show();
            QCoreApplication::processEvents();
            Send(move.message, Send(QsciScintillaBase::SCI_GETLINECOUNT) / 2);
            QCoreApplication::processEvents();
            PaintCounter counter(editor.viewport());
            // Per round of events: whether its style changes reached the shown lines, and whether any
            // lay wholly above them.
            bool reachedShown = false, aboveOnly = false;
            QObject::connect(&editor, &QsciScintillaBase::SCN_MODIFIED,
                             [&](int position, int, const char*, int length, int, int, int, int, int, int) {
                                 const long shownFrom =
                                     Send(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                          Send(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
                                 (position + length <= shownFrom ? aboveOnly : reachedShown) = true;
                             });
            int roundsAbove = 0, roundsReachingShown = 0;
            ASSERT_TRUE(ProcessEventsUntil([&] {
                roundsAbove += aboveOnly && !reachedShown;
                roundsReachingShown += reachedShown;
                aboveOnly = reachedShown = false;
                return coloring_->Lexer().Settled();
            }));
            QCoreApplication::processEvents();
            EXPECT_GE(roundsAbove, 3) << "the lines above are styled in idle steps";
            EXPECT_LE(counter.paints, roundsReachingShown);
            QObject::disconnect(&editor, &QsciScintillaBase::SCN_MODIFIED, nullptr, nullptr);
            const int before = counter.paints;
            Send(QsciScintillaBase::SCI_STYLESETFORE, CSyntaxColorLexer::kDefaultStyle, 0x0000FF);
            ASSERT_TRUE(ProcessEventsUntil([&] { return counter.paints > before; }))
                << "a repaint still comes";
            editor.hide();
            const QByteArray text = editor.text().toUtf8();
            EXPECT_EQ(Classes(), ClassLettersOfBytes(
                                     reference, std::string_view(text.constData(), size_t(text.size()))));
        }
}
