#include "datasources/variables/CellGrid.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <utility>

namespace {
// Cells of one block beyond which a sizing is refused rather than attempted.
constexpr uint64_t MaximumCells = uint64_t{1} << 40;
}  // namespace

CellGrid::CellGrid(uint32_t rows, uint32_t columns) {
    Resize(rows, columns);
}

bool CellGrid::Resize(uint32_t rows, uint32_t columns) {
    uint64_t height = uint64_t{rows} + 1;
    uint64_t width = uint64_t{columns} + 1;
    if (!valid_ || width > stride_ || width * 4 < stride_) return Relayout(height, width, width);
    try {
        for (uint64_t row = 0; row < std::min(height, height_); ++row) {
            for (uint64_t column = width; column < width_; ++column) At(row, column) = CellRef();
        }
        Own().resize(height * stride_);
    } catch (const std::bad_alloc&) {
        return Fail();
    }
    height_ = height;
    width_ = width;
    return true;
}

bool CellGrid::AppendRow() {
    if (!valid_) return false;
    if ((height_ + 1) * stride_ > MaximumCells) return Fail();
    try {
        Own().resize((height_ + 1) * stride_);
    } catch (const std::bad_alloc&) {
        return Fail();
    }
    ++height_;
    return true;
}

bool CellGrid::AppendColumn() {
    if (!valid_) return false;
    if (width_ < stride_) {
        ++width_;
        return true;
    }
    return Relayout(height_, width_ + 1, std::max<uint64_t>(stride_ * 2, 4));
}

bool CellGrid::Relayout(uint64_t height, uint64_t width, uint64_t stride) {
    if (height * stride > MaximumCells) return Fail();
    std::shared_ptr<std::vector<CellRef>> cells;
    try {
        cells = std::make_shared<std::vector<CellRef>>(height * stride);
    } catch (const std::bad_alloc&) {
        return Fail();
    }
    if (valid_) {
        // The cells of a block this grid alone holds are moved; those of a shared block are shared.
        const bool shared = Shared();
        for (uint64_t row = 0; row < std::min(height, height_); ++row) {
            for (uint64_t column = 0; column < std::min(width, width_); ++column) {
                CellRef& cell = (*cells_)[Index(row, column)];
                (*cells)[row * stride + column] = shared ? cell : std::move(cell);
            }
        }
    }
    cells_ = std::move(cells);
    height_ = height;
    width_ = width;
    stride_ = stride;
    valid_ = true;
    return true;
}

bool CellGrid::Shared() const {
    if (cells_.use_count() > 1) return true;
    // A count of one means the other holders have let go: their reads of the block come before its changes.
    std::atomic_thread_fence(std::memory_order_acquire);
    return false;
}

std::vector<CellRef>& CellGrid::Own() {
    if (Shared()) cells_ = std::make_shared<std::vector<CellRef>>(*cells_);
    return *cells_;
}

bool CellGrid::Fail() {
    cells_.reset();
    height_ = width_ = stride_ = 0;
    valid_ = false;
    return false;
}
