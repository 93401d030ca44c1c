/*
 * Holds a named piece of page text and moves it between memory and its sources: a built-in
 * resource, a file of its own or a binary preference record. The text stays as raw bytes, so a
 * file's content is written back as it was read, and is decoded only for display. The file
 * operations share the remembered path: loading, saving or creating sets it, and renaming moves
 * the file along with the name. A snippet also finds the open view bound to it, which it detaches
 * and closes when destroyed.
 */
#include "projects/Snippet.h"

#include "foundation/ReplacementFile.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "platform/View.h"
#include "projects/resources/SnippetIds.h"
#include "shell/FileDigest.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {

// Layout of a 'SNPT' record.
constexpr qsizetype kRecordNameSize = 32;
constexpr qsizetype kRecordHeaderSize = kRecordNameSize + 4;

// Every LF gets the CR before it that it lacks.
QByteArray WithCrLf(const QByteArray& text) {
    // The LF count is an upper bound for the added CRs, so the loop need not reallocate.
    // "a\nb\r\n" becomes "a\r\nb\r\n": an existing pair stays as it is.
    QByteArray result;
    result.reserve(text.size() + text.count('\n'));
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) result += '\r';
        result += text[at];
    }
    return result;
}

}  // namespace

int ReplaceForbiddenCharacters(QString& name) {
    int replaced = 0;
    for (QChar& character : name) {
        // The range check comes before the narrowing to char, which would otherwise turn U+012F
        // into "/" (0x2F). NUL is excluded because strchr also finds the string's terminator.
        if (character.unicode() < 0x80 && std::strchr(kForbiddenNameCharacters, char(character.unicode())) &&
            character.unicode() != 0) {
            character = QLatin1Char('_');
            ++replaced;
        }
    }
    return replaced;
}

void ReplaceForbiddenCharactersWithBeeps(QString& name) {
    for (int count = ReplaceForbiddenCharacters(name); count > 0; --count) MessageBeep();
}

QString SnippetNameOfPath(const QString& path) {
    QString name = QFileInfo(path).fileName();
    // Only the last extension goes: "a.b.txt" gives "a.b", and ".txt" gives an empty name.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0) name.truncate(dot);
    return name;
}

bool IsSnippetFileName(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    // Four characters from the last dot are compared, so ".html" passes as ".htm".
    const QString extension = fileName.mid(dot, 4);
    return extension.compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0 ||
           extension.compare(QLatin1String(".htm"), Qt::CaseInsensitive) == 0;
}

CSnippet::CSnippet(const QString& name, const QByteArray& text) {
    // Without a name the text is dropped too.
    if (name.isEmpty()) return;
    name_ = name;
    text_ = text;
}

CSnippet::~CSnippet() {
    View* view = GetOpenView();
    if (view == nullptr) return;
    // Detached first, so that the closing does not save into the snippet that goes.
    dynamic_cast<ISnippetTargetView&>(*view).SetBoundObject(nullptr);
    if (MdiChildFrame* frame = view->ParentFrame()) frame->close();
}

View* CSnippet::GetOpenView() const {
    if (openDocument_ == nullptr) return nullptr;
    // The view is looked up by its binding at each call, so one since bound to another object is
    // not returned.
    for (View* view : openDocument_->Views())
        if (auto* text = dynamic_cast<ISnippetTargetView*>(view); text && text->GetBoundObject() == this)
            return view;
    return nullptr;
}

void CSnippet::SetView(View* view) {
    openDocument_ = view != nullptr ? view->GetDocument() : nullptr;
}

bool CSnippet::LoadFromResource(int32_t id) {
    const char* resource = FindSnippetResource(id);
    if (resource == nullptr) return false;
    const QByteArray whole(resource);
    const qsizetype categoryEnd = whole.indexOf('~');
    if (categoryEnd < 1) return false;
    const qsizetype nameEnd = whole.indexOf('~', categoryEnd + 1);
    // Rejects a missing second "~" (-1) as well as an empty name. For "12~Table~x" the marks are
    // at 2 and 8, so the name is the 5 bytes from 3 and the text starts at 9; any later "~"
    // belongs to the text.
    if (nameEnd < categoryEnd + 2) return false;
    QString name = QString::fromLatin1(whole.mid(categoryEnd + 1, nameEnd - categoryEnd - 1));
    ReplaceForbiddenCharacters(name);
    category_ = whole.left(categoryEnd).toInt();
    name_ = name;
    text_ = WithCrLf(whole.mid(nameEnd + 1));
    return true;
}

// The whole file is the text: a shortened text would be written back shortened by a copy or a move. The
// pane reads every snippet file on the UI thread as it fills: a snippet is a piece of a page, and a file that
// is none (a pipe, a device, or one beyond the limit) is not taken for one.
bool CSnippet::LoadFromFile(const QString& path) {
    // Path and name are taken before the read and remain set when it fails.
    filePath_ = path;
    name_ = SnippetNameOfPath(path);
    std::optional<QByteArray> bytes = ReadSmallFile(path, kSnippetFileLimit);
    if (!bytes) return false;
    text_ = *std::move(bytes);
    return true;
}

bool CSnippet::WriteFile() {
    ReplacementFile file(QFile::encodeName(filePath_).constData());
    // Commit runs only after the whole text was written.
    return file.Write(text_.constData(), size_t(text_.size())) && file.Commit();
}

bool CSnippet::SaveAs(const QString& path) {
    if (path != filePath_) filePath_ = path;
    return WriteFile();
}

bool CSnippet::CreateFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const bool written = file.write(text_) == text_.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // NewOnly made the open fail for an existing file, so this removes only what this call
        // created.
        QFile::remove(path);
        return false;
    }
    filePath_ = path;
    return true;
}

bool CSnippet::Rename(const QString& newName) {
    if (newName == name_) return false;
    if (filePath_.isEmpty()) {
        name_ = newName;
        // True means that a file was renamed; here just the name in memory changes.
        return false;
    }
    const QFileInfo old(filePath_);
    const QString oldFileName = old.fileName();
    const qsizetype dot = oldFileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? oldFileName.mid(dot) : QString();
    const QString newPath = old.path() + QLatin1Char('/') + newName + extension;
    // An existing file of that name is never replaced.
    if (!QFile::rename(filePath_, newPath)) return false;
    // Path and name change only after the rename on disk succeeded, so they keep matching the
    // file.
    filePath_ = newPath;
    name_ = newName;
    return true;
}

bool CSnippet::SetFromPreferenceRecord(const QByteArray& payload) {
    if (payload.size() < kRecordHeaderSize) return false;
    uint8_t lengthBytes[4];
    std::memcpy(lengthBytes, payload.constData() + kRecordNameSize, sizeof lengthBytes);
    // The length is little-endian whatever the host's byte order: bytes 05 01 00 00 give 261.
    const uint32_t length = uint32_t(lengthBytes[0]) | uint32_t(lengthBytes[1]) << 8 |
                            uint32_t(lengthBytes[2]) << 16 | uint32_t(lengthBytes[3]) << 24;
    // The size check above keeps this difference from going negative. A payload of 40 bytes leaves
    // room for 4 bytes of text; bytes beyond the stated length are ignored.
    if (length > uint64_t(payload.size() - kRecordHeaderSize)) return false;
    const QByteArray nameField = payload.left(kRecordNameSize);
    const qsizetype nameEnd = nameField.indexOf('\0');
    // A name that fills all 32 bytes has no NUL and is taken whole.
    name_ = DecodeModelText(nameEnd >= 0 ? nameField.left(nameEnd) : nameField);
    text_ = payload.mid(kRecordHeaderSize, qsizetype(length));
    return true;
}

QString CSnippet::GetDisplayText() const {
    return DecodeModelText(text_);
}
