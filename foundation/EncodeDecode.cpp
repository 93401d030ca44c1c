#include "foundation/EncodeDecode.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "foundation/Ascii.h"
#include "foundation/Text.h"

namespace {

// Rebuilds text with every byte for which escape writes a replacement (and returns true) replaced
// by it; the other bytes are kept.
template <typename Escape>
void RewriteBytes(CText& text, Escape escape) {
    if (text.IsEmpty()) return;
    const char* characters = text.GetText();
    const uint32_t count = text.GetCharacterCount();
    std::string result;
    result.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!escape(static_cast<unsigned char>(characters[i]), result)) result += characters[i];
    }
    text.Assign(result.data(), static_cast<uint32_t>(result.size()));
}

void AppendFormatted(std::string& out, const char* format, unsigned value) {
    char buffer[8];
    const int length = std::snprintf(buffer, sizeof buffer, format, value);
    out.append(buffer, static_cast<size_t>(length));
}

// Bytes written as hex escapes: besides every control byte, those that end or substitute into a string or
// template literal ('"', '\'', '`', '$' and the '{' after a page's own '$'), end a regex literal or a block
// comment, or start one at a literal's edge ('/', '*'), open a regex class that a later '/' cannot end ('[',
// ']'), and those a page decodes or reads as markup before the script sees them ('&', '<', '>'): in an
// event attribute the browser turns "&#39;" into a quote first.
bool WrittenAsHexEscape(unsigned char byte) {
    constexpr std::string_view kEscaped = "\"'`${/*[]&<>";
    return byte < 0x20 || byte == 0x7F || kEscaped.find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

int HexDigitValue(char c) {
    return std::max(AsciiHexDigitValue(c), 0);
}

void TEncodeDecode::Encode(int32_t kind) {
    if (text_ == nullptr) return;
    switch (kind) {
        case EncodingUrl:
        case EncodingUrlAlternate:
            EncodeUrl();
            break;
        case EncodingNumericReferences:
            EncodeNumericReferences();
            break;
        case EncodingHtml:
            EncodeHtml();
            break;
        case EncodingLineBreaks:
            EncodeLineBreaks();
            break;
        case EncodingJavaScript:
            EncodeJavaScript();
            break;
        case EncodingSqlBackslashes:
            text_->ReplaceAllCase("\\", "\\\\");
            [[fallthrough]];
        case EncodingSql:
            text_->ReplaceAllCase("'", "''");
            break;
        default:
            break;
    }
}

void TEncodeDecode::Decode(int32_t kind) {
    if (text_ != nullptr && (kind == EncodingUrl || kind == EncodingUrlAlternate)) DecodeUrl();
}

void TEncodeDecode::ReplaceChar(char c, const char* replacement) {
    if (text_ == nullptr) return;
    const char search[] = {c, '\0'};
    text_->ReplaceAllCase(search, replacement);
}

void TEncodeDecode::EncodeUrl() {
    RewriteBytes(*text_, [](unsigned char byte, std::string& out) {
        if (IsAsciiAlphaNumeric(static_cast<char>(byte))) return false;
        AppendFormatted(out, "%%%02X", byte);
        return true;
    });
}

void TEncodeDecode::EncodeNumericReferences() {
    RewriteBytes(*text_, [](unsigned char byte, std::string& out) {
        if (byte <= 127) return false;
        AppendFormatted(out, "&#%03u;", byte);
        return true;
    });
}

// '&' goes first so that the entities inserted afterwards keep their ampersands.
void TEncodeDecode::EncodeHtml() {
    ReplaceChar('&', "&amp;");
    ReplaceChar('>', "&gt;");
    ReplaceChar('<', "&lt;");
    ReplaceChar('"', "&quot;");
}

void TEncodeDecode::EncodeLineBreaks() {
    text_->ReplaceAllCase("\r\n", "<br>");
    ReplaceChar('\r', "<br>");
    ReplaceChar('\n', "<br>");
}

// One pass, so no inserted escape is looked at again. The text stays inside the literal, template, regex
// literal or comment it stands in, whichever quote it has, in a script element or an event attribute.
void TEncodeDecode::EncodeJavaScript() {
    if (text_->IsEmpty()) return;
    const std::string_view bytes(text_->GetText(), text_->GetCharacterCount());
    std::string result;
    result.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        const std::string_view rest = bytes.substr(i);
        if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
            result += rest[2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else if (byte == '\r') {
            result += "\\n";
            if (rest.starts_with("\r\n")) ++i;
        } else if (byte == '\n') {
            result += "\\n";
        } else if (byte == '\t') {
            result += "\\t";
        } else if (byte == '\\') {
            result += "\\\\";
        } else if (WrittenAsHexEscape(byte)) {
            AppendFormatted(result, "\\x%02X", byte);
        } else {
            result += static_cast<char>(byte);
        }
    }
    text_->Assign(result.data(), static_cast<uint32_t>(result.size()));
}

// A decoded byte is never decoded again, so "%2541" gives "%41".
void TEncodeDecode::DecodeUrl() {
    if (text_->IsEmpty()) return;
    const char* characters = text_->GetText();
    const uint32_t count = text_->GetCharacterCount();
    std::string result;
    result.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const bool escape = characters[i] == '%' && count - i > 2 &&
                            AsciiHexDigitValue(characters[i + 1]) >= 0 &&
                            AsciiHexDigitValue(characters[i + 2]) >= 0;
        if (escape) {
            result +=
                static_cast<char>(16 * HexDigitValue(characters[i + 1]) + HexDigitValue(characters[i + 2]));
            i += 2;
        } else {
            result += characters[i];
        }
    }
    text_->Assign(result.data(), static_cast<uint32_t>(result.size()));
}
