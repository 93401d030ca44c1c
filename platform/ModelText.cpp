#include "platform/ModelText.h"

#include "foundation/Text.h"

#include <array>

namespace {

// Characters of the bytes 0x80 to 0x9F; every other byte is the character with its own number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool ToWindows1252(char16_t character, char* byte) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        *byte = char(character);
        return true;
    }
    for (size_t index = 0; index < kHighControls.size(); ++index) {
        if (kHighControls[index] == character) {
            *byte = char(0x80 + index);
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsValidUtf8(const char* bytes, qsizetype size) {
    auto byte = [&](qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
    for (qsizetype at = 0; at < size;) {
        unsigned char lead = byte(at);
        int extra;
        uint32_t minimum;
        uint32_t code;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, minimum = 0x80, code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, minimum = 0x800, code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, minimum = 0x10000, code = lead & 0x07;
        } else {
            return false;
        }
        if (at + extra >= size) return false;
        for (int i = 1; i <= extra; ++i) {
            if ((byte(at + i) & 0xC0) != 0x80) return false;
            code = (code << 6) | (byte(at + i) & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += extra + 1;
    }
    return true;
}

TextEncoding EncodingOf(const char* bytes, qsizetype size) {
    return IsValidUtf8(bytes, size) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

QString DecodeModelText(const char* bytes, qsizetype size) {
    if (EncodingOf(bytes, size) == TextEncoding::Utf8) return QString::fromUtf8(bytes, size);
    QString text(size, Qt::Uninitialized);
    for (qsizetype at = 0; at < size; ++at) {
        auto byte = static_cast<unsigned char>(bytes[at]);
        text[at] = QChar(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t(byte));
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
        if (!ToWindows1252(text[at].unicode(), bytes.data() + at)) return false;
    *out = bytes;
    return true;
}

void TextToCString(const CText& text, QString& out) {
    out = text.IsEmpty() ? QString() : DecodeModelText(text.GetText(), text.GetCharacterCount());
}

bool CStringToText(const QString& in, CText& out) {
    TextEncoding encoding =
        out.IsEmpty() ? TextEncoding::Utf8 : EncodingOf(out.GetText(), out.GetCharacterCount());
    return CStringToText(in, out, encoding);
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
    QString result = CrLfToWidget(text);
    result.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return result;
}
