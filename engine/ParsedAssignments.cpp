/*
 * Finds which words of an assignment tag give its name, value, scope and encoding, and keeps these
 * positions packed in 16 bits a tag. Add is called for each assignment tag, then Finish once,
 * which picks the smaller of two layouts; lookups rely on that choice.
 */
#include "engine/ParsedAssignments.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "engine/HandlerConventions.h"

namespace {

// In the order of AssignmentWord, as positions are stored under the index of the name.
constexpr const char* kAssignmentWordNames[] = {"NAME", "VALUE", "SCOPE", "ENCODING"};
static_assert(std::size(kAssignmentWordNames) == kAssignmentWordCount);

}  // namespace

AssignmentWords FindAssignmentWords(const CTagIterator& tag) {
    int32_t positions[kAssignmentWordCount];
    FindNamedPositions(tag, kAssignmentWordNames, positions);
    // A word without "=" in place 1 or 2 wins over a named one: in <@ASSIGN x NAME=y> the name is
    // x.
    for (const auto& [word, position] : {std::pair{kAssignName, 1}, std::pair{kAssignValue, 2}})
        if (tag.wordCount > position && !tag.wordHasEquals[position]) positions[word] = position;
    AssignmentWords words;
    for (size_t k = 0; k < words.size(); ++k) words[k] = static_cast<uint8_t>(positions[k]);
    return words;
}

void ParsedAssignments::Add(uint32_t index, const CTagIterator& tag) {
    const AssignmentWords words = FindAssignmentWords(tag);
    uint16_t packed = 0;
    // Positions 1, 2, 3 and 0 pack to 0x0321.
    for (size_t k = 0; k < words.size(); ++k) packed |= static_cast<uint16_t>(words[k] << (4 * k));
    tags_.push_back(index);
    words_.push_back(packed);
}

void ParsedAssignments::Finish(size_t tagCount) {
    // Two bytes for each tag against six for each assignment: 30 tags with 10 assignments take 60
    // either way and go by index.
    byIndex_ =
        !tags_.empty() && tagCount * sizeof(uint16_t) <= tags_.size() * (sizeof(uint32_t) + sizeof(uint16_t));
    if (byIndex_) {
        std::vector<uint16_t> byIndex(tagCount, kNone);
        for (size_t i = 0; i < tags_.size(); ++i) byIndex[tags_[i]] = words_[i];
        words_ = std::move(byIndex);
        tags_ = {};
    }
    tags_.shrink_to_fit();
    words_.shrink_to_fit();
}

uint16_t ParsedAssignments::SearchedOf(uint32_t index) const {
    // Works because tags_ was filled in increasing order.
    const auto at = std::lower_bound(tags_.begin(), tags_.end(), index);
    return at != tags_.end() && *at == index ? words_[static_cast<size_t>(at - tags_.begin())] : kNone;
}

size_t ParsedAssignments::MemoryBytes() const {
    return tags_.capacity() * sizeof(uint32_t) + words_.capacity() * sizeof(uint16_t);
}
