#pragma once

#include "shell/services/ActionTreeServices.h"

#include <cstdint>

class TQuerySpecification;

// The one table of the action types 1 to 24 (-1 is the application file at the root of the tree).
struct ActionTypeInfo {
    int32_t type;
    int32_t nameId;      // string of the display name
    const char* name;    // the display name; new actions are named after it
    int32_t commandId;   // palette and insert command (its string: status text and tool tip)
    uint32_t kind;       // type code of the specification
    int32_t templateId;  // editor template; 0 for none, 106 shows the Results HTML page instead
    int32_t image;       // node image in the action tree
    bool usesDataSource;
};

inline constexpr int32_t kRootActionType = -1;
inline constexpr int32_t kFirstActionType = action_type::kSearch;
inline constexpr int32_t kLastActionType = action_type::kNewRecordBuilder;
// The Results type's template, which has no editor window.
inline constexpr int32_t kResultsHtmlTemplate = 106;

// The entry of a type, null outside 1 to 24.
const ActionTypeInfo* FindActionType(int32_t type);
// The type of a specification's kind; kinds not in the table, 'null' and 'cntr' give Results (8).
int32_t ActionTypeFromKind(uint32_t kind);
// The node image of a type: 0 for the root and unknown types.
int32_t ActionTypeImage(int32_t type);
// The node image of an action with its specification: End Transaction by commit or rollback, File by its
// mode, every other action (and one without specification) by its type.
int32_t ActionImage(int32_t type, const TQuerySpecification* specification);
// A new specification of the type's class; a plain specification for an unknown type, null for the root.
TQuerySpecification* NewSpecificationForType(int32_t type);
