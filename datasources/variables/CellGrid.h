#pragma once
// The cells of an array variable: (rows + 1) x (columns + 1) shared cells, row after row, each row given room
// for more columns than it uses, so that appending a column moves no cells in the usual case (the room
// doubles when it runs out). The rows lie in blocks of a fixed number of rows: appending a row never moves
// the rows before it, and only the last block grows (doubling up to its full size), so filling a large array
// touches each cell's memory about once instead of copying every row at each doubling. Copies of a grid share
// its list of blocks, and then its blocks, until one of them changes a block or the layout: a working copy of
// a large array, made for every read of it, copies no cells, and making, dropping or sharing one costs the
// same for any number of blocks. The data rows start after a gap of empty rows below row 0 (the names of the
// columns), so that rows are taken from or added at the front without moving the rows after them: the gap is
// made in proportion to the height when a front insertion finds none, and closed when it outgrows the rows in
// use, so each row costs a constant number of moves on average.

#include <atomic>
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
        return (*(*blocks_)[at >> rowShift_])[Offset(at, column)];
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
    // Lets go of every block, so that a grid sharing them can change them without a copy; this grid reads
    // no cells until it is assigned a grid (the other's cells shared again).
    void LetGoOfAll();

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
    // Room in every row for that many columns, so that appending up to them moves no cells.
    bool ReserveColumns(uint32_t columns);

  private:
    using Block = std::vector<CellRef>;
    using BlockList = std::vector<std::shared_ptr<Block>>;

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
    // True when another holder has the list or block too. A shared one is never changed, nor, while the list
    // is shared, any block in it.
    template <typename Shared>
    static bool IsShared(const std::shared_ptr<Shared>& shared) {
        if (shared.use_count() > 1) return true;
        // A count of one means the other holders have let go: their reads come before this grid's changes.
        std::atomic_thread_fence(std::memory_order_acquire);
        return false;
    }
    // The list of blocks and a block of it, made this grid's own. Asked at every cell changed, so the usual
    // answer, that they are, is found inline.
    BlockList& OwnList() {
        if (blocks_ == nullptr || IsShared(blocks_)) TakeOwnList();
        return *blocks_;
    }
    Block& OwnBlock(uint64_t block) {
        std::shared_ptr<Block>& cells = OwnList()[block];
        if (IsShared(cells)) TakeOwnCopy(cells);
        return *cells;
    }
    // A new list when the grid has none, else a copy of the shared one, sharing every block.
    void TakeOwnList();
    // Puts a copy of the shared block in its place.
    static void TakeOwnCopy(std::shared_ptr<Block>& cells);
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
    uint64_t stamp_ = 0;                 // grids of one stamp hold the very same cells
    std::shared_ptr<BlockList> blocks_;  // null when let go of; every cell beyond width_ in a row is empty
};
