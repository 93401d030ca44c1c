#include "model/SpecificationFactory.h"

#include <new>

#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "model/specs/SearchSpecification.h"
#include "model/specs/TransactionSpecifications.h"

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
    {FourCC("bgnt"), Make<TTransOpenSpecification>},   {FourCC("cntr"), Make<TContainerSpecification>},
    {FourCC("cust"), Make<TCustomSpecification>},      {FourCC("dele"), Make<TDeleteSpecification>},
    {FourCC("endt"), Make<TTransCloseSpecification>},  {FourCC("grop"), Make<TGroupSpecification>},
    {FourCC("igrp"), Make<TInsertGroupSpecification>}, {FourCC("insr"), Make<TInsertSpecification>},
    {FourCC("null"), Make<TNullSpecification>},        {FourCC("sgrp"), Make<TSearchGroupSpecification>},
    {FourCC("srch"), Make<TSearchSpecification>},      {FourCC("updt"), Make<TUpdateSpecification>},
};

}  // namespace

TNullSpecification::~TNullSpecification() = default;

TQuerySpecification* CreateSpecification(uint32_t typeCode) {
    for (const SpecificationClass& row : kSpecificationClasses) {
        if (row.typeCode == typeCode) return row.make();
    }
    return Make<TQuerySpecification>();
}
