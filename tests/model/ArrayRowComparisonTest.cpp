/*
 * Checks how array cells and rows are compared and how a list of row references is sorted. The
 * cell functions are run over one table of pairs, the row functions over keys that combine
 * columns, directions and kinds. Comparison by value goes through a comparer built on the fake
 * services, which every row reference carries as a pointer. The last test sorts with an order that
 * contradicts itself and then with a sound one.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "FlowSpecsTestSupport.h"
#include "model/runtime/ValueComparer.h"
#include "model/specs/ArrayRowComparison.h"

namespace {

// Views carry no terminating NUL, so each text is copied to a string before c_str() hands it on.
class ServicesComparer : public IValueComparer {
  public:
    int32_t CompareValues(std::string_view a, std::string_view b) override {
        return services.CompareValues(CText(std::string(a).c_str()), false, CText(std::string(b).c_str()),
                                      false);
    }
    FakeCalcServices services;
};

TEST(ArrayRowComparison, CellComparisonsByKind) {
    ServicesComparer comparer;
    const auto cell = [](const char* text) {
        return ArrayCell{text, static_cast<uint32_t>(std::strlen(text))};
    };
    // The same pair can rank differently by kind: "10" is before "9" as bytes because '1' < '9',
    // but after it as values because 10 > 9. "\xC9" comes after "a" only if bytes count as
    // unsigned, 201 against 97.
    const struct {
        const char* a;
        const char* b;
        int32_t bytes, noCase, values;
    } cases[] = {
        {"abc", "ABC", 1, 0, 1}, {"10", "9", -1, -1, 1}, {"ab", "abc", -1, -1, -1},
        {"", "", 0, 0, 0},       {"\xC9", "a", 1, 1, 1}, {"x", "x", 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CompareCellBytes(cell(c.a), cell(c.b)), c.bytes) << c.a << " " << c.b;
        EXPECT_EQ(CompareCellNoCase(cell(c.a), cell(c.b)), c.noCase) << c.a << " " << c.b;
        EXPECT_EQ(CompareCellValues(comparer, cell(c.a), cell(c.b)), c.values) << c.a << " " << c.b;
    }
}

TEST(ArrayRowComparison, RowsCompareKeyByKey) {
    ServicesComparer comparer;
    TextArray array({{"x", "1", "p"}, {"x", "2", "q"}, {"X", "10", "p"}, {"y", "9", "q"}});
    // A key reads as column, direction, kind. Direction 0 ascends and 1 descends; kind 1 compares
    // bytes, 2 ignores case and 3 compares values.
    const struct {
        std::vector<ArraySortKey> keys;
        int32_t a, b;
        bool less, equal;
    } cases[] = {
        {{{1, 0, 1}, {2, 1, 1}}, 1, 2, false, false},  // column 2 descending: (x, 2) first
        {{{1, 0, 1}, {2, 1, 1}}, 2, 1, true, false},
        {{{1, 0, 2}, {2, 0, 3}}, 3, 2, false, false},  // x = X; 10 after 2 as numbers
        {{{2, 0, 1}}, 3, 2, true, false},              // "10" before "2" as bytes
        {{{1, 0, 2}}, 1, 3, false, true},
        {{{1, 0, 0}, {3, 0, 4}, {2, 0, 7}}, 1, 4, false, true},  // kinds outside 1 to 3 play no part
        {{{1, 5, 1}}, 1, 4, false, false},                       // another direction decides nothing
        {{{2, 0, 1}}, 1, 1, false, true},                        // the same row
    };
    for (const auto& c : cases) {
        const ArrayRowRef a{&array, c.a, static_cast<int32_t>(c.keys.size()), c.keys.data(), &comparer};
        const ArrayRowRef b{&array, c.b, static_cast<int32_t>(c.keys.size()), c.keys.data(), &comparer};
        EXPECT_EQ(CompareArrayRowsLess(a, b), c.less) << c.a << " " << c.b;
        EXPECT_EQ(CompareArrayRowsEqual(a, b), c.equal) << c.a << " " << c.b;
    }
}

TEST(ArrayRowComparison, SortingToleratesAnInconsistentOrder) {
    ServicesComparer comparer;
    // As values these cells form a cycle: 9 < 10 as numbers, but 10 < 1a and 1a < 9 as texts.
    std::vector<std::vector<std::string>> cells;
    // The unique number in column 2 keeps all 200 rows distinct while column 1 repeats just three
    // texts.
    for (int i = 0; i < 200; ++i)
        cells.push_back({i % 3 == 0 ? "10" : i % 3 == 1 ? "1a" : "9", std::to_string(i)});
    TextArray array(cells);
    const ArraySortKey keys[] = {{1, 0, 3}};
    std::vector<ArrayRowRef> rows;
    for (int32_t row = 1; row <= 200; ++row) rows.push_back({&array, row, 1, keys, &comparer});
    SortArrayRows(rows);
    ASSERT_EQ(rows.size(), 200u);
    std::vector<int32_t> seen;
    // With a cycle no order is right, so the test asks only that rows 1 to 200 each come back
    // once.
    for (const ArrayRowRef& row : rows) seen.push_back(row.row);
    std::sort(seen.begin(), seen.end());
    for (int32_t i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i + 1);

    // A consistent key sorts stably.
    TextArray plain({{"b", "1"}, {"a", "2"}, {"b", "3"}, {"a", "4"}});
    const ArraySortKey byFirst[] = {{1, 0, 1}};
    std::vector<ArrayRowRef> plainRows;
    for (int32_t row = 1; row <= 4; ++row) plainRows.push_back({&plain, row, 1, byFirst, &comparer});
    SortArrayRows(plainRows);
    std::string order;
    for (const ArrayRowRef& row : plainRows) order += std::to_string(row.row);
    // Rows 2 and 4 hold "a", rows 1 and 3 hold "b", and each pair keeps its earlier order.
    EXPECT_EQ(order, "2413");
}

}  // namespace
