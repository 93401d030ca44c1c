#pragma once

#include "platform/Resources.h"

#include <QString>
#include <cstdint>

class CActionMatch;
class CActionWindow;
class CGridListCtrl;
class CText;
enum class EditReplacement;
class QWidget;
class TQuerySpecification;

// The text fields of the form editors: stored texts shown in single- and multi-line edits and stored back,
// found ranges shown, and replacements made undoably. A field is a QLineEdit or a QPlainTextEdit.

// Shows the stored text whole, whatever the field's typing limit. storedWithCr: a text without line ends
// that gets some by an edit ends them with a bare CR, else with CR LF.
void ShowStoredText(QWidget* field, const CText& text, bool storedWithCr);
// Stores the field's text into the text. A field not edited since it was shown or last stored leaves the
// text's bytes as they are; an edited one is stored with the line ends the shown text used, in the
// encoding the text already had, or in UTF-8 when that cannot hold a typed character, so that no edit is
// lost.
void StoreShownText(QWidget* field, CText& text, bool storedWithCr);
QString FieldText(const QWidget* field);
// The shown text as the stored text: that very text when unchanged, so its bytes stay as they were; else
// in the stored text's encoding, or UTF-8 when that cannot hold it.
CText KeptText(const QString& shown, const CText& stored);
// A text shown with the widgets' line ends and edited, stored back as an edit of the stored text: its line
// ends as the stored text's (for a text that had none, a bare CR when storedWithCr, else CR LF), in the
// stored text's encoding or UTF-8 when that cannot hold a typed character.
CText EditedText(const QString& widgetText, const CText& stored, bool storedWithCr);
// The property's stored text (of the row, for a property with rows); empty without a specification.
CText StoredPropertyText(TQuerySpecification* specification, int32_t property, int32_t row = 0);
// Find counts in the bytes of the stored texts, with CR LF line ends: the field's selection start as such
// an offset, and a match at such offsets selected in the field. stored is the property's stored text, for
// its encoding.
int32_t FieldSelectionStart(const QWidget* field, const CText& stored);
void SelectFoundRange(QWidget* field, const CActionMatch& match, const CText& stored);
// Replaces the field's selection as an undoable edit; true only when the field then holds its text with
// exactly the selection replaced. A missing, disabled or read-only field, one whose limit the new text
// passes and one that turns the text down refuse: the user is told why and the field stays as it was.
bool ReplaceFieldSelection(QWidget* field, const QString& replacement);
// Answers whether an edit took a replacement, telling the user why not.
bool TellRefusal(EditReplacement result);
// A replacement the window cannot place: tells the user and answers false.
bool RefuseReplacement(ResourceId why);
// Whether a grid cell may take a found text's replacement (the user is told why not): the cell exists and
// is neither disabled nor read-only.
bool GridCellTakesReplacement(const CGridListCtrl* grid, int row, int column);
// Writes the whole new text of a found cell; true only when the cell then shows exactly it.
bool ReplaceGridCell(CGridListCtrl* grid, int row, int column, const QString& text);
// The find context of a Results page: a find started in the start-row field searches the start row, any
// other the row limit.
bool RowFieldsFindContext(CActionMatch& match, bool fromStart, TQuerySpecification* specification,
                          QWidget* limitField, int32_t limitProperty, QWidget* startField,
                          int32_t startProperty);
// A stored start row without blanks around it; one that names no row (empty, or nothing but zeros)
// starts at the first.
QString NormalizedStartRow(const QString& stored);
// Every change of the field's text marks the window's action changed.
void NotifyChangesOf(QWidget* field, CActionWindow* window);
