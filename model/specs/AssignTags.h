#pragma once

#include "foundation/Text.h"

// The @ASSIGN tags an Assign action keeps as its results HTML: one tag per assignment, made from the same
// fields as its rows, so that the editor and a change made without it store the same text.

// The fields of one assignment as the tag takes them.
struct AssignTagFields {
    CText name;
    CText value;
    CText scope;
    CText expiry;  // whole minutes from its first character on
    CText path;
    CText domain;
    bool secure = false;
};

// Appends the tag of one assignment: the name and value as quoted operands, the value's lines ended by bare
// CRs; a cookie's attributes follow its value.
void AppendAssignTag(const AssignTagFields& fields, CText& tags);
