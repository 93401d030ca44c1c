#pragma once

#include <cstdint>

// The server's error numbers with their message and hint, compiled into the program.
// Fills the five outputs from the first row with this number and returns true. On a
// miss the numbers become 0, message and hint null, a "RESOURCE" line goes to the
// diagnostic log when it is switched on, and false is returned.
bool FindError(int32_t number, int32_t* firstNumber, int32_t* errorClass, int32_t* secondNumber,
               const char** message, const char** hint);
