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
        BlockList& list = OwnList();
        list.resize(blockCount);
        for (uint64_t block = std::min(height_ + gap_, rows) / blockRows; block < blockCount; ++block) {
            const uint64_t cells = std::min(rows - block * blockRows, blockRows) * stride_;
            if (list[block] == nullptr) list[block] = std::make_shared<Block>();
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
    height_ = 0;
    gap_ = 0;
    width_ = width;
    stride_ = stride;
    rowShift_ = RowShiftFor(stride);
    valid_ = true;
    if (!SetHeight(height)) return false;
    if (old.valid_) {
        // The cells of a block the old layout alone held are moved; those of a shared one copied.
        const bool listShared = IsShared(old.blocks_);
        for (uint64_t row = 0; row < std::min(height, old.height_); ++row) {
            for (uint64_t column = 0; column < std::min(width, old.width_); ++column) {
                const uint64_t at = old.Physical(row);
                const std::shared_ptr<Block>& from = (*old.blocks_)[at >> old.rowShift_];
                CellRef& cell = (*from)[old.Offset(at, static_cast<uint32_t>(column))];
                At(row, column) = listShared || IsShared(from) ? cell : std::move(cell);
            }
        }
    }
    return true;
}

uint64_t CellGrid::NewStamp() {
    static std::atomic<uint64_t> stamps{0};
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CellGrid::LetGoOfAll() {
    blocks_.reset();
    Changed();
}

void CellGrid::TakeOwnList() {
    blocks_ = blocks_ == nullptr ? std::make_shared<BlockList>() : std::make_shared<BlockList>(*blocks_);
}

void CellGrid::TakeOwnCopy(std::shared_ptr<Block>& cells) {
    auto own = std::make_shared<Block>();
    own->reserve(cells->capacity());
    own->assign(cells->begin(), cells->end());
    cells = std::move(own);
}

bool CellGrid::Fail() {
    blocks_.reset();
    height_ = gap_ = width_ = stride_ = 0;
    rowShift_ = 0;
    valid_ = false;
    return false;
}
