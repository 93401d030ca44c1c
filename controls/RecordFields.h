#pragma once

#include "foundation/CharacterBoundary.h"
#include "platform/ModelText.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

// The text fields of fixed-size specification records between the model's bytes and the editors' strings.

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

// The fields of one record as a row read them, field by field: the bytes, the encoding and the text the
// row shows for each. Written back, a field keeps its bytes while the row shows what it showed or the text
// written is the one stored; an edited field is written in the encoding that field was read in (UTF-8 for a
// field never read), so editing one field, or one row, never changes another.
class KeptFields {
  public:
    template <typename Record, typename Field>
    QString Read(const Record& record, Field Record::*field) {
        constexpr size_t N = std::extent_v<Field>;
        const char* bytes = record.*field;
        const auto length = qsizetype(strnlen(bytes, N));
        const QString text = DecodeModelText(bytes, length);
        kept_.push_back({OffsetOf(field), QByteArray(bytes, qsizetype(N)), text, text, EncodingOf(bytes, length)});
        return text;
    }
    // The row shows another text for the field than the field holds (a default for an empty one).
    template <typename Record, typename Field>
    void SetShown(Field Record::*field, const QString& shown) {
        if (Kept* kept = Find(OffsetOf(field))) kept->shown = shown;
    }
    // Writes the field: its bytes as read while the row shows what it showed or the written text is the
    // stored one, else the written text.
    template <typename Record, typename Field>
    void Write(Record& record, Field Record::*field, const QString& shown, const QString& written) const {
        const Kept* kept = Find(OffsetOf(field));
        if (kept != nullptr && (kept->shown == shown || kept->text == written)) {
            std::memcpy(record.*field, kept->bytes.constData(), sizeof(Field));
            return;
        }
        WriteField(record.*field, written, kept != nullptr ? kept->encoding : TextEncoding::Utf8);
    }
    template <typename Record, typename Field>
    void Write(Record& record, Field Record::*field, const QString& text) const {
        Write(record, field, text, text);
    }
    // The text the field held when it was read; empty for a field never read.
    template <typename Record, typename Field>
    QString StoredText(Field Record::*field) const {
        const Kept* kept = Find(OffsetOf(field));
        return kept != nullptr ? kept->text : QString();
    }

  private:
    struct Kept {
        size_t offset;
        QByteArray bytes;
        QString text;
        QString shown;
        TextEncoding encoding;
    };

    template <typename Record, typename Field>
    static size_t OffsetOf(Field Record::*field) {
        static const Record probe{};
        return size_t(reinterpret_cast<const char*>(&(probe.*field)) - reinterpret_cast<const char*>(&probe));
    }
    const Kept* Find(size_t offset) const {
        for (const Kept& kept : kept_)
            if (kept.offset == offset) return &kept;
        return nullptr;
    }
    Kept* Find(size_t offset) {
        return const_cast<Kept*>(std::as_const(*this).Find(offset));
    }

    std::vector<Kept> kept_;
};
