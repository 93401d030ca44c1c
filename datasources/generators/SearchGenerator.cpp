#include "datasources/generators/SearchGenerator.h"

#include <cstring>
#include <memory>

#include "datasources/DataSource.h"
#include "datasources/calc/CalcEvaluator.h"
#include "model/ApplicationFileFormat.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/VariableServices.h"
#include "model/specs/SearchSpecification.h"

namespace {

constexpr uint32_t kContains = FourCC("cont");
constexpr uint32_t kStartsWith = FourCC("swth");
constexpr uint32_t kEndsWith = FourCC("ewth");
constexpr uint32_t kIsIn = FourCC("isin");
constexpr uint32_t kIsNull = FourCC("inul");
constexpr uint32_t kIsNotNull = FourCC("nnul");
constexpr uint32_t kLeftOuter = FourCC(" *= ");
constexpr uint32_t kRightOuter = FourCC(" =* ");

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
        if (LowerCaseTable[static_cast<unsigned char>(source[i])] !=
            LowerCaseTable[static_cast<unsigned char>(wanted[i])])
            return false;
    }
    return true;
}

bool IsIdentifierByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// A conjunction of one to three characters is blank-padded to the four of its code.
uint32_t ConjunctionCode(CText conjunction) {
    while (conjunction.GetCharacterCount() > 0 && conjunction.GetCharacterCount() < 4) conjunction += ' ';
    return LowerCaseFourCC(conjunction);
}

void InsertAt(CText& text, uint32_t position, const char* insertion) {
    text.ReplaceRange(position, 0, CText(insertion));
}

}  // namespace

uint32_t LowerCaseFourCC(const CText& text) {
    uint32_t code = text.ToFourCC();
    uint32_t lowered = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<unsigned char>(code >> shift);
        lowered = lowered << 8 | static_cast<uint32_t>(LowerCaseTable[byte]);
    }
    return lowered;
}

CText FieldText(const char (&field)[128]) {
    CText text;
    ReadTextField(field, sizeof field, text);
    return text;
}

bool IsQuotedLiteral(const CText& text) {
    const uint32_t count = text.GetCharacterCount();
    if (count < 2) return false;
    const char* bytes = text.GetText();
    if (bytes[0] != '\'' || bytes[count - 1] != '\'') return false;
    for (uint32_t i = 1; i + 1 < count; ++i) {
        if (bytes[i] != '\'') continue;
        if (i + 2 >= count || bytes[i + 1] != '\'') return false;
        ++i;
    }
    return true;
}

namespace {

bool IsNameByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || byte >= 0x80;
}

// The end of the name part starting at position; position itself when no part starts there.
uint32_t NamePartEnd(const char* bytes, uint32_t count, uint32_t position) {
    uint32_t at = position;
    if (at < count && bytes[at] == '"') {
        for (++at; at < count; ++at) {
            if (bytes[at] != '"') continue;
            if (at + 1 < count && bytes[at + 1] == '"') {
                ++at;
                continue;
            }
            return at + 1 > position + 2 ? at + 1 : position;
        }
        return position;
    }
    while (at < count && IsNameByte(bytes[at])) ++at;
    return at;
}

}  // namespace

bool IsSqlIdentifier(const CText& text) {
    const char* bytes = text.GetText();
    const uint32_t count = text.GetCharacterCount();
    for (uint32_t at = 0;;) {
        const uint32_t end = NamePartEnd(bytes, count, at);
        if (end == at) return false;
        if (end == count) return true;
        if (bytes[end] != '.') return false;
        at = end + 1;
    }
}

TSQLSearchGenerator::TSQLSearchGenerator(TRequestContext* context, TSearchSpecification* specification,
                                         TDataSource* dataSource)
    : TSQLQueryGenerator(context, specification, dataSource), searchSpecification_(specification) {}

int16_t TSQLSearchGenerator::Execute() {
    FetchWindow();
    return TSQLQueryGenerator::Execute();
}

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
    bool first = tableList_.IsEmpty();
    for (uint32_t i = 0; i < tables.GetCount(); ++i) {
        const CText& full = *tables.GetAt(i);
        CText owner, bare;
        SplitAtChar(full, owner, bare, '.', false);
        CText alias;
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
    if (!ApplyFetchWindow(startRow, maximum)) searchSpecification_->SetMaxMatches(&maximum);
}

void TSQLSearchGenerator::ResetAliases() {
    aliases_.RemoveAll();
    aliasCounter_ = 0;
}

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

bool TSQLSearchGenerator::FindAlias(const CText& name, CText& alias) const {
    const TTableAlias* entry = aliases_.Find(name);
    alias = entry != nullptr ? entry->alias : name;
    return entry != nullptr;
}

void TSQLSearchGenerator::AppendTableQualifier(CText& text, const CText& table) const {
    if (table.IsEmpty()) return;
    CText alias;
    if (!FindAlias(table, alias)) return;
    text += alias;
    text += ".";
}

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

uint32_t TSQLSearchGenerator::ColumnType(const CText& table, const CText& column) const {
    ColumnRecord record;
    if (!searchSpecification_->ColumnInfo().FindColumn(table, column, record)) return 0;
    return record.typeCode;
}

bool TSQLSearchGenerator::IsCharacterType(uint32_t type) {
    return type == FourCC("TEXT") || type == FourCC("text") || type == FourCC("vcha") ||
           type == FourCC("lcha");
}

bool TSQLSearchGenerator::IsNumericType(uint32_t type) {
    return type == FourCC("deci") || type == FourCC("floa") || type == FourCC("dobl") ||
           type == FourCC("mone");
}

bool TSQLSearchGenerator::IsHarnelSQL() const {
    return dataSource_ != nullptr && dataSource_->IsHarnelSQL();
}

bool TSQLSearchGenerator::Expand(CText& text) {
    if (context_ == nullptr || text.IsEmpty()) return false;
    const CText stored = text;
    context_->ExpandMetaTags(text, -1, 0, 0, 1, 0);
    return !text.EqualCase(stored, true);
}

void TSQLSearchGenerator::ExpandColumnName(CText& column) {
    if (!Expand(column) || column.IsEmpty() || IsSqlIdentifier(column)) return;
    CText reason("The column name \"");
    reason += column;
    reason += "\" is not a name: the action was not run.";
    Refuse(reason);
}

CText TSQLSearchGenerator::ExpandedField(const char (&field)[128]) {
    CText text = FieldText(field);
    Expand(text);
    return text;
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

// The CALC number test also accepts forms such as len(...) and the constants true and false: a value
// written without quotes must in addition consist of nothing but number characters.
bool TSQLSearchGenerator::IsSafeNumber(const CText& value) {
    CText decimal, thousands;
    if (context_ != nullptr) {
        context_->GetDecimalChar(decimal);
        context_->GetThousandsChar(thousands);
    }
    const char* bytes = value.GetText();
    for (uint32_t i = 0; i < value.GetCharacterCount(); ++i) {
        const char c = bytes[i];
        const bool numberCharacter = (c >= '0' && c <= '9') || std::strchr("+-.,eE ", c) != nullptr ||
                                     (!decimal.IsEmpty() && c == decimal.GetText()[0]) ||
                                     (!thousands.IsEmpty() && c == thousands.GetText()[0]);
        if (!numberCharacter) return false;
    }
    return IsPlainNumber(value);
}

void TSQLSearchGenerator::DoubleQuotes(CText& value) const {
    const char quote[2] = {quote_, '\0'};
    const char doubled[3] = {quote_, quote_, '\0'};
    value.ReplaceAllCase(quote, doubled);
}

void TSQLSearchGenerator::QuoteValue(CText& value) const {
    DoubleQuotes(value);
    CText quoted(quote_);
    quoted += value;
    quoted += quote_;
    value = quoted;
}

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
            if (AppendCriterion(row, column, qualify, firstInGroup, group)) ++inGroup;
            continue;
        }
        if (inGroup > 0) {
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
        pendingConjunction = conjunction.IsEmpty() ? 0 : ConjunctionCode(conjunction);
    }
    if (inGroup > 0) {
        const bool enclose = pendingConjunction != 0 && closedGroups > 0;
        if (enclose) {
            AppendConjunction(groups, pendingConjunction);
            groups += "(";
        }
        groups += group;
        if (enclose) groups += ")";
    }
    if (groups.IsEmpty()) return;
    out += "(";
    out += groups;
    out += ")";
}

bool TSQLSearchGenerator::AppendCriterion(const CriterionRecord& row, CText column, bool qualify,
                                          bool& firstInGroup, CText& group) {
    CText table = FieldText(row.table);
    if (table.IsEmpty()) ResolveColumnReference(column, table);
    const uint32_t type = ColumnType(table, column);
    const uint32_t operatorCode = LowerCaseFourCC(ExpandedField(row.operatorCode));
    const bool quote = ReadsTrue(ExpandedField(row.quoteValue));
    CText value = FieldText(row.value);
    TValueOrigin origin;
    bool literal = true;
    if (operatorCode == kIsIn) {
        BuildInList(value, quote, type, row);
    } else {
        literal = FormatCriterionValue(value, quote, type, operatorCode, row, origin);
    }
    const bool empty =
        value.IsEmpty() || value.EqualCase(CText("''"), true) || value.EqualCase(CText("\"\""), true);
    const bool nullTest = operatorCode == kIsNull || operatorCode == kIsNotNull;
    if (empty && !ReadsTrue(ExpandedField(row.includeIfEmpty)) && !nullTest) return false;
    if (!firstInGroup) AppendConjunction(group, ConjunctionCode(ExpandedField(row.conjunction)));
    firstInGroup = false;
    if (qualify) AppendTableQualifier(group, table);
    group += column;
    bool nullForm = ReadsTrue(ExpandedField(row.nullIfEmpty));
    if (empty && !nullForm) nullForm = IsHarnelSQL() || !IsCharacterType(type);
    if (nullForm || nullTest) {
        AppendNullTest(group, operatorCode);
        return true;
    }
    if (!literal) literal = !quote;
    if (origin.MustQuote()) literal = false;
    AppendOperatorAndValue(group, operatorCode, value, literal);
    return true;
}

void TSQLSearchGenerator::BuildInList(CText& value, bool quote, uint32_t columnType,
                                      const CriterionRecord& row) {
    if (context_ != nullptr) {
        CText reference = value;
        context_->ExpandMetaTags(reference, -1, 0, 0, 0, 0);
        auto references = dynamic_cast<IVariableReferences*>(context_);
        if (references != nullptr && reference.GetCharacterCount() > 7 &&
            std::memcmp(reference.GetText() + 1, "@__REF", 6) == 0) {
            std::unique_ptr<Variable> variable = references->ResolveObjectReference(reference);
            if (auto array = dynamic_cast<const Array*>(variable.get())) {
                ListArrayCells(*array, quote, columnType, row, value);
                return;
            }
        }
    }
    TValueOrigin origin;
    FormatCriterionValue(value, quote, columnType, kIsIn, row, origin);
    if (origin.expanded) RequoteListItems(value);
}

void TSQLSearchGenerator::ListArrayCells(const Array& array, bool quote, uint32_t columnType,
                                         const CriterionRecord& row, CText& list) {
    list = "";
    for (uint32_t r = 1; r <= array.GetRows(); ++r) {
        for (uint32_t c = 1; c <= array.GetColumns(); ++c) {
            const auto rowIndex = static_cast<int32_t>(r);
            const auto columnIndex = static_cast<int32_t>(c);
            CText cell;
            cell.Assign(array.GetCellData(rowIndex, columnIndex), array.GetCellLength(rowIndex, columnIndex));
            if (!IsQuotedLiteral(cell)) {
                TValueOrigin origin{.expanded = true};
                bool literal = FormatCriterionValue(cell, quote, columnType, kIsIn, row, origin);
                if (origin.MustQuote()) literal = false;
                if (!literal && (quote || origin.MustQuote())) {
                    QuoteValue(cell);
                } else if (!literal) {
                    DoubleQuotes(cell);
                }
            }
            if (r > 1 || c > 1) list += ", ";
            list += cell;
        }
    }
}

void TSQLSearchGenerator::RequoteListItems(CText& list) {
    CText rebuilt;
    const char* bytes = list.GetText();
    const uint32_t count = list.GetCharacterCount();
    uint32_t start = 0;
    bool quoted = false;
    for (uint32_t i = 0; i <= count; ++i) {
        if (i < count && bytes[i] == quote_) quoted = !quoted;
        if (i < count && (quoted || bytes[i] != ',')) continue;
        CText item;
        item.Assign(bytes + start, i - start);
        item.TrimSpaces(false);
        item.TrimSpaces(true);
        if (!IsQuotedLiteral(item) && !IsSafeNumber(item)) QuoteValue(item);
        if (start > 0) rebuilt += ",";
        rebuilt += item;
        start = i + 1;
    }
    list = rebuilt;
}

bool TSQLSearchGenerator::FormatCriterionValue(CText& value, bool quote, uint32_t columnType,
                                               uint32_t operatorCode, const CriterionRecord& row,
                                               TValueOrigin& origin) {
    if (value.IsQuoted()) return true;
    // A value that expansion produced is data: it is never expanded again.
    if (!origin.expanded) origin.expanded = Expand(value);
    if (origin.expanded) origin.safe = IsSafeNumber(value);
    if (IsNumericType(columnType) && IsPlainNumber(value) && context_ != nullptr && dataSource_ != nullptr) {
        CText decimal;
        context_->GetDBDecimalChar(decimal);
        dataSource_->MakeNumberLiteral(value, decimal);
    }
    const bool patternOrNullTest = operatorCode == kContains || operatorCode == kStartsWith ||
                                   operatorCode == kEndsWith || operatorCode == kIsNull ||
                                   operatorCode == kIsNotNull;
    if (patternOrNullTest || !quote) return false;
    return MakeTypedLiteral(FieldText(row.column), FieldText(row.table), value, true, &origin) &&
           columnType != FourCC("text");
}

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
            const bool bound = dataSource_ != nullptr && dataSource_->BindParameter(value, type);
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
            const CText typed = value;
            if (type == FourCC("date")) {
                if (context_ != nullptr) context_->GetDateFormat(format);
                dataSource_->MakeDateLiteral(value, format);
            } else if (type == FourCC("time")) {
                if (context_ != nullptr) context_->GetTimeFormat(format);
                dataSource_->MakeTimeLiteral(value, format);
            } else {
                if (context_ != nullptr) context_->GetTimestampFormat(format);
                dataSource_->MakeTimestampLiteral(value, format);
            }
            const bool made = !value.EqualCase(typed, true);
            if (made && origin != nullptr) origin->safe = true;
            return made;
        }
        case FourCC("deci"):
        case FourCC("dobl"):
        case FourCC("floa"):
        case FourCC("mone"):
            if (context_ != nullptr && dataSource_ != nullptr) {
                CText decimal;
                context_->GetDBDecimalChar(decimal);
                dataSource_->MakeNumberLiteral(value, decimal);
            }
            return true;
        case FourCC("text"):
            return textCounts;
        default:
            return false;
    }
}

void TSQLSearchGenerator::AppendOperatorAndValue(CText& text, uint32_t operatorCode, CText& value,
                                                 bool literal) {
    if (!literal) QuoteValue(value);
    const uint32_t count = value.GetCharacterCount();
    switch (operatorCode) {
        case kContains:
            if (count > 0) {
                InsertAt(value, 1, "%");
                InsertAt(value, value.GetCharacterCount() - 1, "%");
            }
            text += " LIKE ";
            break;
        case kEndsWith:
            if (count > 0) InsertAt(value, 1, "%");
            text += " LIKE ";
            break;
        case kStartsWith:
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

void TSQLSearchGenerator::AppendConjunction(CText& text, uint32_t code) const {
    if (code == FourCC("and ")) text += " AND ";
    if (code == FourCC("or  ")) text += " OR ";
}

void TSQLSearchGenerator::AppendNullTest(CText& text, uint32_t operatorCode) const {
    text += operatorCode == FourCC("isnt") || operatorCode == kIsNotNull ? " IS NOT " : " IS ";
    text += "NULL";
}

// Only qualifiers outside quoted literals are rewritten, and only where a name starts: a value such as
// 'Customers.x' stays what the user compares with, and a table whose name ends in another's keeps its own.
void TSQLSearchGenerator::ReplaceQualifiers(CText& text) const {
    for (uint32_t a = 0; a < aliases_.GetCount(); ++a) {
        const TTableAlias& entry = aliases_.GetAt(a);
        CText pattern = entry.fullName;
        pattern += ".";
        CText replacement = entry.alias;
        replacement += ".";
        const char* source = text.GetText();
        const uint32_t count = text.GetCharacterCount();
        CText rewritten;
        bool quoted = false;
        for (uint32_t i = 0; i < count;) {
            if (source[i] == quote_) quoted = !quoted;
            const bool startsName = i == 0 || !IsIdentifierByte(source[i - 1]);
            if (!quoted && startsName && MatchesAt(text, i, pattern)) {
                rewritten += replacement;
                i += pattern.GetCharacterCount();
                continue;
            }
            rewritten.AppendChar(source[i]);
            ++i;
        }
        text = rewritten;
    }
}
