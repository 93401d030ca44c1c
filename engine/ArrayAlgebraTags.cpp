// @SORT, @DISTINCT, @UNION, @INTERSECT, @FILTER, @MAP and @TRANSPOSE: arrays computed from arrays.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/calc/CalcOperandMarker.h"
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

// The referenced rows (columns 1..C) shown in body text as the array holding them would be. An array made
// only to be shown would share every cell it holds (a write to each cell's count, made and undone), memory
// that outgrows the processor's caches as the rows grow.
bool ShowRowsInPlace(TEngineRequestContext& request, CTagIterator& tag, const std::vector<ArrayRowRef>& rows,
                     int32_t columns, CText& output, uint8_t* htmlEncode) {
    return ShowCellsInPlace(
        request, tag, static_cast<uint32_t>(rows.size()), static_cast<uint32_t>(columns),
        [&rows](uint32_t row, uint32_t column) {
            const ArrayRowRef& shown = rows[row - 1];
            return shown.array->GetCell(shown.row, static_cast<int32_t>(column));
        },
        output, htmlEncode);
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
    if (distinct && ShownInPlace(bodyText, request))
        return ShowRowsInPlace(request, tag, rows, Columns(*source), output, htmlEncode);
    ResultArray result(request, distinct && *bodyText != 0);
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
    if (ShownInPlace(bodyText, request))
        return ShowRowsInPlace(request, tag, merged, Columns(*first), output, htmlEncode);
    ResultArray result(request, *bodyText != 0);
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

// An EXPR or VALUE text read once for all rows: the texts between its "#" column references and the column
// each names.
struct ColumnReferences {
    std::vector<std::string> texts;  // one more than columns
    std::vector<int32_t> columns;
};

// False when a column name is not found.
bool ReadColumnReferences(const CText& text, const Array& array, ColumnReferences& references) {
    references.texts.emplace_back();
    for (const char* at = Chars(text); *at != '\0';) {
        if (*at != '#') {
            references.texts.back() += *at++;
            continue;
        }
        ++at;
        int32_t column = 0;
        if (!ReadColumnReference(at, array, column)) return false;
        references.columns.push_back(column);
        references.texts.emplace_back();
    }
    return true;
}

// The text with each column reference replaced by the tag reading that cell of the row (rowIndex from 0),
// for the expansion to resolve.
CText SubstituteColumnReferences(const ColumnReferences& references, int32_t rowIndex, const CellTag& cell) {
    CText result(references.texts.front().c_str());
    const std::string row = std::to_string(rowIndex + 1) + ",";
    for (size_t i = 0; i < references.columns.size(); ++i) {
        result += (cell.before + row + std::to_string(references.columns[i]) + cell.after).c_str();
        result += references.texts[i + 1].c_str();
    }
    return result;
}

// Whether each row's text can be made from the cells themselves, without expanding it: the text holds no
// tag of its own (nothing but its references would expand) and every reference names a data column.
bool ReadsCellsDirectly(const ColumnReferences& references, const Array& array) {
    for (const std::string& text : references.texts)
        if (text.find('@') != std::string::npos) return false;
    for (const int32_t column : references.columns)
        if (column < 1 || column > Columns(array)) return false;
    return true;
}

// A cell as its reading tag's expansion would give it: a reference to an array made by this request is
// rendered there, so such a cell takes the tag.
bool ReadCellDirectly(const Array& array, int32_t row, int32_t column, TEngineRequestContext& request,
                      std::string_view& cell) {
    cell = array.GetCell(row, column);
    if (cell.find("<@") == std::string_view::npos) return true;
    CText text;
    text.Assign(cell.data(), static_cast<uint32_t>(cell.size()));
    return !request.IsObjectReference(text);
}

// A @MAP row's value made from its cells, put together in scratch and then copied once into value; false
// when a cell needs its tag. Each cell counts as the tag reading it would.
bool MapRowDirectly(const ColumnReferences& references, const Array& array, int32_t row,
                    TEngineRequestContext& request, std::string& scratch, CText& value) {
    scratch = references.texts.front();
    for (size_t i = 0; i < references.columns.size(); ++i) {
        std::string_view cell;
        if (!ReadCellDirectly(array, row, references.columns[i], request, cell)) return false;
        request.CountWork(cell.size());
        scratch += cell;
        scratch += references.texts[i + 1];
    }
    value.Assign(scratch.data(), static_cast<uint32_t>(scratch.size()));
    return true;
}

// A @FILTER expression that is one comparison of one cell with a constant, read once with a stand-in for the
// cell's tag into marked, which the comparison's texts lie in; empty for any other expression.
std::optional<TCalcEvaluator::ParsedComparison> ReadCellComparison(const ColumnReferences& references,
                                                                   const CellTag& cell, std::string& marked) {
    if (references.columns.size() != 1) return std::nullopt;
    CText expression = SubstituteColumnReferences(references, 0, cell);
    MarkCalcOperands(expression);
    marked.assign(Chars(expression), expression.GetCharacterCount());
    const std::string_view text(marked);
    const std::string tag = cell.before + "1," + std::to_string(references.columns.front()) + cell.after;
    const size_t at = text.find(tag);
    if (at == std::string_view::npos) return std::nullopt;
    TCalcEvaluator::ParsedComparison comparison;
    if (!TCalcEvaluator::ReadComparison(text, at, at + tag.size(), comparison) ||
        (!comparison.left.isRead && !comparison.right.isRead))
        return std::nullopt;
    return comparison;
}

// Whether the @FILTER expression holds for the row, decided on the cell itself; false when it is left to the
// expression's expansion and evaluation.
bool FilterRowDirectly(const TCalcEvaluator::ParsedComparison& comparison, std::string_view marked,
                       const ColumnReferences& references, const Array& array, int32_t row,
                       const TCalcEvaluator& evaluator, TEngineRequestContext& request, bool& holds) {
    std::string_view cell;
    if (!ReadCellDirectly(array, row, references.columns.front(), request, cell)) return false;
    if (!evaluator.DecidesComparison(comparison, marked, cell, holds)) return false;
    request.CountWork(cell.size());
    return true;
}

// The cells a row's text reads are the source's own as long as nothing is written: a text without tags
// writes nothing, and a row read through its tags reads the store as it is then.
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
    // The references are read for the rows: an array without rows reads none.
    ColumnReferences references;
    if (source->GetRows() > 0 && !ReadColumnReferences(text, *source, references)) {
        request.ReportError(kFilterColumnName, "Invalid column name.");
        return false;
    }
    RequestEvaluator evaluator(request);
    std::vector<CText> values;
    std::vector<ArrayRowRef> kept;
    const CellTag cell = CellTagOf(*source, request);
    const bool direct = !request.TakesGeneralPathsOnly() && ReadsCellsDirectly(references, *source);
    std::string marked;
    const std::optional<TCalcEvaluator::ParsedComparison> comparison =
        !map && direct ? ReadCellComparison(references, cell, marked) : std::nullopt;
    // Each row's value is made where it stays: a text is copied, not moved, when the list grows.
    if (map) values.reserve(source->GetRows());
    std::string scratch;
    for (int32_t row = 1; row <= static_cast<int32_t>(source->GetRows()); ++row) {
        if (map) {
            CText& value = values.emplace_back();
            if (!direct || !MapRowDirectly(references, *source, row, request, scratch, value)) {
                value = SubstituteColumnReferences(references, row - 1, cell);
                request.ExpandMetaTags(value, -1, 0, 0, 1, 0);
            }
            continue;
        }
        bool holds = false;
        if (!comparison ||
            !FilterRowDirectly(*comparison, marked, references, *source, row, *evaluator, request, holds)) {
            CText value = SubstituteColumnReferences(references, row - 1, cell);
            ExpandCalcExpression(request, value);
            holds = (*evaluator).Evaluate(value) == 0 && !(value == CText("0"));
        }
        if (holds) kept.push_back(ArrayRowRef{source, row, 0, nullptr, nullptr});
    }
    if (ShownInPlace(bodyText, request)) {
        if (!map) return ShowRowsInPlace(request, tag, kept, Columns(*source), output, htmlEncode);
        return ShowCellsInPlace(
            request, tag, static_cast<uint32_t>(values.size()), 1,
            [&values](uint32_t row, uint32_t) {
                return std::string_view(Chars(values[row - 1]), values[row - 1].GetCharacterCount());
            },
            output, htmlEncode);
    }
    ResultArray result(request, *bodyText != 0);
    if (map) {
        if (!result.Create(static_cast<uint32_t>(values.size()), 1)) return false;
        for (size_t i = 0; i < values.size(); ++i) result.SetCell(static_cast<int32_t>(i) + 1, 1, values[i]);
    } else if (!BuildFromRows(result, kept, Columns(*source), source)) {
        return false;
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
    if (ShownInPlace(bodyText, request))
        return ShowCellsInPlace(
            request, tag, source->GetColumns(), source->GetRows(),
            [source](uint32_t row, uint32_t column) {
                return source->GetCell(static_cast<int32_t>(column), static_cast<int32_t>(row));
            },
            output, htmlEncode);
    ResultArray result(request, *bodyText != 0);
    if (!result.Create(source->GetColumns(), source->GetRows())) return false;
    for (int32_t row = 0; row <= static_cast<int32_t>(source->GetRows()); ++row)
        for (int32_t column = 0; column <= Columns(*source); ++column)
            result.SetCell(column, row, source->GetCellData(row, column), source->GetCellLength(row, column));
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
