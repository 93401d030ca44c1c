#include "engine/ScriptHeaderNames.h"

#include <algorithm>

namespace {

bool IsNameByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

// The length of the header name at the start of text when a colon follows it; 0 otherwise.
size_t NameBeforeColon(std::string_view text) {
    size_t length = 0;
    while (length < text.size() && IsNameByte(text[length])) ++length;
    return length > 0 && length < text.size() && text[length] == ':' ? length : 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The value of the hexadecimal digits of text; -1 when there are none or another byte is among them.
long HexDigits(std::string_view text) {
    if (text.empty() || text.size() > 8) return -1;
    long value = 0;
    for (const char c : text) {
        if (HexValue(c) < 0) return -1;
        value = value * 16 + HexValue(c);
    }
    return value;
}

// The length of the escape of JavaScript's at source[at] (a backslash), and whether it stands for CR or LF.
// Any escape it does not read as one of those is the backslash and the byte after it.
size_t EscapeLength(std::string_view source, size_t at, bool& lineBreak) {
    const std::string_view rest = source.substr(at + 1);
    const auto breakCode = [](long value) { return value == '\r' || value == '\n'; };
    lineBreak = false;
    if (rest.empty()) return 1;
    if (rest[0] == 'r' || rest[0] == 'n') {
        lineBreak = true;
        return 2;
    }
    if (rest[0] == 'x' && rest.size() >= 3 && HexDigits(rest.substr(1, 2)) >= 0) {
        lineBreak = breakCode(HexDigits(rest.substr(1, 2)));
        return 4;
    }
    if (rest[0] == 'u' && rest.size() >= 2 && rest[1] == '{') {
        const size_t close = rest.find('}', 2);
        if (close != std::string_view::npos && HexDigits(rest.substr(2, close - 2)) >= 0) {
            lineBreak = breakCode(HexDigits(rest.substr(2, close - 2)));
            return close + 2;
        }
    } else if (rest[0] == 'u' && rest.size() >= 5 && HexDigits(rest.substr(1, 4)) >= 0) {
        lineBreak = breakCode(HexDigits(rest.substr(1, 4)));
        return 6;
    }
    return 2;
}

// Where the text after the line break at text[at] (a CR or LF) starts.
size_t AfterBreak(std::string_view text, size_t at) {
    return text.substr(at, 2) == "\r\n" ? at + 2 : at + 1;
}

}  // namespace

ScriptHeaderNames::ScriptHeaderNames(std::string_view source) {
    for (size_t at = 0; at < source.size();) {
        const char c = source[at];
        bool lineStarts = c == '\'' || c == '"' || c == '`' || c == '\r' || c == '\n';
        const size_t next = c == '\\' ? at + EscapeLength(source, at, lineStarts) : at + 1;
        if (lineStarts) CountNameAt(source, next);
        at = next;
    }
}

void ScriptHeaderNames::CountNameAt(std::string_view source, size_t at) {
    if (at >= source.size()) return;
    const std::string_view rest = source.substr(at);
    if (const size_t length = NameBeforeColon(rest)) ++counts_[LowerName(rest.substr(0, length))];
}

bool ScriptHeaderNames::Admits(std::string_view header) const {
    if (header.find('\0') != std::string_view::npos) return false;
    std::map<std::string, uint32_t> used;
    // The first line is the status line or a header line; the lines after it are checked.
    size_t start = header.find_first_of("\r\n");
    if (start == std::string_view::npos) return true;
    for (start = AfterBreak(header, start); start < header.size();) {
        const size_t end = std::min(header.find_first_of("\r\n", start), header.size());
        const std::string_view line = header.substr(start, end - start);
        // The blank line ends the header: what followed it would be the page's body.
        if (line.empty()) return AfterBreak(header, end) >= header.size();
        const size_t length = NameBeforeColon(line);
        if (length == 0) return false;
        const std::string name = LowerName(line.substr(0, length));
        const auto written = counts_.find(name);
        if (written == counts_.end() || ++used[name] > written->second) return false;
        if (end == header.size()) return true;
        start = AfterBreak(header, end);
    }
    return true;
}
