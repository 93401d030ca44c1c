#include "datasources/variables/SharedCell.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

CellRef::CellRef(const char* bytes, uint32_t length) {
    if (bytes == nullptr || length == 0) return;
    void* block = ::operator new(sizeof(Cell) + length + 1);
    cell_ = new (block) Cell{{1}, length, 0};
    char* data = reinterpret_cast<char*>(cell_ + 1);
    std::memcpy(data, bytes, length);
    data[length] = '\0';
}

bool CellRef::Overwrite(const char* bytes, uint32_t length) noexcept {
    // A shorter value leaves the rest of the block unused: a longer one later takes a new cell.
    if (cell_ == nullptr || bytes == nullptr || length == 0 || length > cell_->length ||
        cell_->slabOffset != 0 || cell_->references.load(std::memory_order_acquire) != 1)
        return false;
    char* data = reinterpret_cast<char*>(cell_ + 1);
    std::memmove(data, bytes, length);
    data[length] = '\0';
    cell_->length = length;
    return true;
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

void CellRef::Release() noexcept {
    if (cell_ && cell_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const uint32_t slabOffset = cell_->slabOffset;
        char* block = reinterpret_cast<char*>(cell_) - slabOffset;
        cell_->~Cell();
        if (slabOffset == 0) {
            ::operator delete(block);
        } else {
            ReleaseSlab(block);
        }
    }
    cell_ = nullptr;
}

namespace {
// The start of a slab: the holds on it, one per live cell and one while its maker fills it.
struct SlabHeader {
    std::atomic<uint32_t> holds;
};

// A slab's bytes, and the largest cell (header and NUL included) made in one; a larger cell gets its own
// block, so a slab wastes at most that much at its end.
constexpr uint32_t SlabBytes = 4096;
constexpr uint32_t LargestSlabCell = 512;

// Slabs whose cells are all gone wait here for the next array's cells, up to a bound, instead of going back
// to the system: memory fresh from the system costs a page fault at its first touch, which is most of the
// price of filling a large array, and a server fills arrays of the same sizes request after request.
class SlabPool {
  public:
    static SlabPool& Instance() {
        // Never destroyed: cells may be let go of while the program's statics are torn down.
        static SlabPool* pool = new SlabPool;
        return *pool;
    }
    char* Take() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!slabs_.empty()) {
                char* slab = slabs_.back();
                slabs_.pop_back();
                return slab;
            }
        }
        return static_cast<char*>(::operator new(SlabBytes));
    }
    void Give(char* slab) noexcept {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (slabs_.size() < KeptSlabs) {
                slabs_.push_back(slab);
                return;
            }
        }
        ::operator delete(slab);
    }

  private:
    SlabPool() { slabs_.reserve(KeptSlabs); }
    // 4 MB at most.
    static constexpr size_t KeptSlabs = 1024;
    std::mutex mutex_;
    std::vector<char*> slabs_;
};
}  // namespace

void CellRef::ReleaseSlab(char* slab) noexcept {
    auto* header = reinterpret_cast<SlabHeader*>(slab);
    if (header->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        header->~SlabHeader();
        SlabPool::Instance().Give(slab);
    }
}

CellRef CellSlab::Make(const char* bytes, uint32_t length) {
    if (bytes == nullptr || length == 0) return CellRef();
    using Cell = CellRef::Cell;
    const uint64_t size =
        (sizeof(Cell) + uint64_t{length} + 1 + alignof(Cell) - 1) / alignof(Cell) * alignof(Cell);
    if (size > LargestSlabCell) return CellRef(bytes, length);
    if (slab_ == nullptr || used_ + size > SlabBytes) {
        Leave();
        slab_ = SlabPool::Instance().Take();
        new (slab_) SlabHeader{{1}};
        used_ = (sizeof(SlabHeader) + alignof(Cell) - 1) / alignof(Cell) * alignof(Cell);
    }
    auto* cell = new (slab_ + used_) Cell{{1}, length, used_};
    reinterpret_cast<SlabHeader*>(slab_)->holds.fetch_add(1, std::memory_order_relaxed);
    char* data = reinterpret_cast<char*>(cell + 1);
    std::memcpy(data, bytes, length);
    data[length] = '\0';
    used_ += static_cast<uint32_t>(size);
    return CellRef(cell);
}

void CellSlab::Leave() noexcept {
    if (slab_ != nullptr) CellRef::ReleaseSlab(slab_);
    slab_ = nullptr;
    used_ = 0;
}
