#include "model/SearchEngine.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "foundation/Ascii.h"
#include "foundation/Windows1252.h"

namespace {

void AppendWindows1252AsUtf8(std::string& out, unsigned char byte) {
    const char16_t character = Windows1252Character(byte);
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

std::string Windows1252AsUtf8(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) AppendWindows1252AsUtf8(out, static_cast<unsigned char>(*p));
    return out;
}

// A plain text as an expression that matches exactly it.
std::string EscapedPattern(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        if (std::strchr("\\.[]()*+?{}|^$", *p) != nullptr) out += '\\';
        out += *p;
    }
    return out;
}

// The pattern with every line end written as the one LF that stands for a line end in the text searched.
std::string WithLineFeeds(const std::string& pattern) {
    std::string out;
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] == '\r' && at + 1 < pattern.size() && pattern[at + 1] == '\n') ++at;
        out += pattern[at] == '\r' ? '\n' : pattern[at];
    }
    return out;
}

// The offset of the "]" that closes a bracket whose members begin at at; npos when none does.
size_t BracketEnd(std::string_view pattern, size_t at) {
    // A "]" first in the bracket is one of its members.
    if (at < pattern.size() && pattern[at] == ']') ++at;
    while (at < pattern.size() && pattern[at] != ']') {
        const bool element = pattern[at] == '[' && at + 1 < pattern.size() &&
                             std::strchr(":=.", pattern[at + 1]) != nullptr && pattern[at + 1] != '\0';
        if (!element) {
            ++at;
            continue;
        }
        // "[:class:]", "[=equivalent=]" and "[.collating.]" end with their own "]".
        const char closer[] = {pattern[at + 1], ']', '\0'};
        const size_t close = pattern.find(closer, at + 2);
        if (close == std::string_view::npos) return close;
        at = close + 2;
    }
    return at < pattern.size() ? at : std::string_view::npos;
}

// Whether no match of the pattern, as compiled with REG_NEWLINE, can take a line end: there "." and a
// bracket that begins with "^" never match one. Whatever else could is taken to: a line end in the pattern,
// "\s" and "\W", and a bracket holding a control character (a range through the line end, say), a space or
// control class, an equivalence class or a collating element.
bool MatchesStayInLines(std::string_view pattern) {
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] == '\n') return false;
        if (pattern[at] == '\\') {
            if (++at < pattern.size() && (pattern[at] == 's' || pattern[at] == 'W')) return false;
            continue;
        }
        if (pattern[at] != '[') continue;
        const bool excluding = at + 1 < pattern.size() && pattern[at + 1] == '^';
        const size_t first = at + (excluding ? 2 : 1);
        const size_t end = BracketEnd(pattern, first);
        if (end == std::string_view::npos) return false;
        at = end;
        if (excluding) continue;
        const std::string_view members = pattern.substr(first, end - first);
        for (const char member : members)
            if (static_cast<unsigned char>(member) < 0x20) return false;
        for (const char* risky : {"[:space:]", "[:cntrl:]", "[=", "[."})
            if (members.find(risky) != std::string_view::npos) return false;
    }
    return true;
}

// Where the members of the bracket that opens at at begin.
size_t BracketMembers(std::string_view pattern, size_t at) {
    return at + (at + 1 < pattern.size() && pattern[at + 1] == '^' ? 2 : 1);
}

// Whether character has a meaning in an expression; a backslash before one makes it a plain character.
bool IsSpecial(char character) {
    return character != '\0' && std::strchr("\\.[]()*+?{}|^$", character) != nullptr;
}

bool IsRepetitionAt(std::string_view pattern, size_t at) {
    return at < pattern.size() && pattern[at] != '\0' && std::strchr("*+?{", pattern[at]) != nullptr;
}

// Whether an alternative ("|") or a back-reference stands in the pattern outside its brackets; an
// unclosed bracket counts as one.
bool HasAlternativeOrBackReference(std::string_view pattern) {
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] == '\\') {
            if (++at < pattern.size() && IsAsciiDigit(pattern[at])) return true;
        } else if (pattern[at] == '|') {
            return true;
        } else if (pattern[at] == '[') {
            at = BracketEnd(pattern, BracketMembers(pattern, at));
            if (at == std::string_view::npos) return true;
        }
    }
    return false;
}

// Whether the group that opens at at takes part in every match: it is closed, and no repetition follows.
bool IsRequiredGroup(std::string_view pattern, size_t at) {
    int32_t depth = 0;
    for (; at < pattern.size(); ++at) {
        if (pattern[at] == '\\') {
            ++at;
        } else if (pattern[at] == '[') {
            at = BracketEnd(pattern, BracketMembers(pattern, at));
            if (at == std::string_view::npos) return false;
        } else if (pattern[at] == '(') {
            ++depth;
        } else if (pattern[at] == ')' && --depth == 0) {
            return !IsRepetitionAt(pattern, at + 1);
        }
    }
    return false;
}

// The first offset in text where upper stands with the ASCII letters of text in either case; npos when none.
size_t FindIgnoringAsciiCase(std::string_view text, std::string_view upper) {
    for (size_t at = 0; at + upper.size() <= text.size(); ++at)
        if (std::equal(upper.begin(), upper.end(), text.begin() + at,
                       [](char wanted, char found) { return wanted == AsciiToUpper(found); }))
            return at;
    return std::string_view::npos;
}

int32_t CharacterCount(const CText& text) {
    return static_cast<int32_t>(text.GetCharacterCount());
}

// How many bytes a search reads between two stop checks.
constexpr int32_t kSearchWindowBytes = 1 << 20;
// A text shorter than this is replaced in one walk: a second thread would cost more than it saves.
constexpr int32_t kSplitBytes = 1 << 20;
// How many of its first matches Replace All's second walk hands over. The first walk nearly always meets
// the first or second of them; one that meets none goes on alone.
constexpr size_t kHandedOverMatches = 64;

// The groups a replacement can name: "\0" to "\9".
constexpr size_t kReplacementGroups = 10;

}  // namespace

std::string LeadingLiteral(std::string_view expression, bool bytesAreCharacters) {
    if (HasAlternativeOrBackReference(expression)) return {};
    std::string literal;
    int32_t openGroups = 0;
    for (size_t at = 0; at < expression.size();) {
        char character = expression[at];
        size_t next = at + 1;
        if (character == '(') {
            if (!IsRequiredGroup(expression, at)) break;
            ++openGroups;
        } else if (character == ')' && openGroups > 0) {
            --openGroups;
        } else {
            if (character == '\\') {
                if (next == expression.size() || !IsSpecial(expression[next])) break;
                character = expression[next++];
            } else if (IsSpecial(character) ||
                       (!bytesAreCharacters && static_cast<unsigned char>(character) >= 0x80)) {
                break;
            }
            // A repeated character may be missing or stand more than once.
            if (IsRepetitionAt(expression, next)) break;
            literal += character;
        }
        at = next;
    }
    return literal;
}

// What an expression runs on: the subject itself, or a copy where every line end (CR LF, a lone CR, LF) is
// one LF, the only line end the expression knows ("$" matches before it, "." never crosses it), and a
// windows-1252 text is in UTF-8. Anchors after each piece whose length differs map offsets back, so a match
// covers a CR LF pair whole or not at all.
class CSearchEngine::ExpressionView {
  public:
    ExpressionView(const CText& subject, bool fromWindows1252) {
        const char* text = subject.GetText() != nullptr ? subject.GetText() : "";
        const int32_t size = CharacterCount(subject);
        if (!fromWindows1252 && std::memchr(text, '\r', static_cast<size_t>(size)) == nullptr) {
            text_ = text;
            size_ = size;
            return;
        }
        view_.reserve(static_cast<size_t>(size));
        // Every byte up to the text's length, NUL bytes included: they are characters of the text too.
        const char* const end = text + size;
        for (const char* p = text; p < end; ++p) {
            const auto byte = static_cast<unsigned char>(*p);
            if (p[0] == '\r') {
                view_ += '\n';
                if (p + 1 == end || p[1] != '\n') continue;
                ++p;
            } else if (fromWindows1252 && byte >= 0x80) {
                AppendWindows1252AsUtf8(view_, byte);
            } else {
                view_ += *p;
                continue;
            }
            anchors_.push_back({static_cast<int32_t>(view_.size()), static_cast<int32_t>(p + 1 - text)});
        }
        text_ = view_.c_str();
        size_ = static_cast<int32_t>(view_.size());
    }
    ExpressionView(const ExpressionView&) = delete;
    ExpressionView& operator=(const ExpressionView&) = delete;

    const char* Text() const { return text_; }
    int32_t Size() const { return size_; }
    int32_t ToOriginal(int32_t offset) const { return Map(offset, &Anchor::view, &Anchor::original); }
    int32_t ToView(int32_t offset) const { return Map(offset, &Anchor::original, &Anchor::view); }
    // The end of a text that ends with a line end: no line follows there, so no match starts there.
    bool IsPastLastLine(int32_t offset) const {
        return offset == size_ && size_ > 0 && text_[size_ - 1] == '\n';
    }
    // The character that ends at offset (a UTF-8 one whole unless the text is read as bytes).
    std::string_view CharacterBefore(int32_t offset, bool bytes) const {
        int32_t start = offset > 0 ? offset - 1 : 0;
        if (!bytes)
            while (start > 0 && offset - start < 4 &&
                   (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80)
                --start;
        return std::string_view(text_ + start, size_t(offset - start));
    }

  private:
    struct Anchor {
        int32_t view;
        int32_t original;
    };
    // From the last anchor at or before offset, one byte for one; never past the next anchor.
    int32_t Map(int32_t offset, int32_t Anchor::*from, int32_t Anchor::*to) const {
        const auto next =
            std::upper_bound(anchors_.begin(), anchors_.end(), offset,
                             [from](int32_t value, const Anchor& anchor) { return value < anchor.*from; });
        const Anchor last = next == anchors_.begin() ? Anchor{0, 0} : *(next - 1);
        const int32_t mapped = last.*to + (offset - last.*from);
        return next == anchors_.end() ? mapped : std::min(mapped, (*next).*to);
    }

    const char* text_ = nullptr;
    int32_t size_ = 0;
    std::string view_;
    std::vector<Anchor> anchors_;
};

void CTextMatch::Reset() {
    position_ = -1;
    length_ = 0;
}

void CTextMatch::SetMatch(int32_t position, int32_t length) {
    position_ = position;
    length_ = length;
}

void CActionMatch::Reset() {
    CTextMatch::Reset();
    propertyId_ = 0;
    row_ = 0;
    propertyChanged_ = false;
}

void CActionMatch::SetProperty(int32_t id, int32_t row) {
    propertyChanged_ = id != propertyId_;
    propertyId_ = id;
    row_ = row;
}

void CReplacement::Parse(const CText& text) {
    pieces_.clear();
    const char* characters = text.GetText();
    const int32_t count = CharacterCount(text);
    int32_t cut = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        if (characters[i] != '\\' || !IsAsciiDigit(characters[i + 1])) continue;
        Piece literal{kLiteral, CText(), 0};
        literal.text.Assign(characters + cut, static_cast<uint32_t>(i - cut));
        pieces_.push_back(literal);
        pieces_.push_back(Piece{kGroup, CText(), characters[i + 1] - '0'});
        cut = i + 2;
        ++i;
    }
    if (cut < count) {
        Piece literal{kLiteral, CText(), 0};
        literal.text.Assign(characters + cut, static_cast<uint32_t>(count - cut));
        pieces_.push_back(literal);
    }
}

int32_t CReplacement::GetPiece(int32_t index, Piece& out) const {
    if (index >= 0 && index < GetCount()) out = pieces_[index];
    return 0;
}

CSearchEngine::CSearchEngine() = default;

CSearchEngine::CSearchEngine(const CText& pattern, bool ignoreCase, bool regularExpression) {
    SetPattern(pattern, ignoreCase, regularExpression);
}

CSearchEngine::~CSearchEngine() {
    FreeExpression();
}

void CSearchEngine::FreeExpression() {
    expression_.reset();
    matchesStayInLines_ = false;
    leadingLiteral_.clear();
    walk_.expression = nullptr;
    walk_.groups.clear();
}

void CSearchEngine::SetPattern(const CText& pattern, bool ignoreCase, bool regularExpression) {
    pattern_ = pattern;
    ignoreCase_ = ignoreCase;
    regularExpression_ = regularExpression;
    CompileExpression();
}

void CSearchEngine::SetExpressionCharacters(ExpressionCharacters characters) {
    if (characters == characters_) return;
    characters_ = characters;
    SubjectChanged();
    CompileExpression();
}

void CSearchEngine::CompileExpression() {
    FreeExpression();
    if (UsesExpression()) {
        expression_ = Compile();
        if (expression_->IsUsable()) {
            const std::string text = ExpressionText();
            matchesStayInLines_ = MatchesStayInLines(text);
            // A skip can mirror only the "C" rules' case, which folds ASCII letters alone.
            const bool bytes = characters_ == ExpressionCharacters::kBytes;
            if (bytes || !ignoreCase_) leadingLiteral_ = LeadingLiteral(text, bytes);
            if (ignoreCase_)
                std::transform(leadingLiteral_.begin(), leadingLiteral_.end(), leadingLiteral_.begin(),
                               AsciiToUpper);
            walk_.expression = expression_.get();
            walk_.groups = ReplacementGroups(*expression_);
        }
    } else if (ignoreCase_) {
        pattern_.MakeUpper();
    }
    RefreshFoldedSubject();
}

std::string CSearchEngine::ExpressionText() const {
    std::string text = WithLineFeeds(pattern_.GetText() != nullptr ? pattern_.GetText() : "");
    if (characters_ == ExpressionCharacters::kWindows1252) text = Windows1252AsUtf8(text.c_str());
    if (!regularExpression_) text = EscapedPattern(text.c_str());
    return text;
}

std::unique_ptr<CPattern> CSearchEngine::Compile() const {
    PatternOptions options;
    options.utf8 = characters_ != ExpressionCharacters::kBytes;
    options.ignoreCase = ignoreCase_;
    options.lines = true;
    return std::make_unique<CPattern>(ExpressionText(), options);
}

std::vector<PatternGroup> CSearchEngine::ReplacementGroups(const CPattern& expression) const {
    return std::vector<PatternGroup>(std::min(expression.GroupCount() + 1, kReplacementGroups));
}

const std::string& CSearchEngine::PatternRefusal() const {
    static const std::string none;
    return expression_ ? expression_->Reason() : none;
}

int32_t CSearchEngine::SetReplacement(const CText& text) {
    if (regularExpression_)
        replacement_.Parse(text);
    else
        replacementText_ = text;
    return 0;
}

int32_t CSearchEngine::GetReplacementText(CText& out) const {
    out = replacementText_;
    return CharacterCount(replacementText_);
}

void CSearchEngine::SetText(const CText& text) {
    subject_ = text;
    SubjectReplaced();
}

void CSearchEngine::TakeText(CText& out) {
    CText taken;
    taken.TradeBlocks(subject_);
    SubjectReplaced();
    if (!out.TradeBlocks(taken)) out = taken;
}

void CSearchEngine::SetTextBytes(std::string_view text) {
    subject_.Assign(text.data(), static_cast<uint32_t>(text.size()));
    SubjectReplaced();
}

void CSearchEngine::SubjectReplaced() {
    RefreshFoldedSubject();
    SubjectChanged();
    walk_.matchEnd = -1;
}

void CSearchEngine::SubjectChanged() {
    view_.reset();
    walk_.lineEnd = {};
}

const CSearchEngine::ExpressionView& CSearchEngine::View() {
    if (!view_)
        view_ = std::make_unique<ExpressionView>(subject_, characters_ == ExpressionCharacters::kWindows1252);
    return *view_;
}

void CSearchEngine::RefreshFoldedSubject() {
    if (FoldsSubject()) {
        foldedSubject_ = subject_;
        foldedSubject_.MakeUpper();
    } else {
        foldedSubject_.Free();
    }
}

void CSearchEngine::GetText(CText& out) const {
    out = subject_;
}

int32_t CSearchEngine::FindFirst(CTextMatch& match, const CText& text, int32_t start) {
    SetText(text);
    return FindFrom(walk_, match, start);
}

int32_t CSearchEngine::FindFirstInBytes(CTextMatch& match, std::string_view text, int32_t start) {
    SetTextBytes(text);
    return FindFrom(walk_, match, start);
}

int32_t CSearchEngine::FindNext(CTextMatch& match, int32_t /*extra*/) {
    return FindNextOf(walk_, match);
}

int32_t CSearchEngine::FindNextOf(Walk& walk, CTextMatch& match) {
    int32_t start = match.GetPosition() + match.GetLength();
    if (start == walk.matchEnd && walk.matchWasEmpty) start = NextCharacter(start);
    return FindFrom(walk, match, start);
}

int32_t CSearchEngine::NextCharacter(int32_t offset) const {
    const int32_t size = CharacterCount(subject_);
    if (offset >= size) return offset + 1;
    ++offset;
    // A UTF-8 character's continuation bytes belong to it: no search starts inside a character.
    if (characters_ == ExpressionCharacters::kUtf8) {
        const char* text = subject_.GetText();
        while (offset < size && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
    }
    return offset;
}

int32_t CSearchEngine::FindFrom(Walk& walk, CTextMatch& match, int32_t start) {
    int32_t position = -1;
    int32_t length = 0;
    Search(walk, start, position, length);
    if (position < 0) {
        // Only the position is dropped: an action match keeps its property for the walk to go on from.
        match.CTextMatch::Reset();
        match.SetMatch(-1, length);
        return 1;
    }
    match.SetMatch(position, length);
    walk.matchEnd = position + length;
    walk.matchWasEmpty = length == 0;
    if (UsesExpression()) {
        const ExpressionView& view = View();
        const int32_t viewEnd = view.ToView(walk.matchEnd);
        walk.matchTail = view.CharacterBefore(viewEnd, characters_ == ExpressionCharacters::kBytes);
        walk.matchEndsLastLine = viewEnd == view.Size() && view.IsPastLastLine(viewEnd);
    }
    return 0;
}

void CSearchEngine::Search(Walk& walk, int32_t start, int32_t& position, int32_t& length) {
    position = -1;
    length = CharacterCount(pattern_);
    walk.stopped = false;
    if (start < 0) start = 0;
    if (subject_.IsEmpty() || start > CharacterCount(subject_)) return;
    // A CR LF pair is one line end: no search starts inside it.
    const char* text = subject_.GetText();
    if (start > 0 && text[start - 1] == '\r' && text[start] == '\n') ++start;
    if (UsesExpression()) {
        SearchExpression(walk, start, position, length);
        return;
    }
    if (pattern_.IsEmpty()) return;
    const CText& searched = FoldsSubject() ? foldedSubject_ : subject_;
    position = FindPlain(walk, std::string_view(searched.GetText(), searched.GetCharacterCount()), start);
}

int32_t CSearchEngine::FindPlain(Walk& walk, std::string_view text, int32_t start) const {
    const std::string_view pattern(pattern_.GetText());
    // Windows overlap by the pattern's length less one: a match starting in one lies wholly inside it.
    const size_t window = size_t(SearchWindowBytes());
    for (size_t from = size_t(start); from < text.size(); from += window) {
        if (from > size_t(start) && StopsSearch(walk)) return -1;
        const size_t at =
            text.substr(0, std::min(text.size(), from + window + pattern.size() - 1)).find(pattern, from);
        if (at != std::string_view::npos) return int32_t(at);
    }
    return -1;
}

bool CSearchEngine::StopsSearch(Walk& walk) const {
    walk.stopped = stopped_ && stopped_();
    return walk.stopped;
}

int32_t CSearchEngine::SearchWindowBytes() const {
    return kSearchWindowBytes;
}

void CSearchEngine::SearchExpression(Walk& walk, int32_t start, int32_t& position, int32_t& length) {
    if (walk.expression == nullptr) return;
    const ExpressionView& view = View();
    const int32_t viewStart = view.ToView(start);
    const bool afterMatch = start == walk.matchEnd && !walk.matchWasEmpty;
    // A match that took the text's last line end leaves no line after it, whatever replaced it.
    if (afterMatch && walk.matchEndsLastLine) return;
    // The character before the start decides "^", "\b", "\<" and the like, so the matcher reads the text from
    // its beginning. Right after a match that is the matched text's last character, also when a replacement
    // has taken its place: then the matcher reads that character before the rest of the text.
    const std::string_view tail = afterMatch ? std::string_view(walk.matchTail) : std::string_view();
    const bool tailInPlace = tail.size() <= size_t(viewStart) &&
                             std::string_view(view.Text() + viewStart - tail.size(), tail.size()) == tail;
    std::string restored;
    const char* read = view.Text();
    int32_t from = viewStart;
    if (!tailInPlace) {
        restored.reserve(tail.size() + size_t(view.Size() - viewStart));
        restored.append(tail).append(view.Text() + viewStart, size_t(view.Size() - viewStart));
        read = restored.c_str();
        from = int32_t(tail.size());
    }
    const int32_t toView = viewStart - from;
    std::vector<PatternGroup>& groups = walk.groups;
    // A line end found in another copy of the text says nothing of this one.
    if (!tailInPlace) walk.lineEnd = {};
    if (!ExpressionMatch(walk, read, from, from + view.Size() - viewStart) ||
        view.IsPastLastLine(toView + groups[0].start))
        return;
    for (PatternGroup& group : groups) {
        if (group.start < 0) continue;
        group.start = view.ToOriginal(toView + group.start);
        group.end = view.ToOriginal(toView + group.end);
    }
    position = groups[0].start;
    length = groups[0].end - groups[0].start;
}

bool CSearchEngine::ExpressionMatch(Walk& walk, const char* text, int32_t from, int32_t end) {
    std::vector<PatternGroup>& groups = walk.groups;
    const int32_t window = SearchWindowBytes();
    // The matcher reads the text before a window and after it for "^", "$", "\b" and the like.
    const std::string_view whole(text, size_t(end));
    for (int32_t windowStart = from;;) {
        // A window ends with a line end, so what follows it cannot decide a match that starts inside it.
        const int32_t windowEnd = matchesStayInLines_ && end - windowStart > window
                                      ? WindowEnd(walk, text, windowStart, end, window)
                                      : end;
        const int32_t candidate = FirstMatchCandidate(text, windowStart, windowEnd);
        const bool found =
            candidate >= 0 && walk.expression->Match(whole, size_t(candidate), size_t(windowEnd), groups);
        // A match at the window's end may go on in the next one: it is found there.
        if (found && (windowEnd == end || groups[0].start < windowEnd)) return true;
        if (windowEnd == end || StopsSearch(walk)) return false;
        windowStart = windowEnd;
    }
}

int32_t CSearchEngine::WindowEnd(Walk& walk, const char* text, int32_t from, int32_t end,
                                 int32_t window) const {
    const int32_t lookFrom = from + window;
    Walk::LineEnd& known = walk.lineEnd;
    // The line end found before is the first one after any later place up to it: a line longer than the
    // window is read once, however many matches it holds.
    if (known.text == text && known.from <= lookFrom && lookFrom < known.found) return known.found;
    const auto* lineEnd =
        static_cast<const char*>(std::memchr(text + lookFrom, '\n', size_t(end - lookFrom)));
    known = {text, lookFrom, lineEnd != nullptr ? int32_t(lineEnd + 1 - text) : end};
    return known.found;
}

int32_t CSearchEngine::FirstMatchCandidate(const char* text, int32_t from, int32_t end) const {
    if (leadingLiteral_.empty() || !SkipsToLeadingLiteral()) return from;
    // The matcher then starts where the literal stands and reads the text before it as it would have
    // reached that place: "^", "\b" and the like decide as they would.
    const std::string_view stretch(text + from, size_t(end - from));
    const size_t at =
        ignoreCase_ ? FindIgnoringAsciiCase(stretch, leadingLiteral_) : stretch.find(leadingLiteral_);
    return at != std::string_view::npos ? from + int32_t(at) : -1;
}

CText CSearchEngine::BuildReplacement() const {
    if (!regularExpression_) return replacementText_;
    std::string text;
    AppendReplacement(walk_, text);
    CText replacement;
    replacement.Assign(text.data(), static_cast<uint32_t>(text.size()));
    return replacement;
}

void CSearchEngine::AppendReplacement(const Walk& walk, std::string& out) const {
    if (!regularExpression_) {
        out.append(replacementText_.PointerAt(0), replacementText_.GetCharacterCount());
        return;
    }
    const int32_t subjectLength = CharacterCount(subject_);
    for (const CReplacement::Piece& piece : replacement_.Pieces()) {
        if (piece.kind == CReplacement::kLiteral) {
            out.append(piece.text.PointerAt(0), piece.text.GetCharacterCount());
            continue;
        }
        // A group the expression lacks, or one that took no part in the match, adds nothing.
        if (piece.group >= static_cast<int32_t>(walk.groups.size())) continue;
        const PatternGroup& group = walk.groups[piece.group];
        if (group.start < 0 || group.start > group.end || group.end > subjectLength) continue;
        out.append(subject_.GetText() + group.start, static_cast<size_t>(group.end - group.start));
    }
}

int32_t CSearchEngine::ReplaceMatch(CTextMatch& match) {
    const int32_t position = match.GetPosition();
    const int32_t length = match.GetLength();
    if (position < 0 || length < 0 || position + length > CharacterCount(subject_)) return 0;
    const CText text = BuildReplacement();
    subject_.ReplaceRange(position, length, text);
    SubjectChanged();
    if (FoldsSubject()) {
        CText folded(text);
        folded.MakeUpper();
        foldedSubject_.ReplaceRange(position, length, folded);
    }
    if (regularExpression_) replacementText_ = text;
    match.SetMatch(position, CharacterCount(text));
    walk_.matchEnd = position + CharacterCount(text);
    return 0;
}

// The second walk of Replace All: its text from the split on, and its first matches with the offset in
// that text where each one's replacement starts.
struct CSearchEngine::LaterWalk {
    struct HandedOver {
        int32_t position;
        int32_t length;
        size_t offset;
    };
    Replaced replaced;
    std::vector<HandedOver> first;
    bool failed = false;
};

int32_t CSearchEngine::ReplaceAll(CTextMatch& match) {
    // The subject stays as it is while the matches are found; the text before, between and after them and
    // each replacement are appended to the result.
    const int32_t size = CharacterCount(subject_);
    Replaced replaced;
    replaced.text.reserve(size_t(size));
    const int32_t split = match.GetPosition() >= 0 ? ReplaceAllSplit() : -1;
    if (split > match.GetPosition() && split < size)
        ReplaceInTwoWalks(match, split, replaced);
    else
        ReplaceMatches(walk_, match, replaced, [](const CTextMatch&, size_t) { return false; });
    replaceAllStopped_ = replaced.stopped;
    if (replaced.stopped) replaced.count = 0;
    replaceAllCount_ = replaced.count;
    if (replaced.count > 0) {
        if (regularExpression_)
            replacementText_.Assign(replaced.text.data() + replaced.lastReplacement,
                                    static_cast<uint32_t>(replaced.lastReplacementLength));
        replaced.text.append(subject_.GetText() + replaced.copied, size_t(size - replaced.copied));
        subject_.Assign(replaced.text.data(), static_cast<uint32_t>(replaced.text.size()));
        RefreshFoldedSubject();
        SubjectChanged();
    }
    match.SetMatch(CharacterCount(subject_) + 1, 0);
    return 0;
}

int32_t CSearchEngine::ReplaceAllSplit() const {
    const int32_t size = CharacterCount(subject_);
    if (size < kSplitBytes) return -1;
    // A walk that starts at a line start finds what the walk that reaches it finds next, but for a match
    // that runs across that line end.
    const char* text = subject_.GetText();
    const auto* lineEnd =
        static_cast<const char*>(std::memchr(text + size / 2, '\n', size_t(size - size / 2)));
    return lineEnd != nullptr ? int32_t(lineEnd + 1 - text) : size / 2;
}

void CSearchEngine::ReplaceInTwoWalks(CTextMatch& match, int32_t split, Replaced& replaced) {
    // Both walks read the expression's view of the subject: it is made before the second one starts.
    if (UsesExpression()) View();
    // This walk goes on a copy of the engine's own, away from the fields the other thread reads at every
    // match: writes beside them would slow both threads down.
    Walk walk = walk_;
    LaterWalk later;
    bool atSplit = false;
    {
        std::jthread worker;
        try {
            worker = std::jthread([this, split, &later] { ReplaceFrom(split, later); });
        } catch (const std::system_error&) {
            later.failed = true;
        }
        atSplit = ReplaceMatches(walk, match, replaced, [split](const CTextMatch& next, size_t) {
            return next.GetPosition() >= split;
        });
    }
    walk_ = std::move(walk);
    if (!atSplit) return;
    if (later.replaced.stopped) {
        replaced.stopped = true;
        return;
    }
    if (later.failed) later.first.clear();
    // From a match both walks found on, they find the same matches: this walk takes the other's text there.
    size_t met = 0;
    const auto meets = [&later, &met](const CTextMatch& next, size_t) {
        while (met < later.first.size() && later.first[met].position < next.GetPosition()) ++met;
        return met < later.first.size() && later.first[met].position == next.GetPosition() &&
               later.first[met].length == next.GetLength();
    };
    if (!ReplaceMatches(walk_, match, replaced, meets)) return;
    const int32_t position = match.GetPosition();
    replaced.text.append(subject_.GetText() + replaced.copied, size_t(position - replaced.copied));
    const size_t from = later.first[met].offset;
    replaced.lastReplacement = replaced.text.size() + (later.replaced.lastReplacement - from);
    replaced.lastReplacementLength = later.replaced.lastReplacementLength;
    replaced.text.append(later.replaced.text, from);
    replaced.count += later.replaced.count - int32_t(met);
    replaced.copied = CharacterCount(subject_);
}

void CSearchEngine::ReplaceFrom(int32_t split, LaterWalk& later) {
    // Built apart and handed over at the end: later lies beside what the other thread writes at every match.
    LaterWalk walked;
    walked.failed = !WalkFrom(split, walked);
    later = std::move(walked);
}

bool CSearchEngine::WalkFrom(int32_t split, LaterWalk& walked) {
    try {
        Walk walk;
        // A pattern of its own: two threads matching one share its cache of states and the lock around it.
        std::unique_ptr<CPattern> own;
        if (UsesExpression()) {
            own = Compile();
            if (!own->IsUsable()) return false;
            walk.expression = own.get();
            walk.groups = ReplacementGroups(*own);
        }
        const int32_t size = CharacterCount(subject_);
        Replaced& replaced = walked.replaced;
        replaced.text.reserve(size_t(size - split));
        replaced.copied = split;
        CTextMatch match;
        if (FindFrom(walk, match, split) != kFound)
            replaced.stopped = walk.stopped;
        else
            ReplaceMatches(walk, match, replaced, [&walked](const CTextMatch& next, size_t offset) {
                if (walked.first.size() < kHandedOverMatches)
                    walked.first.push_back({next.GetPosition(), next.GetLength(), offset});
                return false;
            });
        replaced.text.append(subject_.GetText() + replaced.copied, size_t(size - replaced.copied));
        return true;
    } catch (const std::exception&) {
        // What the first walk cannot take over it finds itself.
        return false;
    }
}

bool CSearchEngine::ReplaceMatches(Walk& walk, CTextMatch& match, Replaced& replaced,
                                   const std::function<bool(const CTextMatch&, size_t)>& stopBefore) {
    const char* text = subject_.GetText();
    for (int32_t position = match.GetPosition(); position >= replaced.copied;) {
        if (stopped_ && stopped_()) {
            replaced.stopped = true;
            return false;
        }
        const int32_t length = match.GetLength();
        if (length < 0 || position + length > CharacterCount(subject_)) return false;
        const size_t before = size_t(position - replaced.copied);
        if (stopBefore(match, replaced.text.size() + before)) return true;
        replaced.text.append(text + replaced.copied, before);
        replaced.lastReplacement = replaced.text.size();
        AppendReplacement(walk, replaced.text);
        replaced.lastReplacementLength = replaced.text.size() - replaced.lastReplacement;
        replaced.copied = position + length;
        ++replaced.count;
        if (FindNextOf(walk, match) != kFound) {
            replaced.stopped = walk.stopped;
            return false;
        }
        position = match.GetPosition();
    }
    return false;
}
