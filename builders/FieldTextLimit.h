#pragma once

#include "platform/ModelText.h"

#include <QString>

class QLineEdit;

// The texts of a builder's form fields are stored in fixed record fields; their edits take no more than a
// field keeps, so what the user sees is what is stored.

// The bytes a text field of a builder record keeps (the field's last byte ends the text).
inline constexpr int kRecordTextBytes = 127;

// The bytes the text takes when stored in the encoding (as UTF-8 when the encoding cannot hold it).
int StoredByteCount(const QString& text, TextEncoding encoding);
// The longest start of the text, ending at a character boundary, that takes at most the bytes.
QString CutToStoredBytes(const QString& text, int maxBytes, TextEncoding encoding);
// Keeps the edit's text within the bytes: typed or pasted text is cut to what still fits (a cut is told as
// in the fields limited by length, with the bytes for the limit), and a text already in the edit is cut to
// them.
void LimitEditToStoredBytes(QLineEdit* edit, TextEncoding encoding, int maxBytes = kRecordTextBytes);
