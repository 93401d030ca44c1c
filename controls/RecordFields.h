#pragma once

#include "foundation/CharacterBoundary.h"
#include "platform/ModelText.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <type_traits>
#include <typeindex>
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
// field never read), so editing one field, or one row, never changes another. Fields are told apart by
// record type and place: a text read from one kind of record never lends its bytes to another kind.
class KeptFields {
  public:
    template <typename Record, typename Field>
    QString Read(const Record& record, Field Record::*field) {
        constexpr size_t N = std::extent_v<Field>;
        const char* bytes = record.*field;
        const auto length = qsizetype(strnlen(bytes, N));
        const QString text = DecodeModelText(bytes, length);
        kept_.push_back(
            {KeyOf(field), QByteArray(bytes, qsizetype(N)), text, text, EncodingOf(bytes, length)});
        return text;
    }
    // The row shows another text for the field than the field holds (a default for an empty one).
    template <typename Record, typename Field>
    void SetShown(Field Record::*field, const QString& shown) {
        if (Kept* kept = Find(KeyOf(field))) kept->shown = shown;
    }
    // Writes the field: its bytes as read while the row shows what it showed or the written text is the
    // stored one, else the written text.
    template <typename Record, typename Field>
    void Write(Record& record, Field Record::*field, const QString& shown, const QString& written) const {
        const Kept* kept = Find(KeyOf(field));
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
    // The encoding the field was read in; UTF-8 for a field never read.
    template <typename Record, typename Field>
    TextEncoding Encoding(Field Record::*field) const {
        const Kept* kept = Find(KeyOf(field));
        return kept != nullptr ? kept->encoding : TextEncoding::Utf8;
    }
    // The text the field held when it was read; empty for a field never read.
    template <typename Record, typename Field>
    QString StoredText(Field Record::*field) const {
        const Kept* kept = Find(KeyOf(field));
        return kept != nullptr ? kept->text : QString();
    }

  private:
    struct Key {
        std::type_index record;
        size_t offset;
        bool operator==(const Key&) const = default;
    };
    struct Kept {
        Key key;
        QByteArray bytes;
        QString text;
        QString shown;
        TextEncoding encoding;
    };

    template <typename Record, typename Field>
    static Key KeyOf(Field Record::*field) {
        static const Record probe{};
        return {typeid(Record), size_t(reinterpret_cast<const char*>(&(probe.*field)) -
                                       reinterpret_cast<const char*>(&probe))};
    }
    const Kept* Find(const Key& key) const {
        for (const Kept& kept : kept_)
            if (kept.key == key) return &kept;
        return nullptr;
    }
    Kept* Find(const Key& key) { return const_cast<Kept*>(std::as_const(*this).Find(key)); }

    std::vector<Kept> kept_;
};
