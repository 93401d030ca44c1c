#pragma once

#include <cstdint>

#include "model/QuerySpecification.h"

// The Results action's class, made for the type code 'null'; it behaves as the base class in all.
class TNullSpecification : public TQuerySpecification {
  public:
    ~TNullSpecification() override;
};

// A new, empty specification of the class of an action type code, owned by the caller: the one place
// that knows every action class. 'glob' gives a plain TQuerySpecification (type 'null'); a code it does not
// know gives an action that keeps that code and its items. Null only when memory runs out.
TQuerySpecification* CreateSpecification(uint32_t typeCode);
