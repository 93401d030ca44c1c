#include "platform/ModelText.h"

#include "foundation/Text.h"
#include "foundation/Windows1252.h"

namespace {

// The bytes the character takes in the encoding; a surrogate pair's four go to its first half.
int EncodedSize(QChar character, TextEncoding encoding) {
    if (encoding == TextEncoding::Windows1252) return 1;
    const char16_t code = character.unicode();
    if (code < 0x80) return 1;
    if (code < 0x800) return 2;
    if (QChar::isHighSurrogate(code)) return 4;
    return QChar::isLowSurrogate(code) ? 0 : 3;
}

struct TextPlace {
    int32_t offset = 0;
    int position = 0;
};

// Walks the text's characters from its start until reached() holds or the text ends.
template <typename Reached>
TextPlace WalkText(const CText& text, Reached reached) {
    const QString characters = TextToString(text);
    const TextEncoding encoding = EncodingOf(text);
    TextPlace place;
    for (qsizetype at = 0; at < characters.size() && !reached(place); ++at, ++place.position) {
        if (characters[at] == QLatin1Char('\r')) {
            // Find searches every CR followed by an added LF; a CR LF pair is still one line end.
            place.offset += 2;
            if (at + 1 < characters.size() && characters[at + 1] == QLatin1Char('\n')) {
                ++place.offset;
                ++at;
            }
        } else {
            place.offset += EncodedSize(characters[at], encoding);
            // A surrogate pair is one step: no place falls between its halves.
            if (characters[at].isHighSurrogate() && at + 1 < characters.size()) {
                ++at;
                ++place.position;
            }
        }
    }
    return place;
}

}  // namespace

TextEncoding EncodingOf(const char* bytes, qsizetype size) {
    return IsValidUtf8(bytes, size_t(size)) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

TextEncoding EncodingOf(const CText& text) {
    return text.IsEmpty() ? TextEncoding::Utf8 : EncodingOf(text.GetText(), text.GetCharacterCount());
}

QString DecodeModelText(const char* bytes, qsizetype size) {
    if (EncodingOf(bytes, size) == TextEncoding::Utf8) return QString::fromUtf8(bytes, size);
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
        if (bytes[at] == '\n') return QStringLiteral("\n");
        if (bytes[at] == '\r')
            return at + 1 < size && bytes[at + 1] == '\n' ? QStringLiteral("\r\n") : QStringLiteral("\r");
    }
    return fallback;
}

QString WidgetToLineEnd(const QString& text, const QString& lineEnd) {
    QString result = CrLfToWidget(text);
    if (lineEnd != QLatin1String("\n")) result.replace(QLatin1Char('\n'), lineEnd);
    return result;
}

void StoreStringInText(const QString& in, CText& out) {
    if (!CStringToText(in, out)) CStringToText(in, out, TextEncoding::Utf8);
}

int WidgetPositionOfSearched(const CText& text, int32_t offset) {
    return WalkText(text, [offset](const TextPlace& place) { return place.offset >= offset; }).position;
}

int32_t SearchedOffsetOf(const CText& text, int position) {
    return WalkText(text, [position](const TextPlace& place) { return place.position >= position; }).offset;
}
