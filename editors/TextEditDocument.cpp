#include "editors/TextEditDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <string_view>

#include "editors/TextEditWindow.h"
#include "editors/resources/EditorIds.h"
#include "foundation/ReplacementFile.h"
#include "platform/DocTemplate.h"
#include "platform/FileDialog.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/View.h"
#include "platform/WindowMessages.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/WindowUtilities.h"
#include "shell/services/ApplicationServices.h"

namespace {

// The patterns of the first filter of the Save As dialog.
constexpr char kTextFilePatterns[] =
    "*.html;*.htm;*.htx;*.txt;*.css;*.inc;*.log;*.xml;*.XSL;*.dtd;*.sql;*.java";

}  // namespace

CTextEditDocument::CTextEditDocument() = default;

CTextEditDocument::~CTextEditDocument() {
    if (ITextBoundObject* bound = GetBoundObject()) bound->SetView(nullptr);
}

CTextEditWindow* CTextEditDocument::Editor() const {
    return Views().isEmpty() ? nullptr : Views().first()->findChild<CTextEditWindow*>();
}

bool CTextEditDocument::OnNewDocument() {
    if (Editor() != nullptr && IsTextModified() && !SaveModified()) return false;
    loadedBytes_.clear();
    return CVessaDocument::OnNewDocument();
}

bool CTextEditDocument::OnOpenDocument(const QString& path) {
    CVessaDocument::OnOpenDocument(path);
    // The stamp before the read: a change while the file is read shows as a change afterwards.
    const CFileContent::Stamp stamp = CFileContent::StampOf(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return TakeBytesRead(file, file.readAll(), path, stamp);
}

bool CTextEditDocument::TakeBytesRead(QFile& file, QByteArray bytes, const QString& path,
                                      const CFileContent::Stamp& stamp) {
    // A partial read never reaches the editor, and so never a save.
    if (file.error() != QFileDevice::NoError || (!file.isSequential() && bytes.size() != file.size()))
        return false;
    CFileContent content;
    content.Remember(stamp, bytes);
    loadedBytes_ = std::move(bytes);
    fileReadOnly_ = IsReadOnlyFile(path);
    RememberFileStatus(path, content);
    return true;
}

// What reading the file gave: made on the reading thread, taken on the UI thread.
struct CTextEditDocument::FileRead {
    QString path;
    QByteArray bytes;
    CFileContent content;
    bool whole = false;
    std::atomic<int> permille = 0;
};

void CTextEditDocument::ReadFile(const QString& path, FileRead& read, const CStopFlag& stop) {
    const CFileContent::Stamp stamp = CFileContent::StampOf(path);
    const qint64 size = stamp.regular ? stamp.size : 0;
    read.bytes.reserve(size);
    // Read in pieces, so that Stop and the progress are heard while a large file is read.
    read.whole = ReadFilePieces(path, &stop, [&read, size](QByteArrayView piece) {
        read.bytes += piece;
        if (size > 0) read.permille = int(std::min<qint64>(read.bytes.size(), size) * 1000 / size);
    });
    if (read.whole) read.content.Remember(stamp, read.bytes);
}

bool CTextEditDocument::BeginOpenDocument(const QString& path) {
    // A file that cannot be opened is refused at once, as without a window.
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable() || info.isDir()) return OnOpenDocument(path);
    CVessaDocument::OnOpenDocument(path);
    fileReadOnly_ = IsReadOnlyFile(path);
    StartReading(path, false);
    return true;
}

void CTextEditDocument::StartReading(const QString& path, bool reload) {
    reading_ = std::make_shared<FileRead>();
    reading_->path = path;
    fileRead_.Start([read = reading_](CStopFlag& stop) { ReadFile(read->path, *read, stop); },
                    [this, reload] { FinishReading(*std::exchange(reading_, nullptr), reload); });
}

int CTextEditDocument::ReadPermille() const {
    return reading_ != nullptr ? reading_->permille.load() : 1000;
}

void CTextEditDocument::FinishReading(FileRead& read, bool reload) {
    if (!read.whole) {
        // The message leaves the event loop running: the document may close meanwhile, with its window.
        const QPointer<CTextEditDocument> open(this);
        const bool windowOpen = NoticeFor(FirstFrame(), FrameworkIds::IDP_FAILED_TO_OPEN_DOC, MB_ICONSTOP);
        // A reload that fails leaves the text as it was.
        if (windowOpen && open != nullptr && !reload) OnCloseDocument();
        return;
    }
    loadedBytes_ = std::move(read.bytes);
    RememberFileStatus(read.path, read.content);
    if (!reload) {
        UpdateAllViews(nullptr, kHintFileRead);
        return;
    }
    SetModifiedFlag(false);
    savePointWritten_ = true;
    lastWriteFailed_ = false;
    fileReadOnly_ = IsReadOnlyFile(read.path);
    reloadPending_ = true;
    UpdateAllViews(nullptr, kHintTextReloaded);
    reloadPending_ = false;
}

bool CTextEditDocument::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    if (IsReading() && id != FrameworkIds::ID_FILE_CLOSE && RefuseOwnCommand(id, ui)) return true;
    return CVessaDocument::OnCmdMsg(id, pass, ui);
}

bool CTextEditDocument::OnSaveDocument(const QString& path) {
    StartSaving(path, false);
    return true;
}

// What a save writes: taken on the UI thread, encoded, written and digested on the writing thread.
struct CTextEditDocument::TextWrite {
    QByteArray bytes;  // the file's bytes once written; before, in UTF-8 when the text is to be encoded
    bool toWindows1252 = false;
    CFileContent written;  // the bytes under the file's stamp after the write
};

bool CTextEditDocument::WriteText(const QString& path, TextWrite& write) {
    if (write.toWindows1252 &&
        !EncodeModelText(QString::fromUtf8(write.bytes), TextEncoding::Windows1252, &write.bytes))
        return false;
    ReplacementFile file(QFile::encodeName(path).constData());
    if (!file.Write(write.bytes.constData(), size_t(write.bytes.size())) || !file.Commit()) return false;
    write.written = CFileContent::Written(path, write.bytes);
    return true;
}

void CTextEditDocument::StartSaving(const QString& path, bool replace) {
    // A save asked for under the last failure's notice is a write under way: a close waits for it.
    tellingFailure_ = false;
    auto write = std::make_shared<TextWrite>();
    const bool ownFile = replace || QFileInfo(path).absoluteFilePath() == PathName();
    if (CTextEditWindow* editor = Editor()) {
        // Copied as the component holds it: the encoding is left to the writing thread.
        const std::string_view utf8 = editor->Utf8Bytes();
        write->bytes = QByteArray(utf8.data(), qsizetype(utf8.size()));
        write->toWindows1252 = editor->Encoding() != TextEncoding::Utf8;
        // The save point marks the text taken, so that an edit made from here on, and its undo, are told
        // apart from it; the text stays modified until it is written.
        if (ownFile) {
            editor->SetSavePoint();
            savePointWritten_ = false;
        }
    } else {
        write->bytes = loadedBytes_;
    }
    const uint64_t save = ownFile ? ++savesTaken_ : 0;
    const uint64_t edits = ModificationCount();
    auto written = [this, path, replace, write, save, edits](bool succeeded) {
        if (!succeeded) {
            lastWriteFailed_ = true;
            SetModifiedFlag(true);
            UpdateAllViews(nullptr, kHintTextReloaded);
            // Told last: the window may close while the notice is open, the write being over.
            const QPointer<CTextEditDocument> open(this);
            tellingFailure_ = true;
            NoticeFor(FirstFrame(), FrameworkIds::IDP_FAILED_TO_SAVE_DOC, MB_ICONSTOP);
            if (open != nullptr) tellingFailure_ = false;
            return;
        }
        lastWriteFailed_ = false;
        // A later save has moved the save point to its own text.
        if (save != 0 && save == savesTaken_) savePointWritten_ = true;
        FinishSaving(path, replace, *write, save != 0 && ModificationCount() == edits);
    };
    if (writeAtOnce_) {
        written(WriteText(path, *write));
        return;
    }
    StartWrite([path, write] { return WriteText(path, *write); }, std::move(written));
}

void CTextEditDocument::FinishSaving(const QString& path, bool replace, const TextWrite& write,
                                     bool unedited) {
    CTextEditWindow* editor = Editor();
    if (editor != nullptr) {
        fileReadOnly_ = false;
        if (ITextBoundObject* bound = GetBoundObject())
            bound->SetText(write.bytes);
        else if (PathName().isEmpty())
            if (IApplicationServices* application = GetApplicationServices())
                application->AddFileToProject(path, Views().first());
    }
    if (replace) SetPathName(path);
    // The bytes just written are what the file holds: they are not read back.
    if (QFileInfo(path).absoluteFilePath() == PathName()) RememberFileStatus(PathName(), write.written);
    if (editor != nullptr)
        SetModifiedFlag(IsTextModified());
    else if (unedited)
        SetModifiedFlag(false);
    UpdateAllViews(nullptr, kHintTextReloaded);
}

bool CTextEditDocument::SaveModified() {
    if (Editor() != nullptr) SetModifiedFlag(IsTextModified());
    return CVessaDocument::SaveModified();
}

bool CTextEditDocument::IsTextModified() const {
    const CTextEditWindow* editor = Editor();
    if (editor == nullptr) return IsModified();
    return editor->IsBufferModified() || !savePointWritten_;
}

bool CTextEditDocument::DoFileSave() {
    // Decided once the write under way is through: a Save As names the file this save goes to.
    if (IsWriting()) {
        AfterWrites([document = QPointer<CTextEditDocument>(this)] {
            if (document != nullptr) document->DoFileSave();
        });
        return true;
    }
    // A checked-in file is offered for check-out first: once checked out it is saved in its place.
    if (IsReadOnlyFile(PathName()) && OffersCheckOut()) CanModify(false, true);
    const bool needsName =
        PathName().isEmpty() || !QFileInfo::exists(PathName()) || IsReadOnlyFile(PathName());
    return DoSave(needsName ? QString() : PathName());
}

QString CTextEditDocument::ProposedFileName() const {
    QString name = Title();
    if (const qsizetype mark = name.indexOf(QStringLiteral(" *")); mark >= 0) name.truncate(mark);
    for (qsizetype at = 0; at < name.size(); ++at)
        if (QStringLiteral(" #%;/\\").contains(name[at])) {
            name.truncate(at);
            break;
        }
    QString extension;
    if (Template() && Template()->GetDocString(&extension, DocTemplate::DocString::FilterExt))
        name += extension;
    return name;
}

bool CTextEditDocument::DoSave(const QString& path, bool replace) {
    QString name = path;
    if (name.isEmpty()) {
        name = PathName();
        if (name.isEmpty() && replace) name = ProposedFileName();
        const ResourceId title =
            replace ? FrameworkIds::IDS_SAVE_AS_TITLE : EditorIds::IDS_SAVE_COPY_AS_TITLE;
        if (!PromptSaveFileName(name, title)) return false;
    }
    // After a write under way, whose file the question below would take for a change on disk.
    if (IsWriting()) {
        AfterWrites([document = QPointer<CTextEditDocument>(this), name, replace] {
            if (document != nullptr) document->DoSave(name, replace);
        });
        return true;
    }
    // The save goes on once a file rewritten at the same size is digested off the UI thread.
    const std::optional<bool> confirmed =
        ConfirmSaveOver(name, [document = QPointer<CTextEditDocument>(this), name, replace] {
            if (document != nullptr) document->DoSave(name, replace);
        });
    if (!confirmed.value_or(false)) return false;
    // Nothing is deleted on failure: after Save As over an existing file that file is the user's original.
    StartSaving(name, replace);
    return true;
}

bool CTextEditDocument::PromptSaveFileName(QString& name, ResourceId titleId) {
    FileDialogRequest request;
    request.open = false;
    request.title = LoadResourceString(titleId);
    request.fileName = name;
    request.filters << MakeFileFilter(LoadResourceString(EditorIds::IDS_TEXT_FILES_FILTER),
                                      QString::fromLatin1(kTextFilePatterns))
                    << MakeFileFilter(LoadResourceString(FrameworkIds::IDS_ALL_FILES_FILTER),
                                      QStringLiteral("*"));
    QString extension;
    if (Template() && Template()->GetDocString(&extension, DocTemplate::DocString::FilterExt))
        request.defaultSuffix = extension.mid(1);
    const FileDialogResult result = RunFileDialog(request, FirstFrame());
    if (!result.accepted || result.paths.isEmpty()) return false;
    name = result.paths.first();
    SaveLastDirectory(name);
    return true;
}

void CTextEditDocument::SaveBoundText() {
    CTextEditWindow* editor = Editor();
    ITextBoundObject* bound = GetBoundObject();
    if (bound == nullptr || editor == nullptr || !IsTextModified() || lastWriteFailed_) return;
    // The frame waits for a write under way and closes again after it, when the object may be gone.
    if (IsWriting()) return;
    const QString boundPath = bound->GetPath();
    if (PathName().compare(boundPath, Qt::CaseInsensitive) != 0) SetPathName(boundPath, false);
    // The window closes with the text in its object (a snippet, a small file, which the closing hands on
    // at once): it is written where it is asked for.
    const QPointer<CTextEditDocument> open(this);
    writeAtOnce_ = true;
    DoFileSave();
    if (open != nullptr) writeAtOnce_ = false;
}

void CTextEditDocument::Reload() {
    // A file being read is read as it is now; one being written, once it is written.
    if (IsWriting()) {
        AfterWrites([document = QPointer<CTextEditDocument>(this)] {
            if (document != nullptr) document->Reload();
        });
        return;
    }
    if (PathName().isEmpty() || IsReading()) return;
    StartReading(PathName(), true);
}

bool CTextEditDocument::TakeReloadPending() {
    return std::exchange(reloadPending_, false);
}

void CTextEditDocument::ApplyOptions() {
    UpdateAllViews(nullptr, kHintOptionsChanged);
}

void CTextEditDocument::SetBoundObject(ITextBoundObject* object) {
    boundObject_ = object;
    boundLifetime_ = object != nullptr ? object->Lifetime() : std::weak_ptr<const void>();
}
