#pragma once
// Where the words of an @ASSIGN or @SET tag stand among the tag's words, found once with the parsed form of
// the text that holds the tag: each assignment of a page then takes its words without matching their names.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/TagIterator.h"

// The words an assignment reads, in this order; NAME and VALUE may also be its first and second words.
enum AssignmentWord { kAssignName, kAssignValue, kAssignScope, kAssignEncoding, kAssignmentWordCount };

// The position among the tag's words of each word an assignment reads; 0 for one the tag lacks.
using AssignmentWords = std::array<uint8_t, kAssignmentWordCount>;

// The positions of the current tag of tag as the assignment's handler reads its words: the first word of
// each name (ASCII case ignored), unless the first or second word, without a name, gives NAME or VALUE.
AssignmentWords FindAssignmentWords(const CTagIterator& tag);

// The words of a text's assignment tags, by their index among the text's tags.
class ParsedAssignments {
  public:
    // Adds the tag index, the current tag of tag; indexes are added in increasing order.
    void Add(uint32_t index, const CTagIterator& tag);
    // Ends the adding, for a text of tagCount tags.
    void Finish(size_t tagCount);
    // Gives the words of the tag index; false when it was not added.
    bool Of(uint32_t index, AssignmentWords& words) const {
        const uint16_t packed = PackedOf(index);
        if (packed == kNone) return false;
        for (size_t k = 0; k < words.size(); ++k) words[k] = static_cast<uint8_t>((packed >> (4 * k)) & 0xF);
        return true;
    }
    size_t MemoryBytes() const;

  private:
    // Four bits a position: a tag has fewer words than that counts, so no tag's words pack to kNone.
    static_assert(kMaxTagWords < 16);
    static constexpr uint16_t kNone = UINT16_MAX;
    uint16_t PackedOf(uint32_t index) const {
        if (byIndex_) return index < words_.size() ? words_[index] : kNone;
        return SearchedOf(index);
    }
    // The packed words of the tag index, searched for among tags_.
    uint16_t SearchedOf(uint32_t index) const;
    // The words packed by tag index (kNone for a tag of another kind) when that takes less room than the
    // indexes of the assignment tags with their words; else those, by increasing index.
    std::vector<uint32_t> tags_;
    std::vector<uint16_t> words_;
    bool byIndex_ = false;
};
