#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "datasources/variables/CellGrid.h"

namespace {

// What a grid should hold: its rows of cells, row 0 the column names, column 0 the row names.
using Rows = std::vector<std::vector<std::string>>;

std::string_view CellText(const CellGrid& grid, uint32_t row, uint32_t column) {
    const CellRef& cell = grid.At(row, column);
    return cell.IsEmpty() ? std::string_view() : std::string_view(cell.Data(), cell.Length());
}

void ExpectHolds(const CellGrid& grid, const Rows& rows, const std::string& step) {
    ASSERT_TRUE(grid.IsValid()) << step;
    for (uint32_t row = 0; row < rows.size(); ++row) {
        for (uint32_t column = 0; column < rows[row].size(); ++column) {
            if (rows[row][column] != CellText(grid, row, column))
                FAIL() << step << ": cell " << row << "," << column << " holds \""
                       << CellText(grid, row, column) << "\", not \"" << rows[row][column] << '"';
        }
    }
}

// A grid and the plain rows it should hold, changed side by side.
struct Checked {
    CellGrid grid{0, 2};
    Rows rows{Rows(1, std::vector<std::string>(3))};
    uint32_t written = 0;  // makes every written value distinct

    uint32_t Height() const { return static_cast<uint32_t>(rows.size()); }
    uint32_t Width() const { return static_cast<uint32_t>(rows[0].size()); }

    void WriteRow(uint32_t row) {
        for (uint32_t column = 0; column < Width(); ++column) {
            const std::string value = "v" + std::to_string(++written);
            grid.At(row, column) = CellRef(value.data(), static_cast<uint32_t>(value.size()));
            rows[row][column] = value;
        }
    }
    void Insert(uint32_t before, uint32_t count) {
        ASSERT_TRUE(grid.InsertRows(before, count));
        rows.insert(rows.begin() + before, count, std::vector<std::string>(Width()));
        // The last row inserted stays empty, as inserted rows come.
        for (uint32_t row = before; row + 1 < before + count; ++row) WriteRow(row);
    }
    void Remove(uint32_t first, uint32_t count) {
        ASSERT_TRUE(grid.RemoveRows(first, count));
        rows.erase(rows.begin() + first, rows.begin() + first + count);
    }
    void AppendRow() {
        ASSERT_TRUE(grid.AppendRow());
        rows.emplace_back(Width());
        WriteRow(Height() - 1);
    }
    void AppendColumn() {
        ASSERT_TRUE(grid.AppendColumn());
        for (std::vector<std::string>& row : rows) row.emplace_back();
    }
};

enum class Change {
    Unshift,
    Shift,
    Push,
    Pop,
    InsertInside,
    RemoveInside,
    AppendColumn,
    Copy,
    CopyOfCopy,
    WriteShared,
    ChangeShared
};

// Runs of one change at a time, long enough to build and close the gap before the first data row,
// against the plain rows; copies that share the grid's cells must keep what they held while the grid
// changes, and the grid must keep its cells while a copy changes.
void RunScript(uint32_t reservedColumns, unsigned seed) {
    Checked checked;
    ASSERT_TRUE(checked.grid.ReserveColumns(reservedColumns));
    std::mt19937 random(seed);
    const auto below = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
    for (int run = 0; run < 60; ++run) {
        const auto change = static_cast<Change>(below(11));
        const uint32_t repeats = 1 + below(24);
        for (uint32_t repeat = 0; repeat < repeats; ++repeat) {
            const uint32_t dataRows = checked.Height() - 1;
            const std::string step = "run " + std::to_string(run) + " change " +
                                     std::to_string(static_cast<int>(change)) + " repeat " +
                                     std::to_string(repeat);
            switch (change) {
                case Change::Unshift:
                    checked.Insert(1, 1 + below(3));
                    break;
                case Change::Shift:
                    if (dataRows > 0) checked.Remove(1, 1 + below(std::min(dataRows, 3u)));
                    break;
                case Change::Push:
                    checked.AppendRow();
                    break;
                case Change::Pop:
                    if (dataRows > 0) checked.Remove(dataRows, 1);
                    break;
                case Change::InsertInside:
                    checked.Insert(1 + below(dataRows + 1), 1 + below(2));
                    break;
                case Change::RemoveInside:
                    if (dataRows > 1) checked.Remove(2 + below(dataRows - 1), 1);
                    break;
                case Change::AppendColumn:
                    if (checked.Width() < 12) checked.AppendColumn();
                    break;
                case Change::Copy: {
                    // A copy shares the grid until one of them changes; each then keeps its own cells.
                    Checked copy = checked;
                    ASSERT_TRUE(copy.grid.SharesAllCellsWith(checked.grid));
                    copy.Insert(1, 1);
                    copy.Remove(copy.Height() - 1, 1);
                    ASSERT_FALSE(copy.grid.SharesAllCellsWith(checked.grid));
                    checked.Remove(1, std::min(dataRows, 2u));
                    checked.Insert(1, 1);
                    ExpectHolds(copy.grid, copy.rows, step + " (copy)");
                    break;
                }
                case Change::CopyOfCopy: {
                    // Three grids share one list of blocks; each then changes a block of its own choosing
                    // (the same one or different ones), one of them lays its cells out anew, and every grid
                    // keeps what it held.
                    Checked first = checked;
                    Checked second = first;
                    // Values none of the other grids writes, so that a write seen by another grid shows.
                    first.written += 1 << 20;
                    second.written += 2 << 20;
                    ASSERT_TRUE(second.grid.SharesAllCellsWith(checked.grid));
                    first.WriteRow(below(checked.Height()));
                    ASSERT_TRUE(second.grid.ReserveColumns(1000));
                    second.WriteRow(below(checked.Height()));
                    checked.WriteRow(below(checked.Height()));
                    ExpectHolds(first.grid, first.rows, step + " (first copy)");
                    ExpectHolds(second.grid, second.rows, step + " (second copy)");
                    break;
                }
                case Change::WriteShared:
                case Change::ChangeShared: {
                    // A copy lets go of every block while the grid writes a row (appending it when it is
                    // the next one) or takes and adds rows at its front, then shares the grid's cells again.
                    Checked copy = checked;
                    copy.grid.LetGoOfAll();
                    if (change == Change::ChangeShared) {
                        checked.Remove(1, std::min(dataRows, 1 + below(3)));
                        checked.Insert(1, below(3));
                    } else if (const uint32_t row = 1 + below(dataRows + 1); row == checked.Height()) {
                        checked.AppendRow();
                    } else {
                        checked.WriteRow(row);
                    }
                    copy.grid = checked.grid;
                    ExpectHolds(copy.grid, checked.rows, step + " (follower)");
                    break;
                }
            }
            if (testing::Test::HasFatalFailure()) return;
            ExpectHolds(checked.grid, checked.rows, step);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

// Narrow rows lie a thousand to a block; rows with room for 600 columns four to a block, so that the gap
// and the moves cross blocks.
TEST(CellGridTest, FrontBackAndInnerRowChangesKeepEveryCellAsPlainRowsDo) {
    struct Case {
        uint32_t reservedColumns;
        unsigned seed;
    };
    for (const Case& scripted : {Case{2, 1}, Case{2, 7}, Case{600, 3}, Case{600, 11}}) {
        SCOPED_TRACE("reserved columns " + std::to_string(scripted.reservedColumns) + ", seed " +
                     std::to_string(scripted.seed));
        RunScript(scripted.reservedColumns, scripted.seed);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
