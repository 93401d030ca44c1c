// @PUSH, @UNSHIFT, @ADDROWS, @POP, @SHIFT and @DELROWS: rows added to or taken from an array variable. The
// stored array is changed where it is, so that a tag costs the rows it adds, takes or moves rather than a
// copy of the array; cells another variable shares are copied by the store before they change. A missing
// variable that rows are added to receives a new array; one left without rows is purged. @PUSH, @UNSHIFT,
// @POP and @SHIFT leave the names of the columns and rows (row 0, column 0) empty, @ADDROWS and @DELROWS
// keep them.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

    // The variable, missing until now, takes the new array.
    void Assign(const ResultArray& result, TEngineRequestContext& request) const {
        const CText reference = request.MakeObjectReference(result.Get());
        const int16_t status =
            request.GetEngineServerState().AssignVariable(&request, name, scope, reference, nullptr);
        RecordAssignment(request, status, scope, name, reference, true);
        // The variable holds its own copy now: kept, every push and pop of a page would leave an array in the
        // local store for each later look-up there to pass.
        result.Discard();
    }

    // Changes the rows of the stored array where it is (change runs under its store's mutex) between the
    // checks and the steps an assignment of the changed array would make.
    template <class Change>
    void ChangeInPlace(const char* tagName, TEngineRequestContext& request, const Change& change) const {
        TEngineServerState& state = request.GetEngineServerState();
        CText bareName(name), givenScope(scope);
        if (givenScope.IsEmpty()) TEngineServerState::SplitScopedName(bareName, givenScope);
        if (state.CheckArrayChange(request, bareName, *variable) != kOk) return;
        VariableStore* store = variable->GetStore();
        bool changed = false;
        if (store != nullptr) {
            store->mutex.Lock();
            changed = change(*store, *variable);
            store->mutex.Unlock();
        }
        if (!changed) {
            request.ReportError(kArrayDimensions, tagName);
            return;
        }
        state.ArrayChanged(request, bareName, *variable);
        RecordAssignment(request, kOk, scope, name, CText(), true);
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

    // The same into a row of a stored array, written through its working copy.
    void WriteRow(VariableStore& store, Variable& target, int32_t row, int32_t valueRow,
                  int32_t firstColumn) const {
        std::vector<std::string_view> cells;
        if (array == nullptr) {
            cells.emplace_back(Chars(text), text.GetCharacterCount());
            firstColumn = 1;
        } else {
            for (int32_t column = firstColumn; column <= columns; ++column)
                cells.push_back(array->GetCell(valueRow, column));
        }
        store.SetArrayRow(&target, row, firstColumn, cells);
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
    // The value's rows follow row at of the array.
    int64_t at = where == AddAt::End ? target.rows : 0;
    if (where == AddAt::Position) {
        CText positionText;
        ReadExpanded(tag, "POSITION", 0, positionText, request);
        if (!LeadingNumber(positionText, at) || at < 0 || at > target.rows) at = target.rows;
    }
    // Columns from 0 for @ADDROWS, which carries the value's row names; from 1 for the others.
    const int32_t firstColumn = where == AddAt::Position ? 0 : 1;
    if (target.array == nullptr) {
        ResultArray result(request);
        if (!result.Create(static_cast<uint32_t>(value.rows), static_cast<uint32_t>(value.columns)))
            return true;
        for (int32_t row = 1; row <= value.rows; ++row) value.CopyRow(result, row, row, firstColumn);
        target.Assign(result, request);
        return true;
    }
    if (!request.CountArrayCells(uint64_t(value.rows) * static_cast<uint32_t>(value.columns))) return true;
    target.ChangeInPlace(tagName, request, [&](VariableStore& store, Variable& array) {
        const int32_t after = static_cast<int32_t>(at);
        // @ADDROWS keeps the names of the columns and rows; the others leave them empty.
        if (where != AddAt::Position && store.DropNames(&array) != 1) return false;
        if (store.InsertRows(&array, after + 1, static_cast<uint32_t>(value.rows)) != 1) return false;
        for (int32_t row = 1; row <= value.rows; ++row)
            value.WriteRow(store, array, after + row, row, firstColumn);
        return true;
    });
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
    target.ChangeInPlace(tagName, request, [&](VariableStore& store, Variable& array) {
        return store.RemoveRows(&array, firstTaken, static_cast<uint32_t>(taken)) == 1 &&
               store.DropNames(&array) == 1;
    });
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
    target.ChangeInPlace("@DELROWS", request, [&](VariableStore& store, Variable& array) {
        return store.RemoveRows(&array, static_cast<int32_t>(position), static_cast<uint32_t>(number)) == 1;
    });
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
