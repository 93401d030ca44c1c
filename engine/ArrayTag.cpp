// @ARRAY: a new array from dimensions and an initialisation text of delimited cells.

#include <cstdlib>
#include <string>

#include "engine/ComputeTagSupport.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

using namespace engine_status;

// A dimension as written; 0 when the text has no number. Numbers beyond 64 bits stop at its limits.
int64_t ReadDimension(const CText& text) {
    return std::strtoll(Chars(text), nullptr, 10);
}

// A delimiter given empty falls back to the configuration variable, then to the built-in one.
void DefaultDelimiter(CText& delimiter, const char* configurationName, const char* builtIn,
                      TEngineRequestContext& request) {
    if (!delimiter.IsEmpty()) return;
    request.GetEngineServerState().GetVariableValue(&request, CText(configurationName), CText(), delimiter);
    if (delimiter.IsEmpty()) delimiter = builtIn;
}

// Occurrences of delimiter from position from on, without overlap; one that ends the text is not counted
// when skipAtEnd is set.
int64_t CountOccurrences(const CText& text, const CText& delimiter, int32_t from, int32_t before,
                         bool skipAtEnd) {
    int64_t count = 0;
    const int32_t length = static_cast<int32_t>(delimiter.GetCharacterCount());
    for (int32_t at = text.Find(Chars(delimiter), from, true); at >= 0 && (before < 0 || at < before);
         at = text.Find(Chars(delimiter), at + length, true)) {
        if (skipAtEnd && at + length == static_cast<int32_t>(text.GetCharacterCount())) break;
        ++count;
    }
    return count;
}

// Fills the missing dimensions from the value; false after reporting -613.
bool DeriveDimensions(const CText& value, const CText& rowDelimiter, const CText& columnDelimiter,
                      int64_t& rows, int64_t& columns, TEngineRequestContext& request) {
    if (rowDelimiter.Find(Chars(columnDelimiter), 0, true) >= 0 ||
        columnDelimiter.Find(Chars(rowDelimiter), 0, true) >= 0) {
        const std::string detail =
            "Row: " + TextString(rowDelimiter) + " Column: " + TextString(columnDelimiter);
        request.ReportError(kArrayDelimitersClash, detail.c_str());
        return false;
    }
    if (rows == 0) rows = CountOccurrences(value, rowDelimiter, 0, -1, true) + 1;
    if (columns == 0) {
        const int32_t firstRowEnd = value.Find(Chars(rowDelimiter), 0, true);
        columns = CountOccurrences(value, columnDelimiter, 0, firstRowEnd > 0 ? firstRowEnd : -1, false) + 1;
    }
    return true;
}

// Dimensions of 0 or below, or of more cells than the request's limit (they may come from request data),
// are refused before anything is allocated.
bool CheckDimensions(int64_t rows, int64_t columns, TEngineRequestContext& request) {
    std::string detail;
    const uint64_t maxCells = request.GetLimits().arrayCells;
    if (rows <= 0)
        detail = std::to_string(rows);
    else if (columns <= 0)
        detail = std::to_string(columns);
    else if (rows >= INT32_MAX || columns >= INT32_MAX || (rows + 1) * (columns + 1) > int64_t{UINT32_MAX} ||
             static_cast<uint64_t>(rows * columns) > maxCells)
        detail = std::to_string(rows) + " x " + std::to_string(columns) + ", at most " +
                 std::to_string(maxCells) + " cells";
    else
        return true;
    request.ReportError(kArrayDimensions, detail.c_str());
    return false;
}

// The next occurrence of a delimiter at or after a position, found again only once the position has
// passed the one found: the searches over a value together read it once, however many cells it holds.
class NextDelimiter {
  public:
    NextDelimiter(const CText& value, const CText& delimiter)
        : value_(value), delimiter_(delimiter), found_(value.Find(Chars(delimiter), 0, true)) {}
    int32_t From(int32_t position) {
        if (found_ >= 0 && found_ < position) found_ = value_.Find(Chars(delimiter_), position, true);
        return found_;
    }

  private:
    const CText& value_;
    const CText& delimiter_;
    int32_t found_;  // -1 once no occurrence is left
};

// Stores the delimited cells; false after reporting -603 or -612.
bool FillCells(ResultArray& array, const CText& value, const CText& rowDelimiter,
               const CText& columnDelimiter, int32_t rows, int32_t columns, TEngineRequestContext& request) {
    const int32_t length = static_cast<int32_t>(value.GetCharacterCount());
    const int32_t rowLength = static_cast<int32_t>(rowDelimiter.GetCharacterCount());
    const int32_t columnLength = static_cast<int32_t>(columnDelimiter.GetCharacterCount());
    NextDelimiter nextCell(value, columnDelimiter), nextRow(value, rowDelimiter);
    int32_t position = 0, row = 1, column = 1;
    bool consistent = true;
    while (position < length) {
        const int32_t cellEnd = nextCell.From(position);
        const int32_t rowEnd = nextRow.From(position);
        const bool bothAhead = cellEnd > 0 && rowEnd > 0;
        if (row > rows || (bothAhead && rowEnd < cellEnd && column < columns) ||
            (bothAhead && cellEnd < rowEnd && column == columns) || (rowEnd < 0 && row < rows) ||
            (cellEnd < 0 && column < columns) || (rowEnd < 0 && column == columns && cellEnd >= 0)) {
            consistent = false;
            break;
        }
        int32_t end = length, next = length;
        if (column < columns)
            end = cellEnd, next = cellEnd + columnLength;
        else if (rowEnd >= 0)
            end = rowEnd, next = rowEnd + rowLength;
        if (!array.SetCell(row, column, Chars(value) + position, static_cast<uint32_t>(end - position)))
            return false;
        if (++column > columns) column = 1, ++row;
        position = next;
    }
    if (consistent && row == rows + 1) return true;
    request.ReportError(kArrayValueMismatch, Chars(value));
    return false;
}

bool ArrayTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
              uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText rowsText, columnsText, value, columnDelimiter, rowDelimiter;
    ReadExpanded(tag, "ROWS", 1, rowsText, request);
    ReadExpanded(tag, "COLS", 2, columnsText, request);
    ReadExpanded(tag, "VALUE", 0, value, request);
    ReadExpanded(tag, "CDELIM", 0, columnDelimiter, request);
    ReadExpanded(tag, "RDELIM", 0, rowDelimiter, request);
    int64_t rows = ReadDimension(rowsText), columns = ReadDimension(columnsText);
    if (!value.IsEmpty()) {
        DefaultDelimiter(columnDelimiter, "CDelim", ",", request);
        DefaultDelimiter(rowDelimiter, "RDelim", ";", request);
        if ((rows == 0 || columns == 0) &&
            !DeriveDimensions(value, rowDelimiter, columnDelimiter, rows, columns, request))
            return false;
    }
    if (!CheckDimensions(rows, columns, request)) return false;
    ResultArray array(request, *bodyText != 0);
    if (!array.Create(static_cast<uint32_t>(rows), static_cast<uint32_t>(columns))) return false;
    if (!value.IsEmpty() && !FillCells(array, value, rowDelimiter, columnDelimiter,
                                       static_cast<int32_t>(rows), static_cast<int32_t>(columns), request))
        return false;
    array.Output(output, tag, htmlEncode, *bodyText);
    return true;
}

}  // namespace

void AddArrayTagHandlers() {
    SetTagHandler("@ARRAY", EngineHandler<ArrayTag>);
}
