#pragma once

#include "foundation/Text.h"

class CTagIterator;
class TRequestContext;

// Reads a named attribute, removes a second pair of surrounding quotes and expands it as an attribute
// value; false, value empty, when the tag does not have it.
bool ReadUnquotedExpanded(const CTagIterator& tag, const char* name, int32_t position, CText& value,
                          TRequestContext& context);
