#include "model/SpecificationFactory.h"

#include <new>

#include "model/ContainerSpecification.h"
#include "model/FourCC.h"

namespace {

template <class Specification>
TQuerySpecification* Make() {
    return new (std::nothrow) Specification();
}

struct SpecificationClass {
    uint32_t typeCode;
    TQuerySpecification* (*make)();
};

// One row per action class; every code not listed gives the plain base class.
constexpr SpecificationClass kSpecificationClasses[] = {
    {FourCC("cntr"), Make<TContainerSpecification>},
    {FourCC("grop"), Make<TGroupSpecification>},
    {FourCC("null"), Make<TNullSpecification>},
};

}  // namespace

TNullSpecification::~TNullSpecification() = default;

TQuerySpecification* CreateSpecification(uint32_t typeCode) {
    for (const SpecificationClass& row : kSpecificationClasses) {
        if (row.typeCode == typeCode) return row.make();
    }
    return Make<TQuerySpecification>();
}
