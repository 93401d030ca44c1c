#include "model/convert/MetaTagConverter.h"

#include "model/SearchEngine.h"
#include "model/convert/OldTagScanner.h"

namespace {

// A reference to an old query file: the character before the dot (not white space, a quote, "[", "(" or
// "<"), ".qry", and the character after it (not a letter or a digit); both characters are kept.
constexpr const char* kQueryReferencePattern = "([^[:space:]\"'[(<])\\.qry([^[:alnum:]])";
constexpr const char* kQueryReferenceReplacement = "\\1.vaf\\2";

}  // namespace

CV3TagsConverter::CV3TagsConverter(MessageQueue* queue)
    : CConverter(queue),
      queryReferenceEngine_(std::make_unique<CSearchEngine>(CText(kQueryReferencePattern), true, true)) {
    queryReferenceEngine_->SetReplacement(CText(kQueryReferenceReplacement));
}

CV3TagsConverter::~CV3TagsConverter() = default;

int32_t CV3TagsConverter::Convert(CText& text) {
    ConvertTags(text);
    CTextMatch match;
    if (queryReferenceEngine_->FindFirst(match, text, 0) == 0) {
        queryReferenceEngine_->ReplaceAll(match);
        queryReferenceEngine_->GetText(text, false);
    }
    return 0;
}

void CV3TagsConverter::ConvertTags(CText& text) {
    CV2TagIterator scanner(text);
    CText name, argument1, argument2, result;
    int32_t position = 0, length = 0;
    while (scanner.Next(name, argument1, argument2, position, length)) {
        ConvertTags(argument1);
        ConvertTags(argument2);
        if (!ConvertOldTags(name, argument1, argument2, result)) continue;
        text.ReplaceRange(static_cast<uint32_t>(position), static_cast<uint32_t>(length), result);
        scanner.SetPosition(position + static_cast<int32_t>(result.GetCharacterCount()));
    }
}
