// fuzz-links: datasources model foundation
// A request value goes through the Search, Insert, Update and Delete statements with any operator, column
// type, quote flag, binding and backslash reading. Whatever its bytes, the statement keeps its shape: with
// every literal read as the connection reads it and every number taken as one, the value's place holds
// literals, numbers or parameter markers and nothing else.

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "datasources/DataSource.h"
#include "datasources/generators/ChangeGenerators.h"
#include "datasources/generators/SelectGenerator.h"
#include "model/ApplicationFileFormat.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "tests/datasources/VariableRequestContext.h"

namespace {

// Stands for the request: a text that is exactly the ARG tag becomes the input's bytes and any
// other text stays as it is, so the input reaches a statement only where a specification holds
// that tag.
class FuzzContext : public VariableRequestContext {
  public:
    CText value;
    void ExpandMetaTags(CText& text, int32_t, uint8_t, uint8_t, int32_t, uint8_t) override {
        if (text == CText("<@ARG v>")) text = value;
    }
    // The request's separators differ from the database's: the same amount is 1.234,5 in a request
    // and 1234.5 in the database's notation.
    void GetDecimalChar(CText& text) override { text = ","; }
    void GetThousandsChar(CText& text) override { text = "."; }
    void GetDBDecimalChar(CText& text) override { text = "."; }
    void GetDateFormat(CText& text) override { text = "%Y-%m-%d"; }
};

class FuzzDataSource : public TDataSource {
  public:
    FuzzDataSource(bool binds, BackslashReading reading)
        : TDataSource(nullptr, nullptr, nullptr), binds_(binds), reading_(reading) {}
    // Binding swaps the value for a marker, which Shape copies through and IsItem accepts. An
    // empty value is not bound: it stays unchanged and the result is false, as for every value
    // when binds_ is off.
    bool BindParameter(CText& value, uint32_t) override {
        if (!binds_ || value.IsEmpty()) return false;
        value = "?";
        return true;
    }
    BackslashReading ReadBackslashReading() override { return reading_; }
    void MakeDateLiteral(CText& value, const CText& format) override {
        // Any literal the data source makes is the data source's: stand for it by a quoted text.
        if (!value.IsEmpty() && !format.IsEmpty()) value = "'d'";
    }

  private:
    bool binds_;
    BackslashReading reading_;
};

// N is deduced from the array itself, so the size passed on is the field's own; a plain pointer
// does not compile here.
template <size_t N>
void Put(char (&field)[N], const char* text) {
    WriteTextField(field, N, CText(text));
}

bool IsNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The statement with each literal as L and each number as N; false when a literal or a quoted name is
// left open.
bool Shape(const std::string& statement, bool escapes, std::string& shape) {
    // The loop has no step of its own: each branch must move i past what it read, or the scan
    // would not end.
    for (size_t i = 0; i < statement.size();) {
        const char c = statement[i];
        if (c == '\'' || c == '"') {
            for (++i;; ++i) {
                if (i >= statement.size()) return false;
                // A backslash takes the next byte with it, but only inside single quotes and only
                // when escapes is set. With escapes, 'a\'b' is one L; without, the literal ends
                // after the backslash, b is copied and the last quote opens a literal that never
                // closes, so the result is false.
                if (escapes && c == '\'' && statement[i] == '\\') {
                    ++i;
                    continue;
                }
                if (statement[i] != c) continue;
                // A doubled quote stays inside the literal: 'it''s' gives one L, not two.
                if (i + 1 < statement.size() && statement[i + 1] == c) {
                    ++i;
                    continue;
                }
                break;
            }
            ++i;
            shape += c == '\'' ? "L" : "Q";
            continue;
        }
        const bool sign = c == '-' && i + 1 < statement.size() && IsDigit(statement[i + 1]);
        // A digit or sign right after a name byte does not start a number, so the alias i1 stays
        // i1. In 1-2 the minus follows a digit and is copied, which gives N-N, a form IsValuePlace
        // refuses; a leading -1.5e+3 is a single N.
        if ((IsDigit(c) || sign) && (i == 0 || !IsNameByte(statement[i - 1]))) {
            i += sign ? 1 : 0;
            while (i < statement.size() && (IsDigit(statement[i]) || statement[i] == '.')) ++i;
            if (i < statement.size() && statement[i] == 'e') {
                ++i;
                if (i < statement.size() && (statement[i] == '+' || statement[i] == '-')) ++i;
                while (i < statement.size() && IsDigit(statement[i])) ++i;
            }
            shape += "N";
            continue;
        }
        shape += c;
        ++i;
    }
    return true;
}

// Q is left out on purpose of this set: text in double quotes reads as a name, so it does not
// count as a value.
bool IsItem(char c) {
    return c == 'L' || c == 'N' || c == '?';
}

// Whether the value's place (the text between the statement's fixed start and end) is one of the forms the
// generators write.
bool IsValuePlace(const std::string& place, bool list) {
    // The place may be empty or one bare item, as in a VALUES list or after SET; the forms below
    // begin with an operator.
    if (place.empty() || place == "L" || place == "N" || place == "?" || place == "NULL") return true;
    if (place.rfind(" IS ", 0) == 0) return place == " IS NULL" || place == " IS NOT NULL";
    if (place == " LIKE L" || place == " LIKE L ESCAPE L") return true;
    for (const char* symbol : {"=", "<>", ">=", "<=", ">", "<"}) {
        const std::string prefix(symbol);
        // The exact length allows one item after the symbol and nothing more: <>L passes, while =L
        // or N=N is refused.
        if (place.size() == prefix.size() + 1 && place.compare(0, prefix.size(), prefix) == 0 &&
            IsItem(place.back()))
            return true;
    }
    if (!list || place.rfind(" in (", 0) != 0 || place.back() != ')') return false;
    // Items stand at 5, 7 and so on, after the five characters of the opening, with commas
    // between. For nine characters holding L,N the loop checks 5, 6 and 7. The odd length required
    // below refuses a trailing comma, which makes the length even, and the minimum of 7 refuses an
    // empty list.
    for (size_t i = 5; i + 1 < place.size(); i += 2) {
        if (!IsItem(place[i])) return false;
        if (i + 2 < place.size() && place[i + 1] != ',') return false;
    }
    // " in (" and ")" around items separated by commas.
    return place.size() >= 7 && place.size() % 2 == 1;
}

const char* const kOperators[] = {"iseq", "isnt", "gthn", "lteq", "cont", "swth", "ewth", "isin", "inul"};
const uint32_t kTypes[] = {FourCC("vcha"), FourCC("text"), FourCC("TEXT"), FourCC("long"),
                           FourCC("deci"), FourCC("date"), FourCC("lcha"), 0};

// Aborts unless the statement's shape is start, an accepted value place and end. Both ends are
// compared as shapes, so they must be written as Shape leaves them, spaces included.
void Check(const std::string& statement, bool escapes, const std::string& start, const std::string& end) {
    if (statement.empty()) return;  // refused
    std::string shape;
    if (!Shape(statement, escapes, shape)) std::abort();
    // An empty value drops the criterion: the statement ends before it.
    // An empty key names no row.
    const std::string dropped = start.substr(0, start.rfind(" WHERE ("));
    // N=N is the shape of any comparison of two numbers, such as 1=0.
    if (shape == dropped || shape == dropped + " WHERE (N=N)") return;
    // The length is tested first: a shorter shape could match start and end with the same
    // characters, and the subtractions below would wrap around.
    if (shape.size() < start.size() + end.size() || shape.compare(0, start.size(), start) != 0 ||
        shape.compare(shape.size() - end.size(), end.size(), end) != 0)
        std::abort();
    if (!IsValuePlace(shape.substr(start.size(), shape.size() - start.size() - end.size()), true))
        std::abort();
}

}  // namespace

// The first two bytes choose the case and the rest is the value. In the second byte, bits 0 to 4
// set quoting, backslash reading, binding and the two empty-value settings, and bits 5 and 6 pick
// the statement: 0x45 is a quoted, bound value in an UPDATE.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t choice = data[0];
    const uint8_t more = data[1];
    FuzzContext context;
    context.value.Assign(reinterpret_cast<const char*>(data + 2), static_cast<uint32_t>(size - 2));
    // A value equal to the tag that asks for it reads as the developer's own text, which it then is.
    if (context.value == CText("<@ARG v>")) return 0;
    // The low part of the byte picks the operator and the high half the type: 37 gives isnt (37 %
    // 9 = 1) and TEXT (37 / 16 = 2). Sixteen neighbouring bytes share a type, enough to reach all
    // nine operators with it.
    const char* operatorCode = kOperators[choice % std::size(kOperators)];
    const uint32_t type = kTypes[(choice / 16) % std::size(kTypes)];
    const bool quote = (more & 1) != 0;
    const bool escapes = (more & 2) != 0;
    // The source and Shape take the backslash reading from the same bit; if they differed, a
    // correctly written literal could be read as left open.
    FuzzDataSource source((more & 4) != 0, escapes ? TDataSource::BackslashReading::Escape
                                                   : TDataSource::BackslashReading::Plain);

    auto describe = [&](TSearchSpecification& spec) {
        CTextArray tables;
        tables.Add(new CText("items"));
        spec.SetTables(&tables);
        ColumnRecord column{};
        Put(column.table, "items");
        Put(column.column, "name");
        column.typeCode = type;
        spec.ColumnInfo().Add(column);
    };
    // The row holds the tag rather than the bytes, so the value arrives by expansion, as a
    // request's does. The operator is a parameter because the UPDATE case fixes its own.
    auto criterion = [&](TSearchSpecification& spec, const char* code) {
        CriterionRecord row{};
        Put(row.operatorCode, code);
        Put(row.column, "name");
        Put(row.table, "items");
        Put(row.value, "<@ARG v>");
        Put(row.includeIfEmpty, (more & 8) != 0 ? "true" : "false");
        Put(row.nullIfEmpty, (more & 16) != 0 ? kKeyCriterionMark : "false");
        Put(row.quoteValue, quote ? "true" : "false");
        spec.Criteria().Add(row);
    };
    auto value = [&](TInsertSpecification& spec) {
        CValueArray values;
        ValueRecord record{};
        Put(record.column, "name");
        Put(record.value, "<@ARG v>");
        Put(record.nullIfEmpty, "false");
        Put(record.quoteValue, quote ? "true" : "false");
        values.Add(record);
        spec.SetValues(&values);
    };
    // Prepare comes before the text is asked for. The count is passed along so that a zero byte in
    // the statement does not hide what follows it from Shape.
    auto statementOf = [](IQueryGenerator& generator) {
        generator.Prepare();
        CText text;
        generator.GetStatementText(text);
        return std::string(text.GetText() ? text.GetText() : "", text.GetCharacterCount());
    };

    switch ((more / 32) % 4) {
        case 0: {
            TSearchSpecification spec;
            describe(spec);
            SelectColumnRecord selected{};
            Put(selected.column, "id");
            Put(selected.table, "items");
            spec.SelectColumns().Add(selected);
            criterion(spec, operatorCode);
            TSQLSelectGenerator generator(&context, &spec, &source);
            Check(statementOf(generator), escapes, "SELECT i1.id FROM items i1 WHERE (i1.name", ")");
            break;
        }
        case 1: {
            TInsertSpecification spec;
            describe(spec);
            value(spec);
            TSQLInsertGenerator generator(&context, &spec, &source);
            Check(statementOf(generator), escapes, "INSERT INTO items (name) VALUES (", ")");
            break;
        }
        case 2: {
            TUpdateSpecification spec;
            describe(spec);
            value(spec);
            criterion(spec, "isnt");
            TSQLUpdateGenerator generator(&context, &spec, &source);
            const std::string statement = statementOf(generator);
            // Both the SET value and the criterion hold the value: the SET part is checked as a place too.
            if (statement.empty()) break;
            // Check handles one place only, so the two places of an UPDATE are cut out here.
            std::string shape;
            if (!Shape(statement, escapes, shape)) std::abort();
            const std::string start = "UPDATE items  SET name=";
            if (shape.compare(0, start.size(), start) != 0) std::abort();
            const size_t where = shape.find(" WHERE (name", start.size());
            // When the criterion was dropped, where is npos and substr stops at the end of the
            // shape, so set is all that follows the start.
            const std::string set = shape.substr(start.size(), where - start.size());
            if (!IsValuePlace(set, false)) std::abort();
            if (where != std::string::npos) {
                // The 12 is the length of the text searched for above. From name=L WHERE (name<>L)
                // this leaves <>L), whose closing bracket is removed before the test.
                const std::string place = shape.substr(where + 12);
                if (place.empty() || place.back() != ')' ||
                    !IsValuePlace(place.substr(0, place.size() - 1), false))
                    std::abort();
            }
            break;
        }
        default: {
            TDeleteSpecification spec;
            describe(spec);
            criterion(spec, operatorCode);
            TSQLDeleteGenerator generator(&context, &spec, &source);
            Check(statementOf(generator), escapes, "DELETE FROM items  WHERE (name", ")");
            break;
        }
    }
    return 0;
}
