/*
 * Cuts old-syntax tags out of a text in one forward pass. CV2TagIterator::Next finds the start of
 * a tag with FindOldTagStart, hands that pointer to ParseOldTag, then trims the words and their
 * spans together. The iterator keeps a position rather than a pointer, so the buffer is fetched
 * anew on each call.
 */
#include "model/convert/OldTagScanner.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// The first "<" at or after from that starts "<@" or "</@"; null when none.
const char* FindOldTagStart(const char* from) {
    for (const char* c = std::strchr(from, '<'); c != nullptr; c = std::strchr(c + 1, '<')) {
        // c[2] is read only after c[1] proved to be "/", so the test does not run past the closing
        // NUL.
        if (c[1] == '@' || (c[1] == '/' && c[2] == '@')) return c;
    }
    return nullptr;
}

}  // namespace

int32_t ParseOldTag(const char* text, CText& name, CText& argument1, CText& argument2, int32_t& length,
                    OldTagWordSpan (*spans)[3]) {
    CText* words[] = {&name, &argument1, &argument2};
    for (CText* word : words) word->Clear();
    if (spans != nullptr) std::fill(std::begin(*spans), std::end(*spans), OldTagWordSpan{});
    length = 0;
    if (text == nullptr || text[0] != '<') return 0;
    length = 1;
    const char* c = text + 1;
    for (int32_t i = 0; i < 3; ++i) {
        CText& word = *words[i];
        const char* const wordStart = c;
        const auto endWord = [&](const char* end) {
            if (spans != nullptr) {
                (*spans)[i] = {static_cast<int32_t>(wordStart - text), static_cast<int32_t>(end - wordStart)};
            }
        };
        char quote = 0;
        bool inQuotes = false;
        int32_t nested = 0;
        bool wordEnded = false;
        for (; *c != '\0' && !wordEnded; ++c) {
            // "<@COL 3 HTML>" gives words at offsets 1, 6 and 8, and length 13.
            if (IsBlankOrTab(*c) && !inQuotes && nested == 0 && i < 2) {
                endWord(c);
                for (; IsBlankOrTab(*c); ++c) ++length;
                --c;  // the loop steps past the last blank
                wordEnded = true;
                continue;
            }
            // A quote opens quoting only as the first character of a word; it falls through to
            // AppendChar and stays in the word.
            if (c == wordStart && IsQuote(*c)) {
                quote = *c;
                inQuotes = true;
            } else if (inQuotes && *c == quote) {
                // One of the pair is skipped but still counted: "a""b" adds six to length and five
                // characters to the word.
                if (c[1] == quote) {
                    ++c;
                    ++length;
                } else {
                    inQuotes = false;
                }
            } else if (!inQuotes) {
                // "</@" does not deepen the nesting. In "<@A <@B>>" the first ">" brings nested
                // back to 0 and the second ends the tag.
                if (*c == '<' && c[1] == '@') {
                    ++nested;
                } else if (*c == '>') {
                    if (nested == 0) {
                        endWord(c);
                        ++length;
                        return i + 1;
                    }
                    --nested;
                }
            }
            word.AppendChar(*c);
            ++length;
        }
        // The text ended before a closing ">", perhaps inside an open quote; what was read still
        // counts as a word.
        if (!wordEnded) {
            endWord(c);
            return i + 1;
        }
    }
    return 3;
}

CV2TagIterator::CV2TagIterator(CText& source) : source_(source) {
    SetPosition(0);
}

void CV2TagIterator::SetPosition(int32_t pos) {
    position_ = pos;
    restart_ = true;
}

bool CV2TagIterator::Next(CText& name, CText& argument1, CText& argument2, int32_t& position,
                          int32_t& length) {
    name.Clear();
    argument1.Clear();
    argument2.Clear();
    if (source_.IsEmpty()) return false;
    // Stepping one character, not the tag's length, lets the next search find tags nested in the
    // current one.
    if (!restart_) ++position_;
    const int32_t sourceLength = static_cast<int32_t>(source_.GetCharacterCount());
    if (position_ < 0 || position_ >= sourceLength) return false;
    const char* buffer = source_.GetText();
    const char* tag = FindOldTagStart(buffer + position_);
    if (tag == nullptr) return false;

    const int32_t words = ParseOldTag(tag, name, argument1, argument2, length, &spans_);
    CText* split[] = {&name, &argument1, &argument2};
    for (int32_t i = 0; i < words; ++i) {
        const uint32_t untrimmed = split[i]->GetCharacterCount();
        split[i]->TrimTrailingWhitespace();
        spans_[i].length -= static_cast<int32_t>(untrimmed - split[i]->GetCharacterCount());
    }
    position_ = static_cast<int32_t>(tag - buffer);
    position = position_;
    restart_ = false;
    return true;
}
