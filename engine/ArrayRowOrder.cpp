/*
 * Reads a column list such as "2 DESC NUM, Name" into sort keys, then orders references to an
 * array's rows by those keys without moving a cell. The parser walks the text once, filling one
 * key at a time and storing it at each comma and at the end. A key whose kind is still open by
 * then gets one from a sample of its column's cells. The ordered references point into the
 * caller's array, keys and evaluator, so all three must outlive them, and the key vector must not
 * grow or shrink meanwhile.
 */
#include "engine/ArrayRowOrder.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/variables/ArrayHeap.h"
#include "engine/ComputeTagSupport.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "model/runtime/RequestContext.h"

namespace {

bool IsKeySpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The terminating null counts as an end, which is what stops the name scan in ReadColumn at the
// end of the text.
bool EndsWord(char c) {
    return c == '\0' || c == ',' || IsKeySpace(c);
}

struct Keyword {
    const char* word;
    int32_t direction;  // -1: the word sets the kind
    int32_t kind;
};

// No word here begins another, so the order of the entries does not affect which one matches.
constexpr Keyword kKeywords[] = {{"ASC", 0, 0},
                                 {"DESC", 1, 0},
                                 {"SMART", -1, kSmartSortKind},
                                 {"DICT", -1, cell_comparison::kNoCase},
                                 {"NUM", -1, cell_comparison::kValues},
                                 {"ALPHA", -1, cell_comparison::kBytes}};

class SortKeyParser {
  public:
    SortKeyParser(TRequestContext& context, const Array& array, int32_t columns, TCalcEvaluator& evaluator,
                  const char* tagName)
        : context_(context), array_(array), columns_(columns), evaluator_(evaluator), tagName_(tagName) {}

    // A zero column in the current key means that none has been read yet, and decides whether the
    // next word is taken as a column or a keyword. So "2 3" fails, as "3" is tried as a keyword,
    // and "2," fails, as the key after the comma stays empty. After a failure keys may still hold
    // those completed earlier.
    int32_t Parse(const char* text, std::vector<ArraySortKey>& keys) {
        keys.clear();
        bool anyColumn = false;
        ArraySortKey key{};
        for (const char* at = text; *at != '\0';) {
            if (IsKeySpace(*at)) {
                ++at;
            } else if (*at == ',') {
                if (!Complete(key, keys)) return -1;
                key = ArraySortKey{};
                ++at;
            } else if (key.column != 0) {
                if (!ReadKeyword(at, key)) return -1;
            } else {
                if (!ReadColumn(at, key)) return -1;
                anyColumn = true;
            }
        }
        if (anyColumn) {
            if (!Complete(key, keys)) return -1;
        } else {
            for (int32_t column = 1; column <= columns_; ++column)
                keys.push_back(ArraySortKey{column, 0, DetectSortKind(array_, column, evaluator_)});
        }
        return static_cast<int32_t>(keys.size());
    }

  private:
    // Returns false so that a caller can report and fail in one statement.
    bool Fail(const char* reason) {
        const std::string detail = std::string(tagName_) + reason;
        context_.ReportError(engine_status::kColsUnparsable, detail.c_str());
        return false;
    }

    // A key ends at a comma or at the end; it needs a column, and no more keys than columns are taken.
    bool Complete(ArraySortKey& key, std::vector<ArraySortKey>& keys) {
        if (key.column == 0) return Fail(": Column name or number must be specified first");
        if (static_cast<int32_t>(keys.size()) >= columns_) return Fail(": Invalid column specified");
        // Resolved only now, since a kind word may follow the column. A fresh key is zeroed, so
        // one without a kind word already holds kSmartSortKind.
        if (key.kind == kSmartSortKind) key.kind = DetectSortKind(array_, key.column, evaluator_);
        keys.push_back(key);
        return true;
    }

    // The first keyword that begins the text is taken by its own length, whatever follows it.
    bool ReadKeyword(const char*& at, ArraySortKey& key) {
        // A later word overrides an earlier one of its sort: "2 NUM ALPHA" ends as ALPHA.
        for (const Keyword& keyword : kKeywords) {
            const size_t length = std::char_traits<char>::length(keyword.word);
            if (AsciiCompareNoCaseN(at, keyword.word, length) != 0) continue;
            if (keyword.direction >= 0)
                key.direction = keyword.direction;
            else
                key.kind = keyword.kind;
            at += length;
            return true;
        }
        return Fail(std::string_view(tagName_) == "@SORT" ? ": Invalid type or direction specified"
                                                          : ": Invalid type specified");
    }

    bool ReadColumn(const char*& at, ArraySortKey& key) {
        if (*at >= '0' && *at <= '9') {
            char* end = nullptr;
            const long number = std::strtol(at, &end, 10);
            // "2DESC" is refused because the digits must end the word. A number too large for
            // strtol comes back as the largest long and fails the range check.
            if (number < 1 || number > columns_ || !EndsWord(*end)) return Fail(": Invalid column specified");
            key.column = static_cast<int32_t>(number);
            at = end;
            return true;
        }
        // The name ends at the first space or comma, so a column name containing either can't be
        // given here, only its number.
        const char* end = at;
        while (!EndsWord(*end)) ++end;
        const int32_t column = FindColumnIndex(array_, std::string(at, end).c_str());
        if (column <= 0) return Fail(": Invalid column specified");
        key.column = column;
        at = end;
        return true;
    }

    TRequestContext& context_;
    const Array& array_;
    int32_t columns_;
    TCalcEvaluator& evaluator_;
    const char* tagName_;
};

}  // namespace

// With 5 rows it samples rows 1, 3 and 5; text in rows 2 or 4 goes unnoticed and the column still
// counts as numeric.
int32_t DetectSortKind(const Array& array, int32_t column, TCalcEvaluator& evaluator) {
    const int32_t rows = static_cast<int32_t>(array.GetRows());
    for (int32_t row : {1, rows / 2 + 1, rows})
        if (evaluator.IsPlainNumber(CellText(array, row, column)) == 0) return cell_comparison::kNoCase;
    return cell_comparison::kValues;
}

int32_t ParseSortKeys(TRequestContext& context, const Array& array, int32_t columns, const CText& cols,
                      std::vector<ArraySortKey>& keys, TCalcEvaluator& evaluator, const char* tagName) {
    return SortKeyParser(context, array, columns, evaluator, tagName).Parse(Chars(cols), keys);
}

std::vector<ArrayRowRef> OrderArrayRows(const Array& array, const std::vector<ArraySortKey>& keys,
                                        TCalcEvaluator& evaluator, bool distinct) {
    std::vector<ArrayRowRef> rows;
    rows.reserve(array.GetRows());
    for (uint32_t row = 1; row <= array.GetRows(); ++row)
        rows.push_back(ArrayRowRef{&array, static_cast<int32_t>(row), static_cast<int32_t>(keys.size()),
                                   keys.data(), &evaluator});
    // The comparison mixes numbers and texts, so it is no strict weak ordering: the merge sort of the
    // row comparison stays within the rows whatever it answers.
    SortArrayRows(rows);
    // std::unique drops only neighbours, so this relies on the sort having brought equal keys
    // together.
    if (distinct) rows.erase(std::unique(rows.begin(), rows.end(), CompareArrayRowsEqual), rows.end());
    return rows;
}
