#pragma once
// Helpers shared by the variable store tests: a store whose clock the test sets, and readers of values.

#include <string>

#include "datasources/variables/ArrayHeap.h"
#include "datasources/variables/ScalarHeap.h"
#include "datasources/variables/VariableHeapStore.h"

class ClockedStore : public VariableHeapStore {
  public:
    explicit ClockedStore(int32_t defaultTimeoutSeconds = -1) : VariableHeapStore(defaultTimeoutSeconds) {}
    uint32_t clock = 0;

  protected:
    uint32_t Now() const override { return clock; }
};

inline std::string ValueOf(const Variable* variable) {
    auto scalar = dynamic_cast<const Scalar*>(variable);
    if (scalar == nullptr || scalar->GetData() == nullptr) return "";
    return std::string(scalar->GetData(), scalar->GetLength());
}

inline std::string CellOf(const Variable* variable, int32_t row, int32_t column) {
    auto array = dynamic_cast<const Array*>(variable);
    if (array == nullptr || array->GetCellData(row, column) == nullptr) return "";
    return std::string(array->GetCellData(row, column), array->GetCellLength(row, column));
}

inline void SetCellText(Array& array, int32_t row, int32_t column, const std::string& text) {
    array.SetCell(row, column, text.data(), static_cast<uint32_t>(text.size()));
}

// Every cell of an array, rows joined by "|" and cells by ",", so a whole array compares as one text.
inline std::string CellsOf(const Variable* variable) {
    auto array = dynamic_cast<const Array*>(variable);
    if (array == nullptr) return "<not an array>";
    std::string cells;
    for (uint32_t i = 0; i <= array->GetRows(); ++i) {
        if (i > 0) cells += "|";
        for (uint32_t j = 0; j <= array->GetColumns(); ++j) {
            if (j > 0) cells += ",";
            cells += CellOf(variable, i, j);
        }
    }
    return cells;
}
