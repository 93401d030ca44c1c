/*
 * Searches a cookie header for a name and copies out the text after its equals sign, skipping to
 * the next semicolon whenever a hit is not a whole cookie name.
 */
#include "engine/FindCookieValue.h"

#include <cstring>
#include <string_view>

#include "engine/EngineText.h"

void FindCookieValue(const CText& header, const CText& name, CText& out) {
    out.Clear();
    const std::string_view text(Chars(header), header.GetCharacterCount());
    const std::string_view wanted(Chars(name), name.GetCharacterCount());
    if (text.empty() || wanted.empty()) return;
    for (size_t from = 0; from < text.size();) {
        const size_t at = text.find(wanted, from);
        if (at == std::string_view::npos) return;
        // When at equals from, the hit is at the start of the header or right after a semicolon,
        // so no character before it needs a look. In "ab=2; b=3" the first hit for "b" follows an
        // "a" and is passed over; the second follows a space and gives "3".
        const bool embedded = at != from && text[at - 1] != ';' && text[at - 1] != ' ';
        const size_t pairEnd = std::min(text.find(';', at), text.size());
        const std::string_view pair = text.substr(at, pairEnd - at);
        // The first equals sign splits the pair, so "t=a=b" gives "a=b".
        const size_t equals = pair.find('=');
        const std::string_view key = pair.substr(0, equals);
        if (!embedded && key == wanted) {
            if (equals != std::string_view::npos) {
                const std::string_view value = pair.substr(equals + 1);
                out.Assign(value.data(), static_cast<uint32_t>(value.size()));
            }
            return;
        }
        const size_t next = text.find(';', at);
        if (next == std::string_view::npos) return;
        from = next + 1;
    }
}
