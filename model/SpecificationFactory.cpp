#include "model/SpecificationFactory.h"

#include <new>

#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/specs/AssignSpecification.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/JumpNodeSpecifications.h"
#include "model/specs/LoopSpecifications.h"
#include "model/specs/MailSpecification.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "model/specs/ScriptSpecification.h"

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
    {FourCC("aevt"), Make<TUnixQuerySpecification>},
    {FourCC("asgn"), Make<TAssignSpecification>},
    {FourCC("bran"), Make<TBranchSpecification>},
    {FourCC("brek"), Make<TBreakSpecification>},
    {FourCC("brfa"), Make<TBranchFalseSpecification>},
    {FourCC("brtr"), Make<TBranchTrueSpecification>},
    {FourCC("cntr"), Make<TContainerSpecification>},
    {FourCC("elif"), Make<TElseifSpecification>},
    {FourCC("else"), Make<TElseSpecification>},
    {FourCC("flvt"), Make<TFileQuerySpecification>},
    {FourCC("forl"), Make<TForSpecification>},
    {FourCC("goto"), Make<TControlFlowSpecification>},
    {FourCC("grop"), Make<TGroupSpecification>},
    {FourCC("if  "), Make<TIfSpecification>},
    {FourCC("mail"), Make<TEmailSpecification>},
    {FourCC("null"), Make<TNullSpecification>},
    {FourCC("scrp"), Make<TScriptSpecification>},
    {FourCC("stop"), Make<TStopSpecification>},
    {FourCC("whil"), Make<TWhileSpecification>},
};

}  // namespace

TNullSpecification::~TNullSpecification() = default;

TQuerySpecification* CreateSpecification(uint32_t typeCode) {
    for (const SpecificationClass& row : kSpecificationClasses) {
        if (row.typeCode == typeCode) return row.make();
    }
    return Make<TQuerySpecification>();
}
