#include "model/specs/ArrayRowComparison.h"

#include <algorithm>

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

void SortArrayRows(std::vector<ArrayRowRef>& rows) {
    std::vector<ArrayRowRef> merged(rows.size());
    for (size_t width = 1; width < rows.size(); width *= 2) {
        for (size_t start = 0; start < rows.size(); start += 2 * width) {
            const size_t middle = std::min(start + width, rows.size());
            const size_t end = std::min(start + 2 * width, rows.size());
            size_t left = start, right = middle, out = start;
            while (left < middle && right < end) {
                // A right row goes first only when it sorts before the left one: equal rows keep their order.
                merged[out++] = CompareArrayRowsLess(rows[right], rows[left]) ? rows[right++] : rows[left++];
            }
            while (left < middle) merged[out++] = rows[left++];
            while (right < end) merged[out++] = rows[right++];
        }
        rows.swap(merged);
    }
}
