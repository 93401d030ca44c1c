#pragma once
// The cells of an array variable: (rows + 1) x (columns + 1) shared cells, row after row, each row given room
// for more columns than it uses, so that appending a column moves no cells in the usual case (the room
// doubles when it runs out). The rows lie in blocks of a fixed number of rows: appending a row never moves
// the rows before it, and only the last block grows (doubling up to its full size), so filling a large
// array touches each cell's memory about once instead of copying every row at each doubling. Copies of a
// grid share its blocks until one of them changes a block, so a working copy of a large array, made for
// every read of it, copies no cells. The data rows start after a gap of empty rows below row 0 (the names of
// the columns), so that rows are taken from or added at the front without moving the rows after them: the
// gap is made in proportion to the height when a front insertion finds none, and closed when it outgrows
// the rows in use, so each row costs a constant number of moves on average.

#include <cstdint>
#include <memory>
#include <vector>

#include "datasources/variables/SharedCell.h"

class CellGrid {
  public:
    // rows + 1 by columns + 1 empty cells; no cells when they cannot be had (see IsValid).
    CellGrid(uint32_t rows, uint32_t columns);

    // False when the last sizing could not get its memory; the grid then holds no cells.
    bool IsValid() const { return valid_; }

    // The cell at (row, column), which must lie inside.
    const CellRef& At(uint32_t row, uint32_t column) const {
        const uint64_t at = Physical(row);
        return (*blocks_[at >> rowShift_])[Offset(at, column)];
    }
    // The cell to change; the grid takes a block of its own first when it shares that one.
    CellRef& At(uint32_t row, uint32_t column) {
        Changed();
        return OwnCell(Physical(row), column);
    }

    // True when the other grid holds the very same cells: the same blocks, laid out alike. Answered from the
    // grids' stamps, so it costs nothing per cell of a large grid.
    bool SharesAllCellsWith(const CellGrid& other) const {
        return valid_ && other.valid_ && stamp_ == other.stamp_;
    }
    // Lets go of the block that holds row (all its cells), so that a grid sharing it can change it without
    // a copy; this grid reads no cells until it shares the other's again.
    void LetGoOfRow(uint64_t row);
    // Shares every block of the other grid and takes its layout; only blocks that differ change hands.
    void ShareCellsOf(const CellGrid& other);
    // ShareCellsOf after the other grid, which this one shared all cells with but row's block (let go of),
    // wrote that row, growing by rows or columns as it needed: only the blocks such a write changes are
    // taken again, unless the other was laid out anew.
    void FollowWriteOf(const CellGrid& other, uint64_t row);

    // New dimensions keeping the cells that still fit; new positions are empty. False (and no cells) when
    // the memory cannot be had.
    bool Resize(uint32_t rows, uint32_t columns);
    bool AppendRow();
    bool AppendColumn();
    // Inserts count empty rows before row before (1 to the height), or removes count rows from row first on,
    // the rows after them moving (at the front, the gap before the data rows changes instead): only the
    // blocks from there on change. False when the rows lie outside or (and no cells) the memory cannot be
    // had.
    bool InsertRows(uint64_t before, uint64_t count);
    bool RemoveRows(uint64_t first, uint64_t count);
    // Lets go of every block, as LetGoOfRow does of one.
    void LetGoOfAll();
    // Room in every row for that many columns, so that appending up to them moves no cells.
    bool ReserveColumns(uint32_t columns);

  private:
    using Block = std::vector<CellRef>;

    // Where row lies in the blocks: row 0 first, the data rows after the gap.
    uint64_t Physical(uint64_t row) const { return row == 0 ? 0 : row + gap_; }
    // Position of a physical row's cell in its block.
    size_t Offset(uint64_t at, uint32_t column) const {
        return static_cast<size_t>(at & ((uint64_t{1} << rowShift_) - 1)) * stride_ + column;
    }
    // The cell at a physical row to change, in a block of this grid's own; the caller marks the change.
    CellRef& OwnCell(uint64_t at, uint64_t column) {
        return OwnBlock(at >> rowShift_)[Offset(at, static_cast<uint32_t>(column))];
    }
    // Moves the cells of physical row from to physical row to.
    void MoveRow(uint64_t from, uint64_t to);
    // Moves the data rows so that gap empty rows lie before them.
    bool SetGap(uint64_t gap);
    // Closes the gap when it has outgrown the data rows.
    bool CloseSparseGap();
    // True when another grid holds the block too. A shared block is never changed.
    static bool IsShared(const std::shared_ptr<Block>& block);
    // The block, made this grid's own: copied when another grid shares it.
    Block& OwnBlock(uint64_t block);
    // Adds empty rows or drops the last ones; every block but the last stays full.
    bool SetHeight(uint64_t height);
    // Blocks for that many physical rows, from the height_ + gap_ there were.
    bool SetPhysicalHeight(uint64_t rows);
    // Lays the cells out again with room for stride cells per row.
    bool Relayout(uint64_t height, uint64_t width, uint64_t stride);
    bool Fail();
    // The grid's cells or layout change: grids share a stamp only while one is a copy of the other.
    void Changed() { stamp_ = NewStamp(); }
    static uint64_t NewStamp();

    uint64_t height_ = 0;    // rows + 1
    uint64_t gap_ = 0;       // empty physical rows between row 0 and row 1
    uint64_t width_ = 0;     // columns + 1
    uint64_t stride_ = 0;    // room per row, at least width_
    unsigned rowShift_ = 0;  // a block holds 2^rowShift_ rows
    bool valid_ = true;
    uint64_t stamp_ = 0;        // grids of one stamp hold the very same cells
    uint64_t layoutStamp_ = 0;  // grids of one layout stamp had their cells laid out by the same Relayout
    std::vector<std::shared_ptr<Block>> blocks_;  // every cell beyond width_ in a row is empty
};
