#pragma once

#include <QPoint>

class QPlainTextEdit;

// Puts the caret of the multi-line edit on the character nearest the point (in the coordinates of the
// edit's viewport, where its text is drawn): the line under the point, at most the last one, then the
// column under it, at most the line's end. Used where names are dropped into SQL text at the pointer.
void SetEditCaretFromPoint(QPlainTextEdit* edit, const QPoint& point);
