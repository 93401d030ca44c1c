#include "model/specs/ArrayRowComparison.h"

#include <algorithm>
#include <cstddef>

#include "foundation/Text.h"
#include "model/runtime/ValueComparer.h"
#include "model/runtime/VariableServices.h"

namespace {

template <typename Fold>
int32_t CompareCells(const ArrayCell& a, const ArrayCell& b, Fold fold) {
    const uint32_t common = std::min(a.length, b.length);
    for (uint32_t i = 0; i < common; ++i) {
        const int32_t x = fold(static_cast<unsigned char>(a.text[i]));
        const int32_t y = fold(static_cast<unsigned char>(b.text[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.length == b.length) return 0;
    return a.length < b.length ? -1 : 1;
}

ArrayCell CellOf(const ArrayRowRef& ref, int32_t column) {
    const char* text = ref.array->GetCellData(ref.row, column);
    const uint32_t length = ref.array->GetCellLength(ref.row, column);
    if (text == nullptr) return {"", 0};
    return {text, length};
}

// The comparison of one key's cells; kinds other than the three give 0, so those keys play no part.
int32_t CompareKey(const ArraySortKey& key, const ArrayRowRef& a, const ArrayRowRef& b) {
    const ArrayCell x = CellOf(a, key.column);
    const ArrayCell y = CellOf(b, key.column);
    switch (key.kind) {
        case cell_comparison::kBytes:
            return CompareCellBytes(x, y);
        case cell_comparison::kNoCase:
            return CompareCellNoCase(x, y);
        case cell_comparison::kValues:
            return a.evaluator != nullptr ? CompareCellValues(*a.evaluator, x, y) : CompareCellBytes(x, y);
        default:
            return 0;
    }
}

bool SameRow(const ArrayRowRef& a, const ArrayRowRef& b) {
    return a.array == b.array && a.row == b.row;
}

}  // namespace

int32_t CompareCellBytes(const ArrayCell& a, const ArrayCell& b) {
    return CompareCells(a, b, [](unsigned char c) { return static_cast<int32_t>(c); });
}

int32_t CompareCellNoCase(const ArrayCell& a, const ArrayCell& b) {
    return CompareCells(a, b, [](unsigned char c) { return UpperCaseTable[c]; });
}

int32_t CompareCellValues(IValueComparer& evaluator, const ArrayCell& a, const ArrayCell& b) {
    return evaluator.CompareValues({a.text, a.length}, {b.text, b.length});
}

bool CompareArrayRowsLess(const ArrayRowRef& a, const ArrayRowRef& b) {
    if (SameRow(a, b)) return false;
    for (int32_t i = 0; i < a.keyCount; ++i) {
        const ArraySortKey& key = a.keys[i];
        const int32_t r = CompareKey(key, a, b);
        if (r == 0) continue;
        if (key.direction == 0) return r < 0;
        if (key.direction == 1) return r > 0;
    }
    return false;
}

bool CompareArrayRowsEqual(const ArrayRowRef& a, const ArrayRowRef& b) {
    if (SameRow(a, b)) return true;
    for (int32_t i = 0; i < a.keyCount; ++i) {
        if (CompareKey(a.keys[i], a, b) != 0) return false;
    }
    return true;
}

namespace {

// The end of the run of rows already in order that starts at start: a stretch where no row sorts before the
// one ahead of it, or one where each sorts strictly before the one ahead, which is reversed in place (no two
// of its rows are equal, so their order among equals is kept).
size_t RunEnd(std::vector<ArrayRowRef>& rows, size_t start) {
    size_t end = start + 1;
    if (end < rows.size() && CompareArrayRowsLess(rows[end], rows[start])) {
        while (end < rows.size() && CompareArrayRowsLess(rows[end], rows[end - 1])) ++end;
        std::reverse(rows.begin() + static_cast<std::ptrdiff_t>(start),
                     rows.begin() + static_cast<std::ptrdiff_t>(end));
    } else {
        while (end < rows.size() && !CompareArrayRowsLess(rows[end], rows[end - 1])) ++end;
    }
    return end;
}

// Merges rows[start, middle) and rows[middle, end) into merged at start.
void MergeRuns(const std::vector<ArrayRowRef>& rows, size_t start, size_t middle, size_t end,
               std::vector<ArrayRowRef>& merged) {
    size_t left = start, right = middle, out = start;
    while (left < middle && right < end) {
        // A right row goes first only when it sorts before the left one: equal rows keep their order.
        merged[out++] = CompareArrayRowsLess(rows[right], rows[left]) ? rows[right++] : rows[left++];
    }
    while (left < middle) merged[out++] = rows[left++];
    while (right < end) merged[out++] = rows[right++];
}

}  // namespace

void SortArrayRows(std::vector<ArrayRowRef>& rows) {
    if (rows.empty()) return;
    const size_t firstEnd = RunEnd(rows, 0);
    if (firstEnd == rows.size()) return;
    // Where each run starts, then rows.size(); each pass merges the runs in pairs.
    std::vector<size_t> starts{0};
    for (size_t start = firstEnd; start < rows.size(); start = RunEnd(rows, start)) starts.push_back(start);
    starts.push_back(rows.size());
    std::vector<ArrayRowRef> merged(rows.size());
    while (starts.size() > 2) {
        size_t runs = 0;
        for (size_t run = 0; run + 1 < starts.size(); run += 2) {
            const size_t middle = starts[run + 1];
            const size_t end = run + 2 < starts.size() ? starts[run + 2] : middle;
            MergeRuns(rows, starts[run], middle, end, merged);
            starts[runs++] = starts[run];
        }
        starts[runs++] = rows.size();
        starts.resize(runs);
        rows.swap(merged);
    }
}
