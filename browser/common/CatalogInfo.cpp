#include "browser/common/CatalogInfo.h"

namespace {

QString Qualified(const QString& qualifier, const QString& name) {
    return qualifier.isEmpty() ? name : qualifier + QLatin1Char('.') + name;
}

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

CTableInfo::CTableInfo(const CTableInfo* other) {
    if (other == nullptr) return;
    name_ = other->name_;
    owner_ = other->owner_;
    type_ = other->type_;
}

QString CTableInfo::GetQualifiedName() const {
    return Qualified(owner_, name_);
}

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

void SplitQualifiedName(QString& text, QString& qualifier) {
    qualifier.clear();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) return;
    qualifier = text.left(point);
    text = text.mid(point + 1);
}

void SplitQualifiedIdentifier(QString& text, QString& qualifier) {
    qualifier.clear();
    if (IsIdentifierText(text)) SplitQualifiedName(text, qualifier);
}

bool IsIdentifierText(const QString& text) {
    return std::all_of(text.begin(), text.end(), IsIdentifierCharacter);
}
