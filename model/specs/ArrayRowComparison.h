#pragma once

#include <cstdint>
#include <vector>

class Array;
class IValueComparer;

// Ways of comparing the cells of one sort key.
namespace cell_comparison {
inline constexpr int32_t kBytes = 1;   // unsigned bytes
inline constexpr int32_t kNoCase = 2;  // bytes, ASCII letter case ignored
inline constexpr int32_t kValues = 3;  // numbers when both are numbers, else texts
}  // namespace cell_comparison

struct ArraySortKey {
    int32_t column;
    int32_t direction;  // 0 ascending, 1 descending
    int32_t kind;       // a cell_comparison value; keys of other kinds are skipped
};

// One row of an array as the array tags compare it. Both rows of a comparison carry the same keys; the
// keys are taken from the first.
struct ArrayRowRef {
    const Array* array;
    int32_t row;
    int32_t keyCount;
    const ArraySortKey* keys;
    IValueComparer* evaluator;  // used by keys of kind 3
};

// One cell: its characters and their count.
struct ArrayCell {
    const char* text;
    uint32_t length;
};

// -1, 0 or 1 for (a, b). The first difference of the common length decides; when there is none, the
// shorter cell comes first.
int32_t CompareCellBytes(const ArrayCell& a, const ArrayCell& b);
int32_t CompareCellNoCase(const ArrayCell& a, const ArrayCell& b);
int32_t CompareCellValues(IValueComparer& evaluator, const ArrayCell& a, const ArrayCell& b);

// True when row a sorts before row b by the keys.
bool CompareArrayRowsLess(const ArrayRowRef& a, const ArrayRowRef& b);
// True when rows a and b are equal on every key.
bool CompareArrayRowsEqual(const ArrayRowRef& a, const ArrayRowRef& b);

// Sorts rows by CompareArrayRowsLess, keeping rows that compare equal in their order. The comparison mixes
// numbers and texts, so it is not a consistent ordering (10 < 9a < 9 < 10 can hold): this merge sort only
// ever asks which of two rows goes first, so it ends and stays within the rows whatever the answers. It
// merges the runs the rows already form, so rows in order (or in reverse order) take one comparison each;
// rows in no order take n log n.
void SortArrayRows(std::vector<ArrayRowRef>& rows);
