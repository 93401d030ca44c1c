#pragma once

#include <string>
#include <string_view>

class CText;

// Marker byte around each operand of a marked expression.
inline constexpr char CalcOperandMarker = '\x01';
// Placeholders of escaped quotes and backslashes inside a marked string, turned back by the evaluator.
inline constexpr char CalcEscapedApostrophe = '\x02';
inline constexpr char CalcEscapedQuote = '\x03';
inline constexpr char CalcEscapedBackslash = '\x04';
// A value written into a marked expression is data: each of its bytes that would read as a marker, a
// placeholder, this escape byte, the start of an array reference or a trailing wildcard becomes this byte
// followed by the byte plus CalcValueEscapeOffset, which the evaluator reads back.
inline constexpr char CalcValueEscape = '\x05';
inline constexpr char CalcValueEscapeOffset = '@';
// A value's '*' at the end of an operand: a star, never the wildcard.
inline constexpr char kEscapedStar[] = {CalcValueEscape, '*' + CalcValueEscapeOffset};

// Prepares a CALC expression or condition for the expansion of its meta tags and variables: wraps every
// meta tag, every "@@" variable (with its index) and every quoted string in marker bytes, so that a value
// substituted there, whatever its characters, stays one operand for the evaluator. Quoted strings lose
// their quotes; escaped quotes and backslashes inside them become placeholder bytes. An expression that is
// a single operand as a whole comes out without markers, to be evaluated as an expression in its own right.
void MarkCalcOperands(CText& text);

// Whether EscapeCalcValue would change value.
bool CalcValueNeedsEscapes(std::string_view value);
// Escapes a value's bytes for a marked expression, so that it stays the one operand it stands in.
void EscapeCalcValue(CText& value);
// Appends value to text escaped as EscapeCalcValue escapes it.
void AppendCalcValue(CText& text, std::string_view value);
// Whether a marked operand's text ends with a value's escaped '*', which is no wildcard.
bool EndsWithEscapedStar(std::string_view marked);
// Whether a marked text holds placeholders or escapes that ReadMarkedBytes turns back.
bool HoldsMarkedEscapes(std::string_view marked);
// The bytes a marked text stands for: placeholders become the quote or backslash they hold the place of,
// escapes the value's byte. A marker stays a marker.
std::string ReadMarkedBytes(std::string_view marked);
