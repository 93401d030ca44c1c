#pragma once
// The value storage of stored variables: a byte buffer with its length and a reference count, shared by
// every variable that holds the value (stored copies and working copies alike). A shared value is never
// changed, so sharing it needs no copy on write: a writer takes a new cell, or writes into one that nothing
// else holds (Overwrite).

#include <atomic>
#include <cstdint>

class CellSlab;

class CellRef {
  public:
    CellRef() = default;
    // A new cell holding a copy of the bytes; null bytes or a length of 0 give the empty cell.
    CellRef(const char* bytes, uint32_t length);
    CellRef(const CellRef& other) noexcept;
    CellRef(CellRef&& other) noexcept : cell_(other.cell_) { other.cell_ = nullptr; }
    CellRef& operator=(const CellRef& other) noexcept;
    CellRef& operator=(CellRef&& other) noexcept;
    ~CellRef() { Release(); }

    // The bytes followed by a NUL that is not part of the value; null for the empty cell. Inline: a row
    // loop reads them for every cell it prints or compares.
    const char* Data() const { return cell_ ? reinterpret_cast<const char*>(cell_ + 1) : nullptr; }
    uint32_t Length() const { return cell_ ? cell_->length : 0; }
    bool IsEmpty() const { return cell_ == nullptr; }
    // True when both refer to the same cell (two empty cells share too).
    bool SharesWith(const CellRef& other) const { return cell_ == other.cell_; }
    // Puts the bytes (length 1 at least) in place of the value, when the cell is one of its own that
    // nothing else holds and they fit in it; false, nothing changed, otherwise. The caller keeps any other
    // thread from taking a hold meanwhile, as it does for an assignment.
    bool Overwrite(const char* bytes, uint32_t length) noexcept;

  private:
    friend class CellSlab;

    struct Cell {
        std::atomic<uint32_t> references;
        uint32_t length;
        uint32_t slabOffset;  // from the start of the slab holding the cell; 0 for a block of its own
    };

    explicit CellRef(Cell* cell) : cell_(cell) {}
    void Release() noexcept;
    // Lets go of one hold on a slab, freeing it with the last.
    static void ReleaseSlab(char* slab) noexcept;

    Cell* cell_ = nullptr;
};

// Makes small cells side by side in slabs of a few kilobytes, one allocation per slab rather than one per
// cell, for an array written cell after cell. A slab is let go of once the maker has moved on from it and
// its last cell is gone (a cell kept after its array keeps its slab); a few such slabs are kept for the next
// arrays' cells. Each array has its own maker; a copy starts with none.
class CellSlab {
  public:
    CellSlab() = default;
    CellSlab(const CellSlab&) noexcept {}
    CellSlab& operator=(const CellSlab&) noexcept { return *this; }
    ~CellSlab() { Leave(); }

    // A new cell holding a copy of the bytes, as CellRef's own constructor makes it.
    CellRef Make(const char* bytes, uint32_t length);

  private:
    void Leave() noexcept;

    char* slab_ = nullptr;  // held by the maker while it fills it
    uint32_t used_ = 0;     // bytes of the slab taken, its header included
};
