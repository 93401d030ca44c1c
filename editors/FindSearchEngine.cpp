/*
 * Keeps the find and replacement texts as characters and encodes them for the text about to be
 * searched, while the base engine does the matching. Searches pass through UseEncoding, which
 * compiles the pattern again just when the encoding differs from the cached one. Its answer is
 * kept in usable_; while that is false, a search returns 1 with an empty match instead of running
 * the pattern.
 */
#include "editors/FindSearchEngine.h"

#include "foundation/Text.h"

namespace {

CText ToText(const QByteArray& bytes) {
    CText text;
    text.Assign(bytes.constData(), uint32_t(bytes.size()));
    return text;
}

void NoMatch(CTextMatch& match) {
    match.CTextMatch::Reset();
}

}  // namespace

void CFindSearchEngine::SetFindText(const QString& text, bool ignoreCase, bool regularExpression) {
    // Compiling again would drop the groups of the current match, which a replace still needs.
    if (encoding_ && text == findText_ && ignoreCase == ignoreCase_ &&
        regularExpression == regularExpression_)
        return;
    findText_ = text;
    ignoreCase_ = ignoreCase;
    regularExpression_ = regularExpression;
    // Read before the reset, because CurrentEncoding falls back to UTF-8 once encoding_ is empty.
    // The reset makes UseEncoding compile the new text instead of returning its cached answer.
    const TextEncoding encoding = CurrentEncoding();
    encoding_.reset();
    UseEncoding(encoding);
}

void CFindSearchEngine::SetReplacementText(const QString& text, bool requireReplacement) {
    replacementText_ = text;
    requireReplacement_ = requireReplacement;
    EncodeReplacement(CurrentEncoding());
}

bool CFindSearchEngine::UseEncoding(TextEncoding encoding) {
    if (encoding_ == encoding) return usable_;
    encoding_ = encoding;
    SetExpressionCharacters(encoding == TextEncoding::Utf8 ? ExpressionCharacters::kUtf8
                                                           : ExpressionCharacters::kWindows1252);
    QByteArray pattern;
    patternFits_ = EncodeModelText(findText_, encoding, &pattern);
    SetPattern(ToText(pattern), ignoreCase_, regularExpression_);
    return EncodeReplacement(encoding);
}

bool CFindSearchEngine::EncodeReplacement(TextEncoding encoding) {
    QByteArray replacement;
    const bool fits = EncodeModelText(replacementText_, encoding, &replacement);
    // A replacement the text cannot hold is never inserted: the text is not searched while replacing all.
    SetReplacement(ToText(replacement));
    // With a windows-1252 text and a replacement holding a Greek alpha, fits is false: usable_
    // turns false if the replacement is required, otherwise the search goes on and
    // ReplacementFits() reports the problem.
    usable_ = patternFits_ && (fits || !requireReplacement_);
    replacementFits_ = fits;
    return usable_;
}

int32_t CFindSearchEngine::FindFirstIn(CTextMatch& match, const CText& text, int32_t start,
                                       TextEncoding encoding) {
    // The text is taken once: the base's FindFirst takes it through SetText, in the encoding given here.
    forcedEncoding_ = encoding;
    int32_t result = 1;
    if (UseEncoding(encoding)) {
        result = CSearchEngine::FindFirst(match, text, start);
    } else {
        // The engine still takes the new text, so it does not keep the previous one; the forced
        // encoding is already current, so nothing is compiled again.
        SetText(text);
        NoMatch(match);
    }
    forcedEncoding_.reset();
    return result;
}

int32_t CFindSearchEngine::FindFirstIn(CTextMatch& match, std::string_view text, int32_t start,
                                       TextEncoding encoding) {
    if (UseEncoding(encoding)) return FindFirstInBytes(match, text, start);
    SetTextBytes(text);
    NoMatch(match);
    return 1;
}

int32_t CFindSearchEngine::FindFirst(CTextMatch& match, const CText& text, int32_t start) {
    return FindFirstIn(match, text, start, EncodingOf(text));
}

int32_t CFindSearchEngine::FindNext(CTextMatch& match, int32_t extra) {
    // A find or replacement text set since the last match may have made the search unusable.
    if (!usable_) {
        NoMatch(match);
        return 1;
    }
    return CSearchEngine::FindNext(match, extra);
}

void CFindSearchEngine::SetText(const CText& text) {
    UseEncoding(forcedEncoding_ ? *forcedEncoding_ : EncodingOf(text));
    CSearchEngine::SetText(text);
}

QString CFindSearchEngine::ReplacementString() const {
    CText replacement;
    GetReplacementText(replacement);
    QString text;
    // Decoding windows-1252 one byte at a time keeps neighbours such as C3 A9 from being read
    // together as one UTF-8 character.
    if (CurrentEncoding() == TextEncoding::Utf8)
        text = QString::fromUtf8(BytesOf(replacement));
    else
        for (const char byte : BytesOf(replacement)) text += DecodeModelText(&byte, 1);
    return text;
}
