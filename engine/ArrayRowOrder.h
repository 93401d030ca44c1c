#pragma once
// The sort keys of the array tags (a COLS text such as "2 DESC NUM, Name") and the ordering of array rows
// by them.

#include <cstdint>
#include <vector>

class Array;
class CText;
class TCalcEvaluator;
class TRequestContext;

enum SortKind : int32_t { kSortSmart = 0, kSortAlpha = 1, kSortDict = 2, kSortNum = 3 };

struct SortKey {
    int32_t column = 0;
    int32_t direction = 0;  // 0 ascending, 1 descending
    int32_t kind = kSortSmart;
};

// One data row of an array being ordered; references of two arrays compare with one key list.
struct RowReference {
    const Array* array = nullptr;
    int32_t row = 0;
    const std::vector<SortKey>* keys = nullptr;
    TCalcEvaluator* evaluator = nullptr;
};

// NUM when the column's cells in rows 1, R/2+1 and R are all plain numbers, else DICT.
int32_t DetectSortKind(const Array& array, int32_t column, TCalcEvaluator& evaluator);

// Reads COLS into keys (at most one per column; without any column, every column ascending). -1 after
// reporting -618 with the tag name and the reason; else the number of keys.
int32_t ParseSortKeys(TRequestContext& context, const Array& array, int32_t columns, const CText& cols,
                      std::vector<SortKey>& keys, TCalcEvaluator& evaluator, const char* tagName);

bool CompareArrayRowsLess(const RowReference& first, const RowReference& second);
bool CompareArrayRowsEqual(const RowReference& first, const RowReference& second);

// References to rows 1..R of array in key order (stable); with distinct, only the first row of each run
// of equal keys.
std::vector<RowReference> OrderArrayRows(const Array& array, const std::vector<SortKey>& keys,
                                         TCalcEvaluator& evaluator, bool distinct);
