/*
 * Holds a scalar's value in a reference-counted cell. Construction or assignment from another
 * scalar or from an array cell goes through ShareValue or ShareCell, so heap variables end up
 * holding the same bytes instead of duplicating them. Raw bytes arrive through SetValue, which
 * changes the cell only where no other variable can see it.
 */
#include "datasources/variables/ScalarHeap.h"

#include <cstdio>

#include "datasources/variables/ArrayHeap.h"

ScalarHeap::ScalarHeap(const char* name, const char* userReference, VariableStore* store)
    : Scalar(name, userReference, store) {}

ScalarHeap::ScalarHeap(const char* name, const char* userReference, VariableStore* store, const char* bytes,
                       uint32_t length)
    : Scalar(name, userReference, store), value_(bytes, length) {}

ScalarHeap::ScalarHeap(const Scalar& other) : Scalar(other), value_(ShareValue(other)) {}

ScalarHeap::ScalarHeap(const Array& array, int32_t row, int32_t column)
    : Scalar(array.Name().c_str(), array.UserReference().c_str(), array.GetStore()),
      value_(ShareCell(array, row, column)) {}

int32_t ScalarHeap::AssignFrom(const Scalar& other) {
    if (&other != this) value_ = ShareValue(other);
    return 1;
}

int32_t ScalarHeap::AssignFromCell(int32_t row, int32_t column, const Array& array) {
    value_ = ShareCell(array, row, column);
    return 1;
}

int32_t ScalarHeap::SetValue(const char* bytes, uint32_t length) {
    // Overwrite succeeds only when this scalar alone holds the cell and the non-empty bytes fit.
    // Otherwise a new cell is built before the old one is let go, so bytes may point into the
    // current value.
    if (!value_.Overwrite(bytes, length)) value_ = CellRef(bytes, length);
    return 1;
}

void ScalarHeap::Dump() const {
    static const char line[] = "----------------------------------------\n";
    std::printf("%s", line);
    std::printf("Name: %s\n", Name().c_str());
    std::printf("UserRef: %s\n", UserReference().c_str());
    std::printf("Data: %.*s\n", static_cast<int>(GetLength()), GetData() ? GetData() : "");
    std::printf("DataLen: %lu\n", static_cast<unsigned long>(GetLength()));
    std::printf("%s", line);
}

CellRef ShareValue(const Scalar& scalar) {
    // A scalar of another class has no cell to share, so its bytes are copied.
    if (auto heap = dynamic_cast<const ScalarHeap*>(&scalar)) return heap->Value();
    return CellRef(scalar.GetData(), scalar.GetLength());
}
