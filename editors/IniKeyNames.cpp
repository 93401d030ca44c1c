/*
 * Walks the INI text once, line by line, as views into the caller's buffer, and copies out just
 * the names it returns.
 */
#include "editors/IniKeyNames.h"

#include "foundation/Ascii.h"

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiToUpper(a[i]) != AsciiToUpper(b[i])) return false;
    return true;
}

}  // namespace

std::vector<std::string> IniSectionKeyNames(std::string_view content, std::string_view section) {
    std::vector<std::string> names;
    bool inSection = false;
    while (!content.empty()) {
        // The last line may lack a line feed: end is then npos, substr takes all that is left and
        // remove_prefix empties content, which ends the loop.
        const size_t end = content.find('\n');
        const std::string_view line = Trimmed(content.substr(0, end));
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (line.starts_with('[')) {
            const size_t close = line.find(']');
            // For "[Fonts]" close is 6, so substr(1, 5) gives "Fonts". A header without "]" sets
            // this to false, and a section that occurs twice yields the keys of both.
            inSection = close != std::string_view::npos &&
                        EqualIgnoringCase(Trimmed(line.substr(1, close - 1)), section);
        } else if (inSection && !line.empty() && !line.starts_with(';')) {
            const std::string_view name = Trimmed(line.substr(0, line.find('=')));
            if (!name.empty()) names.emplace_back(name);
        }
    }
    return names;
}
