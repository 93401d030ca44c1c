#pragma once
// Writing the fixed-width text fields of the model's records, as the editors write them.

#include <cstddef>

#include "foundation/Text.h"
#include "model/ApplicationFileFormat.h"

template <size_t N>
void Put(char (&field)[N], const char* text) {
    WriteTextField(field, N, CText(text));
}
