#pragma once

#include <QString>

// Operators of criteria and conditions: a four-character code stored in specifications and a display text
// from the string table.

// The code of the first operator whose display text equals the text exactly; the text itself when none
// does (an empty text and "User Enters" included).
QString OperatorCodeFromName(const QString& name);
// The display text of the operator whose code is the text's first four characters; the text itself for
// anything else.
QString OperatorNameFromCode(const QString& code);
