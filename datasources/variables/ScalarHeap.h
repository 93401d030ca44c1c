#pragma once
// The scalar variable the variable store keeps and hands out: its value is a shared cell, so copies of a
// scalar share the bytes until one of them is given a new value.

#include <cstdint>
#include <utility>

#include "datasources/variables/SharedCell.h"
#include "model/runtime/VariableServices.h"

class ScalarHeap : public Scalar {
  public:
    // An empty value.
    ScalarHeap(const char* name, const char* userReference, VariableStore* store);
    // A copy of the bytes.
    ScalarHeap(const char* name, const char* userReference, VariableStore* store, const char* bytes,
               uint32_t length);
    // Name, user reference, store and serial stamp copied, attributes cloned, value shared.
    explicit ScalarHeap(const Scalar& other);
    ScalarHeap(const ScalarHeap& other) : ScalarHeap(static_cast<const Scalar&>(other)) {}
    // A cell of an array: the array's name, user reference and store, no stamp or attributes, the cell's
    // value shared (empty when the cell lies outside).
    ScalarHeap(const Array& array, int32_t row, int32_t column);

    const char* GetData() const override { return value_.Data(); }
    uint32_t GetLength() const override { return value_.Length(); }
    int32_t AssignFrom(const Scalar& other) override;
    int32_t AssignFromCell(int32_t row, int32_t column, const Array& array) override;
    int32_t SetValue(const char* bytes, uint32_t length) override;
    void Dump() const override;

    const CellRef& Value() const { return value_; }
    void SetValueRef(CellRef value) { value_ = std::move(value); }

  private:
    CellRef value_;
};

// The scalar's value as a cell: shared when the scalar keeps one, else a copy of its bytes.
CellRef ShareValue(const Scalar& scalar);
