#include "model/convert/MetaTagConverter.h"

#include <string>

#include "model/SearchEngine.h"
#include "model/convert/OldTagScanner.h"

namespace {

// A reference to an old query file: the character before the dot (not white space, a quote, "[", "(" or
// "<"), ".qry", and the character after it (not a letter or a digit); both characters are kept.
constexpr const char* kQueryReferencePattern = "([^[:space:]\"'[(<])\\.qry([^[:alnum:]])";
constexpr const char* kQueryReferenceReplacement = "\\1.vaf\\2";

bool EndsWithClose(const CText& text) {
    return !text.IsEmpty() && text.GetText()[text.GetCharacterCount() - 1] == '>';
}

// The tag at position of text as written, with each word whose tags were converted replaced by its
// conversion; false when no word changed. A quoted word whose doubled quotes were folded into one no longer
// matches its characters in the text, so it stays as written.
bool TagWithConvertedWords(const CText& text, int32_t position, int32_t length,
                           const OldTagWordSpan (&spans)[3], const CText (&words)[3],
                           const CText (&converted)[3], CText& tag) {
    std::string piece(text.GetText() + position, static_cast<size_t>(length));
    bool changed = false;
    for (int32_t i = 2; i >= 0; --i) {
        if (spans[i].length != static_cast<int32_t>(words[i].GetCharacterCount())) continue;
        if (words[i].EqualCase(converted[i], true)) continue;
        std::string word(converted[i].GetText(), converted[i].GetCharacterCount());
        // A closing tag at the end of a word ("</@HITS" of "<@X a</@HITS>") is closed by the ">" that closes
        // the outer tag; converted alone it gained a ">" of its own, which the outer tag already has.
        const bool closedByTheTag = spans[i].offset + spans[i].length == length - 1 && piece.back() == '>';
        if (closedByTheTag && !EndsWithClose(words[i]) && EndsWithClose(converted[i])) word.pop_back();
        piece.replace(static_cast<size_t>(spans[i].offset), static_cast<size_t>(spans[i].length), word);
        changed = true;
    }
    if (changed) tag.Assign(piece.data(), static_cast<uint32_t>(piece.size()));
    return changed;
}

constexpr const char* kNestedTooDeepMessage =
    "Meta tags nested too deeply encountered; the innermost tags were left as written.";

}  // namespace

CV3TagsConverter::CV3TagsConverter(MessageQueue* queue)
    : CConverter(queue),
      queryReferenceEngine_(std::make_unique<CSearchEngine>(CText(kQueryReferencePattern), true, true)) {
    queryReferenceEngine_->SetReplacement(CText(kQueryReferenceReplacement));
}

CV3TagsConverter::~CV3TagsConverter() = default;

int32_t CV3TagsConverter::Convert(CText& text) {
    reportedTooDeep_ = false;
    ConvertTags(text, 0);
    CTextMatch match;
    if (queryReferenceEngine_->FindFirst(match, text, 0) == 0) {
        queryReferenceEngine_->ReplaceAll(match);
        queryReferenceEngine_->GetText(text, false);
    }
    return 0;
}

void CV3TagsConverter::ConvertTags(CText& text, int32_t depth) {
    CV2TagIterator scanner(text);
    CText name, argument1, argument2, result;
    int32_t position = 0, length = 0;
    while (scanner.Next(name, argument1, argument2, position, length)) {
        if (depth >= kMostNestedOldTags) {
            if (!reportedTooDeep_) Report(kOldTagsNestedTooDeep, CText(kNestedTooDeepMessage));
            reportedTooDeep_ = true;
            return;
        }
        const CText words[3] = {name, argument1, argument2};
        CText converted[3] = {name, argument1, argument2};
        ConvertTags(converted[1], depth + 1);
        ConvertTags(converted[2], depth + 1);
        bool replaced = ConvertOldTags(name, converted[1], converted[2], result);
        if (!replaced) {
            // The tag stays as written, with the tags nested in its words converted.
            ConvertTags(converted[0], depth + 1);
            replaced =
                TagWithConvertedWords(text, position, length, scanner.WordSpans(), words, converted, result);
        }
        if (replaced) {
            text.ReplaceRange(static_cast<uint32_t>(position), static_cast<uint32_t>(length), result);
            length = static_cast<int32_t>(result.GetCharacterCount());
        }
        // Go on past the tag: the tags nested in it were converted with its words, and are not visited again.
        scanner.SetPosition(position + length);
    }
}
