// @PUSH, @UNSHIFT, @ADDROWS, @POP, @SHIFT and @DELROWS: rows added to or taken from an array variable. The
// variable is never edited in place: it receives a fresh array, or is purged when no row is left.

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

// The number at the start of text; false when it does not start with one.
bool LeadingNumber(const CText& text, int64_t& number) {
    const char* start = Chars(text);
    char* end = nullptr;
    number = std::strtoll(start, &end, 10);
    return end != start;
}

// The array variable the tag names, read with its scope; reports -614 when it is not an array (or, unless
// missingAllowed, when it is missing).
struct TargetArray {
    CText name, scope;
    std::unique_ptr<Variable> variable;
    const Array* array = nullptr;
    int32_t rows = 0, columns = 0;

    bool Find(const CTagIterator& tag, const char* tagName, bool missingAllowed,
              TEngineRequestContext& request) {
        ReadExpanded(tag, "ARRAY", 1, name, request);
        ReadExpanded(tag, "SCOPE", 0, scope, request);
        variable = request.FindVariable(name, scope);
        array = AsArray(variable);
        if ((variable != nullptr && array == nullptr) || (variable == nullptr && !missingAllowed)) {
            request.ReportError(kArrayExpected, tagName);
            return false;
        }
        if (array != nullptr) {
            rows = static_cast<int32_t>(array->GetRows());
            columns = static_cast<int32_t>(array->GetColumns());
        }
        return true;
    }

    // The variable takes the new contents.
    void Assign(const ResultArray& result, TEngineRequestContext& request) const {
        const CText reference = request.MakeObjectReference(result.Get());
        const int16_t status =
            request.GetEngineServerState().AssignVariable(&request, name, scope, reference, nullptr);
        RecordAssignment(request, status, scope, name, reference, true);
        // The variable holds its own copy now: kept, every push and pop of a page would leave an array in the
        // local store for each later look-up there to pass.
        result.Discard();
    }

    void Purge(const char* tagName, TEngineRequestContext& request) const {
        request.GetEngineServerState().PurgeVariables(&request, name, scope);
        if (request.GetLogLevel() > 0)
            request.WriteLog(("[Warning] " + std::string(tagName) + " exhausted all rows in array.").c_str());
    }
};

// The rows to add: an array named by an object reference, or a scalar of one row and one column.
struct AddedValue {
    CText text;
    std::unique_ptr<Variable> variable;
    const Array* array = nullptr;
    int32_t rows = 1, columns = 1;

    explicit AddedValue(const CText& value, TEngineRequestContext& request) : text(value) {
        if (request.IsObjectReference(text)) variable = request.ResolveObjectReference(text);
        array = AsArray(variable);
        if (array != nullptr) {
            rows = static_cast<int32_t>(array->GetRows());
            columns = static_cast<int32_t>(array->GetColumns());
        }
    }

    // Value row (from 1) into a result row, columns first..CV; a scalar fills column 1.
    void CopyRow(ResultArray& result, int32_t row, int32_t valueRow, int32_t firstColumn) const {
        if (array != nullptr)
            result.CopyRow(row, *array, valueRow, firstColumn, columns);
        else
            result.SetCell(row, 1, text);
    }
};

enum class AddAt { End, Start, Position };

template <AddAt where>
bool AddRowsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    const char* tagName = where == AddAt::End ? "@PUSH" : where == AddAt::Start ? "@UNSHIFT" : "@ADDROWS";
    output.Clear();
    CText valueText;
    if (!ReadExpanded(tag, "VALUE", 2, valueText, request)) {
        request.ReportError(kNoValueToAdd, tagName);
        return true;
    }
    TargetArray target;
    if (!target.Find(tag, tagName, true, request)) return true;
    const AddedValue value(valueText, request);
    if (target.array != nullptr && target.columns != value.columns) {
        request.ReportError(kArrayColumnsDiffer, tagName);
        return true;
    }
    ResultArray result(request);
    if (!result.Create(static_cast<uint32_t>(target.rows + value.rows), static_cast<uint32_t>(value.columns)))
        return true;
    const int32_t columns = value.columns;
    if (where == AddAt::Position) {
        CText positionText;
        ReadExpanded(tag, "POSITION", 0, positionText, request);
        int64_t position = target.rows;
        if (!LeadingNumber(positionText, position) || position < 0 || position > target.rows)
            position = target.rows;
        const int32_t at = static_cast<int32_t>(position);
        if (target.array != nullptr && target.rows >= 1) result.CopyRow(0, *target.array, 0, 0, columns);
        for (int32_t row = 1; row <= at; ++row) result.CopyRow(row, *target.array, row, 0, columns);
        for (int32_t row = 1; row <= value.rows; ++row) value.CopyRow(result, at + row, row, 0);
        for (int32_t row = at + 1; row <= target.rows; ++row)
            result.CopyRow(row + value.rows, *target.array, row, 0, columns);
    } else {
        const int32_t arrayFirst = where == AddAt::End ? 1 : value.rows + 1;
        const int32_t valueFirst = where == AddAt::End ? target.rows + 1 : 1;
        for (int32_t row = 1; row <= target.rows; ++row)
            result.CopyRow(arrayFirst + row - 1, *target.array, row, 1, columns);
        for (int32_t row = 1; row <= value.rows; ++row) value.CopyRow(result, valueFirst + row - 1, row, 1);
    }
    target.Assign(result, request);
    return true;
}

template <bool fromStart>
bool PopArrayRows(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                  int32_t* bodyText, uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    const char* tagName = fromStart ? "@SHIFT" : "@POP";
    output.Clear();
    CText numberText;
    ReadExpanded(tag, "NUM", 0, numberText, request);
    TargetArray target;
    if (!target.Find(tag, tagName, false, request)) return true;
    int64_t number = 1;
    if (!numberText.IsEmpty() && !LeadingNumber(numberText, number)) number = 0;
    // Compared as unsigned: a negative count takes every row.
    const uint32_t wanted = static_cast<uint32_t>(number);
    const uint32_t rows = static_cast<uint32_t>(target.rows);
    const int32_t taken = static_cast<int32_t>(wanted < rows ? wanted : rows);
    const int32_t firstTaken = fromStart ? 1 : target.rows - taken + 1;
    if (taken == 1 && target.columns == 1) {
        output = CellText(*target.array, firstTaken, 1);
    } else {
        ResultArray removed(request, *bodyText != 0);
        if (!removed.Create(static_cast<uint32_t>(taken), static_cast<uint32_t>(target.columns))) return true;
        for (int32_t row = 0; row < taken; ++row)
            removed.CopyRow(row + 1, *target.array, firstTaken + row, 1, target.columns);
        removed.Output(output, tag, htmlEncode, *bodyText);
    }
    if (wanted >= rows) {
        target.Purge(tagName, request);
        return true;
    }
    ResultArray kept(request);
    if (!kept.Create(static_cast<uint32_t>(target.rows - taken), static_cast<uint32_t>(target.columns)))
        return true;
    const int32_t firstKept = fromStart ? taken + 1 : 1;
    for (int32_t row = 0; row < target.rows - taken; ++row)
        kept.CopyRow(row + 1, *target.array, firstKept + row, 1, target.columns);
    target.Assign(kept, request);
    return true;
}

bool DelRowsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.Clear();
    CText positionText, numberText;
    ReadExpanded(tag, "POSITION", 0, positionText, request);
    ReadExpanded(tag, "NUM", 0, numberText, request);
    int64_t position = -1, number = 1;
    if (!LeadingNumber(positionText, position)) position = -1;
    if (!LeadingNumber(numberText, number)) number = 1;
    if (number < 1) return true;
    TargetArray target;
    if (!target.Find(tag, "@DELROWS", false, request)) return true;
    const int64_t rows = target.rows;
    if (position < 0) {
        number = number < rows ? number : rows;
        position = rows - number + 1;
    } else if (position >= 1 && position <= rows && position + number - 1 > rows) {
        number = rows - position + 1;
    }
    if (position <= 0 || position > rows) return true;
    if (number == rows) {
        target.Purge("@DELROWS", request);
        return true;
    }
    ResultArray result(request);
    if (!result.Create(static_cast<uint32_t>(rows - number), static_cast<uint32_t>(target.columns)))
        return true;
    result.CopyRow(0, *target.array, 0, 0, target.columns);
    int32_t next = 1;
    for (int32_t row = 1; row <= target.rows; ++row)
        if (row < position || row >= position + number)
            result.CopyRow(next++, *target.array, row, 0, target.columns);
    target.Assign(result, request);
    return true;
}

}  // namespace

void AddArrayRowTagHandlers() {
    SetTagHandler("@PUSH", EngineHandler<AddRowsTag<AddAt::End>>);
    SetTagHandler("@UNSHIFT", EngineHandler<AddRowsTag<AddAt::Start>>);
    SetTagHandler("@ADDROWS", EngineHandler<AddRowsTag<AddAt::Position>>);
    SetTagHandler("@POP", EngineHandler<PopArrayRows<false>>);
    SetTagHandler("@SHIFT", EngineHandler<PopArrayRows<true>>);
    SetTagHandler("@DELROWS", EngineHandler<DelRowsTag>);
}
