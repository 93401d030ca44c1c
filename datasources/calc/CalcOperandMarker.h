#pragma once

class CText;

// Marker byte around each operand of a marked expression.
inline constexpr char CalcOperandMarker = '\x01';
// Placeholders of escaped quotes and backslashes inside a marked string, turned back by the evaluator.
inline constexpr char CalcEscapedApostrophe = '\x02';
inline constexpr char CalcEscapedQuote = '\x03';
inline constexpr char CalcEscapedBackslash = '\x04';

// Prepares a CALC expression or condition for the expansion of its meta tags and variables: wraps every
// meta tag, every "@@" variable (with its index) and every quoted string in marker bytes, so that a value
// substituted there, whatever its characters, stays one operand for the evaluator. Quoted strings lose
// their quotes; escaped quotes and backslashes inside them become placeholder bytes. An expression that is
// a single operand as a whole comes out without markers, to be evaluated as an expression in its own right.
void MarkCalcOperands(CText& text);
