#include "datasources/variables/CellGrid.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <new>
#include <utility>

namespace {
// Cells of one grid beyond which a sizing is refused rather than attempted.
constexpr uint64_t MaximumCells = uint64_t{1} << 40;
// Cells a full block holds at most (unless one row is wider): small enough that a block is taken from the
// heap rather than mapped afresh, large enough that the blocks' own list stays short.
constexpr uint64_t BlockCells = 4096;

// Rows of a block for that room per row, as a power of two.
unsigned RowShiftFor(uint64_t stride) {
    return static_cast<unsigned>(
        std::bit_width(std::max<uint64_t>(BlockCells / std::max<uint64_t>(stride, 1), 1)) - 1);
}
}  // namespace

CellGrid::CellGrid(uint32_t rows, uint32_t columns) {
    Resize(rows, columns);
}

bool CellGrid::Resize(uint32_t rows, uint32_t columns) {
    uint64_t height = uint64_t{rows} + 1;
    uint64_t width = uint64_t{columns} + 1;
    if (!valid_ || width > stride_ || width * 4 < stride_) return Relayout(height, width, width);
    for (uint64_t row = 0; row < std::min(height, height_); ++row) {
        for (uint64_t column = width; column < width_; ++column) At(row, column) = CellRef();
    }
    if (!SetHeight(height)) return false;
    width_ = width;
    return true;
}

bool CellGrid::AppendRow() {
    if (!valid_) return false;
    return SetHeight(height_ + 1);
}

bool CellGrid::AppendColumn() {
    if (!valid_) return false;
    if (width_ < stride_) {
        ++width_;
        Changed();
        return true;
    }
    return Relayout(height_, width_ + 1, std::max<uint64_t>(stride_ * 2, 4));
}

bool CellGrid::InsertRows(uint64_t before, uint64_t count) {
    if (!valid_ || before < 1 || before > height_) return false;
    if (before == 1) {
        // Rows added at the front take rows of the gap, which are empty. Without room the gap is made as
        // high as the data rows besides: the moves that costs are paid for by the insertions it then serves.
        if (gap_ < count && !SetGap(count + height_ - 1)) return false;
        gap_ -= count;
        height_ += count;
        Changed();
        return true;
    }
    const uint64_t oldHeight = height_;
    if (!SetHeight(height_ + count)) return false;
    for (uint64_t row = oldHeight; row-- > before;) MoveRow(Physical(row), Physical(row + count));
    return true;
}

bool CellGrid::RemoveRows(uint64_t first, uint64_t count) {
    if (!valid_ || first < 1 || first > height_ || count > height_ - first) return false;
    if (first == 1) {
        // Rows taken from the front join the gap; their cells are let go of at once.
        for (uint64_t at = 1 + gap_; at < 1 + gap_ + count; ++at) {
            for (uint64_t column = 0; column < width_; ++column) OwnCell(at, column) = CellRef();
        }
        gap_ += count;
        height_ -= count;
        Changed();
        return CloseSparseGap();
    }
    for (uint64_t row = first + count; row < height_; ++row) MoveRow(Physical(row), Physical(row - count));
    return SetHeight(height_ - count);
}

void CellGrid::MoveRow(uint64_t from, uint64_t to) {
    Changed();
    for (uint64_t column = 0; column < width_; ++column) OwnCell(to, column) = std::move(OwnCell(from, column));
}

bool CellGrid::ReserveColumns(uint32_t columns) {
    if (!valid_) return false;
    return uint64_t{columns} + 1 <= stride_ || Relayout(height_, width_, uint64_t{columns} + 1);
}

bool CellGrid::SetHeight(uint64_t height) {
    if (!SetPhysicalHeight(height + gap_)) return false;
    height_ = height;
    return CloseSparseGap();
}

bool CellGrid::CloseSparseGap() {
    // Closing the gap once it holds more than twice the data rows moves them, which the rows taken to make
    // it paid for; until then the memory stays within three times the rows in use.
    return gap_ <= 2 * (height_ - 1) || SetGap(0);
}

bool CellGrid::SetGap(uint64_t gap) {
    const uint64_t rows = height_ - 1;
    if (gap > gap_) {
        if (!SetPhysicalHeight(height_ + gap)) return false;
        for (uint64_t row = rows; row >= 1; --row) MoveRow(row + gap_, row + gap);
    } else {
        for (uint64_t row = 1; row <= rows; ++row) MoveRow(row + gap_, row + gap);
        if (!SetPhysicalHeight(height_ + gap)) return false;
    }
    gap_ = gap;
    return true;
}

bool CellGrid::SetPhysicalHeight(uint64_t rows) {
    if (rows * stride_ > MaximumCells) return Fail();
    Changed();
    const uint64_t blockRows = uint64_t{1} << rowShift_;
    const uint64_t blockCount = (rows + blockRows - 1) / blockRows;
    try {
        blocks_.resize(blockCount);
        for (uint64_t block = std::min(height_ + gap_, rows) / blockRows; block < blockCount; ++block) {
            const uint64_t cells = std::min(rows - block * blockRows, blockRows) * stride_;
            if (blocks_[block] == nullptr) blocks_[block] = std::make_shared<Block>();
            Block& cellsOfBlock = OwnBlock(block);
            // The first block doubles its room up to a full block, so a small array stays small; a later
            // block is the growth of a large one and takes its full room at once, moving no cells.
            const uint64_t full = blockRows * stride_;
            if (cells > cellsOfBlock.capacity())
                cellsOfBlock.reserve(
                    block > 0 ? full : std::min(std::max(cells, 2 * cellsOfBlock.capacity()), full));
            cellsOfBlock.resize(cells);
        }
    } catch (const std::bad_alloc&) {
        return Fail();
    }
    return true;
}

bool CellGrid::Relayout(uint64_t height, uint64_t width, uint64_t stride) {
    if (height * stride > MaximumCells) return Fail();
    CellGrid old(std::move(*this));
    layoutStamp_ = NewStamp();
    blocks_.clear();
    height_ = 0;
    gap_ = 0;
    width_ = width;
    stride_ = stride;
    rowShift_ = RowShiftFor(stride);
    valid_ = true;
    if (!SetHeight(height)) return false;
    if (old.valid_) {
        for (uint64_t row = 0; row < std::min(height, old.height_); ++row) {
            for (uint64_t column = 0; column < std::min(width, old.width_); ++column) {
                // The cells of a block the old layout alone held are moved; those of a shared one copied.
                const uint64_t at = old.Physical(row);
                const std::shared_ptr<Block>& from = old.blocks_[at >> old.rowShift_];
                CellRef& cell = (*from)[old.Offset(at, static_cast<uint32_t>(column))];
                At(row, column) = IsShared(from) ? cell : std::move(cell);
            }
        }
    }
    return true;
}

uint64_t CellGrid::NewStamp() {
    static std::atomic<uint64_t> stamps{0};
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CellGrid::LetGoOfRow(uint64_t row) {
    if (const uint64_t block = Physical(row) >> rowShift_; block < blocks_.size()) {
        blocks_[block].reset();
        Changed();
    }
}

void CellGrid::LetGoOfAll() {
    for (std::shared_ptr<Block>& block : blocks_) block.reset();
    Changed();
}

void CellGrid::ShareCellsOf(const CellGrid& other) {
    blocks_.resize(other.blocks_.size());
    for (size_t block = 0; block < blocks_.size(); ++block)
        if (blocks_[block] != other.blocks_[block]) blocks_[block] = other.blocks_[block];
    height_ = other.height_;
    gap_ = other.gap_;
    width_ = other.width_;
    stride_ = other.stride_;
    rowShift_ = other.rowShift_;
    valid_ = other.valid_;
    stamp_ = other.stamp_;
    layoutStamp_ = other.layoutStamp_;
}

void CellGrid::FollowWriteOf(const CellGrid& other, uint64_t row) {
    if (!valid_ || !other.valid_ || layoutStamp_ != other.layoutStamp_) return ShareCellsOf(other);
    // Appending rows changes the last block and adds blocks after it; the write changes row's block.
    const size_t grownFrom = std::min(blocks_.size(), other.blocks_.size());
    blocks_.resize(other.blocks_.size());
    for (size_t block = grownFrom > 0 ? grownFrom - 1 : 0; block < blocks_.size(); ++block)
        blocks_[block] = other.blocks_[block];
    if (const uint64_t block = Physical(row) >> rowShift_; block < blocks_.size())
        blocks_[block] = other.blocks_[block];
    height_ = other.height_;
    width_ = other.width_;
    stamp_ = other.stamp_;
}

bool CellGrid::IsShared(const std::shared_ptr<Block>& block) {
    if (block.use_count() > 1) return true;
    // A count of one means the other holders have let go: their reads of the block come before its changes.
    std::atomic_thread_fence(std::memory_order_acquire);
    return false;
}

CellGrid::Block& CellGrid::OwnBlock(uint64_t block) {
    std::shared_ptr<Block>& cells = blocks_[block];
    if (IsShared(cells)) {
        auto own = std::make_shared<Block>();
        own->reserve(cells->capacity());
        own->assign(cells->begin(), cells->end());
        cells = std::move(own);
    }
    return *cells;
}

bool CellGrid::Fail() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    height_ = gap_ = width_ = stride_ = 0;
    rowShift_ = 0;
    valid_ = false;
    return false;
}
