#include "editors/SyntaxColorLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QWidget>

#include <algorithm>
#include <bit>
#include <chrono>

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

size_t HashOf(const SyntaxCarry& carry) {
    size_t hash = std::hash<std::string>()(carry.htmlTagName);
    const auto mix = [&hash](int64_t value) { hash = (hash ^ size_t(value)) * 0x100000001b3ull; };
    for (const int64_t value :
         {int64_t(carry.flags), int64_t(carry.commentKind), int64_t(carry.metaCommentDepth),
          int64_t(carry.metaNesting.Hash()), int64_t(carry.metaQuoteChar), int64_t(carry.htmlQuoteCount),
          int64_t(carry.htmlQuoteChar), int64_t(carry.nestedMetaDepth), int64_t(carry.htmlResumeState)})
        mix(value);
    return hash;
}

// Styles are handed to the editor in pieces of this size, so styling a whole page needs no copy of it.
constexpr qsizetype kStylePiece = 64 * 1024;
// Carries no line refers to any more are dropped once there are more than twice as many carries as
// lines and this many more.
constexpr size_t kSpareCarries = 64;
constexpr size_t kFewestCarrySlots = 64;
// What the look-aheads of one styling may read below the lines it is asked for, and what one reads on in an
// idle step: a few milliseconds each.
constexpr size_t kLookAheadBytesBelow = 128 * 1024;
constexpr size_t kLookAheadBytesPerStep = 128 * 1024;
// What one styling styles from the last styled line, at most this many bytes for this long (the window
// repaints after each step), and how far above the lines shown the styling of the lines ahead of it starts.
constexpr int kStyleBytesPerStep = 64 * 1024;
constexpr std::chrono::milliseconds kStyleTimePerStep(8);
constexpr int32_t kLinesBetweenClockReadings = 32;
constexpr int kLookBackBytes = 16 * 1024;

}  // namespace

int CSyntaxColorLexer::StyleOfClass(uint8_t colourClass) {
    return colourClass == 0 ? kDefaultStyle : std::countr_zero(unsigned(colourClass)) + 1;
}

uint8_t CSyntaxColorLexer::ClassOfStyle(int style) {
    return style <= kDefaultStyle || style >= kStyleCount ? 0 : uint8_t(1u << (style - 1));
}

CSyntaxColorLexer::CSyntaxColorLexer(QObject* parent) : QsciLexerCustom(parent) {
    classifier_.SetLookAheadCache(this);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(0);
    connect(&idleTimer_, &QTimer::timeout, this, &CSyntaxColorLexer::StyleWhileIdle);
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

bool CSyntaxColorLexer::Settled() const {
    return unfinished_.empty() && validLines_ > std::min(wanted_, int32_t(lines_.size()) - 1);
}

void CSyntaxColorLexer::RestyleAll() {
    unfinished_.clear();
    idleTimer_.stop();
    wanted_ = aheadFirst_ = aheadLast_ = -1;
    pendingEdit_ = PendingEdit();
    lines_.clear();
    carries_.assign(1, SyntaxCarry());
    IndexCarries();
    lookAheadSets_.assign(1, LookAheadSet());
    freeLookAheadSets_.clear();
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
    // The look-aheads read the text as it was: they start again when their lines are styled again.
    DropUnfinished();
    const int32_t line = LineOf(position);
    // The editor asks again for the lines below the edit that it shows.
    wanted_ = std::min(wanted_, line);
    aheadFirst_ = aheadLast_ = -1;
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
        const auto end = after + std::min<ptrdiff_t>(-linesAdded, lines_.end() - after);
        std::for_each(after, end, [this](LineRecord& record) { ForgetLookAheads(record); });
        lines_.erase(after, end);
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

size_t CSyntaxColorLexer::FirstSlot(size_t hash) const {
    // The hash's high bits after a multiplication by the golden ratio: they depend on all of its bits.
    return size_t((uint64_t(hash) * 0x9e3779b97f4a7c15ull) >> (64 - std::countr_zero(carrySlots_.size())));
}

size_t CSyntaxColorLexer::NextSlot(size_t slot) const {
    return (slot + 1) & (carrySlots_.size() - 1);
}

uint32_t CSyntaxColorLexer::CarryIndex(const SyntaxCarry& carry) {
    const size_t hash = HashOf(carry);
    size_t slot = FirstSlot(hash);
    for (; carrySlots_[slot].index != kNoCarry; slot = NextSlot(slot))
        if (carrySlots_[slot].hash == hash && carries_[carrySlots_[slot].index] == carry)
            return carrySlots_[slot].index;
    const auto index = static_cast<uint32_t>(carries_.size());
    carries_.push_back(carry);
    if (2 * carries_.size() > carrySlots_.size())
        IndexCarries();
    else
        carrySlots_[slot] = {hash, index};
    return index;
}

void CSyntaxColorLexer::IndexCarries() {
    carrySlots_.assign(std::bit_ceil(std::max<size_t>(4 * carries_.size(), kFewestCarrySlots)), CarrySlot());
    for (uint32_t index = 0; index < carries_.size(); ++index) {
        const size_t hash = HashOf(carries_[index]);
        size_t slot = FirstSlot(hash);
        while (carrySlots_[slot].index != kNoCarry) slot = NextSlot(slot);
        carrySlots_[slot] = {hash, index};
    }
}

void CSyntaxColorLexer::CompactCarries() {
    std::vector<uint32_t> newIndex(carries_.size(), 0);
    std::vector<SyntaxCarry> kept(1, SyntaxCarry());
    for (LineRecord& record : lines_) {
        if (record.start != 0 && newIndex[record.start] == 0) {
            newIndex[record.start] = static_cast<uint32_t>(kept.size());
            kept.push_back(std::move(carries_[record.start]));
        }
        record.start = newIndex[record.start];
    }
    carries_ = std::move(kept);
    IndexCarries();
}

void CSyntaxColorLexer::ForgetLookAheads(LineRecord& record) {
    if (record.lookAheads == 0) return;
    freeLookAheadSets_.push_back(std::exchange(record.lookAheads, 0));
}

void CSyntaxColorLexer::ForgetLookAheadsReading(int32_t line, int32_t edited) {
    LineRecord& record = lines_[size_t(line)];
    if (record.lookAheads == 0) return;
    LookAheadSet& set = lookAheadSets_[record.lookAheads];
    uint8_t kept = 0;
    for (uint8_t entry = 0; entry < set.count; ++entry)
        if (line + set.entries[entry].second.lastLineRead < edited) set.entries[kept++] = set.entries[entry];
    set.count = kept;
    set.next = 0;
    if (kept == 0) ForgetLookAheads(record);
}

const LookAheadResult* CSyntaxColorLexer::Find(int32_t line, const LookAheadKey& key) const {
    const LookAheadSet& set = lookAheadSets_[lines_[size_t(line)].lookAheads];
    for (uint8_t entry = 0; entry < set.count; ++entry)
        if (set.entries[entry].first == key) {
            found_ = set.entries[entry].second;
            found_.lastLineRead += line;
            return &found_;
        }
    return nullptr;
}

void CSyntaxColorLexer::Store(int32_t line, const LookAheadKey& key, const LookAheadResult& result) {
    LineRecord& record = lines_[size_t(line)];
    if (record.lookAheads == 0) {
        if (freeLookAheadSets_.empty()) {
            record.lookAheads = static_cast<uint32_t>(lookAheadSets_.size());
            lookAheadSets_.emplace_back();
        } else {
            record.lookAheads = freeLookAheadSets_.back();
            freeLookAheadSets_.pop_back();
            lookAheadSets_[record.lookAheads] = LookAheadSet();
        }
    }
    LookAheadSet& set = lookAheadSets_[record.lookAheads];
    std::pair<LookAheadKey, LookAheadResult> entry{key, result};
    entry.second.lastLineRead -= line;
    if (set.count < kLookAheadsPerLine) {
        set.entries[set.count++] = entry;
        return;
    }
    set.entries[set.next] = entry;
    set.next = uint8_t((set.next + 1) % kLookAheadsPerLine);
}

void CSyntaxColorLexer::AppendStyles(std::string_view line, const std::vector<uint8_t>& classes) {
    const size_t content = LineContent(line).size();
    for (size_t i = 0; i < line.size(); ++i)
        styles_.append(char(StyleOfClass(classes[std::min(i, content)])));
    if (styles_.size() >= kStylePiece) FlushStyles();
}

void CSyntaxColorLexer::FlushStyles() {
    const long from = editor()->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
    const long shownFrom = PositionOf(
        ShownLines(static_cast<int32_t>(editor()->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT))).first);
    const auto above = static_cast<qsizetype>(std::clamp<long>(shownFrom - from, 0, styles_.size()));
    if (above > 0) {
        // The component repaints its whole window when styles change above the first line it shows, as if
        // they could move what it shows; ours never do (every style has the same font), so the window
        // takes no repaint request while it is given the styles of lines wholly above it.
        QWidget* viewport = editor()->viewport();
        const bool quiet = !viewport->testAttribute(Qt::WA_UpdatesDisabled);
        if (quiet) viewport->setAttribute(Qt::WA_UpdatesDisabled, true);
        SetStyling(styles_.constData(), above);
        if (quiet) viewport->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    if (above < styles_.size()) SetStyling(styles_.constData() + above, styles_.size() - above);
    styles_.resize(0);
}

void CSyntaxColorLexer::SetStyling(const char* styles, qsizetype count) {
    editor()->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(count), styles);
}

void CSyntaxColorLexer::DropUnfinished() {
    if (unfinished_.empty()) return;
    for (const auto& run : unfinished_) validLines_ = std::min(validLines_, run->Line());
    unfinished_.clear();
}

void CSyntaxColorLexer::StyleWhileIdle() {
    if (editor() == nullptr || !classifier_.Enabled()) return;
    TakePendingEdit();
    const EditorLines text(editor());
    if (std::ssize(lines_) != text.LineCount()) RestyleAll();
    if (!unfinished_.empty()) {
        if (unfinished_.front()->ReadOn(text, *this, kLookAheadBytesPerStep)) {
            // The lines from the earliest one waiting down to the last one shown are styled again.
            DropUnfinished();
            wanted_ = std::max(wanted_, ShownLines(text.LineCount()).second);
        }
    } else if (!Settled()) {
        StyleLines(text, FirstLineToStyle(validLines_), wanted_);
    }
    StyleShownLinesAhead(text);
    if (!Settled()) idleTimer_.start();
}

int32_t CSyntaxColorLexer::FirstLineToStyle(int32_t asked) {
    int32_t from = std::min(asked, validLines_);
    if (dirtyFirst_ < 0) return from;
    from = std::min(from, EarliestLineReading(dirtyFirst_));
    // Remembered look-aheads that read the edited lines are forgotten, also where the line whose
    // look-ahead left them reads less far now.
    for (int32_t line = std::max(0, dirtyFirst_ - largestReach_);
         line <= std::min(dirtyLast_, int32_t(lines_.size()) - 1); ++line)
        ForgetLookAheadsReading(line, dirtyFirst_);
    return from;
}

void CSyntaxColorLexer::styleText(int start, int end) {
    if (editor() == nullptr || end <= start) return;
    TakePendingEdit();
    if (!classifier_.Enabled()) {
        startStyling(start);
        editor()->SendScintilla(QsciScintillaBase::SCI_SETSTYLING, static_cast<unsigned long>(end - start),
                                long(kDefaultStyle));
        return;
    }
    const EditorLines text(editor());
    if (std::ssize(lines_) != text.LineCount()) RestyleAll();
    const int32_t last = LineOf(end - 1);
    wanted_ = std::max(wanted_, last);
    StyleLines(text, FirstLineToStyle(LineOf(start)), last);
    StyleShownLinesAhead(text);
    if (!Settled() && !idleTimer_.isActive()) idleTimer_.start();
}

void CSyntaxColorLexer::StyleLines(const SyntaxLines& text, int32_t from, int32_t last) {
    const int32_t lineCount = text.LineCount();
    last = std::max(from, std::min(last, LineOf(PositionOf(from) + kStyleBytesPerStep)));
    if (carries_.size() > 2 * lines_.size() + kSpareCarries) CompactCarries();
    classifier_.SetCarry(carries_[from == 0 ? 0 : lines_[size_t(from)].start]);
    classifier_.LimitLookAheads(last, kLookAheadBytesBelow);
    startStyling(PositionOf(from));
    styles_.resize(0);
    bool rejoined = false;
    int32_t line = from;
    const auto deadline = std::chrono::steady_clock::now() + kStyleTimePerStep;
    for (; line < lineCount; ++line) {
        if (line > last || ((line - from) % kLinesBetweenClockReadings == kLinesBetweenClockReadings - 1 &&
                            std::chrono::steady_clock::now() > deadline)) {
            rejoined = line > dirtyLast_ && line < validLines_ &&
                       classifier_.Carry() == carries_[lines_[size_t(line)].start];
            break;
        }
        lines_[size_t(line)].start = CarryIndex(classifier_.Carry());
        classifier_.ClassifyLine(text, line, classes_);
        lines_[size_t(line)].reach = classifier_.LookAheadReach() - line;
        largestReach_ = std::max(largestReach_, lines_[size_t(line)].reach);
        AppendStyles(text.Line(line), classes_);
    }
    if (!rejoined) {
        if (line < lineCount) lines_[size_t(line)].start = CarryIndex(classifier_.Carry());
        validLines_ = line;
    }
    dirtyFirst_ = dirtyLast_ = -1;
    classifier_.UnlimitLookAheads();
    for (auto& run : classifier_.TakeUnfinished()) unfinished_.push_back(std::move(run));
    FlushStyles();
    if (aheadLast_ < validLines_) aheadFirst_ = aheadLast_ = -1;
    // The lines below the rejoining line keep their styles: they count as styled again.
    MarkStyledEnd(lineCount);
}

void CSyntaxColorLexer::StyleShownLinesAhead(const SyntaxLines& text) {
    const int32_t lineCount = text.LineCount();
    const auto [firstShown, lastShown] = ShownLines(lineCount);
    if (lastShown < validLines_ ||
        (aheadFirst_ >= 0 && aheadFirst_ <= std::max(firstShown, validLines_) && lastShown <= aheadLast_))
        return;
    const int32_t first = std::max(validLines_, LineOf(std::max(0, PositionOf(firstShown) - kLookBackBytes)));
    classifier_.SetCarry(first == validLines_ ? carries_[lines_[size_t(first)].start] : SyntaxCarry());
    classifier_.LimitLookAheads(lastShown, kLookAheadBytesBelow);
    startStyling(PositionOf(first));
    styles_.resize(0);
    for (int32_t line = first; line <= lastShown; ++line) {
        classifier_.ClassifyLine(text, line, classes_);
        // Their look-aheads leave results beside the lines they read, which an edit must find.
        largestReach_ = std::max(largestReach_, classifier_.LookAheadReach() - line);
        AppendStyles(text.Line(line), classes_);
    }
    classifier_.UnlimitLookAheads();
    // Their unfinished look-aheads are read again when the styling from above gets there.
    classifier_.TakeUnfinished();
    FlushStyles();
    aheadFirst_ = first;
    aheadLast_ = lastShown;
    wanted_ = std::max(wanted_, lastShown);
    MarkStyledEnd(lineCount);
}

std::pair<int32_t, int32_t> CSyntaxColorLexer::ShownLines(int32_t lineCount) const {
    const long firstVisible = editor()->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    const auto docLine = [this, lineCount](long visible) {
        return std::min(lineCount - 1, static_cast<int32_t>(editor()->SendScintilla(
                                           QsciScintillaBase::SCI_DOCLINEFROMVISIBLE, visible)));
    };
    return {docLine(firstVisible),
            docLine(firstVisible + editor()->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN))};
}

void CSyntaxColorLexer::MarkStyledEnd(int32_t lineCount) {
    const int32_t end = std::max(validLines_, aheadLast_ + 1);
    startStyling(end < lineCount ? PositionOf(end) : int(editor()->length()));
}
