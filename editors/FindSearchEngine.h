#pragma once

// The search engine of the Find and Replace dialogs. The engine matches bytes; the dialogs hold the find
// and replacement texts as characters. Before each text is searched the two are encoded in that text's own
// encoding, so a non-ASCII find text finds windows-1252 and UTF-8 texts alike and a replacement is stored
// in the encoding of the text it goes into. A text whose encoding cannot hold the find text (or, while
// replacing, the replacement) holds no match. Expressions read each text by its own characters: a UTF-8
// text's "." is one character (a group never splits one) and its letters fold case; a windows-1252 text's
// bytes are its characters.

#include "model/SearchEngine.h"
#include "platform/ModelText.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <optional>

class CFindSearchEngine : public CSearchEngine {
  public:
    void SetFindText(const QString& text, bool ignoreCase, bool regularExpression);
    // With requireReplacement, texts that cannot hold the replacement are passed over.
    void SetReplacementText(const QString& text, bool requireReplacement);

    // Searches a text whose encoding is known (an editor's), rather than taken from its bytes.
    int32_t FindFirstIn(CTextMatch& match, const CText& text, int32_t start, TextEncoding encoding);
    // The same over bytes read in place (an editor's own), copied once into the engine.
    int32_t FindFirstIn(CTextMatch& match, std::string_view text, int32_t start, TextEncoding encoding);
    int32_t FindFirst(CTextMatch& match, const CText& text, int32_t start) override;
    int32_t FindNext(CTextMatch& match, int32_t extra) override;
    void SetText(const CText& text) override;

    // Whether the current text's encoding can hold the replacement.
    bool ReplacementFits() const { return replacementFits_; }
    // The encoding of the text searched last.
    TextEncoding CurrentEncoding() const { return encoding_.value_or(TextEncoding::Utf8); }
    // The replacement the last replace inserted, as characters of the current text's encoding.
    QString ReplacementString() const;

  private:
    // Encodes the texts for the encoding; false when it cannot hold what the search needs.
    bool UseEncoding(TextEncoding encoding);
    bool EncodeReplacement(TextEncoding encoding);

    QString findText_;
    QString replacementText_;
    bool ignoreCase_ = false;
    bool regularExpression_ = false;
    bool requireReplacement_ = false;
    std::optional<TextEncoding> encoding_;
    std::optional<TextEncoding> forcedEncoding_;
    bool usable_ = false;
    bool patternFits_ = false;
    bool replacementFits_ = true;
};

inline QByteArray BytesOf(const CText& text) {
    return QByteArray(text.GetText(), qsizetype(text.GetCharacterCount()));
}
// The text's bytes without a copy, for as long as the text stays as it is.
inline QByteArray BytesViewOf(const CText& text) {
    return QByteArray::fromRawData(text.GetText(), qsizetype(text.GetCharacterCount()));
}
