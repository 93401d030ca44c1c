// The text rules, memory blocks and field titles of shell/WindowUtilities.h: what the model-side code of
// every subsystem shares, kept apart from the window helpers so that it links without them.

#include "browser/common/CatalogInfo.h"
#include "foundation/Ascii.h"
#include "foundation/CharacterBoundary.h"
#include "foundation/EncodeDecode.h"
#include "foundation/Text.h"
#include "model/FourCC.h"
#include "model/MetaTagQuoting.h"
#include "model/specs/SearchSpecification.h"
#include "platform/FileException.h"
#include "shell/PreferencesFile.h"
#include "shell/WindowUtilities.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <algorithm>
#include <cstring>

namespace {

// A name takes at most 128 bytes, so a title starts at byte 129 of its record however short the
// name is.
constexpr qsizetype kRecordNameField = 129;  // the name and its zero; the title follows

// The bytes cut to at most limit bytes without splitting a character.
QByteArray CutAtCharacterBoundary(const QByteArray& bytes, qsizetype limit) {
    return bytes.left(
        qsizetype(CharacterBoundaryLength(bytes.constData(), size_t(bytes.size()), size_t(limit))));
}

// GetFieldTitle and SetFieldTitle both build their key here, so a long name is cut the same way
// for storing and for finding. Names that agree in their first 128 bytes of UTF-8 share one title.
QByteArray FieldName(const QString& table, const QString& column) {
    return CutAtCharacterBoundary((table + QLatin1Char('.') + column).toUtf8(), kRecordNameField - 1);
}

}  // namespace

void HtmlEncodeString(QString& text) {
    CText encoded;
    if (!CStringToText(text, encoded)) return;
    TEncodeDecode(&encoded).Encode(EncodingHtml);
    TextToCString(encoded, text);
}

void FormatLong(int32_t number, QString& text) {
    text = QString::number(number);
}

// The size counts the closing zero, so size 1 gives an empty string; a null buffer or a size below
// 1 writes nothing. With size 3, "añ" is three bytes of UTF-8 against a limit of two, and only "a"
// is copied because ñ would be split.
void CopyStringToBuffer(const QString& text, char* buffer, int16_t size) {
    if (!buffer) return;
    if (size < 1) return;
    QByteArray bytes = size < 2 ? QByteArray() : CutAtCharacterBoundary(text.toUtf8(), size - 1);
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    buffer[bytes.size()] = '\0';
}

bool StringListContainsNoCase(const QStringList& list, const QString& text) {
    return list.contains(text) || list.contains(text, Qt::CaseInsensitive);
}

// The block is one byte longer than the data and ends in a zero, so text in it is terminated.
// Widening the size before adding 1 keeps the largest uint32_t from wrapping to 0 where qsizetype
// has 64 bits.
void CopyToLocalMemory(const void* bytes, uint32_t size, MemoryHandle& handle) {
    handle = std::make_unique<QByteArray>(qsizetype(size) + 1, '\0');
    if (size) std::memcpy(handle->data(), bytes, size);
}

// The size handed back is the whole block's, including the zero CopyToLocalMemory adds: five bytes
// copied in come out as six. A null or empty handle leaves a null buffer and size 0.
void CopyLocalBufferToHeap(const MemoryHandle& handle, std::unique_ptr<char[]>& buffer, uint32_t& size) {
    buffer.reset();
    size = handle ? uint32_t(handle->size()) : 0;
    if (size == 0) return;
    buffer = std::make_unique<char[]>(size);
    std::memcpy(buffer.get(), handle->constData(), size);
}

void LocalBufferToString(const MemoryHandle& handle, QString& text) {
    text = handle ? DecodeModelText(RecordName(*handle)) : QString();
}

MemoryHandle CopyToGlobalMemory(const void* bytes, uint32_t length) {
    MemoryHandle handle;
    CopyToLocalMemory(bytes, length, handle);
    return handle;
}

void WrapAsMetaTag(QString& text) {
    text = QStringLiteral("<@") + text + QLatin1Char('>');
}

// Undoes WrapAsMetaTag: "<@X>" has four characters, so mid(2, 1) leaves "X". The character after
// "<" is dropped without being compared, and a text of two characters, "<>", becomes empty. Text
// without both brackets stays unchanged and gives false.
bool UnwrapMetaTag(QString& text) {
    if (text.isEmpty() || !text.startsWith(QLatin1Char('<')) || !text.endsWith(QLatin1Char('>')))
        return false;
    text = text.size() < 3 ? QString() : text.mid(2, text.size() - 3);
    return true;
}

// Takes off one pair only, and only when both ends are the same quote; a lone quote character is
// too short to be a pair and stays.
void StripMatchingQuotes(QString& text) {
    if (text.size() < 2) return;
    QChar first = text.front();
    if ((first == '\'' || first == '"') && text.back() == first) text = text.mid(1, text.size() - 2);
}

QString Unquoted(QString text) {
    StripMatchingQuotes(text);
    return text;
}

namespace {

// A dot counts as plain, so a qualified name such as owner.table needs no quotes. The test for
// characters above 127 comes first, so the narrowing to char sees ASCII only.
bool IsPlainIdentifier(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u > 127 || IsAsciiAlphaNumeric(static_cast<char>(u)) || u == '_' || u == '.';
    });
}

// Copies the text into a fixed field of a column record, cut at a whole character.
void CopyToField(const QString& text, char (&field)[128]) {
    const QByteArray bytes = CutAtCharacterBoundary(text.toUtf8(), sizeof(field) - 1);
    memcpy(field, bytes.constData(), size_t(bytes.size()));
    field[bytes.size()] = '\0';
}

QString Unquoted(const char* field) {
    QString text = QString::fromUtf8(field);
    StripMatchingQuotes(text);
    return text;
}

}  // namespace

// The text must come without its quotes: a quote is not a plain character, so a quoted name would
// be quoted again. A name that FindCurrentTable resolves to a table of another name is left as it
// is; otherwise my table becomes "my table" in double quotes.
void QuoteIdentifier(QString& text) {
    if (text.isEmpty() || IsPlainIdentifier(text)) return;
    const CTableInfo* table = FindCurrentTable(text);
    if (table != nullptr && table->GetName().compare(text, Qt::CaseInsensitive) != 0) return;
    text = QLatin1Char('"') + text + QLatin1Char('"');
}

void MakeColumnRecord(ColumnRecord& record, const QString& table, const QString& column, int32_t typeCode) {
    record = ColumnRecord{};
    for (const auto& [text, field] : {std::pair{column, &record.column}, std::pair{table, &record.table}}) {
        QString name = text;
        // Stripping before quoting gives one form for both spellings: a name that arrives quoted
        // gets its quotes back only if it needs them.
        StripMatchingQuotes(name);
        QuoteIdentifier(name);
        CopyToField(name, *field);
    }
    record.typeCode = uint32_t(typeCode);
    record.flag1 = 1;
    record.mode = typeCode == int32_t(FourCC("rowi")) ? 3 : 0;
}

// Adds the column, or replaces the first record of the same table and column. Both sides are
// compared without quotes and without regard to case, since MakeColumnRecord may have added quotes
// to the stored names. A type code of -1 becomes !CST when there is a column; with an empty column
// it stays -1.
void AddFieldValue(CColumnInfoArray& array, const QString& table, const QString& column, int32_t typeCode) {
    if (typeCode == -1 && !column.isEmpty()) typeCode = int32_t(FourCC("!CST"));
    ColumnRecord record;
    MakeColumnRecord(record, table, column, typeCode);
    QString wantedTable = table, wantedColumn = column;
    StripMatchingQuotes(wantedTable);
    StripMatchingQuotes(wantedColumn);
    for (uint32_t index = 0; index < array.GetCount(); ++index) {
        ColumnRecord existing;
        array.GetAt(index, existing);
        if (Unquoted(existing.table).compare(wantedTable, Qt::CaseInsensitive) == 0 &&
            Unquoted(existing.column).compare(wantedColumn, Qt::CaseInsensitive) == 0) {
            // Setting in place keeps the column's position in the array, while the type code and
            // the spelling of the names come from the new call.
            array.SetAt(index, record);
            return;
        }
    }
    array.Add(record);
}

// Passes when the join sides name every listed table; fewer than two tables need no join. For
// tables A, B, C and the single join A-B, C is left over, goes to showUnjoined if one is given,
// and the result is false.
bool CheckTablesJoined(const QStringList& tables, const QList<std::pair<QString, QString>>& joinTables,
                       const std::function<void(const QStringList&)>& showUnjoined) {
    if (tables.size() < 2) return true;
    QStringList unjoined = tables;
    const auto removeFirst = [&unjoined](const QString& name) {
        for (qsizetype index = 0; index < unjoined.size(); ++index) {
            if (unjoined[index].compare(name, Qt::CaseInsensitive) == 0) {
                // One mention removes one entry, so a table listed twice has to be named twice by
                // the joins.
                unjoined.removeAt(index);
                return;
            }
        }
    };
    for (const auto& [left, right] : joinTables) {
        removeFirst(left);
        removeFirst(right);
    }
    if (unjoined.isEmpty()) return true;
    if (showUnjoined) showUnjoined(unjoined);
    return false;
}

void QuoteMetaTagValue(QString& text) {
    CText value;
    if (!CStringToText(text, value)) return;
    QuoteCalcOperand(value);
    TextToCString(value, text);
}

void SpacesToUnderscores(QString& text) {
    text.replace(QLatin1Char(' '), QLatin1Char('_'));
}

void NormalizeLineFeeds(QString& text) {
    QString result;
    for (qsizetype at = 0; at < text.size(); ++at) {
        // Looks at the source text, not the result, for a CR already there: "a\nb\r\n" becomes
        // "a\r\nb\r\n". A CR without a line feed after it is kept as it is.
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) result += QLatin1Char('\r');
        result += text[at];
    }
    text = result;
}

// The title is both input and output. A stored title wins; failing that, a title the caller passed
// in stays; only an empty one is made from the column name, so first_name gives "First name". The
// first letter is raised only when it is ASCII.
void GetFieldTitle(const QString& table, const QString& column, QString& title) {
    QString stored;
    CPreferencesFile preferences;
    if (preferences.OpenForUser()) {
        MemoryHandle block;
        if (preferences.FindNamedRecord(CPreferencesFile::kFieldTitleKey, FieldName(table, column), block) &&
            block->size() > kRecordNameField)
            stored = DecodeModelText(RecordName(block->mid(kRecordNameField)));
        preferences.CloseFile();
    }
    if (!stored.isEmpty()) {
        title = stored;
    } else if (title.isEmpty()) {
        title = column;
        title.replace(QLatin1Char('_'), QLatin1Char(' '));
        if (!title.isEmpty() && title[0].unicode() >= 1 && title[0].unicode() <= 127)
            title[0] = title[0].toUpper();
    }
}

void SetFieldTitle(const QString& table, const QString& column, const QString& title) {
    QByteArray name = FieldName(table, column);
    try {
        // Declared inside the try block, so it is destroyed before the file is opened again below
        // to append the new record.
        CPreferencesFile remover;
        remover.RemoveRecord(CPreferencesFile::kFieldTitleKey, name);
    } catch (const FileException&) {
        // The lookup takes the last record of a name, so the new title still wins over the old one.
    }
    CPreferencesFile preferences;
    if (!preferences.OpenForUser()) return;
    // Filling the name field with zeros first terminates the name, which is at most 128 bytes. For
    // t.c and the title Total the record is 129 + 5 + 1 = 135 bytes, and CopyToLocalMemory adds
    // one more.
    QByteArray record(kRecordNameField, '\0');
    std::memcpy(record.data(), name.constData(), size_t(name.size()));
    record += title.toUtf8();
    record += '\0';
    MemoryHandle block;
    CopyToLocalMemory(record.constData(), uint32_t(record.size()), block);
    preferences.AppendRecord(CPreferencesFile::kFieldTitleKey, block, 1);
    preferences.CloseFile();
}
