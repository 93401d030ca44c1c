#pragma once

#include <cstdint>

#include "foundation/DynamicArray.h"
#include "foundation/Text.h"

class CSectionMap;
class TDiskFile;

inline constexpr uint32_t kConditionFieldSize = 128;

// One condition row as the editor's grid holds it and the file stores it: four NUL-terminated fields of
// 128 bytes (at most 127 characters each).
struct ExpressionInfoRecord {
    char conjunction[kConditionFieldSize];   // joins the row to the previous one; empty on the first row
    char left[kConditionFieldSize];          // may hold meta tags
    char operatorCode[kConditionFieldSize];  // four letters, e.g. "iseq"
    char right[kConditionFieldSize];         // may hold meta tags; empty for "iemp" and "nemp"
};
static_assert(sizeof(ExpressionInfoRecord) == 4 * kConditionFieldSize);

// The condition rows of an If, Else If or While Loop action.
class TExpressionInfoArray : public CRecordArray<ExpressionInfoRecord> {};

// The text that a condition's rows stand for, in the form the CALC evaluator reads; e.g. a row a iseq b
// followed by a row AND c iemp gives ('a'='b') AND (!LEN('c')).
void BuildConditionText(const TExpressionInfoArray& rows, CText& result);
// True when text differs from the text the rows stand for (letter case ignored).
bool ConditionTextDiffers(const TExpressionInfoArray& rows, const CText& text);

// Numbered properties of a condition, addressed as (id, row) for find and replace.
namespace condition_property {
inline constexpr int32_t kConjunction = 40;  // of row n
inline constexpr int32_t kLeft = 41;
inline constexpr int32_t kOperator = 42;
inline constexpr int32_t kRight = 43;
inline constexpr int32_t kText = 45;  // the whole condition text, searched when it was typed by hand
}  // namespace condition_property

// The condition of an If, Else If or While Loop action: the text evaluated at run time, and the rows from
// which the editor rebuilds its grid. The text is what counts at run time.
class CCondition {
  public:
    // How the actions differ in their property walk.
    struct PropertyStyle {
        bool operatorAsCode;  // property 42 reads the stored code, not its display text
        int32_t rowOfText;    // the row handed out with property 45
    };

    CText text;
    TExpressionInfoArray rows;

    // Texts equal exactly, then the rows byte for byte.
    bool IsEqual(const CCondition& other) const;
    // Appends the rows of a rows item: a big-endian count, then the rows at the stride the item gives.
    int16_t ReadRows(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length);
    // The text item (when not empty), then the rows item (always).
    int16_t WriteItems(TDiskFile& file, uint32_t textTag, uint32_t rowsTag, uint32_t& position,
                       CSectionMap& map) const;

    static bool IsConditionProperty(int32_t id);
    // From the last base property (5) or one of the condition's properties to the next one; -1 at the end.
    int16_t NextProperty(int32_t& id, int32_t& row, const PropertyStyle& style) const;
    bool IsValidProperty(int32_t id, int32_t row) const;
    int16_t GetProperty(CText& value, int32_t id, int32_t row, const PropertyStyle& style) const;
    int16_t SetProperty(const CText& value, int32_t id, int32_t row, const PropertyStyle& style);
    // While a run of property writes lasts, a text the rows make is made again once, when it ends, instead
    // of after every row written: each making reads all the rows.
    void BeginPropertyEdits();
    void EndPropertyEdits();

  private:
    // Whether the text is not the one the rows make (a text typed by hand).
    bool TextDiffersFromRows() const;

    // The field of property id in row n (counted from 1); null when the row does not exist.
    char* Field(int32_t id, int32_t row);
    const char* Field(int32_t id, int32_t row) const;

    bool editing_ = false;
    bool textFromRows_ = false;  // while editing: the text is (or, when stale, is to be) the rows' text
    bool textStale_ = false;     // while editing: rows changed since the text was made
};
