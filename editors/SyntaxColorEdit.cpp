/*
 * Gives a Scintilla editor its colours, font, margin and HTML keywords, and briefly selects the
 * matching opening tag when a ">" is typed. InitializeColoring has to run first, because it stores
 * the editor pointer, attaches the lexer and ends by loading the settings. Settings travel from
 * the registry into colours_ and ownFont_, and from there into the lexer, whose styles the editor
 * draws with. The flash is a small state machine around flashCaret_: FlashOpeningTag sets it, and
 * EndFlash restores the caret and resets it to -1, called by the timer or by the next key or mouse
 * press.
 */
#include "editors/SyntaxColorEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "editors/IniKeyNames.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "shell/EditorRegistryValues.h"
#include "shell/FileDigest.h"
#include "shell/FixedPitchFont.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/MainWindowServices.h"

namespace {

using namespace ShellIds;

// The largest keyword file read.
constexpr int64_t kKeywordFileLimit = 1 << 20;

// The classes' initial colours, 0x00BBGGRR as stored in the settings.
constexpr std::array<uint32_t, CSyntaxColorEdit::kColourCount> kInitialColours = {
    0x808080, 0xFF0000, 0x008000, 0x800080, 0x0000FF, 0x008000, 0x000000, 0xFFFFFF};

// Red sits in the low byte, so the stored 0xFF0000 becomes (0, 0, 255), which is blue, not red.
QColor FromColourValue(uint32_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QString TextOptionsKey() {
    return LoadResourceString(IDS_REG_EDITOR_KEY) + QLatin1Char('\\') +
           LoadResourceString(IDS_REG_TEXT_OPTIONS);
}

// The name must be one the table lists under the text options, since the entry found is
// dereferenced at once.
const EditorRegistryValue& DefaultSetting(ResourceId name) {
    return *FindEditorRegistryValue(IDS_REG_TEXT_OPTIONS, name);
}

// The fixed-pitch font for the name. The size is a height in pixels; the editing component sizes its fonts
// in points.
QFont EditorFont(const QString& name, int pixels) {
    QFont font = FixedPitchFont(name);
    // A height of 16 pixels on a 96-dpi screen gives 16 * 72 / 96 = 12 points. Without a screen 96
    // dpi is assumed, and a height of zero or less keeps the size that FixedPitchFont chose.
    if (pixels > 0) {
        const qreal dotsPerInch = QGuiApplication::primaryScreen() != nullptr
                                      ? QGuiApplication::primaryScreen()->logicalDotsPerInchY()
                                      : 96.0;
        font.setPointSizeF(pixels * 72.0 / dotsPerInch);
    }
    return font;
}

// A failed read, whatever its cause, comes back as an empty optional, so each caller decides
// between a default and leaving its setting alone.
std::optional<uint32_t> QueryDword(HKEY key, ResourceId name) {
    uint32_t value = 0;
    if (RegistryQueryDword(key, LoadResourceString(name), &value) != ERROR_SUCCESS) return std::nullopt;
    return value;
}

}  // namespace

// Input that arrives during the flash is handled only after the caret is back, so a key typed meanwhile
// never replaces the selected tag.
class CSyntaxColorEdit::FlashInputGuard : public QObject {
  public:
    explicit FlashInputGuard(CSyntaxColorEdit& owner) : owner_(owner) {}
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
            case QEvent::InputMethod:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                if (owner_.IsFlashing()) owner_.EndFlash();
                break;
            default:
                break;
        }
        // The event is never swallowed: it goes on to the editor, which handles it with the caret
        // already restored.
        return false;
    }

  private:
    CSyntaxColorEdit& owner_;
};

CSyntaxColorEdit::CSyntaxColorEdit()
    : lexer_(std::make_unique<CSyntaxColorLexer>()),
      flashInputGuard_(std::make_unique<FlashInputGuard>(*this)) {
    for (int slot = 0; slot < kColourCount; ++slot) colours_[slot] = FromColourValue(kInitialColours[slot]);
    flashTimer_.setSingleShot(true);
    flashTimer_.setInterval(kFlashMilliseconds);
    QObject::connect(&flashTimer_, &QTimer::timeout, [this] { EndFlash(); });
}

CSyntaxColorEdit::~CSyntaxColorEdit() {
    // The editor holds only a plain pointer to the lexer, so it is detached before lexer_ frees
    // it. A different lexer set in the meantime is left alone.
    if (editWindow_ != nullptr && editWindow_->lexer() == lexer_.get()) editWindow_->setLexer(nullptr);
}

void CSyntaxColorEdit::InitializeColoring(QsciScintilla* editWindow) {
    editWindow_ = editWindow;
    const IMainWindowServices* frame = GetMainWindowServices();
    editWindow_->setWrapMode(frame != nullptr && frame->IsWordWrapOn() ? QsciScintilla::WrapWord
                                                                       : QsciScintilla::WrapNone);
    // The colours go back to their initial values before the settings are read, because
    // LoadTextOptions overwrites only those slots that have a stored value.
    for (int slot = 0; slot < kColourCount; ++slot) colours_[slot] = FromColourValue(kInitialColours[slot]);
    LoadKeywords();
    editWindow_->setLexer(lexer_.get());
    editWindow_->installEventFilter(flashInputGuard_.get());
    // Mouse events of a scroll area arrive at its viewport and key events at the editor itself, so
    // the guard has to watch both.
    editWindow_->viewport()->installEventFilter(flashInputGuard_.get());
    // The lexer serves as the connection's context object: the connection ends when the lexer is
    // destroyed, so the captured this is not used after that.
    QObject::connect(editWindow_, &QsciScintillaBase::SCN_CHARADDED, lexer_.get(),
                     [this](int character) { OnCharAdded(character); });
    // The left margin: as wide as a line is high, drawn as a checkerboard.
    editWindow_->setMarginWidth(0, 0);
    editWindow_->setMarginWidth(2, 0);
    editWindow_->setMarginType(1, QsciScintilla::SymbolMargin);
    editWindow_->setMarginMarkerMask(1, int(QsciScintillaBase::SC_MASK_FOLDERS));
    // This also sets the width of margin 1, which ApplyFont can only measure once the font is
    // known.
    LoadTextOptions(false);
}

void CSyntaxColorEdit::LoadKeywords() {
    // A read that failed or found no names leaves the list empty, so a later call tries again.
    if (!keywords_.empty()) return;
    const QString name = QStringLiteral("html.ini");
    const QString path = QFileInfo::exists(QDir::current().filePath(name))
                             ? QDir::current().absoluteFilePath(name)
                             : QDir(QCoreApplication::applicationDirPath()).filePath(name);
    // Read as each editor opens, on the UI thread: a list of names is a few kilobytes, and anything else
    // (a pipe, a device, a file far beyond any list) leaves the editor without keywords.
    const std::optional<QByteArray> content = ReadSmallFile(path, kKeywordFileLimit);
    if (!content) return;
    const std::string_view text(content->constData(), size_t(content->size()));
    keywords_ = IniSectionKeyNames(text, "Keywords");
    // Without names under "Keywords", the section named after the file is tried, which is "html"
    // for html.ini.
    if (keywords_.empty())
        keywords_ = IniSectionKeyNames(text, QFileInfo(path).completeBaseName().toStdString());
    lexer_->Classifier().SetKeywords(keywords_);
}

void CSyntaxColorEdit::LoadTextOptions(bool redraw) {
    const QString keyName = TextOptionsKey();
    HKEY key = nullptr;
    if (RegistryCreateKey(HKEY_CURRENT_USER, keyName, KEY_READ_WRITE, &key) == ERROR_SUCCESS) {
        const uint32_t tabSize = QueryDword(key, IDS_REG_TAB_SIZE).value_or(0);
        if (editWindow_ != nullptr) {
            // Only the value 1 turns indenting on; a missing value counts as 1.
            editWindow_->setAutoIndent(QueryDword(key, IDS_REG_AUTO_INDENT).value_or(1) == 1);
            // A missing tab size was read as 0 above, so both a missing and a zero value give 4
            // columns.
            editWindow_->setTabWidth(tabSize == 0 ? 4 : int(tabSize));
        }
        if (const auto enable = QueryDword(key, IDS_REG_ENABLE_COLOR))
            lexer_->Classifier().SetEnabled(*enable != 0);
        // The order must match ColourSlot. Slots 2 and 5 read the same value, so variables take
        // the colour stored for meta-tag keywords.
        static constexpr ResourceId kColourNames[kColourCount] = {
            IDS_REG_COMMENT_CRF,        IDS_REG_HTM_KEYWORD_CRF,     IDS_REG_META_TAG_KEYWORD_CRF,
            IDS_REG_ATTRIBUTE_NAME_CRF, IDS_REG_ATTRIBUTE_VALUE_CRF, IDS_REG_META_TAG_KEYWORD_CRF,
            IDS_REG_DEFAULT_TEXT_CRF,   IDS_REG_BACKGROUND_CRF};
        for (int slot = 0; slot < kColourCount; ++slot) {
            const auto value = QueryDword(key, kColourNames[slot]);
            if (!value) continue;
            // The system-window marker has a meaning only for the background, where the editor's
            // palette supplies the real colour. In the other slots, or before there is an editor,
            // the number is converted like any colour.
            colours_[slot] =
                slot == kBackgroundColour && *value == uint32_t(kSystemWindowColour) && editWindow_ != nullptr
                    ? editWindow_->palette().color(QPalette::Base)
                    : FromColourValue(*value);
        }
        // A value the user never set is the one the Preferences dialog shows for it.
        QString fontName = QString::fromLatin1(DefaultSetting(IDS_REG_FONT_NAME).defaultText);
        RegistryQueryString(key, LoadResourceString(IDS_REG_FONT_NAME), &fontName);
        const uint32_t pixels = QueryDword(key, IDS_REG_FONT_SIZE)
                                    .value_or(uint32_t(DefaultSetting(IDS_REG_FONT_SIZE).defaultNumber));
        if (!fontName.isEmpty()) ownFont_ = EditorFont(fontName, int(pixels));
        RegistryCloseKey(key);
    }
    // Without an editor the settings are still kept in the members, ready to be applied later.
    if (editWindow_ == nullptr) return;
    ApplyColours();
    ApplyFont();
    if (redraw) {
        // The lexer's line records must be dropped before recolor asks for styles, or lines
        // classified under the old settings could be reused.
        lexer_->RestyleAll();
        editWindow_->recolor();
        editWindow_->viewport()->update();
    }
}

void CSyntaxColorEdit::ApplyColours() {
    static constexpr CSyntaxColorLexer::Style kStyles[] = {
        CSyntaxColorLexer::kCommentStyle,        CSyntaxColorLexer::kHtmlKeywordStyle,
        CSyntaxColorLexer::kMetaTagKeywordStyle, CSyntaxColorLexer::kAttributeNameStyle,
        CSyntaxColorLexer::kAttributeValueStyle, CSyntaxColorLexer::kVariableStyle,
        CSyntaxColorLexer::kDefaultStyle};
    // kStyles runs parallel to the slots below kBackgroundColour; the background is no text style
    // and is set as paper, where -1 means all styles.
    for (int slot = 0; slot < kBackgroundColour; ++slot) lexer_->setColor(colours_[slot], kStyles[slot]);
    lexer_->setDefaultColor(colours_[kDefaultTextColour]);
    lexer_->setPaper(colours_[kBackgroundColour], -1);
    lexer_->setDefaultPaper(colours_[kBackgroundColour]);
    // The margin's checkerboard: its set bits in the scroll-bar colour, the others in the background.
    editWindow_->setFoldMarginColors(editWindow_->palette().color(QPalette::Button),
                                     colours_[kBackgroundColour]);
}

void CSyntaxColorEdit::ApplyFont() {
    const QFont font = ownFont_.value_or(editWindow_->font());
    lexer_->setDefaultFont(font);
    // All styles must share one font: the lexer's FlushStyles relies on it when it holds back
    // repaints for lines above the window.
    lexer_->setFont(font, -1);
    editWindow_->setMarginWidth(1, int(editWindow_->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L)));
}

bool CSyntaxColorEdit::FindOpeningTag(uint8_t colourClass, int32_t* line, int32_t* column) const {
    class EditorText : public SyntaxLines {
      public:
        explicit EditorText(QsciScintilla* editor) : editor_(editor) {}
        int32_t LineCount() const override { return int32_t(editor_->lines()); }
        std::string_view Line(int32_t line) const override {
            const long start = editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
            const long end = editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1);
            const char* data = static_cast<const char*>(
                editor_->SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER));
            // The view points into the editor's own buffer and holds only until the text changes.
            // When the next line's position comes back below this line's start, as -1 does, the
            // line runs to the end of the text.
            return {data + start, size_t((end < start ? editor_->length() : end) - start)};
        }

      private:
        QsciScintilla* editor_;
    };
    // The leading :: is needed because the member of the same name hides the free function.
    return ::FindOpeningTag(EditorText(editWindow_), colourClass, line, column);
}

void CSyntaxColorEdit::OnCharAdded(int character) {
    if (character == '>') FlashOpeningTag();
}

void CSyntaxColorEdit::FlashOpeningTag() {
    QsciScintilla& editor = *editWindow_;
    const long caret = editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    if (caret < 1) return;
    int32_t line = int32_t(editor.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret - 1));
    const long lineStart = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    // The ">" just typed is classified with everything above it before its class decides.
    const long styledTo = editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    if (styledTo <= caret - 1)
        editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, styledTo,
                             editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
    const uint8_t colourClass = CSyntaxColorLexer::ClassOfStyle(
        int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, caret - 1)));
    if (colourClass == kComment) return;
    // The class is tested as bits: style 2, for example, maps to 1 << 1 = 2.
    const uint8_t tagClass = (colourClass & kHtmlKeyword) != 0      ? kHtmlKeyword
                             : (colourClass & kMetaTagKeyword) != 0 ? kMetaTagKeyword
                                                                    : 0;
    if (tagClass == 0 || editor.hasSelectedText()) return;
    // With the caret at 25 and the line starting at 20, the ">" is at 24 and its column is 4. If
    // the search then answers a line starting at 10 and column 2, the selection runs from 12 to
    // 25.
    int32_t column = int32_t(caret - 1 - lineStart);
    if (!FindOpeningTag(tagClass, &line, &column)) return;
    const long opening = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line) + column;
    // The caret is the second argument, so it stays behind the ">" while the anchor goes to the
    // "<".
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, opening, caret);
    flashCaret_ = caret;
    flashTimer_.start();
}

void CSyntaxColorEdit::EndFlash() {
    flashTimer_.stop();
    if (flashCaret_ < 0) return;
    const long caret = flashCaret_;
    // Cleared before the editor is touched, so a nested call finds no flash and returns.
    flashCaret_ = -1;
    // This message does not scroll, hence the ensureCursorVisible below.
    editWindow_->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, caret);
    editWindow_->setFocus();
    editWindow_->ensureCursorVisible();
}
