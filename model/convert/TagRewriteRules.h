#pragma once

#include "foundation/Text.h"

// Helpers of the rewrite of previous-version tags into the current syntax. The rule for whole tags is
// CV3TagsConverter::ConvertOldTags, which needs the converter's column list and message queue.

// Renames the old scope variables (doc$globalKey, sys$globalLife, ...) to their current names, ignoring
// case; true when the text changed.
bool RenameOldScopeVariables(CText& text);

// Old comparisons wrote a wildcard after the closing quote ('abc'*); the current syntax expects it inside
// ('abc*'). True when the text was changed.
bool MoveTrailingWildcard(CText& text);

// Rewrites an old @IF condition such as x=a into the current form "'x' = 'a'": one-letter operands are
// quoted and the whole condition is enclosed in quotes. True when an operand was quoted.
bool ConvertIfExpression(CText& expression);
