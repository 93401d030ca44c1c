#include "model/specs/AssignTags.h"

#include "model/MetaTagQuoting.h"

#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr const char* kCookieScope = "Cookie";
constexpr const char* kDefaultScope = "Default";

// The whole minutes the expiry starts with, as seconds; saturated rather than wrapped when too large.
int64_t ExpirySeconds(const CText& expiry) {
    constexpr int64_t kMaxMinutes = std::numeric_limits<int64_t>::max() / 60;
    int64_t minutes = 0;
    for (uint32_t at = 0; at < expiry.GetCharacterCount(); ++at) {
        const char character = expiry.GetText()[at];
        if (character < '0' || character > '9') break;
        const int digit = character - '0';
        minutes = minutes > (kMaxMinutes - digit) / 10 ? kMaxMinutes : minutes * 10 + digit;
    }
    return minutes * 60;
}

// Every line end (CR LF, LF or CR) as a bare CR.
CText WithBareCrs(const CText& text) {
    CText result;
    const char* bytes = text.GetText();
    const uint32_t count = text.GetCharacterCount();
    for (uint32_t at = 0; at < count; ++at) {
        if (bytes[at] == '\r' && at + 1 < count && bytes[at + 1] == '\n') continue;
        result.AppendChar(bytes[at] == '\n' ? '\r' : bytes[at]);
    }
    return result;
}

CText Quoted(CText text) {
    QuoteCalcOperand(text);
    return text;
}

// A cookie attribute stands between double quotes: a quote inside it becomes a tag so that it cannot end
// the attribute or the tag.
CText AttributeValue(CText text) {
    EscapeQuotesAsTags(text);
    return text;
}

CText CookieAttributes(const AssignTagFields& fields) {
    CText attributes;
    if (!fields.expiry.IsEmpty()) {
        attributes += " EXPIRES=\"<@TOGMT <@SECSTOTS <@CALC EXPR=\"<@TSTOSECS <@CURRENTTIMESTAMP>>+";
        attributes += std::to_string(ExpirySeconds(fields.expiry)).c_str();
        attributes += "\" >> FORMAT=datetime:http>\"";
    }
    if (!fields.domain.IsEmpty()) {
        attributes += " DOMAIN=\"";
        attributes += AttributeValue(fields.domain);
        attributes += "\" ";
    }
    attributes += " PATH=\"";
    attributes += AttributeValue(fields.path);
    attributes += "\" ";
    attributes += " SECURE=\"";
    attributes += fields.secure ? "yes" : "no";
    attributes += "\" ";
    return attributes;
}

}  // namespace

void AppendAssignTag(const AssignTagFields& fields, CText& tags) {
    const CText name = Quoted(fields.name);
    const CText value = Quoted(WithBareCrs(fields.value));
    const bool cookie = fields.scope.EqualCase(CText(kCookieScope), true);
    if (!cookie && fields.scope.EqualCase(CText(kDefaultScope), true)) {
        tags += "<@ASSIGN ";
        tags += name;
        tags += " ";
        tags += value;
        tags += ">";
        return;
    }
    tags += "<@ASSIGN SCOPE=";
    tags += fields.scope;
    tags += " NAME=";
    tags += name;
    tags += " VALUE=";
    tags += value;
    if (cookie) {
        tags += " ";
        tags += CookieAttributes(fields);
    }
    tags += ">";
}
