/*
 * Checks OrderArrayRows against a slow reference that never sorts. Each case's texts go into a
 * real array in a variable store, OrderArrayRows orders it by the case's keys, and CountedOrder
 * works out the same order by comparing rows pairwise. Both results are compared as lists of row
 * numbers, once with repeats kept and once with them dropped. Some cases also state the order
 * without repeats by hand, which ties the result to fixed numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/variables/VariableHeapStore.h"
#include "engine/ArrayRowOrder.h"
#include "model/runtime/VariableServices.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using cell_comparison::kBytes;
using cell_comparison::kNoCase;
using cell_comparison::kValues;

// An array of the rows in a store of its own.
class StoredArray {
  public:
    // Takes the width from the first row, so there must be at least one row and none may be
    // shorter than the first.
    explicit StoredArray(const Rows& rows) {
        const auto columns = static_cast<uint32_t>(rows.front().size());
        store_.GetOrCreateArray(&variable_, "t", "loc", static_cast<uint32_t>(rows.size()), columns);
        // Array rows and columns count from 1 while the vectors count from 0, hence the + 1 on
        // both.
        for (size_t row = 0; row < rows.size(); ++row)
            for (size_t column = 0; column < columns; ++column)
                store_.SetArrayCell(variable_.get(), static_cast<int32_t>(row + 1),
                                    static_cast<int32_t>(column + 1), rows[row][column].c_str(),
                                    static_cast<uint32_t>(rows[row][column].size()));
    }
    // The reference is good only while this object lives, as the array belongs to variable_.
    const Array& Get() const { return *AsArray(variable_); }

  private:
    // Declared before variable_ so that it is destroyed after it: the array goes while its store
    // still exists.
    VariableHeapStore store_{-1};
    std::unique_ptr<Variable> variable_;
};

std::vector<int32_t> RowNumbers(const std::vector<ArrayRowRef>& rows) {
    std::vector<int32_t> numbers;
    for (const ArrayRowRef& row : rows) numbers.push_back(row.row);
    return numbers;
}

// The order found without sorting: each row's place is the count of rows before it, those that sort before
// it and equal ones earlier in the array; with distinct, a row equal to an earlier one is left out. The
// counts hold for a consistent order only, so each key's cells are all numbers or all texts (or empty).
std::vector<int32_t> CountedOrder(const Array& array, const std::vector<ArraySortKey>& keys,
                                  TCalcEvaluator& evaluator, bool distinct) {
    // The row reference points into array, keys and evaluator rather than owning them, so all
    // three must outlive the comparisons.
    const auto at = [&](int32_t row) {
        return ArrayRowRef{&array, row, static_cast<int32_t>(keys.size()), keys.data(), &evaluator};
    };
    std::vector<int32_t> kept;
    for (int32_t row = 1; row <= static_cast<int32_t>(array.GetRows()); ++row) {
        bool repeated = false;
        // Looking only at earlier rows keeps the first of a set of equal rows, whatever lies
        // between them.
        for (int32_t earlier = 1; distinct && earlier < row; ++earlier)
            repeated = repeated || CompareArrayRowsEqual(at(earlier), at(row));
        if (!repeated) kept.push_back(row);
    }
    // Row numbers start at 1, so a place left at 0 shows that two rows were counted into the same
    // place.
    std::vector<int32_t> order(kept.size(), 0);
    for (const int32_t row : kept) {
        // For b, B, a without case, row 1 has only row 3 before it, row 2 has rows 3 and 1, and
        // row 3 has none: the order is 3, 1, 2.
        size_t before = 0;
        for (const int32_t other : kept)
            if (CompareArrayRowsLess(at(other), at(row)) ||
                (other < row && CompareArrayRowsEqual(at(other), at(row))))
                ++before;
        // A count past the end, possible only with an inconsistent comparison, throws here instead
        // of writing out of bounds.
        order.at(before) = row;
    }
    return order;
}

// One-column rows of the texts.
Rows Column(const std::vector<std::string>& texts) {
    Rows rows;
    for (const std::string& text : texts) rows.push_back({text});
    return rows;
}

// Rows of n cells made by cell(i), i from 0.
template <typename Cell>
Rows Generated(int n, Cell cell) {
    // The second cell runs p0 to p6 and repeats, giving a second key something to order by where
    // first cells tie; cases with one key ignore it.
    Rows rows;
    for (int i = 0; i < n; ++i) rows.push_back({cell(i), "p" + std::to_string(i % 7)});
    return rows;
}

TEST(ArrayRowOrder, OrdersAndDropsRepeatsAsCountingDoes) {
    // In the numbers case, -0 in row 8 comes before its equal in row 9 and so stands for both; 1e1
    // in row 5 is dropped as equal to 10 in row 4.
    const struct {
        const char* what;
        Rows rows;
        std::vector<ArraySortKey> keys;
        std::vector<int32_t> distinct;  // empty: checked against the counted order only
    } cases[] = {
        {"texts without case, repeats first and last",
         Column({"b", "B", "a", "c", "A", "b"}),
         {{1, 0, kNoCase}},
         {3, 1, 4}},
        {"texts as bytes", Column({"b", "B", "a", "A", "b"}), {{1, 0, kBytes}}, {4, 2, 3, 1}},
        {"numbers spelt differently",
         Column({"1.0", "2", "01", "10", "1e1", "2.50", "1", "-0", "0"}),
         {{1, 0, kValues}},
         {8, 1, 2, 6, 4}},
        {"numbers descending, repeats apart",
         Column({"1", "2", "2", "3", "3", "1"}),
         {{1, 1, kValues}},
         {4, 2, 1}},
        {"empty cells, two keys",
         Rows{{"", "2"}, {"x", ""}, {"", "1"}, {"x", "1"}, {"", "2"}},
         {{1, 0, kNoCase}, {2, 1, kValues}},
         {1, 3, 4, 2}},
        {"in order, repeats side by side",
         Generated(300, [](int i) { return std::to_string(i / 3); }),
         {{1, 0, kValues}, {2, 0, kNoCase}},
         {}},
        {"in reverse order",
         Generated(300, [](int i) { return std::to_string((300 - i) / 3); }),
         {{1, 0, kValues}},
         {}},
        {"in no order",
         Generated(300, [](int i) { return std::to_string(i * 37 % 101) + ".0"; }),
         {{1, 1, kValues}, {2, 0, kNoCase}},
         {}},
        {"few texts in no order",
         Generated(300, [](int i) { return std::string(1, "aBbAc"[i * 7 % 5]); }),
         {{1, 0, kNoCase}},
         {}},
    };
    TCalcEvaluator evaluator(nullptr, ".", "", "");
    for (const auto& c : cases) {
        const StoredArray array(c.rows);
        for (const bool distinct : {false, true}) {
            const std::vector<int32_t> ordered =
                RowNumbers(OrderArrayRows(array.Get(), c.keys, evaluator, distinct));
            EXPECT_EQ(ordered, CountedOrder(array.Get(), c.keys, evaluator, distinct))
                << c.what << " " << distinct;
            // The counted order relies on the comparison functions themselves, so these lists also
            // catch a comparison that is wrong but consistent.
            if (distinct && !c.distinct.empty()) EXPECT_EQ(ordered, c.distinct) << c.what;
        }
    }
}

}  // namespace
