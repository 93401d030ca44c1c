/*
 * Converts stored bytes to widget strings and back, rewrites line ends, and translates places
 * between the two forms. The encoding is not kept anywhere: EncodingOf works it out from the
 * bytes, so a store has to ask for it before it overwrites them. Places are found by walking the
 * text from its start, one line end or character at a time, counting stored bytes and widget units
 * side by side.
 */
#include "platform/ModelText.h"

#include <QFile>

#include "foundation/Text.h"
#include "foundation/Windows1252.h"

#include <algorithm>
#include <array>

namespace {

// The UTF-8 length of each windows-1252 byte's character.
const std::array<int, 256>& Windows1252Utf8Widths() {
    // Built once, on the first call. Byte 0x41 stays one byte, 0xE9 (U+00E9) takes two and 0x80
    // (the euro sign, U+20AC) takes three.
    static const std::array<int, 256> widths = [] {
        std::array<int, 256> table{};
        for (int byte = 0; byte < 256; ++byte) {
            const char16_t character = Windows1252Character(uint8_t(byte));
            table[size_t(byte)] = character < 0x80 ? 1 : character < 0x800 ? 2 : 3;
        }
        return table;
    }();
    return widths;
}

// The bytes of the UTF-8 character that starts with the lead byte (1 for a stray continuation byte).
int Utf8Length(uint8_t lead) {
    // Tested from the highest range down: 0xE2 fails the first test and passes the second, so 3.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    return lead >= 0xC0 ? 2 : 1;
}

// The same boundary in both counts: offset in stored bytes, position in widget units.
struct TextPlace {
    int32_t offset = 0;
    int position = 0;
};

// One line end or one character of a stored text: its bytes there and its places in the widget.
struct TextPiece {
    int stored = 1;
    int shown = 1;
};

TextPiece LineEndPiece(QByteArrayView text, qsizetype at, const TextPlaces& places) {
    TextPiece piece;
    // CR LF is one piece, and a CR that is the last byte is a line end by itself. With kOne, CR LF
    // is 2 stored and 1 shown; with kCrLf, a lone LF is 1 stored and 2 shown.
    piece.stored = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    piece.shown = places.lineEnds == TextPlaces::LineEnds::kAsStored ? piece.stored
                  : places.lineEnds == TextPlaces::LineEnds::kOne    ? 1
                                                                     : 2;
    return piece;
}

TextPiece CharacterPiece(QByteArrayView text, qsizetype at, const TextPlaces& places) {
    const auto byte = uint8_t(text[at]);
    TextPiece piece;
    if (places.encoding == TextEncoding::Windows1252) {
        // One stored byte in either case; 0xE9 is shown as two UTF-8 bytes or as one UTF-16 unit.
        piece.shown = places.units == TextPlaces::Units::kUtf8 ? Windows1252Utf8Widths()[byte] : 1;
    } else {
        // Cut to the bytes that are left, so a character broken off at the end cannot carry the
        // walk past the text.
        piece.stored = int(std::min<qsizetype>(Utf8Length(byte), text.size() - at));
        // A character beyond the basic plane is a surrogate pair: no place falls between its halves.
        piece.shown = places.units == TextPlaces::Units::kUtf8 ? piece.stored : piece.stored == 4 ? 2 : 1;
    }
    return piece;
}

// Whether every byte is one place in the widget.
bool IsOneForOne(const TextPlaces& places) {
    return places.encoding == TextEncoding::Utf8 && places.units == TextPlaces::Units::kUtf8 &&
           places.lineEnds == TextPlaces::LineEnds::kAsStored;
}

// Walks the text's line ends and characters from its start until reached() holds or the text ends.
template <typename Reached>
TextPlace WalkText(QByteArrayView text, const TextPlaces& places, Reached reached) {
    TextPlace place;
    // The place is tested before each piece, so the walk stops at the first boundary at or after
    // the target. Each piece stores at least one byte, so it always advances.
    for (qsizetype at = 0; at < text.size() && !reached(place);) {
        const bool lineEnd = text[at] == '\r' || text[at] == '\n';
        const TextPiece piece = lineEnd ? LineEndPiece(text, at, places) : CharacterPiece(text, at, places);
        at += piece.stored;
        place.offset += piece.stored;
        place.position += piece.shown;
    }
    return place;
}

}  // namespace

TextEncoding EncodingOf(const char* bytes, qsizetype size) {
    // Plain ASCII is valid UTF-8, so a text without any higher byte counts as UTF-8.
    return IsValidUtf8(bytes, size_t(size)) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

TextEncoding EncodingOf(const CText& text) {
    return text.IsEmpty() ? TextEncoding::Utf8 : EncodingOf(text.GetText(), text.GetCharacterCount());
}

QString DecodeModelText(const char* bytes, qsizetype size) {
    if (EncodingOf(bytes, size) == TextEncoding::Utf8) return QString::fromUtf8(bytes, size);
    // One byte gives one UTF-16 unit, so the length is known beforehand and the loop fills every
    // place.
    QString text(size, Qt::Uninitialized);
    for (qsizetype at = 0; at < size; ++at) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        text[at] = QChar(Windows1252Character(byte));
    }
    return text;
}

bool EncodeModelText(const QString& text, TextEncoding encoding, QByteArray* out) {
    if (encoding == TextEncoding::Utf8) {
        *out = text.toUtf8();
        return true;
    }
    // Filled apart from out, so that a character refused halfway leaves out as it was.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype at = 0; at < text.size(); ++at)
        if (!Windows1252Byte(text[at].unicode(), bytes.data() + at)) return false;
    *out = bytes;
    return true;
}

void TextToCString(const CText& text, QString& out) {
    out = text.IsEmpty() ? QString() : DecodeModelText(text.GetText(), text.GetCharacterCount());
}

QString TextToString(const CText& text) {
    QString string;
    TextToCString(text, string);
    return string;
}

bool CStringToText(const QString& in, CText& out) {
    // The encoding is read from the old content of out before the other overload replaces it.
    return CStringToText(in, out, EncodingOf(out));
}

bool CStringToText(const QString& in, CText& out, TextEncoding encoding) {
    QByteArray bytes;
    if (!EncodeModelText(in, encoding, &bytes)) return false;
    out.Assign(bytes.constData(), uint32_t(bytes.size()));
    return true;
}

QString CrLfToWidget(const QString& text) {
    QString result = text;
    // CR LF has to go first: if lone CRs were replaced before it, each CR LF would turn into two
    // line ends.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QString WidgetToCrLf(const QString& text) {
    return WidgetToLineEnd(text, QStringLiteral("\r\n"));
}

QString StoredLineEnd(const CText& text, const QString& fallback) {
    const char* bytes = text.IsEmpty() ? "" : text.GetText();
    const uint32_t size = text.IsEmpty() ? 0 : text.GetCharacterCount();
    for (uint32_t at = 0; at < size; ++at) {
        // The first line end decides for the whole text: a CR LF followed later by a lone LF gives
        // CR LF.
        if (bytes[at] == '\n') return QStringLiteral("\n");
        if (bytes[at] == '\r')
            return at + 1 < size && bytes[at + 1] == '\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    }
    return fallback;
}

QString WidgetToLineEnd(const QString& text, const QString& lineEnd) {
    // Brought to LF first, so that mixed line ends come out alike and an existing CR LF does not
    // become CR CR LF.
    QString result = CrLfToWidget(text);
    if (lineEnd != QLatin1String("\n")) result.replace(QLatin1Char('\n'), lineEnd);
    return result;
}

void StoreStringInText(const QString& in, CText& out) {
    // The refused first try leaves out unchanged; the second rewrites the whole text in UTF-8, so
    // a stored 0xE9 becomes 0xC3 0xA9.
    if (!CStringToText(in, out)) CStringToText(in, out, TextEncoding::Utf8);
}

CText TextOfBytes(QByteArrayView bytes) {
    CText text;
    // The length goes along because a view need not end in a zero byte.
    text.Assign(bytes.constData(), uint32_t(bytes.size()));
    return text;
}

CText PathText(const QString& path) {
    return CText(QFile::encodeName(path).constData());
}

QByteArrayView StoredBytes(const CText& text) {
    // An empty text gives a view of size 0, on which a walk ends at once at place 0.
    return text.IsEmpty() ? QByteArrayView()
                          : QByteArrayView(text.GetText(), qsizetype(text.GetCharacterCount()));
}

TextPlaces FieldPlacesOf(const CText& text) {
    // Matches what CrLfToWidget makes of a text, where every line end is a single LF.
    return {EncodingOf(text), TextPlaces::Units::kUtf16, TextPlaces::LineEnds::kOne};
}

int WidgetPositionOfSearched(QByteArrayView stored, int32_t offset, const TextPlaces& places) {
    if (IsOneForOne(places)) return int(std::clamp<qsizetype>(offset, 0, stored.size()));
    // For the stored bytes C3 A9 0D 0A 78 in a Qt field the boundaries are 0/0, 2/1, 4/2 and 5/3
    // (offset/position). Offset 3, inside the CR LF, stops at 4/2 and gives position 2.
    return WalkText(stored, places, [offset](const TextPlace& place) { return place.offset >= offset; })
        .position;
}

int32_t SearchedOffsetOf(QByteArrayView stored, int position, const TextPlaces& places) {
    // Clamped, so a negative position gives the start and one past the end gives the end.
    if (IsOneForOne(places)) return int32_t(std::clamp<qsizetype>(position, 0, stored.size()));
    // A four-byte character at the start takes positions 0 and 1; position 1, between its halves,
    // gives offset 4, the place after it.
    return WalkText(stored, places, [position](const TextPlace& place) { return place.position >= position; })
        .offset;
}
