#pragma once

#include <cstdint>
#include <string_view>

// Compares two values as the CALC evaluator of a request does: -1, 0 or 1, as numbers when both read
// completely as numbers (with the request's decimal, currency and thousands characters), else as texts.
class IValueComparer {
  public:
    virtual ~IValueComparer() = default;

    virtual int32_t CompareValues(std::string_view a, std::string_view b) = 0;
};
