#pragma once

#include <cstdint>

class CText;
class TRequestContext;
struct ActionTreeNode;

// Steps of the server's action walk shared by the control-flow actions.

// True when the walk arrives at node from one of node's children (a body or branch has finished).
bool ArrivesFromChild(const ActionTreeNode* node, const ActionTreeNode* from);
// True when node holds a Break action.
bool HoldsBreak(const ActionTreeNode* node);
// The first child of node, or its parent when it has none (a body missing from an unchecked tree is left
// at once).
ActionTreeNode* FirstChildOrParent(ActionTreeNode* node);

// Expands every meta tag of text for the request; nothing without a context. The script option is handed
// to the tag handlers.
void ExpandRequestTags(TRequestContext* context, CText& text, bool scriptOption);

// Evaluates a condition text with the request's CALC evaluator: true when the evaluation succeeds and its
// result is not "0". The result is a text, so anything but exactly "0" holds; an evaluation error does not.
bool ConditionHolds(TRequestContext* context, const CText& condition);

// A number read from the start of a text as an unsigned 32-bit value and taken as signed, so "-3" is -3;
// 0 when the text does not start with a number.
int32_t TextToLong(const CText& text);

// A variable of a scope through the request's server state; an unset variable (or no server state) reads
// as the empty text.
void GetRequestVariable(TRequestContext* context, const CText& name, const char* scope, CText& value);
void AssignRequestVariable(TRequestContext* context, const CText& name, const char* scope,
                           const CText& value);
