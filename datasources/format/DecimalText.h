#pragma once
// Decimal numbers to and from text as the "C" locale writes them, whatever locale the user runs under.

#include <string>
#include <string_view>

// printf's "%.*f" of the value.
std::string FormatFixed(double value, int decimals);
// printf's "%.*g" of the value.
std::string FormatGeneral(double value, int significantDigits);

// The value of a whole text of the form [-]digits[.digits][(e|E)[+|-]digits] (at least one digit before
// the exponent), as strtod reads it: too large gives an infinity, too small 0. False for any other text.
bool ParseDecimal(std::string_view text, double& value);

// strtod's reading of a whole text, trailing white space allowed: leading white space, a sign, the decimal
// forms above, "inf" and "nan". False when the text holds anything else.
bool ParseFloatingText(std::string_view text, double& value);
