#pragma once

#include <cstdint>

class CText;

// Compares two values as the CALC evaluator of a request does: -1, 0 or 1, as numbers when both read
// completely as numbers (with the request's decimal, currency and thousands characters), else as texts.
class IValueComparer {
  public:
    virtual ~IValueComparer() = default;

    virtual int32_t CompareValues(const CText& a, const CText& b) = 0;
};
