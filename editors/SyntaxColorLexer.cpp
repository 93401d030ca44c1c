#include "editors/SyntaxColorLexer.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <bit>

namespace {

// The editor's text, read in place line by line: the component's gap stays where it is unless a line
// straddles it.
class EditorLines : public SyntaxLines {
  public:
    explicit EditorLines(QsciScintilla* editor)
        : editor_(editor),
          lineCount_(static_cast<int32_t>(editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT))),
          length_(editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) {}
    int32_t LineCount() const override { return lineCount_; }
    std::string_view Line(int32_t line) const override {
        const long start = Start(line);
        const long length = Start(line + 1) - start;
        if (length <= 0) return {};
        // The component answers with the pointer as its long result.
        const auto* data = reinterpret_cast<const char*>(editor_->SendScintilla(
            QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), length));
        return {data, static_cast<size_t>(length)};
    }

  private:
    long Start(int32_t line) const {
        return line >= lineCount_ ? length_
                                  : editor_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
    }
    QsciScintilla* editor_;
    int32_t lineCount_;
    long length_;
};

}  // namespace

int CSyntaxColorLexer::StyleOfClass(uint8_t colourClass) {
    return colourClass == 0 ? kDefaultStyle : std::countr_zero(unsigned(colourClass)) + 1;
}

uint8_t CSyntaxColorLexer::ClassOfStyle(int style) {
    return style <= kDefaultStyle || style >= kStyleCount ? 0 : uint8_t(1u << (style - 1));
}

CSyntaxColorLexer::CSyntaxColorLexer(QObject* parent) : QsciLexerCustom(parent) {
    classifier_.SetLookAheadCache(this);
}

QString CSyntaxColorLexer::description(int style) const {
    static const char* const kNames[kStyleCount] = {"Default text",     "Comment",        "HTML keyword",
                                                    "Meta-tag keyword", "Attribute name", "Attribute value",
                                                    "@@ variable"};
    return style >= 0 && style < kStyleCount ? QString::fromLatin1(kNames[style]) : QString();
}

void CSyntaxColorLexer::setEditor(QsciScintilla* newEditor) {
    if (editor() != nullptr) disconnect(editor(), nullptr, this, nullptr);
    QsciLexerCustom::setEditor(newEditor);
    RestyleAll();
    if (newEditor == nullptr) return;
    connect(newEditor, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int, int, int, int, int, int, int) {
                OnModified(position, type);
            });
}

void CSyntaxColorLexer::RestyleAll() {
    pendingEdit_ = PendingEdit();
    lines_.clear();
    validLines_ = 0;
    largestReach_ = 0;
    dirtyFirst_ = dirtyLast_ = -1;
    if (editor() == nullptr) return;
    const auto lineCount = static_cast<size_t>(editor()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    ReserveLines(lineCount);
    lines_.resize(lineCount);
    editor()->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, 0L);
}

// Room for lines typed later, so that a new line does not move every record.
void CSyntaxColorLexer::ReserveLines(size_t count) {
    if (count > lines_.capacity()) lines_.reserve(count + count / 8 + 64);
}

void CSyntaxColorLexer::OnModified(int position, int type) {
    if ((type & (QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE)) == 0)
        return;
    TakePendingEdit();
    const int32_t line = LineOf(position);
    pendingEdit_ = {line, static_cast<int32_t>(editor()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)),
                    line > 0 && PositionOf(line) == position};
}

void CSyntaxColorLexer::TakePendingEdit() {
    if (pendingEdit_.line < 0 || editor() == nullptr) return;
    const int32_t line = pendingEdit_.line;
    const bool atLineStart = pendingEdit_.atLineStart;
    const int32_t linesAdded =
        static_cast<int32_t>(editor()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)) -
        pendingEdit_.lineCount;
    pendingEdit_ = PendingEdit();
    if (linesAdded > 0) {
        ReserveLines(lines_.size() + size_t(linesAdded));
        lines_.insert(lines_.begin() + std::min<ptrdiff_t>(line + 1, std::ssize(lines_)), size_t(linesAdded),
                      LineRecord());
    } else if (linesAdded < 0) {
        const auto after = lines_.begin() + std::min<ptrdiff_t>(line + 1, std::ssize(lines_));
        lines_.erase(after, after + std::min<ptrdiff_t>(-linesAdded, lines_.end() - after));
    }
    if (validLines_ > line) validLines_ = std::max(line + 1, validLines_ + linesAdded);
    if (dirtyLast_ > line) dirtyLast_ = std::max(line, dirtyLast_ + linesAdded);
    // An edit at a line's start can join or split the line end before it (CR, then LF).
    const int32_t first = atLineStart ? line - 1 : line;
    dirtyFirst_ = dirtyFirst_ < 0 ? first : std::min(dirtyFirst_, first);
    dirtyLast_ = std::max(dirtyLast_, line + std::max(linesAdded, 0));
}

int32_t CSyntaxColorLexer::EarliestLineReading(int32_t line) const {
    for (int32_t earlier = std::max(0, line - largestReach_); earlier < std::min(line, validLines_);
         ++earlier)
        if (earlier + lines_[earlier].reach >= line) return earlier;
    return line;
}

int32_t CSyntaxColorLexer::LineOf(int position) const {
    return static_cast<int32_t>(editor()->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, position));
}

int CSyntaxColorLexer::PositionOf(int32_t line) const {
    return static_cast<int>(editor()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
}

const LookAheadResult* CSyntaxColorLexer::Find(int32_t line, const LookAheadKey& key) const {
    for (const auto& [stored, result] : lines_[size_t(line)].lookAheads)
        if (stored == key) {
            found_ = {result.succeeds, line + result.lastLineRead};
            return &found_;
        }
    return nullptr;
}

void CSyntaxColorLexer::Store(int32_t line, const LookAheadKey& key, const LookAheadResult& result) {
    LineRecord& record = lines_[size_t(line)];
    const std::pair<LookAheadKey, LookAheadResult> entry{key, {result.succeeds, result.lastLineRead - line}};
    if (record.lookAheads.size() < kLookAheadsPerLine) {
        record.lookAheads.push_back(entry);
        return;
    }
    record.lookAheads[record.nextLookAhead] = entry;
    record.nextLookAhead = uint8_t((record.nextLookAhead + 1) % kLookAheadsPerLine);
}

void CSyntaxColorLexer::AppendStyles(std::string_view line, const std::vector<uint8_t>& classes) {
    const size_t content = LineContent(line).size();
    for (size_t i = 0; i < line.size(); ++i)
        styles_.append(char(StyleOfClass(classes[std::min(i, content)])));
}

void CSyntaxColorLexer::StyleRange(int from, const QByteArray& styles) {
    startStyling(from);
    editor()->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(styles.size()),
                            styles.constData());
}

void CSyntaxColorLexer::styleText(int start, int end) {
    if (editor() == nullptr || end <= start) return;
    TakePendingEdit();
    if (!classifier_.Enabled()) {
        StyleRange(start, QByteArray(end - start, char(kDefaultStyle)));
        return;
    }
    const EditorLines text(editor());
    const int32_t lineCount = text.LineCount();
    if (std::ssize(lines_) != lineCount) RestyleAll();
    const int32_t last = LineOf(end - 1);
    int32_t from = std::min(LineOf(start), validLines_);
    if (dirtyFirst_ >= 0) {
        from = std::min(from, EarliestLineReading(dirtyFirst_));
        // Remembered look-aheads that may have read the edited lines are forgotten.
        for (int32_t line = from; line <= std::min(dirtyLast_, lineCount - 1); ++line) {
            lines_[size_t(line)].lookAheads.clear();
            lines_[size_t(line)].nextLookAhead = 0;
        }
    }
    classifier_.SetCarry(from == 0 ? SyntaxCarry() : lines_[size_t(from)].start);
    styles_.clear();
    bool rejoined = false;
    int32_t line = from;
    for (; line < lineCount; ++line) {
        if (line > last) {
            rejoined =
                line > dirtyLast_ && line < validLines_ && classifier_.Carry() == lines_[size_t(line)].start;
            break;
        }
        lines_[size_t(line)].start = classifier_.Carry();
        classifier_.ClassifyLine(text, line, classes_);
        lines_[size_t(line)].reach = classifier_.LookAheadReach() - line;
        largestReach_ = std::max(largestReach_, lines_[size_t(line)].reach);
        AppendStyles(text.Line(line), classes_);
    }
    if (!rejoined) {
        if (line < lineCount) lines_[size_t(line)].start = classifier_.Carry();
        validLines_ = line;
    }
    dirtyFirst_ = dirtyLast_ = -1;
    StyleRange(PositionOf(from), styles_);
    // The lines below the rejoining line keep their styles: they count as styled again.
    if (rejoined) startStyling(validLines_ < lineCount ? PositionOf(validLines_) : int(editor()->length()));
}
