/*
 * Holds tables and columns of a catalog, stores them in an archive and splits dotted names. A
 * table writes its texts and a column count, then a class tag and the items of each column;
 * loading reads the same order. Loads fill local values first and take them over after the last
 * read succeeds. Both halves of a Serialize must change together, because the archive carries no
 * item names.
 */
#include "browser/common/CatalogInfo.h"

#include "browser/common/Archive.h"

namespace {

QString Qualified(const QString& qualifier, const QString& name) {
    return qualifier.isEmpty() ? name : qualifier + QLatin1Char('.') + name;
}

constexpr char kColumnClassName[] = "CColumnInfo";
// Bytes of the shortest stored column with its class tag: tag, four empty texts, three integers.
constexpr qsizetype kShortestStoredColumn = 2 + 4 * 1 + 4 + 4 + 2 + 2;

bool IsIdentifierCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.';
}

}  // namespace

CColumnInfo::CColumnInfo(const CColumnInfo* other) {
    if (other == nullptr) return;
    *this = *other;
    treeItem_ = nullptr;
}

CColumnInfo& CColumnInfo::CopyFrom(const CColumnInfo* other) {
    if (other == nullptr) return *this;
    // The assignment below overwrites every member, so the two that must survive are set aside
    // first.
    const QString valueText = valueText_;
    void* const treeItem = treeItem_;
    *this = *other;
    valueText_ = valueText;
    treeItem_ = treeItem;
    return *this;
}

QString CColumnInfo::GetQualifiedName() const {
    return Qualified(qualifier_, tableName_);
}

bool CColumnInfo::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteString(name_);
        archive.WriteInt32(typeCode_);
        archive.WriteString(tableName_);
        archive.WriteString(qualifier_);
        archive.WriteInt32(length_);
        archive.WriteUInt16(static_cast<uint16_t>(nullsAllowed_));
        archive.WriteUInt16(static_cast<uint16_t>(primaryKey_));
        archive.WriteString(title_);
        return true;
    }
    CColumnInfo loaded;
    uint16_t nullsAllowed = 0, primaryKey = 0;
    if (!archive.ReadString(loaded.name_) || !archive.ReadInt32(loaded.typeCode_) ||
        !archive.ReadString(loaded.tableName_) || !archive.ReadString(loaded.qualifier_) ||
        !archive.ReadInt32(loaded.length_) || !archive.ReadUInt16(nullsAllowed) ||
        !archive.ReadUInt16(primaryKey) || !archive.ReadString(loaded.title_))
        return false;
    loaded.nullsAllowed_ = nullsAllowed;
    loaded.primaryKey_ = primaryKey;
    // The archive holds neither value text nor tree item, so CopyFrom keeps this column's own
    // instead of the defaults in loaded.
    CopyFrom(&loaded);
    return true;
}

CTableInfo::CTableInfo(const CTableInfo* other) {
    if (other == nullptr) return;
    name_ = other->name_;
    owner_ = other->owner_;
    type_ = other->type_;
}

QString CTableInfo::GetQualifiedName() const {
    return Qualified(owner_, name_);
}

bool CTableInfo::Serialize(CArchive& archive) {
    if (archive.IsStoring()) {
        archive.WriteString(name_);
        archive.WriteString(owner_);
        archive.WriteString(type_);
        archive.WriteCount(static_cast<uint32_t>(columns_.size()));
        for (const auto& column : columns_) {
            archive.WriteObjectTag(kColumnClassName, 0);
            column->Serialize(archive);
        }
        return true;
    }
    QString name, owner, type;
    uint32_t count = 0;
    // The shortest column takes 2 + 4 + 12 = 18 bytes, so with 40 bytes left a count of 3 (54
    // bytes) is refused before reserve allocates for it.
    if (!archive.ReadString(name) || !archive.ReadString(owner) || !archive.ReadString(type) ||
        !archive.ReadCount(count, kShortestStoredColumn))
        return false;
    std::vector<std::unique_ptr<CColumnInfo>> columns;
    columns.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        auto column = std::make_unique<CColumnInfo>();
        if (!archive.ReadObjectTag(kColumnClassName, 0) || !column->Serialize(archive)) return false;
        columns.push_back(std::move(column));
    }
    name_ = name;
    owner_ = owner;
    type_ = type;
    // This frees the earlier columns, so pointers to them end here.
    columns_ = std::move(columns);
    return true;
}

// The column must not be null, since Serialize and SetColumnQualifiers dereference it. The
// returned pointer survives growth of the vector, which moves only the owning pointers.
CColumnInfo* CTableInfo::AddColumn(std::unique_ptr<CColumnInfo> column) {
    columns_.push_back(std::move(column));
    return columns_.back().get();
}

std::unique_ptr<CColumnInfo> CTableInfo::TakeColumn(size_t index) {
    if (index >= columns_.size()) return nullptr;
    std::unique_ptr<CColumnInfo> column = std::move(columns_[index]);
    columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(index));
    return column;
}

void CTableInfo::SetColumnQualifiers() {
    for (const auto& column : columns_) column->SetQualifier(owner_);
}

// "a.b.c" gives qualifier "a" and text "b.c". The arguments must be different strings, because
// qualifier is cleared before text is searched.
void SplitQualifiedName(QString& text, QString& qualifier) {
    qualifier.clear();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) return;
    qualifier = text.left(point);
    text = text.mid(point + 1);
}

// A text with another character, such as "a.b + 1", stays whole and leaves qualifier empty.
void SplitQualifiedIdentifier(QString& text, QString& qualifier) {
    qualifier.clear();
    if (IsIdentifierText(text)) SplitQualifiedName(text, qualifier);
}

bool IsIdentifierText(const QString& text) {
    return std::all_of(text.begin(), text.end(), IsIdentifierCharacter);
}
