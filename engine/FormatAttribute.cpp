/*
 * Rewrites a text in the format a tag asks for, working on a copy so that the caller's text
 * changes on success alone. For a "datetime:" format without an input format, it first works out
 * how the value is written, trying the request's own formats and then the free-form parser. The
 * resulting input format and the copy go to the formatter, and failures along the way become
 * warnings in the request log.
 */
#include "engine/FormatAttribute.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "datasources/format/Formatter.h"
#include "engine/EngineText.h"
#include "foundation/DateParsers.h"
#include "model/runtime/RequestContext.h"

namespace {

constexpr char kDateTimePrefix[] = "datetime:";
// Leaves out the terminating NUL, so that the comparison covers the 9 characters of the prefix and
// not the end of the string.
constexpr size_t kDateTimePrefixLength = sizeof kDateTimePrefix - 1;

void Warn(TRequestContext& context, const std::string& line) {
    if (context.GetLogLevel() > 0) context.WriteLog(("[Warning] " + line).c_str());
}

// The request's first date, time or timestamp format that reads the whole text.
std::optional<std::string> MatchingRequestFormat(TRequestContext& context, const char* text) {
    using Getter = void (TRequestContext::*)(CText&);
    // The order decides when several formats fit: date before time before timestamp.
    for (Getter getter : {&TRequestContext::GetDateFormat, &TRequestContext::GetTimeFormat,
                          &TRequestContext::GetTimestampFormat}) {
        CText format;
        (context.*getter)(format);
        struct tm parsed {};
        const char* end = ParseDateTimeByFormat(text, Chars(format), parsed);
        // Reaching the terminating NUL is required: a date format that reads just the front of
        // "2024-05-06 10:11:12" is passed over, and the later formats get their turn.
        if (end != nullptr && *end == '\0') return std::string(kDateTimePrefix) + Chars(format);
    }
    return std::nullopt;
}

// Finds the input format of a date value; the free-form parser's reading also rewrites text in the
// format it builds. False (after a warning) when nothing recognises the value.
bool RecogniseInputDate(TRequestContext& context, CText& text, const char* tagName, std::string& inputFormat) {
    // Here the text stays as written, because the format found already describes it.
    if (std::optional<std::string> format = MatchingRequestFormat(context, Chars(text))) {
        inputFormat = *format;
        return true;
    }
    DateTime parsed;
    if (ParseDateTime(Chars(text), parsed) == 4) {
        Warn(context, std::string(tagName) + ": input date unrecognized, text not formatted");
        return false;
    }
    // The pattern holds just the parts the parser found: a date alone gives "%Y-%m-%d", a time
    // alone "%H:%M:%S", and both are joined by one space.
    std::string pattern;
    if (parsed.dateValid) pattern += "%Y-%m-%d";
    if (parsed.dateValid && parsed.timeValid) pattern += " ";
    if (parsed.timeValid) pattern += "%H:%M:%S";
    struct tm broken {};
    DateTimeToTm(broken, parsed);
    char printed[100];
    // Printing the parsed value with the same pattern that becomes the input format guarantees
    // that the formatter can read it back, however the value was first written.
    const size_t length = std::strftime(printed, sizeof printed, pattern.c_str(), &broken);
    text.Assign(printed, static_cast<uint32_t>(length));
    inputFormat = kDateTimePrefix + pattern;
    return true;
}

const char* FormatFailure(int32_t result) {
    switch (result) {
        case 1:
            return ": format string error";
        case 2:
            return ": formatted output excessively long";
        case 3:
            return ": input text not valid";
        default:
            return ": formatting error";
    }
}

}  // namespace

bool ApplyFormatAttribute(TRequestContext* context, CText& text, const char* format, const char* inputFormat,
                          const char* tagName) {
    if (context == nullptr || format == nullptr || tagName == nullptr || text.IsEmpty()) return false;
    // The free-form reading rewrites the value; a later failure must still leave text as it was.
    CText input(text);
    // Declared outside the block because inputFormat may point into its characters until the
    // formatter has run.
    std::string recognised;
    // The prefix is matched without regard to letter case. Other kinds of format skip the
    // recognition and reach the formatter with a null input format.
    if (inputFormat == nullptr && AsciiCompareNoCaseN(format, kDateTimePrefix, kDateTimePrefixLength) == 0) {
        if (!RecogniseInputDate(*context, input, tagName, recognised)) return false;
        inputFormat = recognised.c_str();
    }
    const TFormatter formatter(format, inputFormat);
    if (formatter.GetKind() == -1) {
        Warn(*context, std::string(tagName) + ": FORMAT=\"" + format + "\" unrecognized, text not formatted");
        return false;
    }
    // Room for twice the input plus 64 characters, so a 10-character date gets 84. The size_t
    // keeps the doubling from wrapping in 32 bits. Output that still does not fit comes back as
    // result 2 and leaves the text alone.
    std::vector<char> output(2 * size_t{input.GetCharacterCount()} + 64);
    const int32_t result = formatter.Format(output.data(), static_cast<uint32_t>(output.size()), Chars(input));
    if (result != 0) {
        Warn(*context, std::string(tagName) + FormatFailure(result) + ", text not formatted");
        return false;
    }
    text = output.data();
    return true;
}
