/*
 * Holds the columns of the search, record-list and detail pages and answers what the page writers
 * ask about them. Columns sit in a keyed store beside a separate order list; ColumnsInOrder()
 * joins the two, and the field names, table lists and key count are built from its result. Key
 * columns to send with a page come from the current catalog by way of the table list, which has to
 * be filled before keys are collected or checked. Field names pass through a fresh TUniqueNames
 * for each list, so clashes are settled in column order.
 */
#include "builders/PageInfo.h"

#include "browser/common/CatalogInfo.h"
#include "builders/BuilderActions.h"
#include "builders/ModelTexts.h"
#include "builders/resources/BuilderIds.h"
#include "platform/WindowMessages.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <algorithm>

namespace {

// Built-in builder templates of the Search Builder's pages.
constexpr int32_t kDeleteResponseSnippet = 6400;
constexpr int32_t kFormFooterSnippet = 6401;
constexpr int32_t kFormHeaderSnippet = 6402;
constexpr int32_t kNoMatchesSnippet = 6403;
constexpr int32_t kNextPreviousSnippet = 6404;
constexpr int32_t kDetailHeaderSnippet = 6405;
constexpr int32_t kDetailFooterSnippet = 6406;
constexpr int32_t kListFooterSnippet = 6407;
constexpr int32_t kListHeaderSnippet = 6408;
constexpr int32_t kUpdateResponseSnippet = 6409;

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Appends the table of every column the filter accepts, once (ignoring case).
template <class Filter>
void AppendTables(const QList<TColumnInfo*>& columns, QStringList& list, Filter accept) {
    for (const TColumnInfo* column : columns) {
        const QString table = column->GetQualifiedTableName();
        if (accept(*column) && !table.isEmpty() && !StringListContainsNoCase(list, table)) list.append(table);
    }
}

}  // namespace

// ---- TInfoBase ----

TInfoBase::TInfoBase(const ISnippetView* snippets, int32_t headerSnippet, int32_t footerSnippet)
    : headerHtml(SnippetText(snippets, headerSnippet)),
      footerHtml(SnippetText(snippets, footerSnippet)),
      noRecordsHtml(SnippetText(snippets, kNoMatchesSnippet)) {}

// Titles must differ between tables, while columns of one table may share a title. A new name can
// clash with a column already passed, so the scan repeats until a whole pass finds no clash. If
// other tables hold "Name" and "Name1", adding "Name" first becomes "Name1", clashes again on the
// second pass and ends as "Name2". The caller owns the column that is returned, if there is one.
std::unique_ptr<TColumnInfo> TInfoBase::AddColumn(std::unique_ptr<TColumnInfo> column, int32_t key) {
    const QString original = column->fieldTitle;
    const QString table = column->GetQualifiedTableName();
    QString name = original;
    for (int32_t counter = 1;; ++counter) {
        bool conflict = false;
        columns.ForEach([&](int32_t, const TColumnInfo* stored) {
            if (!SameName(stored->GetQualifiedTableName(), table) && SameName(stored->fieldTitle, name)) {
                name = original + QString::number(counter);
                conflict = true;
            }
            return true;
        });
        if (!conflict) break;
    }
    column->fieldTitle = name;
    return columns.Set(key, std::move(column));
}

TColumnInfo* TInfoBase::FindColumn(const QString& qualifiedTable, const QString& column, int32_t* key) const {
    TColumnInfo* found = nullptr;
    columns.ForEach([&](int32_t each, TColumnInfo* stored) {
        if (!SameName(stored->GetQualifiedTableName(), qualifiedTable) ||
            !SameName(stored->columnName, column))
            return true;
        found = stored;
        // The key is written only on a match, so after a null result the caller's variable keeps
        // its old value. Returning false ends the walk.
        if (key != nullptr) *key = each;
        return false;
    });
    return found;
}

bool TInfoBase::HasCatalogColumn(const CColumnInfo& catalogColumn) const {
    return FindColumn(catalogColumn.GetQualifiedName(), catalogColumn.GetName()) != nullptr;
}

bool TInfoBase::IsKeyInCatalog(const TColumnInfo& column) {
    // The names may carry quotes, which are taken off for the catalog lookup. A column the catalog
    // does not know counts as no key.
    const CColumnInfo* found =
        FindCurrentColumn(Unquoted(column.GetQualifiedTableName()), Unquoted(column.columnName));
    return found != nullptr && found->IsPrimaryKey();
}

int32_t TInfoBase::CountKeyColumns() const {
    // The same column can stand on a page more than once; each table and column pair is counted
    // once, ignoring case. Only keys placed on the page count here, unlike in CollectKeyColumns().
    QStringList seen;
    for (const TColumnInfo* column : ColumnsInOrder()) {
        const QString pair = column->GetQualifiedTableName() + QLatin1Char('.') + column->columnName;
        if (IsKeyInCatalog(*column) && !StringListContainsNoCase(seen, pair)) seen.append(pair);
    }
    return static_cast<int32_t>(seen.size());
}

// The order is that of the table list and, within a table, of the catalog; it fixes the position
// numbers in the key arguments. Each entry is a new object owned by the list, apart from the
// page's own columns. Tables missing from the catalog are passed over.
void TInfoBase::CollectKeyColumns(KeyColumnList& list) const {
    for (const QString& name : tables) {
        const CTableInfo* table = FindCurrentTable(name);
        if (table == nullptr) continue;
        for (const auto& column : table->Columns())
            if (column->IsPrimaryKey()) list.push_back(std::make_unique<TColumnInfo>(*column));
    }
}

void TInfoBase::CollectKeyColumnsOfTable(const QString& qualifiedTable, KeyColumnList& list) const {
    KeyColumnList all;
    CollectKeyColumns(all);
    for (auto& column : all)
        if (IsSameTable(column->GetQualifiedTableName(), qualifiedTable)) list.push_back(std::move(column));
}

// Returns 0 when every table has a primary key and 1 otherwise, naming the first table that fails.
// A table missing from the catalog fails too. An empty table list also gives 1, but with an empty
// name, so the caller can tell the two cases apart.
int32_t TInfoBase::CheckPrimaryKeys(QString& tableWithoutKeys) const {
    tableWithoutKeys.clear();
    if (tables.isEmpty()) return 1;
    for (const QString& name : tables) {
        const CTableInfo* table = FindCurrentTable(name);
        const bool hasKey =
            table != nullptr && std::any_of(table->Columns().begin(), table->Columns().end(),
                                            [](const auto& column) { return column->IsPrimaryKey(); });
        if (!hasKey) {
            tableWithoutKeys = name;
            return 1;
        }
    }
    return 0;
}

bool TInfoBase::AnyUpdatable() const {
    const QList<TColumnInfo*> all = ColumnsInOrder();
    return std::any_of(all.begin(), all.end(),
                       [](const TColumnInfo* column) { return column->allowUpdate != 0; });
}

void TInfoBase::GetUpdatableTables(QStringList& list) const {
    AppendTables(ColumnsInOrder(), list, [](const TColumnInfo& column) { return column.allowUpdate != 0; });
}

void TInfoBase::GetAllTables(QStringList& list) const {
    AppendTables(ColumnsInOrder(), list, [](const TColumnInfo&) { return true; });
}

void TInfoBase::SetTables(const QStringList& list) {
    // Emptied before the argument is read, so the argument must not be this object's own table
    // list.
    tables.clear();
    for (const QString& name : list)
        if (!name.isEmpty()) tables.append(name);
}

QList<TColumnInfo*> TInfoBase::ColumnsInOrder() const {
    QList<TColumnInfo*> ordered;
    // The order list is expected to hold one key for each stored column, as the column count
    // bounds the loop. A key without a stored column is skipped.
    for (int32_t i = 0; i < columns.GetCount(); ++i)
        if (TColumnInfo* column = columns.Find(columnOrder.GetKey(i))) ordered.append(column);
    return ordered;
}

// ---- the three pages ----

TSearchInfo::TSearchInfo(const ISnippetView* snippets)
    : TInfoBase(snippets, kFormHeaderSnippet, kFormFooterSnippet) {}

QStringList TSearchInfo::FieldNames() const {
    // With one table the bare column name is enough; with several, the form name is used instead.
    const bool multipleTables = tables.size() > 1;
    QStringList names;
    TUniqueNames unique;
    for (const TColumnInfo* column : ColumnsInOrder())
        names.append(unique.Take(HTMLNameOf(multipleTables ? column->GetFormName() : column->columnName)));
    return names;
}

TRecordsInfo::TRecordsInfo(const ISnippetView* snippets, int32_t maximumRows)
    : TInfoBase(snippets, kListHeaderSnippet, kListFooterSnippet),
      maximumRows(maximumRows),
      nextPreviousHtml(SnippetText(snippets, kNextPreviousSnippet)) {
    // Set in the body because pageFormat is a member of the base class, which the initializer list
    // cannot reach.
    pageFormat.border = QStringLiteral("1");
}

TSortColumn* TRecordsInfo::FindSortColumn(const QString& qualifiedTable, const QString& column,
                                          int32_t* key) const {
    TSortColumn* found = nullptr;
    sortColumns.ForEach([&](int32_t each, TSortColumn* sort) {
        // Sort entries without a column cannot match and are passed over.
        if (sort->column == nullptr || !SameName(sort->column->GetQualifiedTableName(), qualifiedTable) ||
            !SameName(sort->column->columnName, column))
            return true;
        found = sort;
        if (key != nullptr) *key = each;
        return false;
    });
    return found;
}

TDetailsInfo::TDetailsInfo(const ISnippetView* snippets)
    : TInfoBase(snippets, kDetailHeaderSnippet, kDetailFooterSnippet),
      deleteResponseHtml(SnippetText(snippets, kDeleteResponseSnippet)),
      updateResponseHtml(SnippetText(snippets, kUpdateResponseSnippet)) {}

QStringList TDetailsInfo::UpdateFieldNames() const {
    const bool multipleTables = tables.size() > 1;
    QStringList names;
    TUniqueNames unique;
    // The filter comes before Take(), so a read-only column uses up no name and cannot cause an
    // updatable one to be numbered.
    for (const TColumnInfo* column : ColumnsInOrder())
        if (column->allowUpdate != 0)
            names.append(
                unique.Take(HTMLNameOf(multipleTables ? column->GetFormName() : column->columnName)));
    return names;
}

// Gives a free name back unchanged and numbers the later requests for it: "id" three times yields
// "id", "id_1" and "id_2". If "id_1" is then asked for itself, it counts as taken and becomes
// "id_1_1".
QString TUniqueNames::Take(const QString& base) {
    if (!IsTaken(base)) {
        takenAsAsked_.insert(base);
        return base;
    }
    // No other base makes this base's numbered names, so only names asked for can be in the way.
    int& number = lastNumber_[base];
    // Numbered names are not put in the set; the counter alone records them. If "id" and "id_1"
    // were both asked for, a second "id" steps over 1 and gets "id_2".
    QString name;
    do name = base + QLatin1Char('_') + QString::number(++number);
    while (takenAsAsked_.contains(name));
    return name;
}

bool TUniqueNames::IsTaken(const QString& name) const {
    if (takenAsAsked_.contains(name)) return true;
    // A numbered name: its base, "_" and a number as it is written, without a leading zero.
    const qsizetype separator = name.lastIndexOf(QLatin1Char('_'));
    // Without a "_" the separator is -1 and this view covers the whole name; the test below turns
    // that case away.
    const QStringView digits = QStringView(name).mid(separator + 1);
    if (separator < 0 || digits.isEmpty() || digits.front() == QLatin1Char('0') ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= '0' && c <= '9'; }))
        return false;
    bool fits = false;
    const int number = digits.toInt(&fits);
    // A number up to the base's counter has been given out or stepped over. With the counter for
    // "id" at 2, "id_2" is taken, while "id_3" and "id_02" are free. A number too large for an int
    // cannot have been made here. Reading with value() adds no entry for an unknown base.
    return fits && number <= lastNumber_.value(name.left(separator), 0);
}

bool IsSameTable(const QString& first, const QString& second) {
    if (SameName(first, second)) return true;
    const CTableInfo* table = FindCurrentTable(Unquoted(first));
    // Two spellings also match when both lead to the same catalog entry, as a name with and
    // without its owner can. The null test keeps two unknown tables from comparing equal.
    return table != nullptr && table == FindCurrentTable(Unquoted(second));
}

QString OwnerQualifiedTableName(const QString& name) {
    QString table = name, qualifier;
    // Works on the copies, leaving the bare table name in one and the owner in the other, so the
    // name can still be returned as given. For a table "orders" owned by "sales", "orders" becomes
    // "sales.orders"; a name that already has an owner, or that the catalog does not know, comes
    // back unchanged.
    SplitQualifiedName(table, qualifier);
    if (!qualifier.isEmpty()) return name;
    const CTableInfo* found = FindCurrentTable(table);
    if (found == nullptr || found->GetOwner().isEmpty()) return name;
    return found->GetOwner() + QLatin1Char('.') + table;
}
