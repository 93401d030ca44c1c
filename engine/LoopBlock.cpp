/*
 * Supports the loop tags: which row a column is read from, how a counted loop walks, and what
 * happens between passes. Loops over arrays form a linked stack of records on the request,
 * innermost first, pushed and popped by LoopRecordScope. After a pass, PagePusher may send the
 * page so far, and LoopEndsAfterPass turns the request's exit, break and continue flags into a
 * decision.
 */
#include "engine/LoopBlock.h"

#include <cstdlib>
#include <string_view>

#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "model/TagIterator.h"

// Records whose variable was no array have null rows and are passed over, so a column inside such
// a loop reads from the array loop around it.
LoopRecord* InnermostArrayRecord(TEngineRequestContext& request) {
    for (LoopRecord* record = request.LoopStack(); record != nullptr; record = record->outer)
        if (record->rows != nullptr) return record;
    return nullptr;
}

namespace {

// The cell at row and column of array as it stands there; false, cell empty, when the column is out of
// the array's range.
bool CellText(const Array& array, int64_t row, int64_t column, std::string_view& cell) {
    cell = {};
    // Compared in 64 bits before the cast: column 4294967297 would otherwise narrow to 1 and read
    // a real cell. The row is not checked here.
    if (column <= 0 || column > array.GetColumns()) return false;
    cell = array.GetCell(static_cast<int32_t>(row), static_cast<int32_t>(column));
    return true;
}

CellLookup CellOf(const Array& array, int64_t row, int64_t column, CText& out) {
    std::string_view cell;
    if (!CellText(array, row, column, cell)) return CellLookup::OutOfRange;
    out.Assign(cell.data(), static_cast<uint32_t>(cell.size()));
    return CellLookup::Found;
}

}  // namespace

// True means only that an array loop is running; a column out of range still gives true, with an
// empty cell. The view points to the array's own text, so it must not outlive the record.
bool LoopRowCell(TEngineRequestContext& request, int64_t column, std::string_view& cell) {
    LoopRecord* record = InnermostArrayRecord(request);
    if (record == nullptr) return false;
    CellText(*record->rows, record->row, column, cell);
    return true;
}

CellLookup CurrentRowCell(TEngineRequestContext& request, int64_t column, CText& out) {
    if (LoopRecord* record = InnermostArrayRecord(request))
        return CellOf(*record->rows, record->row, column, out);
    if (request.GetCurrentSearch() == nullptr) return CellLookup::NoSearch;
    const std::unique_ptr<Variable> resultSet = request.FindVariable(CText(kResultSetName), CText());
    if (AsArray(resultSet) == nullptr) return CellLookup::NoResultSet;
    // Outside array loops a column means the first row of the result set.
    return CellOf(*AsArray(resultSet), 1, column, out);
}

LoopRecordScope::LoopRecordScope(TEngineRequestContext& request, std::unique_ptr<Variable> array)
    : request_(request) {
    record_.array = std::move(array);
    record_.rows = AsArray(record_.array);
    record_.outer = request_.LoopStack();
    // The stack points into this object, so scopes must end in the reverse order of their making.
    request_.LoopStack() = &record_;
}

LoopRecordScope::~LoopRecordScope() {
    request_.LoopStack() = record_.outer;
}

// The former value is put back at the end, so that an inner loop does not mark its outer loop as
// finished.
InLoopScope::InLoopScope(TEngineRequestContext& request) : request_(request), outer_(request.IsInLoop()) {
    request_.SetInLoop(true);
}

InLoopScope::~InLoopScope() {
    request_.SetInLoop(outer_);
}

CountedWalk::CountedWalk(const CText& startText, const CText& stopText, const CText& stepText)
    : start(std::strtoll(Chars(startText), nullptr, 10)),
      stop(std::strtoll(Chars(stopText), nullptr, 10)),
      step(std::strtoll(Chars(stepText), nullptr, 10)) {
    // From 3 to 3 the step becomes 1 whatever was given, even 0. From 5 to 1 with step -1 the walk
    // descends; from 1 to 5 with step 0 or -1 it does not run. Text that is no number counts as 0.
    if (start == stop) {
        step = 1;
    } else if (start > stop && step < 0) {
        ascending = false;
    } else if (!(start < stop && step > 0)) {
        runs = false;
    }
}

void PagePusher::AfterPass(CTagIterator& tag, CText& output, TEngineRequestContext& request) {
    if (interval_ == 0 || --countdown_ != 0) return;
    // Reset before the attempt below, so a push that cannot be made waits a whole interval for its
    // next chance.
    countdown_ = interval_;
    // Inside another expansion the block's output reaches the browser with the rest of the page.
    CText before;
    if (!request.TakeExpandedTextBeforeTag(tag, before)) return;
    request.SendHttpHeader();
    CText page(request.Results());
    page += before;
    page += output;
    request.WriteToClient(Chars(page), page.GetCharacterCount());
    // These bytes have gone out; kept in either place, they would be sent again with the rest of
    // the page.
    output.Clear();
    request.Results().Clear();
}

bool LoopEndsAfterPass(CTagIterator& tag, TEngineRequestContext& request) {
    if (request.exitFlag != 0 || !request.CountLoopPass()) {
        tag.TruncateAfterTag();
        return true;
    }
    if (request.breakFlag != 0) {
        // A break is used up by the loop it ends, while the exit flag stays set and ends the
        // enclosing loops too.
        request.breakFlag = 0;
        return true;
    }
    request.continueFlag = 0;
    return false;
}

// The caller picks the dimension by passing the Array method. An ARRAY attribute that names no
// array leaves output untouched, with no fallback; without the attribute the result set comes
// before the innermost loop's array, then 0.
void WriteArraySize(CText& output, const CTagIterator& tag, TEngineRequestContext& request,
                    uint32_t (Array::*size)() const) {
    CText arrayName;
    if (tag.GetAttribute("ARRAY", 0, arrayName)) {
        const std::unique_ptr<Variable> named = request.FindVariable(arrayName, CText());
        if (const Array* array = AsArray(named)) output.AssignUnsignedLong((array->*size)());
        return;
    }
    const std::unique_ptr<Variable> resultSet = request.FindVariable(CText(kResultSetName), CText());
    if (const Array* array = AsArray(resultSet)) {
        output.AssignUnsignedLong((array->*size)());
    } else if (request.LoopStack() != nullptr && request.LoopStack()->rows != nullptr) {
        output.AssignUnsignedLong((request.LoopStack()->rows->*size)());
    } else {
        output = "0";
    }
}
