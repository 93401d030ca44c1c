#include "model/convert/MetaTagConverter.h"

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/Ascii.h"
#include "model/convert/OldTagScanner.h"

namespace {

// A reference to an old query file: a character that is not white space, a quote, "[", "(" or "<", then
// ".qry" in any case, then a character that is not a letter, a digit or a line feed. Only ".qry" changes.
bool IsQueryReferenceAt(std::string_view text, size_t dot) {
    if (dot == 0 || dot + 4 >= text.size() || AsciiCompareNoCaseN(text.data() + dot, ".qry", 4) != 0)
        return false;
    const char before = text[dot - 1], after = text[dot + 4];
    return !IsAsciiSpace(before) && std::string_view("\"'[(<").find(before) == std::string_view::npos &&
           !IsAsciiAlphaNumeric(after) && after != '\n';
}

// Every query-file reference made a reference to an application file, the text built aside in one pass.
// References do not overlap (the characters around one belong to it), and the text ends at its first NUL
// as it does for a pattern search.
void ReplaceQueryReferences(CText& text) {
    const std::string_view source(
        text.GetText() != nullptr ? text.GetText() : "",
        strnlen(text.GetText() != nullptr ? text.GetText() : "", text.GetCharacterCount()));
    std::string converted;
    size_t copied = 0;
    size_t free = 0;  // the first character no reference has taken
    for (size_t dot = source.find('.', 1); dot != std::string_view::npos; dot = source.find('.', dot + 1)) {
        if (dot - 1 < free || !IsQueryReferenceAt(source, dot)) continue;
        converted.append(source.substr(copied, dot - copied));
        converted += ".vaf";
        copied = dot + 4;
        free = dot + 5;
    }
    if (copied == 0) return;
    converted.append(source.substr(copied));
    text.Assign(converted.data(), static_cast<uint32_t>(converted.size()));
}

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

CV3TagsConverter::CV3TagsConverter(MessageQueue* queue) : CConverter(queue) {}

CV3TagsConverter::~CV3TagsConverter() = default;

int32_t CV3TagsConverter::Convert(CText& text) {
    reportedTooDeep_ = false;
    ConvertTags(text, 0);
    ReplaceQueryReferences(text);
    return 0;
}

void CV3TagsConverter::ConvertTags(CText& text, int32_t depth) {
    CV2TagIterator scanner(text);
    CText name, argument1, argument2, result;
    // The converted text is built aside: the text up to each converted tag, then its conversion.
    std::string output;
    uint32_t copied = 0;
    int32_t position = 0, length = 0;
    while (scanner.Next(name, argument1, argument2, position, length)) {
        if (depth >= kMostNestedOldTags) {
            if (!reportedTooDeep_) Report(kOldTagsNestedTooDeep, CText(kNestedTooDeepMessage));
            reportedTooDeep_ = true;
            break;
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
            output.append(text.GetText() + copied, static_cast<uint32_t>(position) - copied);
            output.append(result.GetText() != nullptr ? result.GetText() : "", result.GetCharacterCount());
            copied = static_cast<uint32_t>(position + length);
        }
        // Go on past the tag: the tags nested in it were converted with its words, and are not visited again.
        scanner.SetPosition(position + length);
    }
    if (copied == 0) return;
    output.append(text.GetText() + copied, text.GetCharacterCount() - copied);
    text.Assign(output.data(), static_cast<uint32_t>(output.size()));
}
