#include "datasources/variables/SharedCell.h"

#include <cstring>
#include <new>

CellRef::CellRef(const char* bytes, uint32_t length) {
    if (bytes == nullptr || length == 0) return;
    void* block = ::operator new(sizeof(Cell) + length + 1);
    cell_ = new (block) Cell{{1}, length};
    char* data = reinterpret_cast<char*>(cell_ + 1);
    std::memcpy(data, bytes, length);
    data[length] = '\0';
}

CellRef::CellRef(const CellRef& other) noexcept : cell_(other.cell_) {
    if (cell_) cell_->references.fetch_add(1, std::memory_order_relaxed);
}

CellRef& CellRef::operator=(const CellRef& other) noexcept {
    if (other.cell_) other.cell_->references.fetch_add(1, std::memory_order_relaxed);
    Release();
    cell_ = other.cell_;
    return *this;
}

CellRef& CellRef::operator=(CellRef&& other) noexcept {
    if (this != &other) {
        Release();
        cell_ = other.cell_;
        other.cell_ = nullptr;
    }
    return *this;
}

const char* CellRef::Data() const {
    return cell_ ? reinterpret_cast<const char*>(cell_ + 1) : nullptr;
}

uint32_t CellRef::Length() const {
    return cell_ ? cell_->length : 0;
}

void CellRef::Release() noexcept {
    if (cell_ && cell_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        cell_->~Cell();
        ::operator delete(cell_);
    }
    cell_ = nullptr;
}
