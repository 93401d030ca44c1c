#pragma once

// Texts at the boundary between the model (bytes exactly as they stand in files) and the widgets (QString).
// A text that is valid UTF-8 is shown as UTF-8, any other as windows-1252 (every byte maps to one
// character and back, the five unassigned bytes to U+0081, U+008D, U+008F, U+0090, U+009D). Storing a
// text back uses the encoding the stored text already had, so showing a text never changes it; new texts
// are stored as UTF-8. A character that windows-1252 cannot hold is refused, never replaced.

#include "foundation/CharacterBoundary.h"

#include <QByteArray>
#include <QByteArrayView>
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

// How a stored text's places are counted in the widget that shows it; find searches the stored bytes.
struct TextPlaces {
    // What the widget counts: the editing component UTF-8 bytes, the Qt widgets UTF-16 units.
    enum class Units { kUtf8, kUtf16 };
    // How long each line end is in the widget: as stored (the text editor), one (the Qt widgets, as
    // CrLfToWidget shows it) or CR LF (the HTML window).
    enum class LineEnds { kAsStored, kOne, kCrLf };

    TextEncoding encoding;
    Units units;
    LineEnds lineEnds;
};
// The text's bytes, for as long as it stays as it is.
QByteArrayView StoredBytes(const CText& text);
// A copy of the bytes as they are, in whatever encoding they came.
CText TextOfBytes(QByteArrayView bytes);
// A file path as the model names files: in the file system's encoding, never converted as a text is.
CText PathText(const QString& path);
// The places of a stored text shown in a Qt widget field.
TextPlaces FieldPlacesOf(const CText& text);

// The position in the widget of an offset where find searched the stored text, and back. Places past the
// end give the end; a place inside a line end or a character gives the place after it.
int WidgetPositionOfSearched(QByteArrayView stored, int32_t offset, const TextPlaces& places);
int32_t SearchedOffsetOf(QByteArrayView stored, int position, const TextPlaces& places);

// Line ends between stored texts that use CR LF and widgets, which use LF.
QString CrLfToWidget(const QString& text);
QString WidgetToCrLf(const QString& text);
// The line end a stored text uses (its first one: CR LF, LF or CR); the fallback when it has none.
QString StoredLineEnd(const CText& text, const QString& fallback);
// A widget's text with every line end written as the given one.
QString WidgetToLineEnd(const QString& text, const QString& lineEnd);
