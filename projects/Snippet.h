#pragma once

// A snippet: a named text the user inserts into the editors. It comes from a built-in resource, from a
// file of the user's snippet folders, from a record of the previous version's preferences, or is made up
// (configuration variables, columns). Its text is kept as the bytes of its file.

#include "editors/SnippetTargetView.h"
#include "platform/Document.h"
#include "platform/View.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <cstdint>

// The byte that marks where the selection goes when a snippet is inserted.
inline constexpr char kSnippetPlaceholder = '\xA5';
// The largest snippet file read.
inline constexpr int64_t kSnippetFileLimit = 1 << 20;
// Characters a snippet or folder name made from outside text may not hold; each becomes '_'.
inline constexpr char kForbiddenNameCharacters[] = ":/\\~*<>";

// Replaces each forbidden character of the name by '_'; returns how many were replaced.
int ReplaceForbiddenCharacters(QString& name);
// The same, sounding the error beep once for every replaced character.
void ReplaceForbiddenCharactersWithBeeps(QString& name);

class CSnippet : public ITextBoundObject {
  public:
    CSnippet() = default;
    // An empty name leaves the snippet empty.
    CSnippet(const QString& name, const QByteArray& text);
    // A snippet whose text a window still shows takes that window with it.
    ~CSnippet() override;
    CSnippet(const CSnippet&) = delete;
    CSnippet& operator=(const CSnippet&) = delete;

    // The built-in snippet of the id; false when it is missing or malformed (no category, no name).
    bool LoadFromResource(int32_t id);
    // Takes the path, the name from it, and the whole file as the text; false when it cannot be read, or is
    // not a regular file of up to kSnippetFileLimit bytes.
    bool LoadFromFile(const QString& path);
    // Replaces the file's content with the text; false (and the old file as it was) when that fails.
    bool WriteFile();
    // Takes the path when it differs, then writes.
    bool SaveAs(const QString& path);
    // Writes the text to a new file at the path, never over an existing one; takes the path on success.
    bool CreateFile(const QString& path);
    // Renames the snippet and its file; false when the name is unchanged, there is no file, or the file
    // could not be renamed (then nothing changes).
    bool Rename(const QString& newName);
    // Name and text from a 'SNPT' record: a 32-byte NUL-terminated name, a little-endian 32-bit length and
    // the text; false for a record that is not whole.
    bool SetFromPreferenceRecord(const QByteArray& payload);

    const QString& GetName() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    const QByteArray& GetText() const { return text_; }
    // The text as the widgets show it.
    QString GetDisplayText() const;
    const QString& GetFilePath() const { return filePath_; }
    int32_t GetCategory() const { return category_; }
    const QString& GetLocationText() const { return locationText_; }
    void SetLocationText(const QString& text) { locationText_ = text; }
    // A view of the text window bound to the snippet; null when none.
    View* GetOpenView() const;

    // The document the text editor binds to the snippet.
    QString GetPath() const override { return filePath_; }
    QString GetTitle() const override { return locationText_; }
    void SetText(const QByteArray& text) override { text_ = text; }
    void SetView(View* view) override;

  private:
    QString name_;
    QByteArray text_;
    QString filePath_;
    // The window's document, not the view: the pane the snippet opened in may be joined away.
    QPointer<Document> openDocument_;
    int32_t category_ = 0;
    QString locationText_;
};

// The name a file gives its snippet: the file name without folder and extension.
QString SnippetNameOfPath(const QString& path);
// Whether a file holds a snippet: its extension begins with ".txt" or ".htm".
bool IsSnippetFileName(const QString& fileName);
