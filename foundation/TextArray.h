#pragma once

#include <cstdint>

#include "foundation/ObjectArray.h"
#include "foundation/Text.h"

// An array of heap texts (any CText subclass). It owns its texts only through DeleteAll, which
// deletes each through its virtual destructor; destroying the array frees only the pointers.
class CTextArray : public CObjectArray {
  public:
    int32_t Add(CText* text) { return CObjectArray::Add(text); }
    CText* GetAt(uint32_t index) const { return static_cast<CText*>(CObjectArray::GetAt(index)); }

    void DeleteElement(void* text) override { delete static_cast<CText*>(text); }
};
