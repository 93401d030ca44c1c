#pragma once
// The value storage of stored variables: a byte buffer with its length and a reference count, shared by
// every variable that holds the value (stored copies and working copies alike). A value is never changed
// once made, so sharing it needs no copy on write: a writer simply takes a new cell.

#include <atomic>
#include <cstdint>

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

    // The bytes followed by a NUL that is not part of the value; null for the empty cell.
    const char* Data() const;
    uint32_t Length() const;
    bool IsEmpty() const { return cell_ == nullptr; }
    // True when both refer to the same cell (two empty cells share too).
    bool SharesWith(const CellRef& other) const { return cell_ == other.cell_; }

  private:
    struct Cell {
        std::atomic<uint32_t> references;
        uint32_t length;
    };

    void Release() noexcept;

    Cell* cell_ = nullptr;
};
