#pragma once
// The array variable the variable store keeps and hands out. Its cells are shared with the copies made from
// it, so handing out a copy of a large array copies no bytes, and a fetched value is stored once for the
// stored array and the caller's copy.

#include <cstdint>
#include <string>
#include <string_view>

#include "datasources/variables/CellGrid.h"
#include "model/runtime/VariableServices.h"

class ArrayHeap : public Array {
  public:
    // rows x columns with every cell empty.
    ArrayHeap(const char* name, const char* userReference, VariableStore* store, uint32_t rows,
              uint32_t columns);
    // A selection of source (name, user reference, store and serial stamp copied, attributes cloned): with
    // row and column -1 the whole array; with row -1 and a column the one-column array of that column with
    // the row names; with a row and column -1 the one-row array of that row with the column names. A
    // selection outside the source has the selection's shape and empty cells.
    ArrayHeap(const Array& source, int32_t row, int32_t column);
    ArrayHeap(const ArrayHeap& other) : ArrayHeap(other, -1, -1) {}

    const char* GetCellData(int32_t row, int32_t column) const override;
    uint32_t GetCellLength(int32_t row, int32_t column) const override;
    std::string_view GetCell(int32_t row, int32_t column) const override;
    int32_t AssignFrom(const Array& source, int32_t row, int32_t column) override;
    int32_t SetCellFromScalar(int32_t row, int32_t column, const Scalar& scalar) override;
    int32_t SetCell(int32_t row, int32_t column, const char* bytes, uint32_t length) override;
    // 1, or 0 (nothing changed) when the memory cannot be had.
    int32_t AppendRow() override;
    int32_t AppendColumn() override;
    // Room for that many columns, so that appending up to them lays no cells out again.
    void ReserveColumns(uint32_t columns) { cells_.ReserveColumns(columns); }
    void ResizeStorage() override;
    void Dump() const override;

    // New dimensions, keeping the cells that still fit; false when the memory cannot be had.
    bool Resize(uint32_t rows, uint32_t columns);
    // Inserts count empty rows before row before (1 to rows + 1), or removes count rows from row first on,
    // the rows after them moving with their names (column 0); row 0 stays. False, nothing changed, when
    // the rows lie outside; false with no cells when the memory cannot be had.
    bool InsertRows(uint32_t before, uint32_t count);
    bool RemoveRows(uint32_t first, uint32_t count);
    // Empties row 0 and column 0, the column and row names: the column names cost the columns, the row names
    // the rows only when one may be set since they were last emptied.
    void DropNames();

    // The data cells (rows and columns from 1) as one text: each row between its prefix and suffix, each
    // cell between its own; null affixes count as empty. A cell is copied as a C string of its length, so
    // bytes after a NUL inside it come out as NULs. 1, or 0 when the memory cannot be had.
    int32_t ToText(std::string& text, const char* rowPrefix, const char* rowSuffix, const char* cellPrefix,
                   const char* cellSuffix) const;

    // The cells, whose block copies of this array share until one of them changes.
    const CellGrid& Grid() const { return cells_; }
    // The cell as a shared reference; empty when outside.
    CellRef CellAt(int32_t row, int32_t column) const;
    // The cell refers to value; 1, or 3 when outside.
    int32_t SetCellRef(int32_t row, int32_t column, CellRef value);

    // For a copy that follows the array it was made from as that array changes: true while the two hold
    // the very same cells; LetGoOfAllRows lets the other array change without copying a cell for this one,
    // and FollowChangeOf shares the other's cells and dimensions again once it changed.
    bool SharesAllCellsWith(const ArrayHeap& other) const;
    void LetGoOfAllRows() { cells_.LetGoOfAll(); }
    void FollowChangeOf(const ArrayHeap& other);

  private:
    // The selection of source, sharing the block of whole (source's grid) when it is given.
    ArrayHeap(const Array& source, int32_t row, int32_t column, const CellGrid* whole);
    const CellRef* Find(int32_t row, int32_t column) const;
    void ShareCellsOf(const Array& source, int32_t row, int32_t column);

    CellGrid cells_;
    CellSlab slab_;  // where SetCell makes its cells
    // False while no row name (a cell of column 0 below row 0) is set.
    bool rowNamesMayBeSet_ = false;
};

// The first row from 1 on whose column-0 cell equals name (same length, ASCII case ignored); 0 when none, -1
// for a null name. FindColumnIndex does the same over the row-0 cells.
int32_t FindRowIndex(const Array& array, const char* name);
int32_t FindColumnIndex(const Array& array, const char* name);

// A cell of any array: shared when the array keeps shared cells, else a copy of its bytes; empty outside.
CellRef ShareCell(const Array& array, int32_t row, int32_t column);
