#pragma once
// The sort keys of the array tags (a COLS text such as "2 DESC NUM, Name") and the ordering of an array's
// rows by them.

#include <cstdint>
#include <vector>

#include "model/specs/ArrayRowComparison.h"

class CText;
class TCalcEvaluator;
class TRequestContext;

// A key's kind before it is known: the kind of its column's values decides.
inline constexpr int32_t kSmartSortKind = 0;

// NUM (cell_comparison::kValues) when the column's cells in rows 1, R/2+1 and R are all plain numbers,
// else DICT (cell_comparison::kNoCase).
int32_t DetectSortKind(const Array& array, int32_t column, TCalcEvaluator& evaluator);

// Reads COLS into keys, at most one per column; without any column, every column ascending. -1 after
// reporting -618 with the tag name and the reason; else the number of keys.
int32_t ParseSortKeys(TRequestContext& context, const Array& array, int32_t columns, const CText& cols,
                      std::vector<ArraySortKey>& keys, TCalcEvaluator& evaluator, const char* tagName);

// References to rows 1..R of array in key order, equal rows in their order; with distinct, only the first
// row of each run of equal keys.
std::vector<ArrayRowRef> OrderArrayRows(const Array& array, const std::vector<ArraySortKey>& keys,
                                        TCalcEvaluator& evaluator, bool distinct);
