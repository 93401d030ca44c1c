/*
 * Maps between the numbers of action types, the four-character kinds of their specifications and
 * the images of their tree nodes, and makes specifications for new actions. One constant table
 * answers the lookups: by type through a direct index, by kind through a search. Where the type
 * alone does not settle the image, ActionImage looks at the specification first and falls back on
 * the table.
 */
#include "actions/ActionTypes.h"
#include "shell/services/ActionTreeServices.h"

#include "model/FourCC.h"
#include "model/QuerySpecification.h"
#include "model/SpecificationFactory.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/FileSpecification.h"
#include "model/specs/LoopSpecifications.h"
#include "model/specs/TransactionSpecifications.h"

#include <array>

namespace {

// Four spaces, a filled code rather than zero.
constexpr uint32_t kBlankEventCode = FourCC("    ");

// Rows must stay in type order without gaps, since FindActionType uses type - 1 as the index: type
// 8 reads index 7, the Results row. A row inserted or moved on its own would give other types the
// wrong entry.
constexpr std::array<ActionTypeInfo, 24> kActionTypes{{
    {action_type::kSearch, 63554, "Search", 32821, FourCC("srch"), 108, 2, true},
    {action_type::kInsert, 63552, "Insert", 32822, FourCC("insr"), 110, 4, true},
    {action_type::kUpdate, 63556, "Update", 32823, FourCC("updt"), 111, 6, true},
    {action_type::kDelete, 63551, "Delete", 32824, FourCC("dele"), 109, 8, true},
    {action_type::kDirectDbms, 63550, "Direct DBMS", 32825, FourCC("cust"), 113, 10, true},
    {action_type::kBeginTransaction, 63592, "Begin_Transaction", 32826, FourCC("bgnt"), 141, 12, true},
    {action_type::kEndTransaction, 63593, "End_Transaction", 32827, FourCC("endt"), 142, 14, false},
    {action_type::kResults, 63553, "Results", 32828, FourCC("null"), kResultsHtmlTemplate, 20, false},
    {action_type::kMail, 63560, "Mail", 32829, FourCC("mail"), 400, 22, false},
    {action_type::kFile, 63596, "File", 32830, FourCC("flvt"), 143, 24, false},
    {action_type::kScript, 63562, "Script", 32831, FourCC("scrp"), 401, 32, false},
    {action_type::kExternal, 63559, "External", 32832, FourCC("aevt"), 115, 34, false},
    {action_type::kAssign, 63561, "Assign", 32833, FourCC("asgn"), 146, 36, false},
    {action_type::kGroup, 63558, "Group", 32834, FourCC("grop"), 0, 38, false},
    {action_type::kIf, 63566, "If", 32835, FourCC("if  "), 144, 40, false},
    {action_type::kElseIf, 63567, "Elseif", 32836, FourCC("elif"), 144, 42, false},
    {action_type::kElse, 63568, "Else", 32837, FourCC("else"), 144, 44, false},
    {action_type::kWhileLoop, 63563, "While Loop", 32838, FourCC("whil"), 402, 46, false},
    {action_type::kForLoop, 63564, "For Loop", 32839, FourCC("forl"), 403, 48, false},
    {action_type::kBreak, 63565, "Break", 32840, FourCC("brek"), 0, 50, false},
    {action_type::kBranch, 63549, "Branch", 32841, FourCC("bran"), 107, 52, false},
    {action_type::kReturn, 63555, "Return", 32842, FourCC("stop"), 0, 54, false},
    {action_type::kSearchBuilder, 63594, "Search_Builder", 32843, FourCC("sgrp"), 105, 56, true},
    {action_type::kNewRecordBuilder, 63595, "New_Record_Builder", 32844, FourCC("igrp"), 112, 58, true},
}};

// The two other kinds of External actions.
constexpr uint32_t kExternalKinds[] = {FourCC("adll"), FourCC("jvvt")};

// Images of End Transaction by its end action and of File by its mode.
constexpr int32_t kCommitImage = 16;
// Together with 16 for commit this fills the gap the table leaves between End_Transaction (14) and
// Results (20).
constexpr int32_t kRollbackImage = 18;
// The three file images, 26, 28 and 30, lie between the table's File (24) and Script (32).
constexpr int32_t kReadFileImage = 26;
constexpr int32_t kWriteFileImage = 28;
constexpr int32_t kDeleteFileImage = 30;

}  // namespace

const ActionTypeInfo* FindActionType(int32_t type) {
    // The range check comes before the index is formed; the root's -1 would otherwise turn into a
    // huge size_t.
    if (type < kFirstActionType || type > kLastActionType) return nullptr;
    return &kActionTypes[static_cast<size_t>(type - 1)];
}

// The table is searched first, then the extra External kinds. The result is a type from the table
// in each case, so FindActionType finds an entry for it. Different kinds can share a type: 'aevt',
// 'adll' and 'jvvt' all give External, so the kind cannot be recovered from the type.
int32_t ActionTypeFromKind(uint32_t kind) {
    for (const ActionTypeInfo& info : kActionTypes) {
        if (info.kind == kind) return info.type;
    }
    for (uint32_t external : kExternalKinds) {
        if (external == kind) return action_type::kExternal;
    }
    return action_type::kResults;
}

int32_t ActionTypeImage(int32_t type) {
    const ActionTypeInfo* info = FindActionType(type);
    return info != nullptr ? info->image : 0;
}

// The class of the specification decides, not the type passed in. A null specification fails both
// casts and ends at the type's image.
int32_t ActionImage(int32_t type, const TQuerySpecification* specification) {
    if (const auto* end = dynamic_cast<const TTransCloseSpecification*>(specification); end != nullptr) {
        return end->IsCommit() ? kCommitImage : kRollbackImage;
    }
    if (const auto* file = dynamic_cast<const TFileQuerySpecification*>(specification); file != nullptr) {
        switch (file->mode) {
            case file_mode::kRead:
                return kReadFileImage;
            // Append and write-new share the write image, 28.
            case file_mode::kWrite:
            case file_mode::kAppend:
            case file_mode::kWriteNew:
                return kWriteFileImage;
            case file_mode::kDelete:
                return kDeleteFileImage;
            default:
                // A mode not listed leaves the switch and gets the type's image, which is 24 for
                // File.
                break;
        }
    }
    return ActionTypeImage(type);
}

TQuerySpecification* NewSpecificationForType(int32_t type) {
    if (type == kRootActionType) return nullptr;
    const ActionTypeInfo* info = FindActionType(type);
    // A type outside the table, such as 0 or 25, becomes a 'null' specification, the same kind as
    // Results. The two casts below then decide by the class that was created, so other classes are
    // returned as CreateSpecification made them.
    TQuerySpecification* specification = CreateSpecification(info != nullptr ? info->kind : FourCC("null"));
    // A new External action calls a library until the user picks another kind; its event is still blank.
    if (auto* external = dynamic_cast<TExternalQuerySpecification*>(specification); external != nullptr) {
        external->SetEventClass(kBlankEventCode);
        external->SetEventId(kBlankEventCode);
        external->SetKind(kDllPlatform);
    }
    // A new For loop counts from 1 in steps of 1, as its editor shows: stored, since an editor closed
    // without an edit stores nothing, and an empty step would never end the loop.
    if (auto* loop = dynamic_cast<TForSpecification*>(specification); loop != nullptr) {
        loop->Start() = "1";
        loop->Increment() = "1";
    }
    return specification;
}
