#pragma once

#include <QString>

class CActionMatch;
class CActionWindow;
class CText;
class QWidget;

// The text fields of the form editors: stored texts shown in single- and multi-line edits and stored back,
// found ranges shown, and replacements made undoably. A field is a QLineEdit or a QPlainTextEdit.

// Shows the stored text; multi-line texts end their lines with a bare CR when stored.
void ShowStoredText(QWidget* field, const CText& text, bool storedWithCr);
// Stores the field's text into the text, in the encoding the text already had.
void StoreShownText(const QWidget* field, CText& text, bool storedWithCr);
QString FieldText(const QWidget* field);
// The shown text as the stored text: that very text when unchanged, so its bytes stay as they were; else
// in the stored text's encoding, or UTF-8 when that cannot hold it.
CText KeptText(const QString& shown, const CText& stored);
int FieldSelectionStart(const QWidget* field);
void SelectFoundRange(QWidget* field, const CActionMatch& match);
void ReplaceFieldSelection(QWidget* field, const QString& replacement);
// A stored start row without blanks around it; one that names no row (empty, or nothing but zeros)
// starts at the first.
QString NormalizedStartRow(const QString& stored);
// Every change of the field's text marks the window's action changed.
void NotifyChangesOf(QWidget* field, CActionWindow* window);
