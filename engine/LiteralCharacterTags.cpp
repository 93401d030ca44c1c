// @SQ, @DQ, @BS, @CRLF and @! produce single characters or nothing; @BREAK and @CONTINUE end a pass of
// a loop block; @EXCLUDE expands a block for its effects and shows nothing.

#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

constexpr char kSingleQuote[] = "'";
constexpr char kDoubleQuote[] = "\"";
constexpr char kBackslash[] = "\\";
constexpr char kLineFeed[] = "\n";

// The character is a template argument, so each tag gets a function of its own with the common
// handler signature. That is why the characters are named arrays: a string literal cannot be a
// template argument.
template <const char* character>
bool CharacterTag(uint8_t rowPrepass, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                  TEngineRequestContext&) {
    if (rowPrepass != 0) return false;
    output = character;
    return true;
}

// A single quote that SQL encoding must not double.
bool SingleQuoteTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                    int32_t* bodyText, uint8_t* sqlEncode, TEngineRequestContext& request) {
    // The flag is cleared only once the tag is taken; a tag declined in the row prepass leaves it
    // as it was.
    if (!CharacterTag<kSingleQuote>(rowPrepass, output, tag, htmlEncode, bodyText, sqlEncode, request))
        return false;
    *sqlEncode = 0;
    return true;
}

// Unlike the quotes and the backslash, a line feed is put out in the row prepass too.
bool LineFeedTag(uint8_t, CText& output, CTagIterator&, uint8_t* htmlEncode, int32_t*, uint8_t*,
                 TEngineRequestContext&) {
    output = kLineFeed;
    KeepHeaderLines(htmlEncode);
    return true;
}

bool NothingTag(uint8_t, CText&, CTagIterator&, uint8_t*, int32_t*, uint8_t*, TEngineRequestContext&) {
    return true;
}

template <uint8_t TEngineRequestContext::*flag>
bool LoopControlTag(uint8_t rowPrepass, CText&, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                    TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    // Outside a loop the tag is taken but sets no flag, since a flag left standing would end the
    // first pass of some later loop.
    if (!request.IsInLoop()) return true;
    // Cuts off the rest of the pass behind the tag; LoopEndsAfterPass then reads the flag to tell
    // a break from a continue.
    tag.TruncateAfterTag();
    request.*flag = 1;
    return true;
}

bool ExcludeTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*,
                uint8_t* sqlEncode, TEngineRequestContext& request) {
    CText body;
    if (!tag.GetTagBody(body)) return false;
    // The result is dropped, but whatever the tags in the body did to the request stays. Without a
    // body the tag is declined before anything is expanded.
    request.ExpandMetaTags(body, -1, rowPrepass, *htmlEncode, 1, *sqlEncode);
    output.Clear();
    *htmlEncode = 0;
    return true;
}

}  // namespace

void AddLiteralCharacterTagHandlers() {
    // The list at the end names what the handler can put out, so it must change together with the
    // handler; sharing the constants keeps the two alike.
    SetFixedOutputTagHandler("@SQ", EngineHandler<SingleQuoteTag>, {kSingleQuote});
    SetFixedOutputTagHandler("@DQ", EngineHandler<CharacterTag<kDoubleQuote>>, {kDoubleQuote});
    SetFixedOutputTagHandler("@BS", EngineHandler<CharacterTag<kBackslash>>, {kBackslash});
    SetFixedOutputTagHandler("@CRLF", EngineHandler<LineFeedTag>, {kLineFeed});
    SetFixedOutputTagHandler("@!", EngineHandler<NothingTag>, {""});
    SetTagHandler("@BREAK", EngineHandler<LoopControlTag<&TEngineRequestContext::breakFlag>>);
    SetTagHandler("@CONTINUE", EngineHandler<LoopControlTag<&TEngineRequestContext::continueFlag>>);
    SetTagHandler("@EXCLUDE", EngineHandler<ExcludeTag>);
}
