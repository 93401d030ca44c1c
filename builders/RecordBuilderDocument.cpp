#include "builders/RecordBuilderDocument.h"

#include "browser/common/CatalogInfo.h"
#include "builders/BuilderActions.h"
#include "builders/ColumnInfo.h"
#include "builders/ModelTexts.h"
#include "builders/PageInfo.h"
#include "controls/RecordFields.h"
#include "foundation/TextArray.h"
#include "model/TagIterator.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "platform/ModelText.h"
#include "model/specs/SearchSpecification.h"
#include "shell/services/SnippetServices.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <algorithm>
#include <functional>

namespace {

QString Quoted(QString name) {
    QuoteIdentifier(name);
    return name;
}

QString Unquoted(QString name) {
    StripMatchingQuotes(name);
    return name;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const char* QuoteFlag(bool quote) {
    return quote ? kRecordTrue : kRecordFalse;
}

// A fixed value whose column the request carries: entered as it stands, read from the SQL action's result
// or from the client and server values (the dates and times are the server's at insert time).
bool RequestCarries(const CNRFormColumnInfo& column) {
    const int32_t kind = column.fixedValueKind;
    return column.userEnters != 0 || kind == kValueEntered || kind == kSqlStatement ||
           (kind >= kClientName && kind <= kMethod);
}

// Each column tag of the HTML in text order: its byte range and the column name it stands for (empty
// when it names none). @COL counts the catalog's columns from 1; @COLUMN names one, qualified or not.
void ForEachColumnTag(
    const CText& html, const CTableInfo& table,
    const std::function<void(int32_t start, int32_t length, const QString& column)>& visit) {
    CText text = html;
    CTagIterator tags(text);
    CText prefix("@COL"), first, second, third;
    while (tags.FindTagWithArguments(prefix, first, second, third)) {
        QString name;
        const QString tag = TextToString(prefix);
        const QString attribute = TextToString(first);
        if (SameName(tag, QStringLiteral("@COL"))) {
            bool number = false;
            const uint32_t position = attribute.toUInt(&number);
            if (number && position >= 1 && position <= table.Columns().size())
                name = table.Columns()[position - 1]->GetName();
        } else if (SameName(tag, QStringLiteral("@COLUMN"))) {
            name = attribute;
            QString qualifier;
            SplitQualifiedIdentifier(name, qualifier);
        }
        visit(static_cast<int32_t>(tags.GetTagStart() - text.GetText()), tags.tagLength, name);
        prefix = "@COL";
    }
}

}  // namespace

CRecordBuilderDocument::CRecordBuilderDocument() : CRecordBuilderDocument(ApplicationSnippetView()) {}

CRecordBuilderDocument::CRecordBuilderDocument(const ISnippetView* snippets) : form(snippets) {}

QString CRecordBuilderDocument::GetTableName() const {
    if (form.columns.empty()) return QString();
    const CNRFormColumnInfo& first = *form.columns.front();
    return first.GetQualifier().isEmpty() ? first.GetTableName()
                                          : first.GetQualifier() + QLatin1Char('.') + first.GetTableName();
}

const CTableInfo* CRecordBuilderDocument::GetTableColumns() const {
    const QString name = GetTableName();
    return name.isEmpty() ? nullptr : FindCurrentTable(name);
}

bool CRecordBuilderDocument::IsPrimaryKeyColumn(const CColumnInfo& column) {
    const CColumnInfo* found =
        FindCurrentColumn(Unquoted(column.GetQualifiedName()), Unquoted(column.GetName()));
    return found != nullptr && found->IsPrimaryKey();
}

bool CRecordBuilderDocument::ResponseNeedsSearch() const {
    const CTableInfo* table = GetTableColumns();
    if (table == nullptr) return false;
    bool needed = false;
    ForEachColumnTag(NewModelText(form.responseHtml), *table, [&](int32_t, int32_t, const QString& name) {
        bool named = false;
        for (const auto& column : form.columns) {
            if (!SameName(column->GetColumnName(), name)) continue;
            named = true;
            if (!RequestCarries(*column)) needed = true;
        }
        if (!named) needed = true;
    });
    return needed;
}

bool CRecordBuilderDocument::PrimaryKeysKnown() const {
    const CTableInfo* table = GetTableColumns();
    if (table == nullptr) return false;
    bool anyKey = false;
    for (const auto& key : table->Columns()) {
        if (!IsPrimaryKeyColumn(*key)) continue;
        anyKey = true;
        if (std::none_of(form.columns.begin(), form.columns.end(), [&](const auto& column) {
                return SameName(column->GetColumnName(), key->GetName());
            }))
            return false;
        for (const auto& column : form.columns)
            if (SameName(column->GetColumnName(), key->GetName()) && column->userEnters == 0 &&
                column->fixedValueKind == kSqlExpression)
                return false;
    }
    return anyKey;
}

QStringList CRecordBuilderDocument::MakeSqlActionNames() const {
    QStringList names, used;
    for (const auto& column : form.columns) {
        if (column->userEnters != 0 || column->fixedValueKind != kSqlStatement) {
            names.append(QString());
            continue;
        }
        names.append(NextSqlActionName(column->GetColumnName(), used));
    }
    return names;
}

QString CRecordBuilderDocument::ColumnValue(size_t index, const QStringList& fieldNames,
                                            const QStringList& sqlActionNames) const {
    const CNRFormColumnInfo& column = *form.columns[index];
    const auto at = static_cast<qsizetype>(index);
    if (column.userEnters != 0) return QStringLiteral("<@ARG ") + fieldNames.value(at) + QLatin1Char('>');
    if (column.fixedValueKind == kSqlStatement)
        return QStringLiteral("<@ACTIONRESULT ") + sqlActionNames.value(at) + QStringLiteral(" 1>");
    if (column.fixedValueKind >= kCurrentTimeStamp && column.fixedValueKind <= kMethod)
        return FixedValueMetaTag(column.fixedValueKind);
    return column.fixedValue;
}

QString CRecordBuilderDocument::QuotedTableName() const {
    return Quoted(OwnerQualifiedTableName(GetTableName()));
}

std::unique_ptr<TInsertSpecification> CRecordBuilderDocument::MakeInsertSpec(
    const QString& name, const QStringList& sqlActionNames) const {
    auto insert = std::make_unique<TInsertSpecification>();
    insert->SetName(NewModelText(name));
    const QString table = QuotedTableName();
    CTextArray tables;
    tables.Add(new CText(NewModelText(table)));
    insert->SetTables(&tables);
    const QStringList fieldNames = form.FieldNames();
    CValueArray values;
    CColumnInfoArray catalog;
    for (size_t i = 0; i < form.columns.size(); ++i) {
        const CNRFormColumnInfo& column = *form.columns[i];
        // A visitor's entry is always quoted unless numeric; only a fixed SQL expression goes in bare.
        const bool bare = column.userEnters == 0 && column.fixedValueKind == kSqlExpression;
        ValueRecord record{};
        WriteField(record.column, Quoted(column.GetColumnName()));
        WriteField(record.value, ColumnValue(i, fieldNames, sqlActionNames));
        WriteField(record.nullIfEmpty, QLatin1String(kRecordFalse));
        WriteField(record.flagText, QLatin1String(kRecordFalse));
        WriteField(record.quoteValue,
                   QLatin1String(QuoteFlag(!bare && !IsUnquotedType(column.GetTypeCode()))));
        values.Add(record);
        AddFieldValue(catalog, table, column.GetColumnName(), column.GetTypeCode());
    }
    insert->SetValues(&values);
    insert->SetColumnInfo(&catalog);
    insert->SetCommit(1);
    return insert;
}

QString CRecordBuilderDocument::SubstituteResponseColumns(const QStringList& sqlActionNames) const {
    const CTableInfo* table = GetTableColumns();
    if (table == nullptr) return form.responseHtml;
    // Worked on as UTF-8 bytes throughout: the column values are spliced in as UTF-8 and the whole is read
    // back as UTF-8, so a response page that windows-1252 could hold keeps its non-ASCII characters.
    CText html;
    CStringToText(form.responseHtml, html, TextEncoding::Utf8);
    const QStringList fieldNames = form.FieldNames();
    QByteArray result;
    int32_t copied = 0;
    ForEachColumnTag(html, *table, [&](int32_t start, int32_t length, const QString& name) {
        result.append(html.GetText() + copied, start - copied);
        copied = start + length;
        for (size_t i = 0; i < form.columns.size(); ++i) {
            const CNRFormColumnInfo& column = *form.columns[i];
            if (!SameName(column.GetColumnName(), name) ||
                !(column.userEnters != 0 || column.fixedValueKind != kSqlExpression))
                continue;
            result.append(ColumnValue(i, fieldNames, sqlActionNames).toUtf8());
            break;
        }
    });
    result.append(html.GetText() + copied, static_cast<qsizetype>(html.GetLength()) - copied);
    return QString::fromUtf8(result);
}

std::unique_ptr<TQuerySpecification> CRecordBuilderDocument::MakeResponseSpec(
    const QString& name, const QStringList& sqlActionNames) const {
    if (!ResponseNeedsSearch())
        return MakeResultsSpec(name, NewModelText(SubstituteResponseColumns(sqlActionNames)));
    auto search = std::make_unique<TSearchSpecification>();
    search->SetName(NewModelText(name));
    const QString table = QuotedTableName();
    CTextArray tables;
    tables.Add(new CText(NewModelText(table)));
    search->SetTables(&tables);
    const QStringList fieldNames = form.FieldNames();
    CCriteriaArray criteria;
    CSearchColumnArray selected;
    CColumnInfoArray catalog;
    for (const auto& each : GetTableColumns()->Columns()) {
        const QString column = Quoted(each->GetName());
        if (IsPrimaryKeyColumn(*each)) {
            CriterionRecord record{};
            WriteField(record.conjunction, QLatin1String(kAndConjunction));
            WriteField(record.operatorCode, QStringLiteral("iseq"));
            WriteField(record.column, column);
            WriteField(record.table, table);
            const auto first = std::find_if(form.columns.begin(), form.columns.end(), [&](const auto& c) {
                return SameName(c->GetColumnName(), each->GetName());
            });
            if (first != form.columns.end())
                WriteField(record.value,
                           ColumnValue(size_t(first - form.columns.begin()), fieldNames, sqlActionNames));
            WriteField(record.includeIfEmpty, QLatin1String(kRecordFalse));
            WriteField(record.quoteValue, QLatin1String(QuoteFlag(!IsUnquotedType(each->GetTypeCode()))));
            criteria.Add(record);
        }
        SelectColumnRecord select{};
        WriteField(select.column, column);
        WriteField(select.table, table);
        selected.Add(select);
        AddFieldValue(catalog, table, column, each->GetTypeCode());
    }
    search->SetCriteria(&criteria);
    search->SetSelectColumns(&selected);
    search->SetColumnInfo(&catalog);
    const CText one("1");
    search->SetMaxMatches(&one);
    search->SetResultsHtml(NewModelText(form.responseHtml));
    return search;
}
