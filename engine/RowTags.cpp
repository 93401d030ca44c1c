// @COL, @NUMROWS, @CURROW and @ABSROW: the current row of a loop block and its numbers.

#include <string>
#include <string_view>

#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/LoopBlock.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

// Tries the short way for a plain column first, and falls back to reading NUM and looking the cell
// up when that does not apply.
bool ColTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
            TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    // A plain column within a row loop: the cell is the whole output, without the number read again.
    std::string_view cell;
    // A column of 0 means the tag is not plain. This way out skips ApplyTagFormat, so it relies on
    // PlainColumnOf answering 0 for a tag that asks for a format.
    if (const uint32_t plainColumn = request.PlainColumnOf(tag);
        plainColumn != 0 && LoopRowCell(request, plainColumn, cell)) {
        output.Assign(cell.data(), static_cast<uint32_t>(cell.size()));
        return true;
    }
    TEngineRequestContext::TagValues values(request);
    CText& column = values.first;
    std::string_view number;
    if (tag.FindAttribute("NUM", 1, number)) {
        ReadFoundValue(number, column, request);
    } else {
        // Without NUM the column comes from expanding the tag for the current column, so a bare
        // @COL within @COLS follows that loop.
        column = "<@CURCOL>";
        ExpandAttributeValue(request, column);
    }
    // The format is applied to a found cell alone; a missing result set is reported, and other
    // failures pass in silence.
    switch (CurrentRowCell(request, column.ToUnsignedLong(), output)) {
        case CellLookup::Found:
            ApplyTagFormat(tag, output, "COL", request);
            return true;
        case CellLookup::NoResultSet:
            request.ReportError(engine_status::kInvalidArrayName, kResultSetName);
            return false;
        default:
            return true;
    }
}

bool NumRowsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    WriteArraySize(output, tag, request, &Array::GetRows);
    return true;
}

bool CurRowTag(uint8_t rowPrepass, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    // The row is a 64-bit number, which to_string writes in full. Outside a loop it is 0.
    output = std::to_string(request.LoopStack() != nullptr ? request.LoopStack()->row : 0).c_str();
    return true;
}

bool AbsRowTag(uint8_t rowPrepass, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText startRow;
    request.GetStartRow(startRow);
    // Outside a loop the answer is 0 whatever the start row is.
    if (request.LoopStack() == nullptr) {
        output = "0";
        return true;
    }
    int64_t row = request.LoopStack()->row;
    // Both numbers count from 1, so one is taken off: a start row of 26 and loop row 3 give 28.
    // Without a start row the loop's own number stands.
    if (!startRow.IsEmpty()) row += int64_t{startRow.ToUnsignedLong()} - 1;
    output.AssignLong(static_cast<int32_t>(row));
    return true;
}

}  // namespace

// Makes the handlers above, which are local to this source, known under their tag names.
void AddRowTagHandlers() {
    SetTagHandler("@COL", EngineHandler<ColTag>);
    SetTagHandler("@NUMROWS", EngineHandler<NumRowsTag>);
    SetTagHandler("@CURROW", EngineHandler<CurRowTag>);
    SetTagHandler("@ABSROW", EngineHandler<AbsRowTag>);
}
