#pragma once

#include <cstdint>

// The display text of a four-letter comparison code, which is also the symbol written into a condition
// text: "=" for iseq, "!=" isnt, ">" gthn, ">=" gteq, "<" lthn, "<=" lteq, and "" for every other code
// (the emptiness tests iemp and nemp have no symbol).
const char* OperatorText(uint32_t code);

// The same for a code held as text, as in the operator field of a condition row; a text that is not
// exactly four characters long has no symbol.
const char* OperatorText(const char* code);
