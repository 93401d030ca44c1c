/*
 * Writes the parts of SQL that actions with criteria share: table list, aliases, WHERE criteria
 * and values. BuildCriteria takes the rows one by one, AppendCriterion resolves the column and its
 * type, FormatCriterionValue or BuildInList prepares the value, and AppendOperatorAndValue writes
 * it. A TValueOrigin travels with a single value and tells whether the request supplied it and
 * whether it has since been checked or converted. A value that cannot be written refuses the whole
 * statement through Refuse, while the text is still built to its end, so no step may take a
 * finished text for an accepted one.
 */
#include "datasources/generators/SearchGenerator.h"

#include <cstring>
#include <memory>

#include "datasources/DataSource.h"
#include "datasources/SqlTextReader.h"
#include "datasources/calc/CalcEvaluator.h"
#include "foundation/DateParsers.h"
#include "model/ApplicationFileFormat.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/VariableServices.h"
#include "model/specs/SearchSpecification.h"

namespace {

// Compared with codes that went through LowerCaseFourCC, hence the lower case.
constexpr uint32_t kContains = FourCC("cont");
constexpr uint32_t kStartsWith = FourCC("swth");
constexpr uint32_t kEndsWith = FourCC("ewth");
constexpr uint32_t kIsIn = FourCC("isin");
constexpr uint32_t kIsNull = FourCC("inul");
constexpr uint32_t kIsNotNull = FourCC("nnul");
constexpr uint32_t kLeftOuter = FourCC(" *= ");
constexpr uint32_t kRightOuter = FourCC(" =* ");
// Not a backslash, which QuoteValue may have to double. AppendPattern escapes this character too
// where a value holds it.
constexpr char kLikeEscape = '!';
// A refused value is shown in the error at most this long.
constexpr uint32_t kShownValueLength = 60;

// The comparison symbol of an operator code; "=" for iseq and every unknown code.
const char* ComparisonSymbol(uint32_t code) {
    switch (code) {
        case FourCC("gteq"):
            return ">=";
        case FourCC("gthn"):
            return ">";
        case FourCC("isnt"):
            return "<>";
        case FourCC("lteq"):
            return "<=";
        case FourCC("lthn"):
            return "<";
        default:
            return "=";
    }
}

// Whether text holds pattern at position, ASCII case ignored.
bool MatchesAt(const CText& text, uint32_t position, const CText& pattern) {
    const uint32_t length = pattern.GetCharacterCount();
    if (position + length > text.GetCharacterCount()) return false;
    const char* source = text.GetText() + position;
    const char* wanted = pattern.GetText();
    for (uint32_t i = 0; i < length; ++i) {
        // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
        if (LowerCaseTable[static_cast<unsigned char>(source[i])] !=
            LowerCaseTable[static_cast<unsigned char>(wanted[i])])
            return false;
    }
    return true;
}

// The dot counts as well: in "dbo.Customers.id" the name "Customers" is the tail of a longer
// qualifier, and ReplaceQualifiers must not match it there.
bool IsIdentifierByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// A conjunction of one to three characters is blank-padded to the four of its code.
uint32_t ConjunctionCode(CText conjunction) {
    while (conjunction.GetCharacterCount() > 0 && conjunction.GetCharacterCount() < 4) conjunction += ' ';
    // "OR" becomes "or  " and "And" becomes "and ", the two codes AppendConjunction knows.
    return LowerCaseFourCC(conjunction);
}

void InsertAt(CText& text, uint32_t position, const char* insertion) {
    text.ReplaceRange(position, 0, CText(insertion));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The month counts from 0 as in struct tm, so February is 1, and must lie within 0 to 11. The year
// is the full one: 2000 is a leap year, 1900 is not.
int DaysInMonth(int month, int year) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 1 && leap ? 29 : kDays[month];
}

}  // namespace

// Takes the code apart from its highest byte down and puts it together again in the same order,
// each byte lowered through the table.
uint32_t LowerCaseFourCC(const CText& text) {
    uint32_t code = text.ToFourCC();
    uint32_t lowered = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>(code >> shift);
        lowered = lowered << 8 | static_cast<uint32_t>(LowerCaseTable[byte]);
    }
    return lowered;
}

// The reference to the array keeps its size known: sizeof gives 128 here, not the size of a
// pointer.
CText FieldText(const char (&field)[128]) {
    CText text;
    ReadTextField(field, sizeof field, text);
    return text;
}

bool IsQuotedLiteral(const CText& text) {
    const SqlTextReader reader(text);
    if (reader.Count() == 0) return false;
    const SqlPiece piece = reader.PieceAt(0);
    // The first piece has to be a closed literal that reaches the end of the text: 'a' passes,
    // while 'a' OR 'b' does not, as its first piece ends too early.
    return piece.kind == SqlPiece::Kind::Literal && piece.terminated && piece.end == reader.Count();
}

namespace {

// Whether column calls one of the functions.
bool CallsOneOf(const CText& column, std::initializer_list<const char*> functions) {
    // The function name must be everything before the first "(", so "MAX(price)" matches and
    // "1+MAX(price)" does not.
    const int32_t open = column.Find("(", 0, true);
    if (open < 0 || column.Find(")", open, true) < 0) return false;
    CText name = column;
    name.SubString(0, static_cast<uint32_t>(open));
    for (const char* function : functions) {
        if (name.EqualCase(CText(function), true)) return true;
    }
    return false;
}

bool IsRangeComparison(uint32_t code) {
    return code == FourCC("lthn") || code == FourCC("lteq") || code == FourCC("gthn") ||
           code == FourCC("gteq");
}

bool IsComparison(uint32_t code) {
    return IsRangeComparison(code) || code == FourCC("iseq") || code == FourCC("isnt");
}

// The text between a call's first "(" and its last ")", blanks around it dropped.
CText CallArgument(const CText& call) {
    // Callers have checked with CallsOneOf that a "(" and a later ")" exist; without them the
    // length below would wrap around. "MAX(ABS(a))" gives "ABS(a)".
    const int32_t open = call.Find("(", 0, true);
    int32_t close = -1;
    for (int32_t at = open; (at = call.Find(")", at + 1, true)) >= 0;) close = at;
    CText argument = call;
    argument.SubString(static_cast<uint32_t>(open + 1), static_cast<uint32_t>(close - open - 1));
    argument.TrimSpaces(false);
    argument.TrimSpaces(true);
    return argument;
}

}  // namespace

bool IsAggregateCall(const CText& column) {
    return CallsOneOf(column, {"MAX", "MIN", "SUM", "AVG", "COUNT"});
}

bool IsPlainSqlName(const CText& text) {
    const char* bytes = text.GetText();
    const uint32_t count = text.GetCharacterCount();
    // True where a part of the name must begin. Digits and dots are not allowed there, so "1a",
    // "a..b", "a." and the empty text all fail, and "dbo.Orders2" passes.
    bool partStart = true;
    for (uint32_t at = 0; at < count; ++at) {
        const char c = bytes[at];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (c == '.' && !partStart) {
            partStart = true;
        } else if (letter || (IsDigit(c) && !partStart)) {
            partStart = false;
        } else {
            return false;
        }
    }
    return !partStart;
}

// Changes value only on success. With ',' as decimal and '.' as thousands character, " 1.234,50 "
// becomes "1234.50", ",5" becomes "0.5", and "12.34" fails because its last group has two digits.
// A leading '+' is dropped.
bool SiteNumberToSql(CText& value, char decimal, char thousands) {
    const char* bytes = value.GetText();
    const uint32_t count = value.GetCharacterCount();
    uint32_t at = 0;
    while (at < count && bytes[at] == ' ') ++at;
    CText number;
    if (at < count && (bytes[at] == '+' || bytes[at] == '-')) {
        if (bytes[at] == '-') number += "-";
        ++at;
    }
    // Thousands characters stand between groups of three digits after the first group.
    uint32_t digits = 0;
    uint32_t grouped = 0;  // digits since the last thousands character
    // Set by the first thousands character. The group before it may have any length from one digit
    // up; the later ones need exactly three.
    bool groups = false;
    for (; at < count; ++at) {
        if (IsDigit(bytes[at])) {
            number.AppendChar(bytes[at]);
            ++digits;
            ++grouped;
        } else if (thousands != '\0' && bytes[at] == thousands && digits > 0 && (!groups || grouped == 3)) {
            groups = true;
            grouped = 0;
        } else {
            break;
        }
    }
    // The loop checks a group when the next thousands character comes, so the last group is
    // checked here.
    if (groups && grouped != 3) return false;
    if (at < count && bytes[at] == decimal) {
        // A number that starts with its decimal character gets a leading zero. With no digits
        // after it either, the test below rejects it.
        number += digits == 0 ? "0." : ".";
        for (++at; at < count && IsDigit(bytes[at]); ++at, ++digits) number.AppendChar(bytes[at]);
    }
    if (digits == 0) return false;
    if (at < count && (bytes[at] == 'e' || bytes[at] == 'E')) {
        number += "e";
        ++at;
        if (at < count && (bytes[at] == '+' || bytes[at] == '-')) number.AppendChar(bytes[at++]);
        const uint32_t exponent = at;
        for (; at < count && IsDigit(bytes[at]); ++at) number.AppendChar(bytes[at]);
        // An exponent sign needs digits: "1e5" and "1e-5" pass, "1e" does not.
        if (at == exponent) return false;
    }
    while (at < count && bytes[at] == ' ') ++at;
    if (at != count) return false;
    value = number;
    return true;
}

bool ReadsAsDateTime(const CText& value, const CText& format, uint32_t type) {
    // Without a value or a format there is nothing to check against.
    if (value.IsEmpty() || format.IsEmpty()) return true;
    // Zeroed so that a field the parser does not set has a defined value for the range checks.
    struct tm time = {};
    const char* end = ParseDateTimeByFormat(value.GetText(), format.GetText(), time);
    if (end == nullptr) return false;
    while (*end == ' ') ++end;
    if (*end != '\0') return false;
    // A second of 60 passes, for leap seconds.
    const bool timeValid = time.tm_hour >= 0 && time.tm_hour < 24 && time.tm_min >= 0 && time.tm_min < 60 &&
                           time.tm_sec >= 0 && time.tm_sec < 61;
    if (type == FourCC("time")) return timeValid;
    const int year = time.tm_year + 1900;
    // The month is checked before DaysInMonth uses it as an index. February 30 fails here although
    // each number alone is in its usual range.
    const bool dateValid = time.tm_mon >= 0 && time.tm_mon < 12 && time.tm_mday >= 1 &&
                           time.tm_mday <= DaysInMonth(time.tm_mon, year);
    return dateValid && (type == FourCC("date") || timeValid);
}

TSQLSearchGenerator::TSQLSearchGenerator(TRequestContext* context, TSearchSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLQueryGenerator(context, specification, dataSource), searchSpecification_(specification) {}

int16_t TSQLSearchGenerator::Run() {
    // Read before the base class looks for a refusal, so a bad start row or maximum still stops
    // the statement.
    FetchWindow();
    return TSQLQueryGenerator::Run();
}

// The two outer-join codes are handled here because ComparisonSymbol would turn them into a plain
// "=".
void TSQLSearchGenerator::OperatorText(CText& text, uint32_t code) {
    if (code == kLeftOuter)
        text += " *= ";
    else if (code == kRightOuter)
        text += " =* ";
    else
        text += ComparisonSymbol(code);
}

void TSQLSearchGenerator::TableList(bool withAliases) {
    CTextArray tables;
    searchSpecification_->GetTables(tables);
    // The list may already hold text from an earlier step, and then the first table added here
    // needs a comma too.
    bool first = tableList_.IsEmpty();
    for (uint32_t i = 0; i < tables.GetCount(); ++i) {
        const CText& full = *tables.GetAt(i);
        CText owner, bare;
        SplitAtChar(full, owner, bare, '.', false);
        CText alias;
        // A table that already has an alias is left out. With aliases on, this also drops a table
        // the action names twice.
        if (FindAlias(full, alias)) continue;
        if (withAliases) {
            MakeAlias(bare, alias);
            AddAlias(bare, full, alias);
        }
        if (!first) tableList_ += ",";
        first = false;
        tableList_ += full;
        if (withAliases) {
            tableList_ += " ";
            tableList_ += alias;
        }
    }
    tables.DeleteAll();
}

void TSQLSearchGenerator::FetchWindow() {
    CText startRow, maximum;
    searchSpecification_->GetStartRow(startRow);
    searchSpecification_->GetMaxMatches(maximum);
    ApplyFetchWindow(startRow, maximum);
}

void TSQLSearchGenerator::ResetAliases() {
    aliases_.RemoveAll();
    // Reset together with the list, since the counter alone keeps aliases apart.
    aliasCounter_ = 0;
}

// The first ASCII letter of the name, or "A" if it has none, plus a running number. The number is
// shared by all letters: "Orders" and then "Items" give "O1" and "I2".
void TSQLSearchGenerator::MakeAlias(const CText& bareName, CText& alias) {
    alias = "A";
    const char* name = bareName.GetText();
    for (uint32_t i = 0; i < bareName.GetCharacterCount(); ++i) {
        const char c = name[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            alias = c;
            break;
        }
    }
    alias.AppendLong(++aliasCounter_);
}

void TSQLSearchGenerator::AddAlias(const CText& bareName, const CText& fullName, const CText& alias) {
    aliases_.Add(bareName, fullName, alias);
}

// Without an entry alias receives the name itself, so a caller that only wants something to write
// can ignore the result.
bool TSQLSearchGenerator::FindAlias(const CText& name, CText& alias) const {
    const TTableAlias* entry = aliases_.Find(name);
    alias = entry != nullptr ? entry->alias : name;
    return entry != nullptr;
}

void TSQLSearchGenerator::AppendTableQualifier(CText& text, const CText& table) const {
    if (table.IsEmpty()) return;
    CText alias;
    // A table without an alias gets no qualifier at all, and the column then stands alone.
    if (!FindAlias(table, alias)) return;
    text += alias;
    text += ".";
}

// The first table with that bare name wins. Without a match fullName keeps what it held.
bool TSQLSearchGenerator::FindFullTableName(const CText& bareName, CText& fullName) const {
    CTextArray tables;
    searchSpecification_->GetTables(tables);
    bool found = false;
    for (uint32_t i = 0; i < tables.GetCount() && !found; ++i) {
        CText owner, bare;
        SplitAtChar(*tables.GetAt(i), owner, bare, '.', false);
        if (bare == bareName) {
            fullName = *tables.GetAt(i);
            found = true;
        }
    }
    tables.DeleteAll();
    return found;
}

// Splits the table off a column only if the action lists that column: a listed "dbo.Orders.id"
// becomes column "id" of table "Orders". An expression or unlisted name stays whole, with an empty
// table. A table that is already given is kept.
void TSQLSearchGenerator::ResolveColumnReference(CText& column, CText& table) const {
    if (!table.IsEmpty()) return;
    CText prefix, name;
    SplitAtChar(column, prefix, name, '.', false);
    ColumnRecord record;
    if (!searchSpecification_->ColumnInfo().FindColumn(prefix, name, record)) return;
    column = name;
    if (prefix.IsEmpty()) return;
    table = prefix;
    CText owner, bare;
    SplitAtChar(prefix, owner, bare, '.', false);
    if (!owner.IsEmpty() && !bare.IsEmpty()) table = bare;
}

// Gives 0 for a column the action does not list. Callers read that as an unknown type, neither
// text nor number.
uint32_t TSQLSearchGenerator::ColumnType(const CText& table, const CText& column) const {
    ColumnRecord record;
    if (!searchSpecification_->ColumnInfo().FindColumn(table, column, record)) return 0;
    return record.typeCode;
}

bool TSQLSearchGenerator::IsCharacterType(uint32_t type) {
    return type == FourCC("TEXT") || type == FourCC("text") || type == FourCC("vcha") ||
           type == FourCC("lcha");
}

// "bool" belongs here too, so a request's "true" for such a column is refused as no number.
bool TSQLSearchGenerator::IsNumericType(uint32_t type) {
    return type == FourCC("deci") || type == FourCC("floa") || type == FourCC("dobl") ||
           type == FourCC("mone") || type == FourCC("long") || type == FourCC("shor") ||
           type == FourCC("bool");
}

// The types whose values go to the data source as parameters. Two of them, "vcha" and "lcha", are
// character types as well.
bool TSQLSearchGenerator::IsBoundType(uint32_t type) {
    return type == FourCC("biny") || type == FourCC("lbin") || type == FourCC("lcha") ||
           type == FourCC("vbin") || type == FourCC("vcha");
}

bool TSQLSearchGenerator::IsTextType(uint32_t type) {
    return IsCharacterType(type) || IsBoundType(type);
}

bool TSQLSearchGenerator::IsKeyCriterion(const CriterionRecord& row) {
    // The key mark is kept in the field that otherwise holds the null-if-empty flag.
    return FieldText(row.nullIfEmpty) == CText(kKeyCriterionMark);
}

bool TSQLSearchGenerator::IsHarnelSQL() const {
    return dataSource_ != nullptr && dataSource_->IsHarnelSQL();
}

void TSQLSearchGenerator::ExpandColumnName(CText& column) {
    // A stored name without a tag is the developer's and may be an expression, so it is not
    // checked.
    if (!Expand(column) || IsRequestColumnName(column)) return;
    CText reason("The column name \"");
    reason += column;
    reason += "\" is not a column of the action: the action was not run.";
    Refuse(reason);
}

// A name from the request stands in the statement only as a plain name of one of the action's columns (any
// plain name when the action lists none): no quote, '$' or other character a dialect reads as more than a
// name, and never empty, which would drop its criterion.
bool TSQLSearchGenerator::IsRequestColumnName(const CText& column) const {
    if (!IsPlainSqlName(column)) return false;
    const CColumnInfoArray& listed = searchSpecification_->ColumnInfo();
    if (listed.GetCount() == 0) return true;
    CText table, name, owner, bareTable;
    SplitAtChar(column, table, name, '.', false);
    SplitAtChar(table, owner, bareTable, '.', false);
    ColumnRecord record;
    // The second lookup lets "dbo.Orders.id" match a column listed under plain "Orders".
    return listed.FindColumn(table, name, record) || listed.FindColumn(bareTable, name, record);
}

CText TSQLSearchGenerator::ExpandedField(const char (&field)[128]) {
    CText text = FieldText(field);
    Expand(text);
    return text;
}

// Leaves value ready for the later steps and records in origin whether a request supplied it. A
// stored number for a numeric column gets the database's form. A request's value for a column that
// is not text is turned from the site's form to SQL's, and for a numeric column it is refused if
// it is no number.
void TSQLSearchGenerator::ExpandValue(CText& value, uint32_t columnType, TValueOrigin& origin) {
    // A value that expansion produced is data: it is never expanded again.
    if (!origin.expanded) origin.expanded = Expand(value);
    if (!origin.expanded) {
        if (IsNumericType(columnType) && IsPlainNumber(value)) MakeDatabaseNumber(value);
        return;
    }
    // The request's text for a text column is compared as typed: quoted or bound, never read as a number.
    if (IsTextType(columnType)) return;
    // Text columns have returned by now, so a code such as "+49" compared with one of them keeps
    // its sign.
    origin.safe = ToSqlNumber(value);
    if (origin.safe && IsNumericType(columnType)) MakeDatabaseNumber(value);
    // An empty value is let through: AppendCriterion decides whether it drops the criterion or
    // becomes a NULL test.
    if (!origin.safe && IsNumericType(columnType) && !value.IsEmpty()) RefuseValue(value, "is no number");
}

bool TSQLSearchGenerator::RefuseDateTime(const CText& value) {
    RefuseValue(value, "does not read as a date or time in the site's format");
    // Returned so that MakeTypedLiteral can refuse and report "no literal made" in one statement.
    return false;
}

bool TSQLSearchGenerator::IsPlainNumber(const CText& value) {
    CText decimal, currency, thousands;
    if (context_ != nullptr) {
        context_->GetDecimalChar(decimal);
        context_->GetCurrencyChar(currency);
        context_->GetThousandsChar(thousands);
    }
    TCalcEvaluator evaluator(context_, decimal, currency, thousands);
    return evaluator.IsPlainNumber(value) != 0;
}

bool TSQLSearchGenerator::ToSqlNumber(CText& value) {
    CText decimal, thousands;
    if (context_ != nullptr) {
        context_->GetDecimalChar(decimal);
        context_->GetThousandsChar(thousands);
    }
    // Defaults to a decimal point and no grouping. The '\0' switches thousands characters off in
    // SiteNumberToSql.
    return SiteNumberToSql(value, decimal.IsEmpty() ? '.' : decimal.GetText()[0],
                           thousands.IsEmpty() ? '\0' : thousands.GetText()[0]);
}

void TSQLSearchGenerator::MakeDatabaseNumber(CText& value) {
    // Without a request or a data source the number keeps the form it has.
    if (context_ == nullptr || dataSource_ == nullptr) return;
    CText decimal;
    context_->GetDBDecimalChar(decimal);
    dataSource_->MakeNumberLiteral(value, decimal);
}

void TSQLSearchGenerator::RefuseValue(const CText& value, const char* why) {
    CText reason("The value \"");
    CText shown = value;
    if (shown.GetCharacterCount() > kShownValueLength) shown.SubString(0, kShownValueLength);
    reason += shown;
    reason += "\" ";
    reason += why;
    reason += ": the action was not run.";
    Refuse(reason);
}

// May refuse the statement, so callers ask only once they have found a backslash: a text without
// one must not fail because the database's reading is unknown.
bool TSQLSearchGenerator::ReadsBackslashEscapes() {
    // Without a request the statement is only shown, as the developer wrote it.
    if (dataSource_ == nullptr || context_ == nullptr) return false;
    switch (dataSource_->ReadBackslashReading()) {
        case TDataSource::BackslashReading::Plain:
            return false;
        case TDataSource::BackslashReading::Escape:
            return true;
        case TDataSource::BackslashReading::Unknown:
            break;
    }
    Refuse(
        CText("The database did not say how it reads a backslash in a text: a value holding one was not "
              "written and the action was not run."));
    // With the reading unknown, answering true makes callers double the backslash and reject
    // ready-made literals. The statement is refused in any case.
    return true;
}

bool TSQLSearchGenerator::RefuseNulByte(const CText& value) {
    const uint32_t count = value.GetCharacterCount();
    if (count == 0 || std::memchr(value.GetText(), '\0', count) == nullptr) return false;
    Refuse(CText("A value holds a NUL byte, which no SQL text carries: the action was not run."));
    return true;
}

// True when the data source took the value; what value holds then is written as it stands. On
// false the caller has to write the value another way, usually with QuoteValue.
bool TSQLSearchGenerator::BindValue(CText& value, uint32_t type) {
    if (!IsBoundType(type) || dataSource_ == nullptr || RefuseNulByte(value)) return false;
    return dataSource_->BindParameter(value, type);
}

// Doubles the quote character and, where the database reads backslashes as escapes, the backslash.
// With a single quote as quote_, O'Brien becomes 'O''Brien'. A value with a NUL byte is refused
// and written as an empty text.
void TSQLSearchGenerator::QuoteValue(CText& value) {
    if (RefuseNulByte(value)) value = "";
    const char* bytes = value.GetText();
    const uint32_t count = value.GetCharacterCount();
    const bool escapes = count > 0 && std::memchr(bytes, '\\', count) != nullptr && ReadsBackslashEscapes();
    CText quoted(quote_);
    for (uint32_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        if (c == quote_ || (escapes && c == '\\')) quoted.AppendChar(c);
        quoted.AppendChar(c);
    }
    quoted += quote_;
    value = quoted;
}

bool TSQLSearchGenerator::IsSafeQuotedLiteral(const CText& text) {
    if (!IsQuotedLiteral(text)) return false;
    const uint32_t count = text.GetCharacterCount();
    if (std::memchr(text.GetText(), '\0', count) != nullptr) return false;
    // Where a backslash escapes, the literal could end elsewhere than SqlTextReader found, so one
    // holding a backslash is not taken as it is. The caller then quotes it as data.
    return std::memchr(text.GetText(), '\\', count) == nullptr || !ReadsBackslashEscapes();
}

// A row without a column closes the group before it, and its conjunction joins the next group. The
// rows a=1, an empty column with "or", and b=2 give ((a=1) OR (b=2)).
void TSQLSearchGenerator::BuildCriteria(const CCriteriaArray& criteria, bool qualify, CText& out) {
    CText group, groups;
    int32_t inGroup = 0;
    int32_t closedGroups = 0;
    uint32_t pendingConjunction = 0;
    bool firstInGroup = true;
    for (uint32_t i = 0; i < criteria.GetCount(); ++i) {
        const CriterionRecord& row = *criteria.ElementAt(i);
        CText column = FieldText(row.column);
        ExpandColumnName(column);
        if (!column.IsEmpty()) {
            // Only criteria that wrote something count, so a group whose criteria were all dropped
            // leaves no empty parentheses.
            if (AppendCriterion(row, column, qualify, firstInGroup, group)) ++inGroup;
            continue;
        }
        if (inGroup > 0) {
            // A conjunction needs a group in front of it. If the groups before were dropped,
            // closedGroups is 0 and none is written.
            if (pendingConjunction != 0 && closedGroups > 0) AppendConjunction(groups, pendingConjunction);
            groups += "(";
            groups += group;
            groups += ")";
            ++closedGroups;
        }
        group = "";
        inGroup = 0;
        firstInGroup = true;
        CText conjunction = ExpandedField(row.conjunction);
        // Set after the group above was closed: that group is joined by the conjunction of the row
        // before it, not by this one.
        pendingConjunction = conjunction.IsEmpty() ? 0 : ConjunctionCode(conjunction);
    }
    // The last group has no closing row, so it is added here. If it is the only one, the outer
    // parentheses below are enough.
    if (inGroup > 0) {
        const bool enclose = pendingConjunction != 0 && closedGroups > 0;
        if (enclose) {
            AppendConjunction(groups, pendingConjunction);
            groups += "(";
        }
        groups += group;
        if (enclose) groups += ")";
    }
    // Leaves out untouched, so that the caller can tell that there is no condition to write.
    if (groups.IsEmpty()) return;
    out += "(";
    out += groups;
    out += ")";
}

// Returns whether it wrote a criterion. The decision to drop one falls before the first append, so
// a dropped row leaves neither a conjunction nor half a condition in group.
bool TSQLSearchGenerator::AppendCriterion(const CriterionRecord& row, CText column, bool qualify,
                                          bool& firstInGroup, CText& group) {
    CText table = FieldText(row.table);
    if (table.IsEmpty()) ResolveColumnReference(column, table);
    const uint32_t type = ColumnType(table, column);
    const uint32_t operatorCode = LowerCaseFourCC(ExpandedField(row.operatorCode));
    const bool quote = ReadsTrue(ExpandedField(row.quoteValue));
    CText value = FieldText(row.value);
    TValueOrigin origin;
    // True means that value is finished SQL to be written as it stands, which holds for the list
    // BuildInList makes.
    bool literal = true;
    bool fromRequest = false;
    if (operatorCode == kIsIn) {
        fromRequest = BuildInList(value, quote, type);
    } else {
        literal = FormatCriterionValue(value, quote, type, operatorCode, row, origin);
        fromRequest = origin.expanded;
        // For columns of unknown type, mostly expressions. WritesNumberBare stands left of the ||
        // so that it runs even when literal is true already: it may also refuse the value.
        if (type == 0 && IsComparison(operatorCode) && !value.IsEmpty())
            literal = WritesNumberBare(column, operatorCode, value, origin) || literal;
    }
    // Two quote characters the developer typed stand for an empty value; a request's are its text.
    const bool empty =
        value.IsEmpty() ||
        (!fromRequest && (value.EqualCase(CText("''"), true) || value.EqualCase(CText("\"\""), true)));
    const bool nullTest = operatorCode == kIsNull || operatorCode == kIsNotNull;
    const bool key = IsKeyCriterion(row);
    // An empty value drops its criterion, so a search field left blank does not narrow the search.
    // Keys, NULL tests and rows marked to be included are kept.
    if (empty && !key && !ReadsTrue(ExpandedField(row.includeIfEmpty)) && !nullTest) return false;
    // A row's own conjunction links it to the criterion before it and is left out for the first
    // one written in a group.
    if (!firstInGroup) AppendConjunction(group, ConjunctionCode(ExpandedField(row.conjunction)));
    firstInGroup = false;
    if (empty && key) {
        // No row is told apart by an empty key: a search finds nothing, a change is not made at all.
        if (!returnsRows_)
            Refuse(CText("A key value is empty, so no single row is named: the action was not run."));
        // A condition that holds for no row.
        group += "1=0";
        return true;
    }
    if (qualify) AppendTableQualifier(group, table);
    group += column;
    bool nullForm = ReadsTrue(ExpandedField(row.nullIfEmpty));
    // An included empty value becomes a NULL test unless the column is of a character type and the
    // data source is not HarnelSQL; there it is compared as an empty text.
    if (empty && !nullForm) nullForm = IsHarnelSQL() || !IsCharacterType(type);
    if (nullForm || nullTest) {
        AppendNullTest(group, operatorCode);
        return true;
    }
    if (!literal) literal = !quote;
    // Comes after the quote flag on purpose: a value that its origin says must be quoted is quoted
    // even where the action asks for none.
    if (origin.MustQuote()) literal = false;
    AppendOperatorAndValue(group, operatorCode, value, literal);
    return true;
}

// A column's own values are compared by its type, which SQLite converts a quoted number to. An expression has
// no such type: SQLite compares it with a quoted number as with a text, and every number sorts below every
// text. So a number is written bare against an expression of numbers (COUNT, SUM, AVG, and MIN or MAX of a
// numeric column) and against one whose values the action does not tell; a MIN or MAX of a listed text or
// date column is compared as typed. A request's value where a number must come (an expression of numbers, a
// range) is refused unless it is one; only a checked number is ever written bare.
TSQLSearchGenerator::ExpressionValues TSQLSearchGenerator::ValuesOfExpression(const CText& column) const {
    if (IsPlainSqlName(column)) return ExpressionValues::ColumnsOwn;
    if (CallsOneOf(column, {"COUNT", "SUM", "AVG"})) return ExpressionValues::Numbers;
    if (!CallsOneOf(column, {"MAX", "MIN"})) return ExpressionValues::Unknown;
    CText table, name;
    // For "MAX(Orders.total)" this gives "Orders" and "total". With type "deci" the answer is
    // Numbers, with "vcha" Typed. An argument that is no listed column, such as "a+b", has type 0.
    SplitAtChar(CallArgument(column), table, name, '.', false);
    const uint32_t type = ColumnType(table, name);
    if (type == 0) return ExpressionValues::Unknown;
    return IsNumericType(type) ? ExpressionValues::Numbers : ExpressionValues::Typed;
}

// Returns true only when value holds a checked number, which is then written without quotes even
// if the action asks for them: COUNT(id) is compared with 5, not with '5'.
bool TSQLSearchGenerator::WritesNumberBare(const CText& column, uint32_t operatorCode, CText& value,
                                           TValueOrigin& origin) {
    const ExpressionValues values = ValuesOfExpression(column);
    if (origin.expanded && !origin.safe) {
        if (values == ExpressionValues::Numbers || IsRangeComparison(operatorCode))
            RefuseValue(value, "is no number");
        // Where a text may be compared, the request's value is not refused; it goes on to be
        // quoted.
        return false;
    }
    if (values == ExpressionValues::ColumnsOwn || values == ExpressionValues::Typed) return false;
    // A request's number was converted in ExpandValue already. The developer's is read as SQL
    // writes it, with a point and no grouping.
    if (!origin.expanded && !SiteNumberToSql(value, '.', '\0')) return false;
    origin.safe = true;
    return true;
}

// Turns value into the items between the parentheses of IN and returns whether they came from the
// request. For a column of unknown type, the stored list red, 'a,b' becomes 'red','a,b' when the
// quote flag is set.
bool TSQLSearchGenerator::BuildInList(CText& value, bool quote, uint32_t columnType) {
    if (context_ != nullptr) {
        // A copy is expanded to see whether it becomes a reference to an object. The value itself
        // stays unexpanded for the ordinary path below.
        CText reference = value;
        context_->ExpandMetaTags(reference, -1, 0, 0, 0, 0);
        auto references = dynamic_cast<IVariableReferences*>(context_);
        if (references != nullptr && reference.GetCharacterCount() > 7 &&
            std::memcmp(reference.GetText() + 1, "@__REF", 6) == 0) {
            std::unique_ptr<Variable> variable = references->ResolveObjectReference(reference);
            // Anything other than an array falls through and is read as a text list.
            if (auto array = dynamic_cast<const Array*>(variable.get())) {
                ListArrayCells(*array, columnType, value);
                return true;
            }
        }
    }
    // The developer's own list (one quoted text, or SQL written without the quote flag) stands as typed.
    if (value.IsQuoted()) return false;
    const bool expanded = Expand(value);
    if (!expanded && !quote) return false;
    CText list;
    const char* bytes = value.GetText();
    const uint32_t count = value.GetCharacterCount();
    // The reader has to treat backslashes as the database does, or it would see a literal end in
    // the wrong place and split at a comma inside it.
    const SqlTextReader reader(value, ReadsBackslashEscapesIn(value));
    // Runs up to and including count, so an empty text gives one empty item and "a," gives two.
    // After the last item start is count + 1, which ends the loop.
    for (uint32_t start = 0; start <= count;) {
        const uint32_t end = ListItemEnd(reader, bytes, start);
        CText item;
        item.Assign(bytes + start, end - start);
        item.TrimSpaces(false);
        item.TrimSpaces(true);
        // The developer's closed literals are kept as typed, while a request's must also pass
        // IsRequestListLiteral.
        const bool literal = expanded ? IsRequestListLiteral(item, columnType) : IsQuotedLiteral(item);
        if (!literal) WriteListItem(item, columnType, expanded);
        if (start > 0) list += ",";
        list += item;
        start = end + 1;
    }
    value = list;
    return expanded;
}

// An item that opens with a closed literal runs past it, so the literal's commas are its own; any other
// item, and one whose literal is not closed, ends at the next comma.
uint32_t TSQLSearchGenerator::ListItemEnd(const SqlTextReader& reader, const char* bytes,
                                          uint32_t start) const {
    const uint32_t count = reader.Count();
    uint32_t at = start;
    while (at < count && bytes[at] == ' ') ++at;
    if (at < count && bytes[at] == quote_) {
        const SqlPiece literal = reader.PieceAt(at);
        if (literal.terminated) at = literal.end;
    }
    while (at < count && bytes[at] != ',') ++at;
    return at;
}

// Takes the cells row by row, with indexes from 1. A cell is one item even if it holds commas. An
// array without cells leaves the list empty, which AppendCriterion handles as an empty value.
void TSQLSearchGenerator::ListArrayCells(const Array& array, uint32_t columnType, CText& list) {
    list = "";
    for (uint32_t r = 1; r <= array.GetRows(); ++r) {
        for (uint32_t c = 1; c <= array.GetColumns(); ++c) {
            const auto rowIndex = static_cast<int32_t>(r);
            const auto columnIndex = static_cast<int32_t>(c);
            CText cell;
            cell.Assign(array.GetCellData(rowIndex, columnIndex), array.GetCellLength(rowIndex, columnIndex));
            if (!IsRequestListLiteral(cell, columnType)) WriteListItem(cell, columnType, true);
            if (r > 1 || c > 1) list += ", ";
            list += cell;
        }
    }
}

// A numeric column takes numbers only: a request's quoted item there is refused as no number.
bool TSQLSearchGenerator::IsRequestListLiteral(const CText& item, uint32_t columnType) {
    return !IsNumericType(columnType) && IsSafeQuotedLiteral(item);
}

void TSQLSearchGenerator::WriteListItem(CText& item, uint32_t columnType, bool fromRequest) {
    // The developer writes numbers as SQL does; a request in the site's form.
    const bool number = fromRequest ? ToSqlNumber(item) : SiteNumberToSql(item, '.', '\0');
    if (!IsTextType(columnType) && number) {
        if (IsNumericType(columnType)) MakeDatabaseNumber(item);
        return;
    }
    if (fromRequest && IsNumericType(columnType)) RefuseValue(item, "is no number");
    // What gets here is meant as text: bound if the column's type and the data source allow it,
    // quoted otherwise.
    if (!BindValue(item, columnType)) QuoteValue(item);
}

bool TSQLSearchGenerator::FormatCriterionValue(CText& value, bool quote, uint32_t columnType,
                                               uint32_t operatorCode, const CriterionRecord& row,
                                               TValueOrigin& origin) {
    // Tested before the expansion, so only quotes in the stored text count. Quotes that a
    // request's value brings along are part of its data.
    if (value.IsQuoted()) return true;
    ExpandValue(value, columnType, origin);
    const bool patternOrNullTest = operatorCode == kContains || operatorCode == kStartsWith ||
                                   operatorCode == kEndsWith || operatorCode == kIsNull ||
                                   operatorCode == kIsNotNull;
    // Patterns have to stay raw because AppendPattern puts wildcards inside the quotes, and a NULL
    // test writes no value. Without the quote flag, AppendCriterion decides how the value is
    // written.
    if (patternOrNullTest || !quote) return false;
    // For a "text" column the result is false on purpose: its value is still raw and has to be
    // quoted by AppendOperatorAndValue.
    return MakeTypedLiteral(FieldText(row.column), FieldText(row.table), value, true, &origin) &&
           columnType != FourCC("text");
}

// Returns true when value can be written as it stands: taken as a parameter, turned into a date
// literal by the data source, or a number. False leaves the quoting to the caller. The column must
// be listed with exactly this table, otherwise nothing is made.
bool TSQLSearchGenerator::MakeTypedLiteral(const CText& column, const CText& table, CText& value,
                                           bool textCounts, TValueOrigin* origin) {
    if (value.IsEmpty()) return false;
    ColumnRecord record;
    if (!searchSpecification_->ColumnInfo().FindColumn(table, column, record)) return false;
    const uint32_t type = record.typeCode;
    switch (type) {
        case FourCC("biny"):
        case FourCC("lbin"):
        case FourCC("lcha"):
        case FourCC("vbin"):
        case FourCC("vcha"): {
            const bool bound = BindValue(value, type);
            // Records that the text is now what the data source left there and no longer the
            // request's own.
            if (bound && origin != nullptr) origin->safe = true;
            return bound;
        }
        case FourCC("date"):
        case FourCC("time"):
        case FourCC("tims"): {
            // Only a literal the data source made counts: without a format (always so in the editor) the
            // value stays as typed and is written as a quoted text, which every DBMS compares as a date.
            if (dataSource_ == nullptr) return false;
            CText format;
            // Kept to find out below whether the data source changed the text.
            const CText typed = value;
            if (type == FourCC("date")) {
                if (context_ != nullptr) context_->GetDateFormat(format);
                // Checked before the literal is made, since afterwards the value is no longer in
                // the site's format.
                if (!ReadsAsDateTime(value, format, type)) return RefuseDateTime(value);
                dataSource_->MakeDateLiteral(value, format);
            } else if (type == FourCC("time")) {
                if (context_ != nullptr) context_->GetTimeFormat(format);
                if (!ReadsAsDateTime(value, format, type)) return RefuseDateTime(value);
                dataSource_->MakeTimeLiteral(value, format);
            } else {
                if (context_ != nullptr) context_->GetTimestampFormat(format);
                if (!ReadsAsDateTime(value, format, type)) return RefuseDateTime(value);
                dataSource_->MakeTimestampLiteral(value, format);
            }
            // An unchanged text means that no literal was made, and the caller then quotes it.
            const bool made = !value.EqualCase(typed, true);
            if (made && origin != nullptr) origin->safe = true;
            return made;
        }
        case FourCC("deci"):
        case FourCC("dobl"):
        case FourCC("floa"):
        case FourCC("mone"):
            // The value was made a number of the database's form when it was read.
            return true;
        case FourCC("text"):
            // The caller says whether a text still to be quoted counts as handled.
            return textCounts;
        default:
            return false;
    }
}

void TSQLSearchGenerator::AppendOperatorAndValue(CText& text, uint32_t operatorCode, CText& value,
                                                 bool literal) {
    const bool pattern =
        operatorCode == kContains || operatorCode == kStartsWith || operatorCode == kEndsWith;
    // A pattern the developer typed with its own quotes keeps its wildcards and is completed in
    // the switch below; other patterns are escaped in AppendPattern.
    if (pattern && !(literal && value.IsQuoted())) {
        AppendPattern(text, operatorCode, value);
        return;
    }
    // Before the count is taken, which has to include the quotes.
    if (!literal) QuoteValue(value);
    const uint32_t count = value.GetCharacterCount();
    switch (operatorCode) {
        case kContains:
            if (count > 0) {
                InsertAt(value, 1, "%");
                // Counted anew because the first insertion moved the closing quote: 'ab' becomes
                // '%ab' and then '%ab%'.
                InsertAt(value, value.GetCharacterCount() - 1, "%");
            }
            text += " LIKE ";
            break;
        case kEndsWith:
            if (count > 0) InsertAt(value, 1, "%");
            text += " LIKE ";
            break;
        case kStartsWith:
            // Before the closing quote: 'ab' has four characters, so the wildcard goes in at
            // position 3 and gives 'ab%'.
            if (count > 0) InsertAt(value, count - 1, "%");
            text += " LIKE ";
            break;
        case kIsIn: {
            text += " in ";
            CText enclosed("(");
            enclosed += value;
            enclosed += ")";
            value = enclosed;
            break;
        }
        default:
            text += ComparisonSymbol(operatorCode);
    }
    text += value;
}

// The value is compared as it stands: its own '%' and '_' (and the escape character) are escaped, and only
// the operator's wildcards match any text. The ESCAPE clause also keeps a backslash plain where LIKE reads
// it as its escape by default; a value with none of these needs no clause.
void TSQLSearchGenerator::AppendPattern(CText& text, uint32_t operatorCode, CText& value) {
    RefuseNulByte(value);
    CText pattern;
    if (operatorCode != kStartsWith) pattern += "%";
    bool clause = false;
    const char* bytes = value.GetText();
    for (uint32_t i = 0; i < value.GetCharacterCount(); ++i) {
        const bool wildcard = bytes[i] == '%' || bytes[i] == '_' || bytes[i] == kLikeEscape;
        if (wildcard) pattern.AppendChar(kLikeEscape);
        // A backslash is not escaped itself but still asks for the clause.
        clause = clause || wildcard || bytes[i] == '\\';
        pattern.AppendChar(bytes[i]);
    }
    if (operatorCode != kEndsWith) pattern += "%";
    // Quoted last, so that quotes and backslashes inside the pattern are doubled once, over the
    // finished text.
    QuoteValue(pattern);
    value = pattern;
    text += " LIKE ";
    text += value;
    if (!clause) return;
    text += " ESCAPE '";
    text.AppendChar(kLikeEscape);
    text += "'";
}

void TSQLSearchGenerator::AppendConjunction(CText& text, uint32_t code) const {
    if (code == FourCC("and ")) text += " AND ";
    if (code == FourCC("or  ")) text += " OR ";
}

void TSQLSearchGenerator::AppendNullTest(CText& text, uint32_t operatorCode) const {
    // "isnt" and "nnul" give IS NOT NULL; every other operator, a range included, gives IS NULL.
    text += operatorCode == FourCC("isnt") || operatorCode == kIsNotNull ? " IS NOT " : " IS ";
    text += "NULL";
}

// The length and backslash tests come first because ReadsBackslashEscapes may refuse the
// statement.
bool TSQLSearchGenerator::ReadsBackslashEscapesIn(const CText& text) {
    const uint32_t count = text.GetCharacterCount();
    return count > 0 && std::memchr(text.GetText(), '\\', count) != nullptr && ReadsBackslashEscapes();
}

// Only qualifiers in plain SQL are rewritten (never in a literal, quoted name or comment), and only where a
// name starts: a value such as 'Customers.x' stays what the user compares with, a name such as "a'b" is no
// literal, and a table whose name ends in another's keeps its own. A qualifier that is a quoted name is
// matched where that name begins.
void TSQLSearchGenerator::ReplaceQualifiers(CText& text) {
    if (text.IsEmpty()) return;
    const bool escapes = ReadsBackslashEscapesIn(text);
    // One pass for each alias over the result of the pass before. Reader and source pointer are
    // made anew in each pass because the text is replaced at its end.
    for (uint32_t a = 0; a < aliases_.GetCount(); ++a) {
        const TTableAlias& entry = aliases_.GetAt(a);
        CText pattern = entry.fullName;
        pattern += ".";
        const std::string replacement = std::string(entry.alias.GetText() ? entry.alias.GetText() : "") + ".";
        const SqlTextReader reader(text, escapes);
        const char* source = text.GetText();
        std::string rewritten;
        uint32_t copied = 0;  // source up to here is in rewritten
        for (uint32_t at = 0; at < reader.Count();) {
            const SqlPiece piece = reader.PieceAt(at);
            uint32_t next = piece.end;
            // A qualifier starts anywhere in plain text, or where a quoted name begins.
            const uint32_t last = piece.kind == SqlPiece::Kind::Plain        ? piece.end
                                  : piece.kind == SqlPiece::Kind::QuotedName ? at + 1
                                                                             : at;
            for (uint32_t i = at; i < last; ++i) {
                // A name byte in front means the match is the tail of a longer name: "Orders."
                // inside "MyOrders." is left alone.
                if ((i > 0 && IsIdentifierByte(source[i - 1])) || !MatchesAt(text, i, pattern)) continue;
                rewritten.append(source + copied, i - copied);
                rewritten += replacement;
                // Goes on right behind the qualifier, which may lie past the end of this piece
                // when the table name holds a quoted part. The rest of a plain piece is then read
                // as a new piece, so further qualifiers in it are found too.
                copied = next = i + pattern.GetCharacterCount();
                break;
            }
            at = next;
        }
        // Copies what follows the last match, or the whole text if there was none.
        rewritten.append(source + copied, reader.Count() - copied);
        text.Assign(rewritten.data(), static_cast<uint32_t>(rewritten.size()));
    }
}
