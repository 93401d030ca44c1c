#pragma once

#include "foundation/Text.h"

// Quoting of values written into meta tags and CALC conditions. A quote character inside a value would
// end the value early, so quotes are written as the tags "<@SQ>" and "<@DQ>" instead; a value that holds
// a meta tag is left alone, because its quotes belong to the tag.

// Replaces every single quote by "<@SQ>" and every double quote by "<@DQ>" when the text holds no meta
// tag. Of a text enclosed in quotes only the inside is treated and the enclosing quotes stay. True when
// something was replaced.
bool EscapeQuotesAsTags(CText& text);

// A tag value given in quotes has the quotes inside it escaped; any other value is left as it is. True
// when something was replaced.
bool EscapeQuotedTagValue(CText& value);

// Makes text one single-quoted operand: an empty text becomes '', enclosing quotes are replaced by single
// ones, and quotes inside are escaped unless the text holds a meta tag.
void QuoteCalcOperand(CText& text);
