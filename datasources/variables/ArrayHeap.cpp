/*
 * Keeps a two-dimensional array's cells in a CellGrid whose blocks copies share until one of them
 * changes. Row 0 and column 0 hold the names, data starts at (1, 1). Reads pass through Find,
 * which checks the bounds and the grid; values are stored through SetCellRef, or by taking over
 * another array's whole grid. The dimensions exist twice, in the base and in the grid, so each
 * sizing method has to update both. rowNamesMayBeSet_ must travel with the cells whenever a whole
 * grid is taken over, since SetCellRef is then bypassed.
 */
#include "datasources/variables/ArrayHeap.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "datasources/variables/ScalarHeap.h"

ArrayHeap::ArrayHeap(const char* name, const char* userReference, VariableStore* store, uint32_t rows,
                     uint32_t columns)
    : Array(name, userReference, store, rows, columns), cells_(rows, columns) {}

namespace {

// The whole grid of a heap array, whose block a copy shares; null for a selection or another kind of array.
const CellGrid* WholeGridOf(const Array& source, int32_t row, int32_t column) {
    const auto* heap = dynamic_cast<const ArrayHeap*>(&source);
    // A grid whose sizing failed is not passed on: the copy then builds its own grid and fills it
    // cell by cell, where Find answers each read of the source with an empty cell.
    if (heap == nullptr || row != -1 || column != -1 || !heap->Grid().IsValid()) return nullptr;
    return &heap->Grid();
}

}  // namespace

// Delegates so that the lookup runs once and its result decides both how cells_ is built and what
// the body does.
ArrayHeap::ArrayHeap(const Array& source, int32_t row, int32_t column)
    : ArrayHeap(source, row, column, WholeGridOf(source, row, column)) {}

ArrayHeap::ArrayHeap(const Array& source, int32_t row, int32_t column, const CellGrid* whole)
    : Array(source),
      cells_(whole ? *whole
                   : CellGrid(row < 0 ? source.GetRows() : 1, column < 0 ? source.GetColumns() : 1)) {
    // Has to come before ShareCellsOf, whose loops and bounds checks use this array's dimensions.
    // Column 2 of a 10 x 5 source gives 10 x 1 here, over a grid of 11 x 2 cells.
    SetDimensions(row < 0 ? source.GetRows() : 1, column < 0 ? source.GetColumns() : 1);
    if (whole == nullptr)
        ShareCellsOf(source, row, column);
    else
        rowNamesMayBeSet_ = static_cast<const ArrayHeap&>(source).rowNamesMayBeSet_;
}

// Fills this array, already sized for the selection, from source. A selection that matches no
// branch, such as column 7 of a five-column source, writes nothing.
void ArrayHeap::ShareCellsOf(const Array& source, int32_t row, int32_t column) {
    if (const CellGrid* whole = WholeGridOf(source, row, column)) {
        cells_ = *whole;
        rowNamesMayBeSet_ = static_cast<const ArrayHeap&>(source).rowNamesMayBeSet_;
        return;
    }
    // The source's kind is looked at once: the cells of a heap array are shared, any other's copied.
    const auto* heap = dynamic_cast<const ArrayHeap*>(&source);
    const auto cellOf = [&source, heap](uint32_t i, uint32_t j) {
        return heap != nullptr ? heap->CellAt(i, j)
                               : CellRef(source.GetCellData(i, j), source.GetCellLength(i, j));
    };
    if (column >= 0 && static_cast<uint32_t>(column) <= source.GetColumns()) {
        for (uint32_t i = 0; i <= GetRows(); ++i) {
            // The row names go along with the selected column: for column 3, source cells (i, 0)
            // and (i, 3) land in (i, 0) and (i, 1), row 0 included.
            SetCellRef(i, 0, cellOf(i, 0));
            SetCellRef(i, 1, cellOf(i, column));
        }
    } else if (row >= 0 && static_cast<uint32_t>(row) <= source.GetRows()) {
        for (uint32_t j = 0; j <= GetColumns(); ++j) {
            SetCellRef(0, j, cellOf(0, j));
            SetCellRef(1, j, cellOf(row, j));
        }
    } else if (row == -1 && column == -1) {
        for (uint32_t i = 0; i <= GetRows(); ++i) {
            for (uint32_t j = 0; j <= GetColumns(); ++j) SetCellRef(i, j, cellOf(i, j));
        }
    }
}

const CellRef* ArrayHeap::Find(int32_t row, int32_t column) const {
    // The dimensions can outlast the cells, as after a failed Resize, so being inside is not
    // enough: At on an invalid grid would follow a null block list.
    if (!IsInside(row, column) || !cells_.IsValid()) return nullptr;
    return &cells_.At(row, column);
}

const char* ArrayHeap::GetCellData(int32_t row, int32_t column) const {
    const CellRef* cell = Find(row, column);
    return cell ? cell->Data() : nullptr;
}

uint32_t ArrayHeap::GetCellLength(int32_t row, int32_t column) const {
    const CellRef* cell = Find(row, column);
    return cell ? cell->Length() : 0;
}

std::string_view ArrayHeap::GetCell(int32_t row, int32_t column) const {
    const CellRef* cell = Find(row, column);
    return cell ? std::string_view(cell->Data(), cell->Length()) : std::string_view();
}

CellRef ArrayHeap::CellAt(int32_t row, int32_t column) const {
    const CellRef* cell = Find(row, column);
    // The caller gets a reference of its own, not a pointer into the grid that a later change of
    // this array could leave dangling.
    return cell ? *cell : CellRef();
}

int32_t ArrayHeap::SetCellRef(int32_t row, int32_t column, CellRef value) {
    if (Find(row, column) == nullptr) return 3;
    // The flag is only raised here. Emptying a single name leaves it true, which costs DropNames a
    // needless walk but never makes it miss a name.
    if (column == 0 && row > 0 && !value.IsEmpty()) rowNamesMayBeSet_ = true;
    cells_.At(row, column) = std::move(value);
    return 1;
}

bool ArrayHeap::SharesAllCellsWith(const ArrayHeap& other) const {
    return GetRows() == other.GetRows() && GetColumns() == other.GetColumns() &&
           cells_.SharesAllCellsWith(other.cells_);
}

void ArrayHeap::FollowChangeOf(const ArrayHeap& other) {
    // Copying the grid copies its stamp too, so SharesAllCellsWith holds again. After
    // LetGoOfAllRows this must run before any cell is read, because Find still takes the released
    // grid for valid.
    cells_ = other.cells_;
    SetDimensions(other.GetRows(), other.GetColumns());
    rowNamesMayBeSet_ = other.rowNamesMayBeSet_;
}

int32_t ArrayHeap::SetCell(int32_t row, int32_t column, const char* bytes, uint32_t length) {
    // Checked ahead of SetCellRef's own test so that no cell is made in the slab for a position
    // outside.
    if (Find(row, column) == nullptr) return 3;
    return SetCellRef(row, column, slab_.Make(bytes, length));
}

int32_t ArrayHeap::SetCellFromScalar(int32_t row, int32_t column, const Scalar& scalar) {
    return SetCellRef(row, column, ShareValue(scalar));
}

int32_t ArrayHeap::AssignFrom(const Array& source, int32_t row, int32_t column) {
    if (&source == this) return 1;
    // Here 0 marks the index not selected, where ShareCellsOf expects -1. (0, 2) takes column 2
    // into column 1 if the row counts agree; otherwise the row branch is tried, and it needs
    // column 0.
    if (column >= 0 && static_cast<uint32_t>(column) <= source.GetColumns() && row == 0 &&
        GetRows() == source.GetRows()) {
        ShareCellsOf(source, -1, column);
    } else if (row >= 0 && static_cast<uint32_t>(row) <= source.GetRows() && column == 0 &&
               GetColumns() == source.GetColumns()) {
        ShareCellsOf(source, row, -1);
    } else if (row == -1 && column == -1 && GetRows() == source.GetRows() &&
               GetColumns() == source.GetColumns()) {
        ShareCellsOf(source, -1, -1);
    } else {
        return 3;
    }
    return 1;
}

bool ArrayHeap::InsertRows(uint32_t before, uint32_t count) {
    // Added in 64 bits, since a wrapped 32-bit sum would pass the test. The grid itself checks
    // before.
    if (uint64_t{GetRows()} + count > UINT32_MAX || !cells_.InsertRows(before, count)) return false;
    SetDimensions(GetRows() + count, GetColumns());
    return true;
}

bool ArrayHeap::RemoveRows(uint32_t first, uint32_t count) {
    // With 10 rows, first 8 and count 3 give 11, which is allowed; count 4 gives 12 and is refused
    // before the grid is touched.
    if (first < 1 || uint64_t{first} + count > uint64_t{GetRows()} + 1 || !cells_.RemoveRows(first, count))
        return false;
    SetDimensions(GetRows() - count, GetColumns());
    return true;
}

void ArrayHeap::DropNames() {
    // Only cells that hold a name are written: an empty one is left in a block another array may share.
    const auto drop = [this](int32_t row, int32_t column) {
        if (const CellRef* cell = Find(row, column); cell != nullptr && !cell->IsEmpty())
            cells_.At(row, column) = CellRef();
    };
    for (int32_t column = 0; static_cast<uint32_t>(column) <= GetColumns(); ++column) drop(0, column);
    if (!rowNamesMayBeSet_) return;
    for (int32_t row = 1; static_cast<uint32_t>(row) <= GetRows(); ++row) drop(row, 0);
    rowNamesMayBeSet_ = false;
}

int32_t ArrayHeap::AppendRow() {
    // The grid grows first, so the base counts the new row only once its cells exist.
    if (!cells_.AppendRow()) return 0;
    return Array::AppendRow();
}

int32_t ArrayHeap::AppendColumn() {
    if (!cells_.AppendColumn()) return 0;
    return Array::AppendColumn();
}

void ArrayHeap::ResizeStorage() {
    // The base already has the new dimensions. A failure shows in the grid's IsValid, which Find
    // tests.
    cells_.Resize(GetRows(), GetColumns());
}

bool ArrayHeap::Resize(uint32_t rows, uint32_t columns) {
    SetDimensions(rows, columns);
    return cells_.Resize(rows, columns);
}

int32_t ArrayHeap::ToText(std::string& text, const char* rowPrefix, const char* rowSuffix,
                          const char* cellPrefix, const char* cellSuffix) const {
    auto affix = [](const char* s) { return s ? s : ""; };
    try {
        text.clear();
        for (uint32_t i = 1; i <= GetRows(); ++i) {
            text += affix(rowPrefix);
            for (uint32_t j = 1; j <= GetColumns(); ++j) {
                text += affix(cellPrefix);
                const char* data = GetCellData(i, j);
                uint32_t length = GetCellLength(i, j);
                // A cell keeps its full length in the text: five bytes "ab", NUL, "cd" become "ab"
                // and three NULs.
                size_t characters = data ? strnlen(data, length) : 0;
                text.append(data ? data : "", characters);
                text.append(length - characters, '\0');
                text += affix(cellSuffix);
            }
            text += affix(rowSuffix);
        }
    } catch (const std::bad_alloc&) {
        text.clear();
        return 0;
    }
    return 1;
}

void ArrayHeap::Dump() const {
    static const char line[] = "----------------------------------------\n";
    std::printf("%s", line);
    std::printf("Name: %s\n", Name().c_str());
    std::printf("UserRef: %s\n", UserReference().c_str());
    for (uint32_t i = 1; i <= GetRows(); ++i) {
        for (uint32_t j = 1; j <= GetColumns(); ++j) {
            std::printf("\t------------------------------------\n");
            std::printf("\tArray Element: %lu, %lu\n", static_cast<unsigned long>(i),
                        static_cast<unsigned long>(j));
            if (GetCellData(i, j)) {
                // The precision bounds the print to the cell's length; a NUL inside ends it
                // sooner, so DataLen can exceed what is shown.
                std::printf("\tData: %.*s\n", static_cast<int>(GetCellLength(i, j)), GetCellData(i, j));
                std::printf("\tDataLen: %lu\n", static_cast<unsigned long>(GetCellLength(i, j)));
            } else {
                std::printf("\tNULL Data!\n");
            }
        }
    }
    std::printf("%s", line);
}

CellRef ShareCell(const Array& array, int32_t row, int32_t column) {
    if (auto heap = dynamic_cast<const ArrayHeap*>(&array)) return heap->CellAt(row, column);
    return CellRef(array.GetCellData(row, column), array.GetCellLength(row, column));
}

namespace {
// The first index from 1 to count whose cell, as cellOf gives it, equals name ignoring ASCII case.
template <typename CellOf>
int32_t FindByName(const char* name, uint32_t count, CellOf cellOf) {
    if (name == nullptr) return -1;
    CText wanted(name);
    // Index 0 is the names' own corner and is skipped, which frees 0 to mean not found. Of
    // duplicate names the lowest index wins.
    for (uint32_t i = 1; i <= count; ++i) {
        auto [data, length] = cellOf(i);
        if (wanted.EqualBytes(data, length)) return static_cast<int32_t>(i);
    }
    return 0;
}
}  // namespace

int32_t FindRowIndex(const Array& array, const char* name) {
    return FindByName(name, array.GetRows(), [&array](uint32_t i) {
        return std::pair(array.GetCellData(i, 0), array.GetCellLength(i, 0));
    });
}

int32_t FindColumnIndex(const Array& array, const char* name) {
    return FindByName(name, array.GetColumns(), [&array](uint32_t j) {
        return std::pair(array.GetCellData(0, j), array.GetCellLength(0, j));
    });
}
