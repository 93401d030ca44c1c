/*
 * Holds a query row's column, table and owner as separate texts, so setters split and unquote what
 * they are given and GetQualifiedName joins table and owner again. Join rows differ: each side
 * keeps its table as one text, which QualifyTableNames extends with the owner found in the
 * catalog. A row's type code and table decide whether its column text is interpreted at all.
 */
#include "controls/QueryPartInfo.h"

#include "browser/common/CatalogInfo.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

namespace {

// Gives the side's table the owner of its column in the current catalog when it names none.
void QualifySide(QString& table, const QString& column) {
    // The split works on a copy, so a table that already names its owner stays untouched.
    QString bare = table, owner;
    SplitQualifiedName(bare, owner);
    if (!owner.isEmpty()) return;
    const CColumnInfo* found = FindCurrentColumn(table, column);
    if (found != nullptr && !found->GetQualifier().isEmpty())
        table = QStringLiteral("%1.%2").arg(found->GetQualifier(), table);
}

}  // namespace

void CColumnBaseInfo::SetColumnName(const QString& text) {
    columnName_ = Unquoted(text);
}

void CColumnBaseInfo::SetQualifiedName(const QString& text) {
    QString table = Unquoted(text), owner;
    SplitQualifiedName(table, owner);
    tableName_ = table;
    // The first owner wins: "b.t" given to a row owned by "a" yields a.t.
    if (owner_.isEmpty()) owner_ = owner;
}

void CColumnBaseInfo::SetQualifier(const QString& text) {
    owner_ = Unquoted(text);
}

void CColumnBaseInfo::SetStoredNames(const QString& column, const QString& table, const QString& owner) {
    columnName_ = column;
    tableName_ = table;
    owner_ = owner;
}

QString CColumnBaseInfo::GetQualifiedName() const {
    return owner_.isEmpty() ? tableName_ : owner_ + QLatin1Char('.') + tableName_;
}

void CColumnBaseInfo::CopyFromCatalogColumn(const CColumnInfo* column) {
    if (column == nullptr) return;
    owner_ = column->GetQualifier();
    tableName_ = column->GetTableName();
    columnName_ = column->GetName();
    typeCode_ = column->GetTypeCode();
}

void CColumnBaseInfo::ClearTable() {
    tableName_.clear();
    owner_.clear();
}

void COrderInfo::SetSelectedColumnName(const QString& name) {
    selectedColumn_ = Unquoted(name);
}

void CJoinInfo::QualifyTableNames() {
    QualifySide(leftTable_, leftColumn_);
    QualifySide(rightTable_, rightColumn_);
}

int32_t GetColumnRowKind(const CColumnBaseInfo* row) {
    if (row == nullptr) return -1;
    // A row with a table but no known type returns -1 here, whatever its column text looks like.
    if (row->GetTypeCode() != -1 || !row->GetTableName().isEmpty()) return row->GetTypeCode();
    const QString name = row->GetColumnName();
    if (name.isEmpty()) return int32_t(FourCC("!SEP"));
    if (name.startsWith(QLatin1String("<@")) && name.endsWith(QLatin1Char('>')))
        return int32_t(FourCC("!VAR"));
    return int32_t(FourCC("!CST"));
}
