// @LENGTH to @RANDOM: tags that transform or inspect a text given as an attribute.

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "datasources/format/TextView.h"
#include "engine/ComputeTagSupport.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "engine/TagHandlers.h"
#include "foundation/EncodeDecode.h"
#include "model/TagIterator.h"

namespace {

// STR as most string tags read it: unquoted again and expanded as body text.
CText ReadString(const CTagIterator& tag, TRequestContext& context) {
    CText text;
    ReadUnquoted(tag, "STR", 1, text, context, true);
    return text;
}

// Cuts count characters from start. Start and count are compared as unsigned numbers, so negative values
// count as very large: a count or start past the length keeps the whole text, and a range running past
// the end keeps the characters from start on.
void CutText(CText& text, uint32_t start, uint32_t count) {
    const uint32_t length = text.GetCharacterCount();
    if (count > length || start > length) return;
    text.SubString(start, count);
}

bool LengthTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    output.AppendLong(static_cast<int32_t>(ReadString(tag, request).GetCharacterCount()));
    return true;
}

template <bool upper>
bool CaseTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
             TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output = ReadString(tag, request);
    if (upper)
        output.MakeUpper();
    else
        output.MakeLower();
    return true;
}

bool LeftTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
             TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    const int32_t count = ReadInteger(tag, "NUMCHARS", 2, request);
    if (count == 0) return true;
    output = ReadString(tag, request);
    CutText(output, 0, static_cast<uint32_t>(count));
    return true;
}

bool RightTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
              TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    const int32_t count = ReadInteger(tag, "NUMCHARS", 2, request);
    if (count == 0) return true;
    output = ReadString(tag, request);
    CutText(output, output.GetCharacterCount() - static_cast<uint32_t>(count), static_cast<uint32_t>(count));
    return true;
}

bool SubstringTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                  TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    const int32_t start = ReadInteger(tag, "START", 2, request);
    const int32_t count = ReadInteger(tag, "NUMCHARS", 3, request);
    if (start == 0 || count == 0) return true;
    output = ReadString(tag, request);
    CutText(output, static_cast<uint32_t>(start) - 1, static_cast<uint32_t>(count));
    return true;
}

bool ReplaceTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    tag.GetAttribute("STR", 1, output);
    if (output.IsEmpty()) return true;
    ExpandBodyText(request, output);
    CText find, replacement;
    ReadUnquoted(tag, "FINDSTR", 2, find, request, true);
    ReadUnquoted(tag, "REPLACESTR", 3, replacement, request, true);
    const int32_t position = ReadInteger(tag, "POSITION", 4, request);
    if (find.IsEmpty() || output.IsEmpty()) return true;
    if (position == 0)
        output.ReplaceAll(ViewOf(find), ViewOf(replacement), false);
    else if (position > 0)
        output.ReplaceNth(ViewOf(find), ViewOf(replacement), position, false);
    return true;
}

enum class TrimSide { Both, End, Start };

template <TrimSide side>
bool TrimTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
             TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output = ReadString(tag, request);
    if (side != TrimSide::Start) output.TrimSpaces(true);
    if (side != TrimSide::End) output.TrimSpaces(false);
    return true;
}

bool UrlEncodeTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                  TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output = ReadString(tag, request);
    TEncodeDecode(&output).Encode(1);
    return true;
}

bool LocateTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    const CText text = ReadString(tag, request);
    CText find;
    ReadUnquoted(tag, "FINDSTR", 2, find, request, false);
    output.Clear();
    // The whole value is looked for, a NUL in it included: a value is not found where only its start is.
    const size_t found = find.IsEmpty() ? std::string_view::npos : ViewOf(text).find(ViewOf(find));
    output.AppendUnsignedLong(found == std::string_view::npos ? 0 : static_cast<uint32_t>(found + 1));
    return true;
}

template <bool remove>
bool FilterTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output = ReadString(tag, request);
    CText characters;
    ReadUnquoted(tag, "CHARS", 2, characters, request, true);
    if (!characters.IsEmpty() && !output.IsEmpty()) output.FilterChars(characters, remove);
    return true;
}

bool CharTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t*, uint8_t*,
             TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText code;
    ReadUnquoted(tag, "CODE", 1, code, request, false);
    unsigned value = 0;
    if (std::sscanf(Chars(code), "%u", &value) != 1) value = 0;
    output.Clear();
    if (value >= 1 && value <= 255) output.SetChar(static_cast<char>(value));
    // The character is the page's own markup, but in script source a quote, a backslash or a line end
    // would end the string it stands in, in a header a line end would start a line, and in a CALC
    // expression a marker would end its operand: there it is a value like every other tag's output (a
    // header's own line break is @CRLF).
    if (!OutputIsValueIn(*htmlEncode)) *htmlEncode = 0;
    return true;
}

bool AsciiTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
              TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText character;
    ReadUnquoted(tag, "CHAR", 1, character, request, false);
    output.Clear();
    output.AppendUnsignedLong(character.IsEmpty() ? 0u : static_cast<unsigned char>(Chars(character)[0]));
    return true;
}

// No cipher is applied: the first attribute passes through, also in the row prepass.
bool CryptTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
              TEngineRequestContext& request) {
    output.Clear();
    tag.GetAttribute("NONE", 1, output);
    request.ExpandMetaTags(output, -1, rowPrepass, 0, 1, 0);
    return true;
}

// A bound of @RANDOM: the default when the text has no number; 0 for a text with a minus sign at its
// start or right after its leading digits; a negative number read past leading blanks becomes the
// largest 32-bit number.
int32_t RandomBound(const CText& text, int32_t defaultValue) {
    int32_t value = defaultValue;
    if (std::sscanf(Chars(text), "%d", &value) != 1) value = defaultValue;
    const char* rest = Chars(text);
    if (*rest != '-')
        while (*rest >= '0' && *rest <= '9') ++rest;
    if (*rest == '-') value = 0;
    return value < 0 ? 2147483647 : value;
}

// The generator's next number, 0 to 32767, from the seed that every request shares.
int32_t NextRandom(std::atomic<uint32_t>& seed) {
    uint32_t current = seed.load();
    uint32_t next = 0;
    do {
        next = current * 214013u + 2531011u;
    } while (!seed.compare_exchange_weak(current, next));
    return (static_cast<int32_t>(next) >> 16) & 0x7FFF;
}

bool RandomTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText lowText, highText;
    ReadUnquoted(tag, "LOW", 0, lowText, request, false);
    ReadUnquoted(tag, "HIGH", 1, highText, request, false);
    const bool given = !lowText.IsEmpty() || !highText.IsEmpty();
    const int32_t low = lowText.IsEmpty() ? 0 : RandomBound(lowText, 0);
    const int32_t high = highText.IsEmpty() ? 32767 : RandomBound(highText, 32767);
    const int64_t minimum = low < high ? low : high;
    int64_t range = low < high ? int64_t{high} - low : int64_t{low} - high;
    if (range == 0) range = 32767;
    const int32_t r = NextRandom(request.GetEngineServerState().RandomSeed());
    int64_t result = low;
    if (low != high || !given)
        result = static_cast<int64_t>(static_cast<double>(minimum) +
                                      static_cast<double>(range) * r * 3.051850947599719e-05 + 0.5);
    output.Clear();
    output.AppendUnsignedLong(static_cast<uint32_t>(result));
    return true;
}

}  // namespace

void AddStringTagHandlers() {
    SetTagHandler("@LENGTH", EngineHandler<LengthTag>);
    SetTagHandler("@UPPER", EngineHandler<CaseTag<true>>);
    SetTagHandler("@LOWER", EngineHandler<CaseTag<false>>);
    SetTagHandler("@LEFT", EngineHandler<LeftTag>);
    SetTagHandler("@RIGHT", EngineHandler<RightTag>);
    SetTagHandler("@SUBSTRING", EngineHandler<SubstringTag>);
    SetTagHandler("@REPLACE", EngineHandler<ReplaceTag>);
    SetTagHandler("@TRIM", EngineHandler<TrimTag<TrimSide::Both>>);
    SetTagHandler("@RTRIM", EngineHandler<TrimTag<TrimSide::End>>);
    SetTagHandler("@LTRIM", EngineHandler<TrimTag<TrimSide::Start>>);
    SetTagHandler("@URLENCODE", EngineHandler<UrlEncodeTag>);
    SetTagHandler("@LOCATE", EngineHandler<LocateTag>);
    SetTagHandler("@OMIT", EngineHandler<FilterTag<true>>);
    SetTagHandler("@KEEP", EngineHandler<FilterTag<false>>);
    SetTagHandler("@CHAR", EngineHandler<CharTag>);
    SetTagHandler("@ASCII", EngineHandler<AsciiTag>);
    SetTagHandler("@CRYPT", EngineHandler<CryptTag>);
    SetTagHandler("@RANDOM", EngineHandler<RandomTag>);
}
