#pragma once
// An array of object pointers. The base array never runs the objects' destructors: DeleteAll hands every
// non-null pointer to DeleteElement, which here only frees the memory. Arrays of objects that own
// resources use COwningObjectArray (or their own DeleteElement).

#include <cstdint>

#include "foundation/DynamicArray.h"

class CObjectArray : public CDynamicArray {
  public:
    CObjectArray() : CDynamicArray(sizeof(void*)) {}
    // Frees the pointer storage only.
    ~CObjectArray() override = default;

    // Appends the pointer; returns the index, or -1 when no room could be made.
    int32_t Add(void* object) { return CDynamicArray::Add(&object); }
    // The pointer, or null when the index is out of range.
    void* GetAt(uint32_t index) const;

    // Every non-null element goes to DeleteElement, then the array is emptied. Returns the former count.
    uint32_t DeleteAll();

    // Frees the object's memory without running a destructor.
    virtual void DeleteElement(void* object);
};

// An array that owns objects of one type: DeleteElement, DeleteAll and the destructor run their
// destructors. It cannot be copied, since two arrays would delete the same objects.
template <typename T>
class COwningObjectArray : public CObjectArray {
  public:
    COwningObjectArray() = default;
    COwningObjectArray(const COwningObjectArray&) = delete;
    COwningObjectArray& operator=(const COwningObjectArray&) = delete;
    ~COwningObjectArray() override { DeleteAll(); }

    // Takes ownership of the object.
    int32_t Add(T* object) { return CObjectArray::Add(object); }
    T* GetAt(uint32_t index) const { return static_cast<T*>(CObjectArray::GetAt(index)); }

    void DeleteElement(void* object) override { delete static_cast<T*>(object); }
};
