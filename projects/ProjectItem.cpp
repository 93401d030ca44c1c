/*
 * Takes byte snapshots of a document's editable properties, which compare field by field to reveal
 * edits, and keeps a project's properties in an ordered list. Adding, finding and removing share
 * one linear, case-insensitive search. The list owns its entries, so a pointer it hands out dies
 * once its entry is removed or replaced.
 */
#include "projects/ProjectItem.h"

#include "foundation/Text.h"
#include "model/QueryDocument.h"

#include <algorithm>

namespace {

// The result is a copy that ends at the first NUL; a null text gives empty bytes.
QByteArray Bytes(const CText& text) {
    return QByteArray(text.GetText() ? text.GetText() : "");
}

template <typename Getter>
QByteArray Property(const TQueryDocument& document, Getter getter) {
    CText text;
    (document.*getter)(text);
    return Bytes(text);
}

}  // namespace

ProjectDocumentProperties ProjectDocumentProperties::Of(const TQueryDocument& document) {
    ProjectDocumentProperties properties;
    properties.debug = document.IsDebugEnabled();
    properties.author = Property(document, &TQueryDocument::GetAuthor);
    properties.title = Property(document, &TQueryDocument::GetTitle);
    properties.version = Property(document, &TQueryDocument::GetVersion);
    properties.comment = Property(document, &TQueryDocument::GetComment);
    properties.astSignature = Property(document, &TQueryDocument::GetAstSignature);
    return properties;
}

CProjectItem::CProjectItem(const QString& name, const QString& path) : name(name), path(path) {}

// Defined here because deleting the owned TQueryDocument needs its complete type, which the header
// only forward-declares.
CProjectItem::~CProjectItem() = default;

int CPropertyList::Add(std::unique_ptr<CProjectProperty> property) {
    if (!property) return 0;
    // With A, B and C held, adding "b" leaves A, C, b and returns 3.
    if (auto entry = FindEntry(property->name); entry != properties_.end()) properties_.erase(entry);
    properties_.push_back(std::move(property));
    return int(properties_.size());
}

std::vector<std::unique_ptr<CProjectProperty>>::iterator CPropertyList::FindEntry(const QString& name) {
    return std::find_if(properties_.begin(), properties_.end(), [&name](const auto& property) {
        return property->name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

const CProjectProperty* CPropertyList::Find(const QString& name) const {
    auto entry = const_cast<CPropertyList*>(this)->FindEntry(name);
    return entry == properties_.end() ? nullptr : entry->get();
}

const QString* CPropertyList::GetValue(const QString& name) const {
    // A null QString compares equal to an empty one, so unchecked it could match a property with
    // an empty name.
    const CProjectProperty* property = name.isNull() ? nullptr : Find(name);
    return property ? &property->value : nullptr;
}

int CPropertyList::Remove(const QString& name) {
    auto entry = FindEntry(name);
    if (entry == properties_.end()) return 0;
    properties_.erase(entry);
    return 1;
}
