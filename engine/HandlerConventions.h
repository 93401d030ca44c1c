#pragma once
// Helpers every tag handler shares.

#include <cstdint>

#include "foundation/Text.h"

class TRequestContext;

// The scope name ("user", "local", "cookie", "domain") of a scope given as one of the request's keys; any
// other scope as it is.
CText ScopeKeyToScopeName(const CText& scope, TRequestContext& context);

// Records a successful assignment for the debug listing when the log level is above 2: "scope$name" (or
// the name alone) to the value, "[Array]" for an array.
void RecordAssignment(TRequestContext& context, int16_t status, const CText& scope, const CText& name,
                      const CText& value, bool isArray);
