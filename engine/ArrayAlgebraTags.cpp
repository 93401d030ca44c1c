// @SORT, @DISTINCT, @UNION, @INTERSECT, @FILTER, @MAP and @TRANSPOSE: arrays computed from arrays.

#include <cstdlib>
#include <memory>
#include <string>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/executors/ExecutorText.h"
#include "datasources/variables/ArrayHeap.h"
#include "datasources/variables/VariableName.h"
#include "engine/ArrayRowOrder.h"
#include "engine/ComputeTagSupport.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "engine/HandlerConventions.h"
#include "engine/TagHandlers.h"
#include "model/TagIterator.h"

namespace {

using namespace engine_status;

// An evaluator with the request's number characters.
class RequestEvaluator {
  public:
    explicit RequestEvaluator(TRequestContext& context) {
        CText decimal, currency, thousands;
        context.GetDecimalChar(decimal);
        context.GetCurrencyChar(currency);
        context.GetThousandsChar(thousands);
        evaluator_ = std::make_unique<TCalcEvaluator>(&context, decimal, currency, thousands);
    }
    TCalcEvaluator& operator*() const { return *evaluator_; }

  private:
    std::unique_ptr<TCalcEvaluator> evaluator_;
};

// Reports -614 naming the attribute; false, so that the tag stays.
bool ReportNotArray(TRequestContext& context, const char* tagName, const char* attribute) {
    const std::string detail = std::string("In ") + tagName + ", " + attribute + " attribute.";
    context.ReportError(kArrayExpected, detail.c_str());
    return false;
}

int32_t Columns(const Array& array) {
    return static_cast<int32_t>(array.GetColumns());
}

// A result holding the referenced rows (columns 0..C) after a copy of row 0 from header, when given.
bool BuildFromRows(ResultArray& result, const std::vector<ArrayRowRef>& rows, int32_t columns,
                   const Array* header) {
    if (!result.Create(static_cast<uint32_t>(rows.size()), static_cast<uint32_t>(columns))) return false;
    if (header != nullptr) result.CopyRow(0, *header, 0, 0, columns);
    for (size_t i = 0; i < rows.size(); ++i)
        result.CopyRow(static_cast<int32_t>(i) + 1, *rows[i].array, rows[i].row, 0, columns);
    return true;
}

template <bool distinct>
bool SortArrayRowsTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                      int32_t* bodyText, uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    const char* tagName = distinct ? "@DISTINCT" : "@SORT";
    CText name, scope, cols;
    ReadExpanded(tag, "ARRAY", 1, name, request);
    ReadExpanded(tag, "SCOPE", 0, scope, request);
    ReadExpanded(tag, "COLS", 0, cols, request);
    std::unique_ptr<Variable> variable;
    VariableStore* store = nullptr;
    request.GetEngineServerState().LookupVariable(&request, name, scope, &variable, &store);
    const Array* source = AsArray(variable);
    if (source == nullptr || store == nullptr) return ReportNotArray(request, tagName, "ARRAY");
    RequestEvaluator evaluator(request);
    std::vector<ArraySortKey> keys;
    if (ParseSortKeys(request, *source, Columns(*source), cols, keys, *evaluator, tagName) < 0) return false;
    const std::vector<ArrayRowRef> rows = OrderArrayRows(*source, keys, *evaluator, distinct);
    ResultArray result(request);
    if (!BuildFromRows(result, rows, Columns(*source), source)) return false;
    if (distinct) {
        result.Output(output, tag, htmlEncode, *bodyText);
        return true;
    }
    // The sorted rows go back over the variable's own rows; its column names stay.
    output.Clear();
    const Array& sorted = result.Get();
    for (int32_t row = 1; row <= static_cast<int32_t>(sorted.GetRows()); ++row)
        for (int32_t column = 0; column <= Columns(sorted); ++column)
            WriteCell(*store, *variable, row, column, sorted.GetCellData(row, column),
                      sorted.GetCellLength(row, column));
    return true;
}

template <bool intersect>
bool CombineArrays(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                   int32_t* bodyText, uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    const char* tagName = intersect ? "@INTERSECT" : "@UNION";
    CText name1, scope1, name2, scope2, cols;
    ReadExpanded(tag, "ARRAY1", 1, name1, request);
    ReadExpanded(tag, "SCOPE1", 0, scope1, request);
    ReadExpanded(tag, "ARRAY2", 2, name2, request);
    ReadExpanded(tag, "SCOPE2", 0, scope2, request);
    ReadExpanded(tag, "COLS", 0, cols, request);
    const std::unique_ptr<Variable> variable1 = request.FindVariable(name1, scope1);
    const Array* first = AsArray(variable1);
    if (first == nullptr) return ReportNotArray(request, tagName, "ARRAY1");
    const std::unique_ptr<Variable> variable2 = request.FindVariable(name2, scope2);
    const Array* second = AsArray(variable2);
    if (second == nullptr) return ReportNotArray(request, tagName, "ARRAY2");
    if (first->GetColumns() != second->GetColumns()) {
        const std::string detail = std::string("In ") + tagName + ", ARRAY1 and ARRAY2 attribute.";
        request.ReportError(kArrayColumnsDiffer, detail.c_str());
        return false;
    }
    RequestEvaluator evaluator(request);
    std::vector<ArraySortKey> keys;
    if (ParseSortKeys(request, *first, Columns(*first), cols, keys, *evaluator, tagName) < 0) return false;
    const std::vector<ArrayRowRef> rows1 = OrderArrayRows(*first, keys, *evaluator, true);
    const std::vector<ArrayRowRef> rows2 = OrderArrayRows(*second, keys, *evaluator, true);
    std::vector<ArrayRowRef> merged;
    size_t i = 0, j = 0;
    while (i < rows1.size() && j < rows2.size()) {
        if (CompareArrayRowsLess(rows1[i], rows2[j])) {
            if (!intersect) merged.push_back(rows1[i]);
            ++i;
        } else if (CompareArrayRowsLess(rows2[j], rows1[i])) {
            if (!intersect) merged.push_back(rows2[j]);
            ++j;
        } else {
            merged.push_back(rows1[i]);
            ++i, ++j;
        }
    }
    if (!intersect) {
        merged.insert(merged.end(), rows1.begin() + static_cast<std::ptrdiff_t>(i), rows1.end());
        merged.insert(merged.end(), rows2.begin() + static_cast<std::ptrdiff_t>(j), rows2.end());
    }
    ResultArray result(request);
    if (!BuildFromRows(result, merged, Columns(*first), merged.empty() ? nullptr : merged.front().array))
        return false;
    result.Output(output, tag, htmlEncode, *bodyText);
    return true;
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The column a "#" reference names at text, with at moved past it: digits give that number (not checked
// against the array), any other run of letters, digits and "_" (even an empty one) a row-0 name. False
// when the name is not found.
bool ReadColumnReference(const char*& at, const Array& array, int32_t& column) {
    const char* end = at;
    if (*at >= '0' && *at <= '9') {
        while (*end >= '0' && *end <= '9') ++end;
        column = static_cast<int32_t>(std::strtol(std::string(at, end).c_str(), nullptr, 10));
        at = end;
        return true;
    }
    while (IsNameCharacter(*end)) ++end;
    column = FindColumnIndex(array, std::string(at, end).c_str());
    at = end;
    return column > 0;
}

// The @VAR tag that reads a cell of the array, around the cell's "row,column": it names the array by the
// scope and name it is stored under, as the name the page found it by may hold request data, and the tag is
// expanded as markup.
struct CellTag {
    std::string before, after;
};

CellTag CellTagOf(const Array& array, TEngineRequestContext& request) {
    const CText scope = ScopeKeyToScopeName(CText(array.UserReference().c_str()), request);
    // A whole array found through an index ("name[*,*]") carries the index in its name.
    const std::string name = SplitVariableName(array.Name().c_str()).name;
    return {"<@VAR NAME=\"" + EscapeForTag(name) + "[",
            "]\" SCOPE=\"" + EscapeForTag(TextString(scope)) + "\">"};
}

// Replaces each "#" column reference of expression by the tag reading that cell of the row (rowIndex from
// 0), for the expansion to resolve. False when a column name is not found.
bool SubstituteColumnReferences(CText& expression, const Array& array, int32_t rowIndex,
                                const CellTag& cell) {
    CText result;
    const std::string row = std::to_string(rowIndex + 1) + ",";
    for (const char* at = Chars(expression); *at != '\0';) {
        if (*at != '#') {
            result.AppendChar(*at++);
            continue;
        }
        ++at;
        int32_t column = 0;
        if (!ReadColumnReference(at, array, column)) return false;
        result += (cell.before + row + std::to_string(column) + cell.after).c_str();
    }
    expression = result;
    return true;
}

template <bool map>
bool FilterOrMapArray(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                      int32_t* bodyText, uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    const char* tagName = map ? "@MAP" : "@FILTER";
    CText name, scope, text;
    ReadExpanded(tag, "ARRAY", 1, name, request);
    ReadExpanded(tag, "SCOPE", 0, scope, request);
    tag.GetAttribute(map ? "VALUE" : "EXPR", 2, text);
    const std::unique_ptr<Variable> variable = request.FindVariable(name, scope);
    const Array* source = AsArray(variable);
    if (source == nullptr) return ReportNotArray(request, tagName, "ARRAY");
    RequestEvaluator evaluator(request);
    std::vector<CText> values;
    std::vector<int32_t> kept;
    const CellTag cell = CellTagOf(*source, request);
    for (int32_t row = 1; row <= static_cast<int32_t>(source->GetRows()); ++row) {
        CText value(text);
        if (!SubstituteColumnReferences(value, *source, row - 1, cell)) {
            request.ReportError(kFilterColumnName, "Invalid column name.");
            return false;
        }
        if (map) {
            request.ExpandMetaTags(value, -1, 0, 0, 1, 0);
            values.push_back(value);
            continue;
        }
        ExpandCalcExpression(request, value);
        if ((*evaluator).Evaluate(value) == 0 && !(value == CText("0"))) kept.push_back(row);
    }
    ResultArray result(request);
    if (map) {
        if (!result.Create(static_cast<uint32_t>(values.size()), 1)) return false;
        for (size_t i = 0; i < values.size(); ++i) result.SetCell(static_cast<int32_t>(i) + 1, 1, values[i]);
    } else {
        if (!result.Create(static_cast<uint32_t>(kept.size()), source->GetColumns())) return false;
        result.CopyRow(0, *source, 0, 0, Columns(*source));
        for (size_t i = 0; i < kept.size(); ++i)
            result.CopyRow(static_cast<int32_t>(i) + 1, *source, kept[i], 0, Columns(*source));
    }
    result.Output(output, tag, htmlEncode, *bodyText);
    return true;
}

bool TransposeArray(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                    int32_t* bodyText, uint8_t*, TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText name, scope;
    ReadExpanded(tag, "ARRAY", 1, name, request);
    ReadExpanded(tag, "SCOPE", 0, scope, request);
    const std::unique_ptr<Variable> variable = request.FindVariable(name, scope);
    const Array* source = AsArray(variable);
    if (source == nullptr) return ReportNotArray(request, "@TRANSPOSE", "ARRAY");
    ResultArray result(request);
    if (!result.Create(source->GetColumns(), source->GetRows())) return false;
    VariableStore& store = request.GetEngineServerState().LocalStore();
    for (int32_t row = 0; row <= static_cast<int32_t>(source->GetRows()); ++row)
        for (int32_t column = 0; column <= Columns(*source); ++column)
            WriteCell(store, result.Get(), column, row, source->GetCellData(row, column),
                      source->GetCellLength(row, column));
    result.Output(output, tag, htmlEncode, *bodyText);
    return true;
}

}  // namespace

void AddArrayAlgebraTagHandlers() {
    SetTagHandler("@SORT", EngineHandler<SortArrayRowsTag<false>>);
    SetTagHandler("@DISTINCT", EngineHandler<SortArrayRowsTag<true>>);
    SetTagHandler("@UNION", EngineHandler<CombineArrays<false>>);
    SetTagHandler("@INTERSECT", EngineHandler<CombineArrays<true>>);
    SetTagHandler("@FILTER", EngineHandler<FilterOrMapArray<false>>);
    SetTagHandler("@MAP", EngineHandler<FilterOrMapArray<true>>);
    SetTagHandler("@TRANSPOSE", EngineHandler<TransposeArray>);
}
