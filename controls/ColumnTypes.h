#pragma once

#include <cstdint>

// How the criteria and value grids treat a column by its type code (or row kind): numeric columns take
// unquoted values, text-like ones the text operators. A type that is neither (dates, times, raw bytes,
// unknown) is quoted like text but offered only the operators of numbers.
bool IsNumericColumnType(int32_t typeCode);
// Text types, custom columns and variables.
bool IsTextLikeColumnType(int32_t typeCode);
bool IsSeparatorColumnType(int32_t typeCode);
