#pragma once

#include <QList>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class CArchive;

// One column of a data source's catalog (or a dragged row carried as one).
class CColumnInfo {
  public:
    CColumnInfo() = default;
    // A copy of the other column (a default column for null); the tree item is not copied.
    explicit CColumnInfo(const CColumnInfo* other);

    // Everything but the value text and the tree item; nothing for null.
    CColumnInfo& CopyFrom(const CColumnInfo* other);

    QString GetName() const { return name_; }
    int32_t GetTypeCode() const { return typeCode_; }
    QString GetTableName() const { return tableName_; }
    QString GetQualifier() const { return qualifier_; }
    QString GetTitle() const { return title_; }
    QString GetValueText() const { return valueText_; }
    int32_t GetLength() const { return length_; }
    bool AllowsNulls() const { return nullsAllowed_ != 0; }
    bool IsPrimaryKey() const { return primaryKey_ != 0; }
    // The column's table: "qualifier.table", or the table alone without a qualifier.
    QString GetQualifiedName() const;
    // Stores or loads everything but the value text and the tree item. A failed load leaves the column as
    // it was and returns false.
    bool Serialize(CArchive& archive);

    void SetName(const QString& name) { name_ = name; }
    void SetTypeCode(int32_t code) { typeCode_ = code; }
    void SetTableName(const QString& name) { tableName_ = name; }
    void SetQualifier(const QString& qualifier) { qualifier_ = qualifier; }
    void SetTitle(const QString& title) { title_ = title; }
    void SetValueText(const QString& text) { valueText_ = text; }
    void SetLength(int32_t length) { length_ = length; }
    void SetNullsAllowed(bool allowed) { nullsAllowed_ = allowed ? 1 : 0; }
    void SetPrimaryKey(bool key) { primaryKey_ = key ? 1 : 0; }
    void* GetTreeItem() const { return treeItem_; }
    void SetTreeItem(void* item) { treeItem_ = item; }

  private:
    QString name_;
    // Four-character type code of the catalog; -1 when unknown.
    int32_t typeCode_ = -1;
    QString tableName_;
    // The owner of the table when two tables of one name must be told apart; empty otherwise.
    QString qualifier_;
    QString title_;
    // A free text carried with a dragged row (an assignment's value).
    QString valueText_;
    int32_t length_ = 0;
    int32_t nullsAllowed_ = 1;
    int32_t primaryKey_ = 0;
    // The node of the data-source browser showing the column; never copied.
    void* treeItem_ = nullptr;
};

// One table or view of a catalog with its columns, which it owns.
class CTableInfo {
  public:
    CTableInfo() = default;
    // Name, owner and type of the other table (a default table for null); no columns, no tree item.
    explicit CTableInfo(const CTableInfo* other);
    CTableInfo(const CTableInfo&) = delete;
    CTableInfo& operator=(const CTableInfo&) = delete;

    QString GetName() const { return name_; }
    QString GetOwner() const { return owner_; }
    QString GetType() const { return type_; }
    void SetName(const QString& name) { name_ = name; }
    void SetOwner(const QString& owner) { owner_ = owner; }
    void SetType(const QString& type) { type_ = type; }
    // "owner.table", or the name alone without an owner.
    QString GetQualifiedName() const;
    // Stores or loads name, owner, type and the columns (not the tree item). A failed load leaves the table
    // and its columns as they were and returns false.
    bool Serialize(CArchive& archive);

    const std::vector<std::unique_ptr<CColumnInfo>>& Columns() const { return columns_; }
    CColumnInfo* AddColumn(std::unique_ptr<CColumnInfo> column);
    // Takes a column out of the table; the caller owns it.
    std::unique_ptr<CColumnInfo> TakeColumn(size_t index);
    void DeleteColumns() { columns_.clear(); }
    // Every column names its table by the table's owner.
    void SetColumnQualifiers();
    void* GetTreeItem() const { return treeItem_; }
    void SetTreeItem(void* item) { treeItem_ = item; }

  private:
    QString name_;
    QString owner_;
    // "TABLE", "VIEW", "SYNONYM" as the data source reports it.
    QString type_;
    std::vector<std::unique_ptr<CColumnInfo>> columns_;
    void* treeItem_ = nullptr;
};

// "qualifier.name" split at the first point: the part before goes to qualifier, text keeps the rest;
// without a point text stays and qualifier is empty.
void SplitQualifiedName(QString& text, QString& qualifier);
// As SplitQualifiedName, but only for a text of letters, digits, '_' and '.'.
void SplitQualifiedIdentifier(QString& text, QString& qualifier);
// Every character an ASCII letter, a digit, '_' or '.'; true for an empty text.
bool IsIdentifierText(const QString& text);

// The tables of one data source, in catalog order.
using TableList = std::vector<std::unique_ptr<CTableInfo>>;
