#pragma once

#include "foundation/CharacterBoundary.h"
#include "platform/ModelText.h"

#include <QString>
#include <cstring>

// The text fields of fixed-size specification records between the model's bytes and the editors' strings.
// A record is written back in the encoding it was read in, so a text saved unedited keeps its bytes.

// Reads the texts of one record and notes whether any of them is not UTF-8.
class FieldReader {
  public:
    template <size_t N>
    QString operator()(const char (&field)[N]) {
        const auto length = qsizetype(strnlen(field, N));
        if (EncodingOf(field, length) == TextEncoding::Windows1252) encoding = TextEncoding::Windows1252;
        return DecodeModelText(field, length);
    }
    TextEncoding encoding = TextEncoding::Utf8;
};

// The text in the encoding (UTF-8 for a character the encoding lacks), cut at a character boundary to
// N - 1 bytes; the rest of the field is zero.
template <size_t N>
void WriteField(char (&field)[N], const QString& text, TextEncoding encoding = TextEncoding::Utf8) {
    QByteArray bytes;
    if (!EncodeModelText(text, encoding, &bytes)) bytes = text.toUtf8();
    const size_t length = CharacterBoundaryLength(bytes.constData(), size_t(bytes.size()), N - 1);
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), length);
}
