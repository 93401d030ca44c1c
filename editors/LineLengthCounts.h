#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

// How many lines of a text have each length in characters, so that the longest is known after every edit
// without counting the text again: an edit takes the lines it touches out and puts the lines now in their
// place back in.
class CLineLengthCounts {
  public:
    void Add(int length) { Change(length, +1); }
    void Remove(int length) { Change(length, -1); }
    void Clear();
    int Longest() const;
    // Adds every line of the UTF-8 text, which may come in pieces that split a line.
    void AddLinesOf(std::initializer_list<std::string_view> pieces);

    // Characters of UTF-8 bytes: every byte that does not continue a character.
    static int CharacterCount(std::string_view bytes);

  private:
    void Change(int length, int by);

    // Short lines are counted by length in a table; the rare longer ones in a map.
    static constexpr int kTableLengths = 4096;
    std::vector<int32_t> shortLines_ = std::vector<int32_t>(kTableLengths, 0);
    std::map<int, int32_t> longLines_;
    // No short line is longer than this.
    mutable int longestShort_ = 0;
};
