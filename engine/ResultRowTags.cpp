// @ROWS and @COLS walk the rows and columns of a result array; @COLUMN, @CURCOL and @NUMCOLS address
// them; @TOTALROWS, @MAXROWS and @STARTROW give the paging figures of the current search.

#include "datasources/DataSource.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/LoopBlock.h"
#include "engine/TagHandlers.h"
#include "model/FourCC.h"
#include "model/TagIterator.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/SearchSpecification.h"

namespace {

// The cells are outside data: the tags of a row pass are encoded for the text the block stands in (SQL
// text, script source, HTML), and HTML-encoded where that text asks for no encoding.
uint8_t PassHtmlEncode(uint8_t htmlEncode, uint8_t sqlEncode) {
    // With neither encoding asked for, (0, 0) gives 1, so cells come out HTML-encoded. (0, 2)
    // stays 0 because the SQL encoding does the work, and (3, 0) stays 3.
    return htmlEncode == 0 && sqlEncode == 0 ? 1 : htmlEncode;
}

// Expands the tag's body once per row of an array. The variable is looked up and checked first,
// then handed to a loop record that the tags in the body read; a prepass over the body comes
// before the row passes. The row prepass of an enclosing block is declined with false, as the rows
// must be walked in the real pass.
bool RowsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
             uint8_t* sqlEncode, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText body;
    if (!tag.GetTagBody(body)) return false;
    const CText arrayName = ExpandedOr(tag, "ARRAY", kResultSetName, request);
    const CText scope = ExpandedOr(tag, "SCOPE", "", request);
    const CText push = ExpandedOr(tag, "PUSH", "0", request);
    // An empty name, or below a variable that is not an array, counts as handled: no error is
    // reported and the body is not expanded.
    if (arrayName.IsEmpty()) return true;
    std::unique_ptr<Variable> variable = request.FindVariable(arrayName, scope);
    const Array* array = AsArray(variable);
    if (array == nullptr) return true;
    // Copied now because the variable is moved into the loop record next; the array pointer is not
    // used after that.
    const int64_t rows = array->GetRows();

    LoopRecordScope loop(request, std::move(variable));
    const CText start = ExpandedOr(tag, "START", "1", request);
    const CText step = ExpandedOr(tag, "STEP", "1", request);
    CText stop;
    // A missing or empty STOP means the last row. A written one may hold tags and is expanded
    // before the walk reads it.
    if (!tag.GetAttribute("STOP", 0, stop) || stop.IsEmpty())
        stop.AssignLong(static_cast<int32_t>(rows));
    else
        ExpandAttributeValue(request, stop);
    // Tags that do not depend on the row are expanded once for every row, encoded as the row's tags are.
    const uint8_t passHtmlEncode = PassHtmlEncode(*htmlEncode, *sqlEncode);
    // Handlers such as CurColTag decline this prepass by returning false, while TotalRowsTag
    // answers it. The work it does is then not repeated for the rows.
    request.ExpandMetaTags(body, -1, 1, passHtmlEncode, 0, *sqlEncode);
    PagePusher pusher(push.ToUnsignedLong());
    output.Clear();
    {
        InLoopScope inLoop(request);
        LoopPasses passes(request, body);
        const CountedWalk walk(start, stop, step);
        // The bounds hold whatever the attributes say: with 5 rows and a STOP of 9, the walk ends
        // no later than row 5. Row 0 is let through, a negative row is not. The 64-bit counter
        // leaves room to step past the last row.
        for (int64_t row = walk.start; row >= 0 && row <= rows && walk.Holds(row);) {
            // Has to be set before the pass is expanded, since the row tags in the body take their
            // row number from the loop record.
            loop.Record().row = row;
            passes.Expand(passHtmlEncode, *bodyText, *sqlEncode, output);
            pusher.AfterPass(tag, output, request);
            // Asked after the pass, so the output of the pass that ends the loop is kept.
            if (LoopEndsAfterPass(tag, request)) break;
            request.Yield(0);
            if (!walk.Advance(row)) break;
        }
    }
    *htmlEncode = 0;
    *sqlEncode = 0;
    // Both encodings were set to 0 because the passes have already encoded their text; left as
    // they were, they would ask for the finished output to be encoded again.
    return true;
}

// Repeats the body for the columns of the array that the innermost loop record holds. It makes no
// record of its own but moves the column in the one it finds, so it needs a row loop around it.
bool ColsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
             uint8_t* sqlEncode, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    LoopRecord* record = request.LoopStack();
    // Outside any loop, or in a loop that walks no array, there are no columns to take: the error
    // is reported and the tag fails.
    if (record == nullptr || record->rows == nullptr) {
        request.ReportError(engine_status::kMissingRowsLoop, nullptr);
        return false;
    }
    CText body;
    if (!tag.GetTagBody(body)) return false;
    const uint32_t columns = record->rows->GetColumns();
    output.Clear();
    {
        InLoopScope inLoop(request);
        LoopPasses passes(request, body);
        // The record's own field is the counter, which is how the body sees the column of its
        // pass. With 3 columns the passes run with 1, 2 and 3, and a full walk leaves the field at
        // 4.
        for (record->column = 1; static_cast<uint32_t>(record->column) <= columns; ++record->column) {
            // Encoded as the tags of the enclosing row pass are: the cells are outside data.
            passes.Expand(*htmlEncode, *bodyText, *sqlEncode, output);
            if (LoopEndsAfterPass(tag, request)) break;
        }
    }
    *htmlEncode = 0;
    *sqlEncode = 0;
    return true;
}

// The position of a column written as [owner.]table.column or column: by the search's select list
// while a Search action runs, else by the data source's result.
int32_t NamedColumn(const CText& written, uint32_t actionType, TEngineRequestContext& request) {
    // Works on a copy in lower case, from which the parts are cut, so the case in which the page
    // writes a name does not matter.
    CText name(written);
    name.MakeLower();
    CText column(name), owner, table;
    // Found from the end, so the column is what follows the last dot. "Sales.Orders.Id" becomes
    // "sales.orders.id" with its last dot at 12: the column is "id" and the rest "sales.orders".
    // The start position needs a name that is not empty, which ColumnTag sees to.
    const int32_t lastDot = name.Find(".", static_cast<int32_t>(name.GetCharacterCount()) - 1, false);
    if (lastDot >= 0) {
        column.SubString(static_cast<uint32_t>(lastDot) + 1, column.GetCharacterCount());
        table = name;
        table.SubString(0, static_cast<uint32_t>(lastDot));
        // The first dot of the rest ends the owner: "sales.orders" gives owner "sales" and table
        // "orders". With more dots the table keeps the others, so "a.b.c.d" gives owner "a", table
        // "b.c" and column "d".
        const int32_t firstDot = table.Find(".", 0, true);
        if (firstDot >= 0) {
            owner = table;
            owner.SubString(0, static_cast<uint32_t>(firstDot));
            table.SubString(static_cast<uint32_t>(firstDot) + 1, table.GetCharacterCount());
        }
    }
    // Null stands for a part that was not written. The pointers lead into the local texts above,
    // so they are good just for the lookup made before this function returns.
    const char* ownerPart = owner.IsEmpty() ? nullptr : Chars(owner);
    const char* tablePart = lastDot >= 0 ? Chars(table) : nullptr;
    // A search action without a current search falls through to the data source. When that is
    // absent too, the position is 0.
    if (actionType == FourCC("srch") && request.GetCurrentSearch() != nullptr)
        return request.GetCurrentSearch()->FindSelectColumn(ownerPart, tablePart, Chars(column), Chars(name),
                                                            &request);
    TDataSource* source = request.GetCurrentDataSource();
    return source != nullptr ? source->FindColumnIndex(ownerPart, tablePart, Chars(column)) : 0;
}

// Gives one cell of the current row, by name or, without a NAME, by the current column. The name
// is looked up afresh on each expansion, as it may itself be made of tags.
bool ColumnTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText name;
    ReadExpanded(tag, "NAME", 1, name, request);
    TQuerySpecification* action = request.GetCurrentSpecification();
    if (action == nullptr) return false;
    const uint32_t type = action->GetTypeCode();
    // Other kinds of action have no result to address this way: the tag counts as handled, with no
    // lookup and no error.
    if (type != FourCC("srch") && type != FourCC("cust")) return true;
    const int32_t column = name.IsEmpty() ? request.GetCurrentColumn() : NamedColumn(name, type, request);
    // Formatting is applied just to a cell that was found. A missing result set is an error, while
    // any other failed lookup passes without a report.
    switch (CurrentRowCell(request, column, output)) {
        case CellLookup::Found:
            ApplyTagFormat(tag, output, "COLUMN", request);
            return true;
        case CellLookup::NoResultSet:
            request.ReportError(engine_status::kInvalidArrayName, kResultSetName);
            return false;
        default:
            return true;
    }
}

bool CurColTag(uint8_t rowPrepass, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    output.AssignLong(request.GetCurrentColumn());
    return true;
}

bool NumColsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    // The member pointer chooses which dimension is written; @NUMROWS uses the same helper with
    // GetRows.
    WriteArraySize(output, tag, request, &Array::GetColumns);
    return true;
}

// Output of the row count does not depend on the row, so it is expanded in the row prepass too.
bool TotalRowsTag(uint8_t, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                  TEngineRequestContext& request) {
    TDataSource* source = request.GetCurrentDataSource();
    // Without a data source the count is -1, which tells this case from a search that found 0
    // rows.
    output.AssignLong(source != nullptr ? source->GetCount() : -1);
    return true;
}

bool MaxRowsTag(uint8_t rowPrepass, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText maximum;
    TQuerySpecification* action = request.GetCurrentSpecification();
    // The type code decides the cast, and static_cast checks nothing at run time, so each code
    // must stay paired with its own class.
    if (action != nullptr && action->GetTypeCode() == FourCC("srch"))
        static_cast<TSearchSpecification*>(action)->GetMaxMatches(maximum);
    else if (action != nullptr && action->GetTypeCode() == FourCC("cust"))
        static_cast<TCustomSpecification*>(action)->GetMaxMatches(maximum);
    // The limit is kept as the page wrote it and may hold tags, so it is expanded before it is
    // read as a number.
    ExpandAttributeValue(request, maximum);
    output.AssignUnsignedLong(maximum.ToUnsignedLong());
    return true;
}

bool StartRowTag(uint8_t rowPrepass, CText& output, CTagIterator&, uint8_t*, int32_t*, uint8_t*,
                 TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText start;
    request.GetStartRow(start);
    const uint32_t row = start.ToUnsignedLong();
    // Rows count from 1, so a start of 0 is shown as 1; a start of 26 stays 26.
    output.AssignUnsignedLong(row == 0 ? 1 : row);
    return true;
}

}  // namespace

// The handlers are local to this source, so a tag is reachable from outside just through its entry
// here. The names carry the @ but not the angle bracket.
void AddResultRowTagHandlers() {
    SetTagHandler("@ROWS", EngineHandler<RowsTag>);
    SetTagHandler("@COLS", EngineHandler<ColsTag>);
    SetTagHandler("@COLUMN", EngineHandler<ColumnTag>);
    SetTagHandler("@CURCOL", EngineHandler<CurColTag>);
    SetTagHandler("@NUMCOLS", EngineHandler<NumColsTag>);
    SetTagHandler("@TOTALROWS", EngineHandler<TotalRowsTag>);
    SetTagHandler("@MAXROWS", EngineHandler<MaxRowsTag>);
    SetTagHandler("@STARTROW", EngineHandler<StartRowTag>);
}
