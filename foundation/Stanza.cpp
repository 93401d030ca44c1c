/*
 * Looks up the attributes of one named section and writes the section out as text. Lookups pass
 * straight to the attribute list; Write sends the name and each attribute through WriteEscaped, so
 * that no raw line end inside them can split a line of the output.
 */
#include "foundation/Stanza.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The escape written for a byte, or null when the byte is written as it is.
const char* EscapeFor(char byte) {
    switch (byte) {
        case '\r':
            return "\\r";
        case '\n':
            return "\\n";
        case '\\':
            return "\\\\";
        default:
            return nullptr;
    }
}

// A key reads "\\[" as those two characters, so a backslash before "[" is written alone.
constexpr const char* kKeptInKeys = "[";

bool WriteText(std::FILE* file, const char* text) {
    return std::fputs(text, file) >= 0;
}

}  // namespace

Stanza::Stanza(const char* name, const AttributeList& attributes) : attributes_(attributes), name_(name) {}

int32_t Stanza::HasAttribute(const char* name) const {
    return attributes_.Contains(name);
}

char* Stanza::GetValue(const char* name, char* buffer, size_t n) const {
    const Attribute* attribute = attributes_.Find(name);
    if (!attribute) {
        buffer[0] = '\0';
        return nullptr;
    }
    return attribute->CopyValue(buffer, n);
}

const char* Stanza::GetValue(const char* name) const {
    return attributes_.GetValue(name);
}

std::unique_ptr<Stanza> Stanza::Create(const char* name, const AttributeList& attributes) const {
    return std::make_unique<Stanza>(name, attributes);
}

int32_t Stanza::Write(std::FILE* file, int32_t /*flag*/) const {
    if (!WriteText(file, "[") || WriteEscaped(file, GetName()) < 0 || !WriteText(file, "]\n")) return 0;
    // Pointers are sorted, so the attribute list keeps its own order; they stay valid because the
    // list is not changed here. The stable sort leaves attributes that compare equal in list
    // order.
    std::vector<const Attribute*> sorted;
    for (ListIterators<const Attribute> it(attributes_.GetList()); !it.AtEnd(); it.Next()) {
        sorted.push_back(&it.Current());
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Attribute* a, const Attribute* b) { return *a < *b; });
    for (const Attribute* attribute : sorted) {
        if (WriteEscaped(file, attribute->GetName(), kKeptInKeys) < 0 || !WriteText(file, "=") ||
            WriteEscaped(file, attribute->GetValue()) < 0 || !WriteText(file, "\n")) {
            return 0;
        }
    }
    return WriteText(file, "\n") ? 1 : 0;
}

int32_t Stanza::WriteEscaped(std::FILE* file, const char* text, const char* keptBefore) {
    if (!text) return 0;
    int32_t written = 0;
    for (const char* p = text; *p; ++p) {
        // The p[1] test is needed because strchr also finds the NUL that ends keptBefore, so a
        // backslash at the end of the text would otherwise go out single. With "[" as keptBefore,
        // \[ is written as it stands and \x as \\x.
        const bool kept = *p == '\\' && p[1] && std::strchr(keptBefore, p[1]);
        const char* escape = kept ? nullptr : EscapeFor(*p);
        if (escape ? !WriteText(file, escape) : std::fputc(*p, file) == EOF) return -1;
        // Counts output characters: a letter followed by a line feed gives 3.
        written += escape ? 2 : 1;
    }
    return written;
}
