#pragma once

#include <cstdint>

#include "foundation/Text.h"

// Where one word of an old tag stands in the text: its first character's offset from the tag's "<" and the
// number of characters it covers there (a doubled quote counts two, though the word keeps one).
struct OldTagWordSpan {
    int32_t offset = 0;
    int32_t length = 0;
};

// Splits the old-syntax tag that starts at text ("<" then the tag name and up to two positional
// arguments) into name, argument1 and argument2, and returns the number of words found (0 when text does
// not start with "<"). Words are separated by blanks or tabs; the second argument runs to the closing
// ">" and may hold blanks. A word that starts with a quote runs to the matching quote, two quotes of
// that kind standing for one; outside quotes a nested "<@" tag's ">" does not close the outer tag.
// length receives the number of characters read, through the closing ">" when there is one. Words are
// kept whole, so that a rewritten tag never loses any of them. spans, when given, receives where each of
// the three words stands.
int32_t ParseOldTag(const char* text, CText& name, CText& argument1, CText& argument2, int32_t& length,
                    OldTagWordSpan (*spans)[3] = nullptr);

// Walks a text written for the previous version and stops at each old tag ("<@" or "</@") in turn.
// The scanner does not own the text; after the caller edits it, SetPosition says where to go on.
class CV2TagIterator {
  public:
    explicit CV2TagIterator(CText& source);
    virtual ~CV2TagIterator() = default;
    CV2TagIterator(const CV2TagIterator&) = delete;
    CV2TagIterator& operator=(const CV2TagIterator&) = delete;

    // The next search starts exactly at pos.
    void SetPosition(int32_t pos);
    // Moves to the next tag, from one character after the current tag's start or from the set position,
    // and splits it; the words lose their trailing white space. False at the end of the text.
    bool Next(CText& name, CText& argument1, CText& argument2, int32_t& position, int32_t& length);
    // Where the words of the tag Next found stand, without their trailing white space.
    const OldTagWordSpan (&WordSpans() const)[3] { return spans_; }

  private:
    CText& source_;
    OldTagWordSpan spans_[3];
    int32_t position_ = 0;
    bool restart_ = true;
};
