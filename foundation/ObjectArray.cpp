/*
 * Reads pointers from an untyped array and frees them through the overridable DeleteElement.
 */
#include "foundation/ObjectArray.h"

#include <new>

void* CObjectArray::GetAt(uint32_t index) const {
    // Stays null when the index is out of range.
    void* object = nullptr;
    CDynamicArray::GetAt(index, &object);
    return object;
}

uint32_t CObjectArray::DeleteAll() {
    const uint32_t count = GetCount();
    for (uint32_t index = 0; index < count; ++index) {
        if (void* object = GetAt(index)) DeleteElement(object);
    }
    RemoveAll();
    return count;
}

void CObjectArray::DeleteElement(void* object) {
    ::operator delete(object);
}
