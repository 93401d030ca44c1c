#pragma once
// Helpers every tag handler shares.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/Text.h"

class CTagIterator;
class TEngineRequestContext;
class TRequestContext;

// A tag handler with the engine's own request context.
using EngineTagHandler = bool (*)(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                                  int32_t* bodyText, uint8_t* sqlEncode, TEngineRequestContext& request);

// A handler sets *htmlEncode to this when it encoded the data in its output itself (an array rendered cell
// by cell, its affixes left as written), with the tag's ENCODING and the encoding of the text the tag stands
// in, script source's JavaScript string encoding included: the output is not encoded again, except that SQL
// text still doubles its quotes.
inline constexpr uint8_t kOutputEncoded = 2;

// The htmlEncode of an HTTP header's value: a tag's output is inserted as it stands, but one that holds a
// line break (which would start a header line of its own) is left out. The tags whose output is the page's
// own line break or header lines the engine built and checked mark it with KeepHeaderLines.
inline constexpr uint8_t kHeaderValueEncoding = 4;

inline void KeepHeaderLines(uint8_t* htmlEncode) {
    if (*htmlEncode == kHeaderValueEncoding) *htmlEncode = 0;
}

// Whether a text expanded with htmlEncode takes every tag's output as a value (script source, a header value,
// a CALC expression): there a tag that writes the page's own markup elsewhere gives a value too.
bool OutputIsValueIn(uint8_t htmlEncode);

// HTML encoding of data: & < > " and ' become entities, so the text stays text inside elements and
// inside attribute values of either quote.
void EncodeHtml(CText& text);
// Whether HTML encoding would change text: it holds one of the characters the encoding replaces.
bool HtmlEncodingChanges(std::string_view text);

// Whether name (a scope key and "$" before it allowed) names the HTTP header the request sends.
bool NamesHttpHeader(const CText& name);

// Whether value holds a NUL byte, which no reader of a number takes; when it does, an error record names the
// tag.
bool RefusesNul(TRequestContext& context, const char* tagName, std::string_view value);

// The scope name ("user", "local", "cookie", "domain") of a scope given as one of the request's keys; any
// other scope as it is.
CText ScopeKeyToScopeName(const CText& scope, TRequestContext& context);

// Records a successful assignment for the debug listing when the log level is above 2: "scope$name" (or
// the name alone) to the value, "[Array]" for an array.
void RecordAssignment(TRequestContext& context, int16_t status, const CText& scope, const CText& name,
                      const CText& value, bool isArray);

// Marks the operands of a CALC expression and expands its tags as an attribute value is expanded, each tag's
// output escaped as a value, so that no value changes the expression around it.
void ExpandCalcExpression(TRequestContext& context, CText& expression);

// The expansion of an attribute value (no prepass, no encodings, not body text) and of body text.
void ExpandAttributeValue(TRequestContext& context, CText& text);
void ExpandBodyText(TRequestContext& context, CText& text);

// Reads an attribute (by name, or by position when position is not 0) and expands it when present;
// false, value empty, when the tag does not have it.
bool ReadExpanded(const CTagIterator& tag, const char* name, int32_t position, CText& value,
                  TRequestContext& context);

// Finds the NAME=value words of several names (kMostNamedAttributes at most) in one pass over the tag's
// words: values[k] receives the value of the first word named names[k] (ASCII case ignored, one pair of
// enclosing quotes removed, as GetAttribute reads it); the value of a name the tag lacks has no data.
inline constexpr size_t kMostNamedAttributes = 8;
void FindNamedAttributes(const CTagIterator& tag, std::span<const char* const> names,
                         std::string_view* values);
// The positions among the tag's words of the words FindNamedAttributes reads; 0 for a name the tag lacks.
void FindNamedPositions(const CTagIterator& tag, std::span<const char* const> names, int32_t* positions);

// True when a value found in a tag may hold a tag: every tag holds an "@".
bool MayHoldTag(std::string_view value);

// Reads a value found in a tag into value, expanded when it may hold a tag (every tag holds an "@"): true
// when it was expanded. A value read as written is neither copied twice nor handed to the expansion.
bool ReadFoundValue(std::string_view found, CText& value, TRequestContext& context);

// True when a word after the tag's name is a NAME=value word: a tag without one has no attribute by name,
// so a handler may skip asking for its optional ones.
bool HasNamedAttributes(const CTagIterator& tag);

// A named attribute expanded, or the default when the tag does not have it.
CText ExpandedOr(const CTagIterator& tag, const char* name, const char* defaultValue,
                 TRequestContext& context);

// Applies the tag's FORMAT attribute, when it has one, to output: the attribute is read by name,
// expanded, and handed to ApplyFormatAttribute without an input format.
void ApplyTagFormat(const CTagIterator& tag, CText& output, const char* tagName, TRequestContext& context);
// The same with the FORMAT value already found in the tag (no data when the tag has none); buffer receives
// the value as it is read.
void ApplyFoundFormat(std::string_view format, CText& buffer, CText& output, const char* tagName,
                      TRequestContext& context);
