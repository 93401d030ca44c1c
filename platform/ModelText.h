#pragma once

// Texts at the boundary between the model (bytes exactly as they stand in files) and the widgets (QString).
// A text that is valid UTF-8 is shown as UTF-8, any other as windows-1252 (every byte maps to one
// character and back, the five unassigned bytes to U+0081, U+008D, U+008F, U+0090, U+009D). Storing a
// text back uses the encoding the stored text already had, so showing a text never changes it; new texts
// are stored as UTF-8. A character that windows-1252 cannot hold is refused, never replaced.

#include "foundation/CharacterBoundary.h"

#include <QByteArray>
#include <QString>

class CText;

enum class TextEncoding { Utf8, Windows1252 };

// The encoding a stored text is shown in; UTF-8 for the empty text.
TextEncoding EncodingOf(const char* bytes, qsizetype size);
TextEncoding EncodingOf(const CText& text);

QString DecodeModelText(const char* bytes, qsizetype size);
inline QString DecodeModelText(const QByteArray& bytes) {
    return DecodeModelText(bytes.constData(), bytes.size());
}
// False when a character has no windows-1252 byte; out is then left alone.
bool EncodeModelText(const QString& text, TextEncoding encoding, QByteArray* out);

// The characters of the text; an empty text (length 0 or 1) empties the string.
void TextToCString(const CText& text, QString& out);
QString TextToString(const CText& text);
// Stores the string in the text, in the encoding of the text it replaces (UTF-8 when that was empty or
// UTF-8). False, with the text unchanged, when a character cannot be stored in that encoding.
bool CStringToText(const QString& in, CText& out);
bool CStringToText(const QString& in, CText& out, TextEncoding encoding);
// Stores the string in the text's encoding, or in UTF-8 when that cannot hold one of its characters, so
// that no edit is lost.
void StoreStringInText(const QString& in, CText& out);

// Places in a stored text: offsets count its bytes as find searches them in line-end mode 1 (every CR
// followed by an added LF, so a CR takes two, a CR LF pair three and a lone LF one), positions the
// characters a widget shows for it (UTF-16 units, each line end one, as CrLfToWidget shows it). Places past
// the end give the end.
int WidgetPositionOfSearched(const CText& text, int32_t offset);
int32_t SearchedOffsetOf(const CText& text, int position);

// Line ends between stored texts that use CR LF and widgets, which use LF.
QString CrLfToWidget(const QString& text);
QString WidgetToCrLf(const QString& text);
// The line end a stored text uses (its first one: CR LF, LF or CR); the fallback when it has none.
QString StoredLineEnd(const CText& text, const QString& fallback);
// A widget's text with every line end written as the given one.
QString WidgetToLineEnd(const QString& text, const QString& lineEnd);
