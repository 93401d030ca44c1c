#include "model/SearchEngine.h"

#include <locale.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/Ascii.h"
#include "foundation/CLocale.h"

namespace {

// What a regular expression runs on in line-end mode 1: the text with every CR LF pair shown as one LF,
// so that each line ends where the stored text has its CR (a "$" matches before it, "." never crosses
// it), and a match is mapped back onto the pairs.
class LineEndView {
  public:
    LineEndView(const char* text, bool collapse) {
        if (!collapse) {
            text_ = text;
            return;
        }
        view_.reserve(std::strlen(text));
        for (const char* p = text; *p != '\0'; ++p) {
            if (p[0] == '\r' && p[1] == '\n') {
                collapsed_.push_back(static_cast<int32_t>(view_.size()));
                ++p;
            }
            view_ += *p;
        }
        text_ = view_.c_str();
    }
    LineEndView(const LineEndView&) = delete;
    LineEndView& operator=(const LineEndView&) = delete;

    const char* Text() const { return text_; }

    // The offset in the original text of an offset in the view.
    int32_t ToOriginal(int32_t offset) const {
        return offset + static_cast<int32_t>(std::lower_bound(collapsed_.begin(), collapsed_.end(), offset) -
                                             collapsed_.begin());
    }

  private:
    const char* text_ = nullptr;
    std::string view_;
    std::vector<int32_t> collapsed_;  // view offsets of the LFs that stand for a CR LF pair
};

void ToCrLf(CText& text) {
    text.ReplaceAllCase("\r", "\r\n");
}

void ToCr(CText& text) {
    text.ReplaceAllCase("\r\n", "\r");
}

int32_t CharacterCount(const CText& text) {
    return static_cast<int32_t>(text.GetCharacterCount());
}

void AppendRange(CText& text, const char* start, int32_t count) {
    CText part;
    part.Assign(start, static_cast<uint32_t>(count));
    text += part;
}

}  // namespace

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

CSearchEngine::CSearchEngine(const CText& pattern, bool ignoreCase, bool regularExpression) {
    SetPattern(pattern, ignoreCase, regularExpression);
}

CSearchEngine::~CSearchEngine() {
    FreeExpression();
}

void CSearchEngine::FreeExpression() {
    if (compiled_) regfree(&expression_);
    compiled_ = false;
    groups_.clear();
}

void CSearchEngine::SetPattern(const CText& pattern, bool ignoreCase, bool regularExpression) {
    FreeExpression();
    pattern_ = pattern;
    ignoreCase_ = ignoreCase;
    regularExpression_ = regularExpression;
    if (regularExpression) {
        const int flags = REG_EXTENDED | REG_NEWLINE | (ignoreCase ? REG_ICASE : 0);
        const char* text = pattern_.GetText() != nullptr ? pattern_.GetText() : "";
        CLocaleScope cLocale;
        compiled_ = regcomp(&expression_, text, flags) == 0;
        if (compiled_) groups_.assign(expression_.re_nsub + 1, regmatch_t{-1, -1});
    } else if (ignoreCase) {
        pattern_.MakeUpper();
    }
    RefreshFoldedSubject();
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

void CSearchEngine::SetLineEndMode(int32_t mode) {
    if (lineEndMode_ == 0 && mode == 1) {
        ToCrLf(subject_);
        ToCrLf(foldedSubject_);
    }
    lineEndMode_ = mode;
}

void CSearchEngine::SetText(const CText& text) {
    subject_ = text;
    if (lineEndMode_ == 1) ToCrLf(subject_);
    RefreshFoldedSubject();
    matchEnd_ = -1;
}

void CSearchEngine::RefreshFoldedSubject() {
    if (FoldsSubject()) {
        foldedSubject_ = subject_;
        foldedSubject_.MakeUpper();
    } else {
        foldedSubject_.Free();
    }
}

void CSearchEngine::GetText(CText& out, bool raw) const {
    out = subject_;
    if (!raw && lineEndMode_ == 1) ToCr(out);
}

int32_t CSearchEngine::FindFirst(CTextMatch& match, const CText& text, int32_t start) {
    SetText(text);
    return FindFrom(match, start);
}

int32_t CSearchEngine::FindNext(CTextMatch& match, int32_t /*extra*/) {
    int32_t start = match.GetPosition() + match.GetLength();
    if (start == matchEnd_ && matchWasEmpty_) ++start;
    return FindFrom(match, start);
}

int32_t CSearchEngine::FindFrom(CTextMatch& match, int32_t start) {
    int32_t position = -1;
    int32_t length = 0;
    Search(start, position, length);
    if (position < 0) {
        // Only the position is dropped: an action match keeps its property for the walk to go on from.
        match.CTextMatch::Reset();
        match.SetMatch(-1, length);
        return 1;
    }
    match.SetMatch(position, length);
    matchEnd_ = position + length;
    matchWasEmpty_ = length == 0;
    matchEndsLine_ = IsLineStart(matchEnd_);
    return 0;
}

void CSearchEngine::Search(int32_t start, int32_t& position, int32_t& length) {
    position = -1;
    length = CharacterCount(pattern_);
    if (start < 0) start = 0;
    if (subject_.IsEmpty() || start > CharacterCount(subject_)) return;
    // In line-end mode 1 a CR LF pair stands for one line end: no search starts inside it.
    const char* text = subject_.GetText();
    if (lineEndMode_ == 1 && start > 0 && text[start - 1] == '\r' && text[start] == '\n') ++start;
    if (regularExpression_) {
        SearchExpression(start, position, length);
        return;
    }
    if (pattern_.IsEmpty()) return;
    const CText& searched = FoldsSubject() ? foldedSubject_ : subject_;
    position = searched.Find(pattern_.GetText(), start, true);
}

void CSearchEngine::SearchExpression(int32_t start, int32_t& position, int32_t& length) {
    if (!compiled_) return;
    const LineEndView view(subject_.GetText() + start, lineEndMode_ == 1);
    // "^" matches where a line starts, not wherever a search happens to start. Right after a match the
    // matched text decides, even when a replacement has taken its place.
    const bool lineStart = start == matchEnd_ && !matchWasEmpty_ ? matchEndsLine_ : IsLineStart(start);
    const int flags = lineStart ? 0 : REG_NOTBOL;
    int status;
    {
        CLocaleScope cLocale;
        status = regexec(&expression_, view.Text(), groups_.size(), groups_.data(), flags);
    }
    if (status != 0) return;
    for (regmatch_t& group : groups_) {
        if (group.rm_so < 0) continue;
        group.rm_so = start + view.ToOriginal(group.rm_so);
        group.rm_eo = start + view.ToOriginal(group.rm_eo);
    }
    position = groups_[0].rm_so;
    length = groups_[0].rm_eo - groups_[0].rm_so;
}

bool CSearchEngine::IsLineStart(int32_t offset) const {
    return offset == 0 || subject_.GetText()[offset - 1] == '\n';
}

CText CSearchEngine::BuildReplacement() const {
    if (!regularExpression_) return replacementText_;
    CText text;
    const int32_t subjectLength = CharacterCount(subject_);
    for (int32_t i = 0; i < replacement_.GetCount(); ++i) {
        CReplacement::Piece piece;
        replacement_.GetPiece(i, piece);
        if (piece.kind == CReplacement::kLiteral) {
            text += piece.text;
            continue;
        }
        // A group the expression lacks, or one that took no part in the match, adds nothing.
        if (piece.group >= static_cast<int32_t>(groups_.size())) continue;
        const regmatch_t& group = groups_[piece.group];
        if (group.rm_so < 0 || group.rm_so > group.rm_eo || group.rm_eo > subjectLength) continue;
        AppendRange(text, subject_.GetText() + group.rm_so, group.rm_eo - group.rm_so);
    }
    return text;
}

int32_t CSearchEngine::ReplaceMatch(CTextMatch& match) {
    const int32_t position = match.GetPosition();
    const int32_t length = match.GetLength();
    if (position < 0 || length < 0 || position + length > CharacterCount(subject_)) return 0;
    const CText text = BuildReplacement();
    subject_.ReplaceRange(position, length, text);
    if (FoldsSubject()) {
        CText folded(text);
        folded.MakeUpper();
        foldedSubject_.ReplaceRange(position, length, folded);
    }
    if (regularExpression_) replacementText_ = text;
    match.SetMatch(position, CharacterCount(text));
    matchEnd_ = position + CharacterCount(text);
    return 0;
}

int32_t CSearchEngine::ReplaceAll(CTextMatch& match) {
    while (match.GetPosition() >= 0) {
        ReplaceMatch(match);
        if (FindNext(match, 0) != 0) break;
    }
    match.SetMatch(CharacterCount(subject_) + 1, 0);
    return 0;
}
