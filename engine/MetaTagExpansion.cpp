// The expansion loop: each tag of a text goes to its handler through the tag dictionary, and the output
// replaces the tag after its ENCODING is applied.

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "foundation/EncodeDecode.h"
#include "model/TagDictionary.h"
#include "model/TagIterator.h"

namespace {

MetaTagHandler FindHandler(const CText& name) {
    if (name.IsEmpty()) return nullptr;
    const TagTrieEntry* entry = FindTagEntry(name.GetText());
    if (entry == nullptr || entry->handler == nullptr || !(entry->name == name)) return nullptr;
    return entry->handler;
}

void Encode(CText& output, int32_t kind) {
    TEncodeDecode(&output).Encode(kind);
}

}  // namespace

void TEngineRequestContext::ExpandMetaTags(CText& text, int32_t endPosition, uint8_t rowPrepass,
                                           uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode) {
    if (text.IsEmpty()) return;
    if (expansionDepth_ >= kMaxExpansionDepth) {
        if (!depthReported_) {
            depthReported_ = true;
            ReportError(engine_status::kNestingTooDeep, nullptr);
        }
        return;
    }
    ++expansionDepth_;
    ExpandTags(text, static_cast<uint32_t>(endPosition), rowPrepass, htmlEncode, bodyText, sqlEncode);
    --expansionDepth_;
}

void TEngineRequestContext::ExpandTags(CText& text, uint32_t endPosition, uint8_t rowPrepass,
                                       uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode) {
    const bool bounded = endPosition != static_cast<uint32_t>(-1);
    CTagIterator tags(text);
    while (tags.Next() && static_cast<uint32_t>(tags.GetPosition()) < endPosition) {
        MetaTagHandler handler = FindHandler(tags.name);
        if (handler == nullptr) continue;
        uint8_t tagHtmlEncode = htmlEncode;
        uint8_t tagSqlEncode = sqlEncode;
        CText output;
        if (!handler(rowPrepass, output, tags, &tagHtmlEncode, &bodyText, &tagSqlEncode, *this)) continue;

        CText encoding;
        tags.GetAttribute("ENCODING", 0, encoding);
        if (!output.IsEmpty()) ApplyEncoding(encoding, output, rowPrepass, tagHtmlEncode, bodyText, tagSqlEncode);
        const uint32_t start = static_cast<uint32_t>(tags.GetPosition());
        const uint32_t replaced = static_cast<uint32_t>(tags.tagLength);
        text.ReplaceRange(start, replaced, output);
        tags.SetPosition(static_cast<int32_t>(start + output.GetCharacterCount()));
        if (bounded) endPosition += output.GetCharacterCount() - replaced;
    }
}

void TEngineRequestContext::ApplyEncoding(const CText& encoding, CText& output, uint8_t rowPrepass,
                                          uint8_t htmlEncode, int32_t bodyText, uint8_t sqlEncode) {
    if (htmlEncode == kOutputEncoded) {
        // The handler encoded the parts of its output that are data.
    } else if (IsWord(encoding, "URL")) {
        CText encodeResults;
        ReadConfiguration("encodeResults", encodeResults);
        Encode(output, IsWord(encodeResults, "true") ? EncodingUrlAlternate : EncodingUrl);
    } else if (IsWord(encoding, "METAHTML")) {
        ExpandMetaTags(output, -1, rowPrepass, 0, bodyText, 0);
    } else if (IsWord(encoding, "HTML")) {
        EncodeHtml(output);
    } else if (IsWord(encoding, "MULTILINEHTML")) {
        Encode(output, EncodingLineBreaks);
    } else if (IsWord(encoding, "NONE")) {
        output.ReplaceAll("<@", "~|", true);
        output.ReplaceAll("@@", "~~", true);
        outputProtected_ = true;
    } else if (IsWord(encoding, "MULTILINE")) {
        EncodeHtml(output);
        Encode(output, EncodingLineBreaks);
    } else if (IsWord(encoding, "JAVASCRIPT")) {
        Encode(output, EncodingJavaScript);
    } else if (htmlEncode != 0 && sqlEncode == 0 && !IsWord(encoding, "SQL")) {
        EncodeHtml(output);
    }
    // In SQL text every quote of a tag's output is doubled, whatever else the tag asks for; a METAHTML
    // value's own text too, so its inner tags expand without doubling.
    if (sqlEncode != 0 || IsWord(encoding, "SQL")) Encode(output, EncodingSql);
}
