/*
 * Keeps named values in a list searched from the front, so lookups take time in proportion to its
 * length. Adding, setting and merging all go through Find, which keeps non-null names unique. A
 * null name matches nothing, so attributes without a name are appended each time and cannot be
 * looked up.
 */
#include "foundation/AttributeList.h"

#include <cstring>

Attribute::Attribute(const char* name, const char* value) : name_(name), value_(value ? value : "") {}

bool Attribute::NameEquals(const char* name) const {
    return name && GetName() && std::strcmp(GetName(), name) == 0;
}

void Attribute::SetValue(const char* text) {
    value_ = text ? text : "";
}

char* Attribute::CopyValue(char* buffer, size_t n) const {
    const char* value = GetValue() ? GetValue() : "";
    // With n = 3, "value" gives length 3 and the NUL lands in buffer[3], the last of the n + 1
    // bytes.
    const size_t length = strnlen(value, n);
    std::memcpy(buffer, value, length);
    buffer[length] = '\0';
    return buffer;
}

bool Attribute::operator<(const Attribute& other) const {
    // Two null names are equivalent: neither sorts before the other, as a strict ordering
    // requires.
    if (!GetName() || !other.GetName()) return !GetName() && other.GetName();
    return std::strcmp(GetName(), other.GetName()) < 0;
}

int32_t AttributeList::AddIfAbsent(const char* name, const char* value) {
    return AddIfAbsent(Attribute(name, value));
}

int32_t AttributeList::AddIfAbsent(const Attribute& attribute) {
    if (Find(attribute.GetName())) return 0;
    attributes_.Append(attribute);
    return 1;
}

void AttributeList::Set(const char* name, const char* value) {
    if (Attribute* attribute = Find(name)) {
        attribute->SetValue(value);
    } else {
        AddIfAbsent(name, value);
    }
}

const char* AttributeList::GetValue(const char* name) const {
    const Attribute* attribute = Find(name);
    return attribute ? attribute->GetValue() : nullptr;
}

Attribute* AttributeList::Find(const char* name) {
    // The cast only gives back the write access that this non-const list already grants.
    return const_cast<Attribute*>(static_cast<const AttributeList*>(this)->Find(name));
}

const Attribute* AttributeList::Find(const char* name) const {
    for (ListIterators<const Attribute> it(attributes_); !it.AtEnd(); it.Next()) {
        if (it.Current().NameEquals(name)) return &it.Current();
    }
    return nullptr;
}

int32_t AttributeList::Contains(const char* name) const {
    return Find(name) ? 1 : 0;
}

int32_t AttributeList::MergeFrom(const AttributeList& other) {
    for (ListIterators<const Attribute> it(other.attributes_); !it.AtEnd(); it.Next()) {
        // The search includes attributes appended earlier in this loop, so if the other list
        // repeats a name, its last value wins.
        if (Attribute* own = Find(it.Current().GetName())) {
            own->SetValue(it.Current().GetValue());
        } else {
            attributes_.Append(it.Current());
        }
    }
    return 1;
}

Attribute& AttributeList::GetAt(uint32_t position) {
    return ListIterators<Attribute>(attributes_).GetAt(position);
}

const Attribute& AttributeList::GetAt(uint32_t position) const {
    return ListIterators<const Attribute>(attributes_).GetAt(position);
}

uint32_t AttributeList::GetCount() const {
    // Counts by walking the whole list on each call, so keep the result rather than asking again
    // in a loop condition.
    uint32_t count = 0;
    for (ListIterators<const Attribute> it(attributes_); !it.AtEnd(); it.Next()) ++count;
    return count;
}
