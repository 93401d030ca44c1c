/*
 * Turns a four-character type code into a newly allocated action object. A constant table pairs
 * each known code with a function that builds the matching class, and CreateSpecification looks
 * the code up there. A code without a row still gives an object, one that is handed the code
 * itself. Nothing here keeps the pointer that is returned, and it is null when memory runs out.
 */
#include "model/SpecificationFactory.h"

#include <new>

#include "model/ContainerSpecification.h"
#include "model/FourCC.h"
#include "model/specs/AssignSpecification.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/DllSpecification.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/JavaSpecification.h"
#include "model/specs/JumpNodeSpecifications.h"
#include "model/specs/LoopSpecifications.h"
#include "model/specs/MailSpecification.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "model/specs/ScriptSpecification.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "model/specs/SearchSpecification.h"
#include "model/specs/TransactionSpecifications.h"
#include "model/specs/UnknownTypeSpecification.h"

namespace {

// Gives every class a builder of the same signature, so that the table can hold them side by side.
// A class used here must derive from TQuerySpecification and be constructible without arguments.
template <class Specification>
TQuerySpecification* Make() {
    return new (std::nothrow) Specification();
}

// Holds a function rather than an object, so nothing is built until a row is chosen.
struct SpecificationClass {
    uint32_t typeCode;
    TQuerySpecification* (*make)();
};

// One row per action class; 'glob' is the old global action, a plain Results action.
constexpr SpecificationClass kSpecificationClasses[] = {
    {FourCC("adll"), Make<TNTQuerySpecification>},
    {FourCC("aevt"), Make<TUnixQuerySpecification>},
    {FourCC("asgn"), Make<TAssignSpecification>},
    {FourCC("bgnt"), Make<TTransOpenSpecification>},
    {FourCC("bran"), Make<TBranchSpecification>},
    {FourCC("brek"), Make<TBreakSpecification>},
    {FourCC("brfa"), Make<TBranchFalseSpecification>},
    {FourCC("brtr"), Make<TBranchTrueSpecification>},
    {FourCC("cntr"), Make<TContainerSpecification>},
    {FourCC("cust"), Make<TCustomSpecification>},
    {FourCC("dele"), Make<TDeleteSpecification>},
    {FourCC("elif"), Make<TElseifSpecification>},
    {FourCC("else"), Make<TElseSpecification>},
    {FourCC("endt"), Make<TTransCloseSpecification>},
    {FourCC("flvt"), Make<TFileQuerySpecification>},
    {FourCC("forl"), Make<TForSpecification>},
    {FourCC("glob"), Make<TQuerySpecification>},
    {FourCC("goto"), Make<TControlFlowSpecification>},
    {FourCC("grop"), Make<TGroupSpecification>},
    {FourCC("if  "), Make<TIfSpecification>},
    {FourCC("igrp"), Make<TInsertGroupSpecification>},
    {FourCC("insr"), Make<TInsertSpecification>},
    {FourCC("jvvt"), Make<TJavaQuerySpecification>},
    {FourCC("mail"), Make<TEmailSpecification>},
    {FourCC("null"), Make<TNullSpecification>},
    {FourCC("scrp"), Make<TScriptSpecification>},
    {FourCC("sgrp"), Make<TSearchGroupSpecification>},
    {FourCC("srch"), Make<TSearchSpecification>},
    {FourCC("stop"), Make<TStopSpecification>},
    {FourCC("updt"), Make<TUpdateSpecification>},
    {FourCC("whil"), Make<TWhileSpecification>},
};

}  // namespace

TNullSpecification::~TNullSpecification() = default;

TQuerySpecification* CreateSpecification(uint32_t typeCode) {
    // Codes are compared as whole 32-bit values, so the two spaces in "if  " count. A null from
    // the row's builder is returned as it is and does not fall through to the unknown type.
    for (const SpecificationClass& row : kSpecificationClasses) {
        if (row.typeCode == typeCode) return row.make();
    }
    // Only this class is passed the code, since the builders in the table take no argument.
    return new (std::nothrow) TUnknownTypeSpecification(typeCode);
}
