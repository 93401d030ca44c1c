#pragma once
// The cells of an array variable: (rows + 1) x (columns + 1) shared cells in one block, row after row, each
// row given room for more columns than it uses, so that appending a row or a column moves no cells in the
// usual case (the room doubles when it runs out). Copies of a grid share its block until one of them is
// changed, so a working copy of a large array, made for every read of it, copies no cells.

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
    const CellRef& At(uint32_t row, uint32_t column) const { return (*cells_)[Index(row, column)]; }
    // The cell to change; the grid takes a block of its own first when it shares one.
    CellRef& At(uint32_t row, uint32_t column) { return Own()[Index(row, column)]; }

    // New dimensions keeping the cells that still fit; new positions are empty. False (and no cells) when
    // the memory cannot be had.
    bool Resize(uint32_t rows, uint32_t columns);
    bool AppendRow();
    bool AppendColumn();

  private:
    size_t Index(uint32_t row, uint32_t column) const { return size_t{row} * stride_ + column; }
    // Lays the cells out again with room for stride cells per row.
    bool Relayout(uint64_t height, uint64_t width, uint64_t stride);
    bool Fail();
    // True when another grid holds the block too.
    bool Shared() const;
    // The block, made this grid's own: copied when another grid shares it.
    std::vector<CellRef>& Own();

    uint64_t height_ = 0;  // rows + 1
    uint64_t width_ = 0;   // columns + 1
    uint64_t stride_ = 0;  // room per row, at least width_
    bool valid_ = true;
    // Every cell beyond width_ in a row is empty; null while the grid is not valid. A shared block is never
    // changed: a writer first takes one of its own.
    std::shared_ptr<std::vector<CellRef>> cells_;
};
