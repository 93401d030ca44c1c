#pragma once

// The document of a text file: its bytes as read, the file's read-only state, and the object it may be
// bound to (a snippet names the file and receives the text on every save). The text itself lives in the
// view's editor once the view exists.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>

#include "editors/SnippetTargetView.h"
#include "platform/BackgroundWork.h"
#include "platform/Resources.h"
#include "shell/VessaDocument.h"

class CTextEditWindow;
class QFile;

class CTextEditDocument : public CVessaDocument {
  public:
    // Views are updated with these hints.
    static constexpr intptr_t kHintTextReloaded = 1;
    static constexpr intptr_t kHintOptionsChanged = 2;
    // The file was read off the UI thread and its bytes wait for the view.
    static constexpr intptr_t kHintFileRead = 3;

    CTextEditDocument();
    ~CTextEditDocument() override;

    bool OnNewDocument() override;
    bool OnOpenDocument(const QString& path) override;
    // Reads the file off the UI thread: the window shows how far the read has come, with Stop, and the
    // text once it is read. A read that fails is reported and the window closes. A pipe with no writer
    // reads as empty.
    bool BeginOpenDocument(const QString& path) override;
    bool IsReading() const { return fileRead_.IsRunning(); }
    // How far the read under way has come, in thousandths of the file.
    int ReadPermille() const;
    // While the file is read only Close does anything.
    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;
    // Starts writing the text off the UI thread; true once the write is under way.
    bool OnSaveDocument(const QString& path) override;
    bool SaveModified() override;
    // The notice of a failed write is told once the write is over: the window may close under it.
    bool IsWriting() const override { return CVessaDocument::IsWriting() && !tellingFailure_; }
    // Whether the text differs from the file as last written or read: also while the save of the text
    // shown is under way, and after it failed.
    bool IsTextModified() const;
    // A checked-in file is offered for check-out; a file that is missing or still read-only is saved
    // through the Save As dialog. Asked while a write is under way, it is decided once that is through.
    bool DoFileSave() override;
    // Writes the text off the UI thread through a replacement file, after any write under way, so a failed
    // write leaves the old file as it was and the document modified under its old name; the failure is
    // reported. The document is saved for the text as it was when the save was asked for.
    bool DoSave(const QString& path, bool replace = true) override;
    // The Save As dialog pre-filled with the name; false when cancelled, else the name holds the path.
    bool PromptSaveFileName(QString& name, ResourceId titleId);
    // The name an untitled document proposes: its title up to the first of " #%;/\", plus the template's
    // extension.
    QString ProposedFileName() const;
    // Before the frame of a bound document closes: a modified text is saved to the object's file at once,
    // unless its last write failed (the close then asks whether to save).
    void SaveBoundText();
    // The frame is about to close.
    void OnFrameClose() { SaveBoundText(); }
    // Reads the file again off the UI thread; the text shown stays, and cannot be edited, until it is read.
    // A read that fails is reported and leaves the text as it was.
    void Reload() override;
    void ApplyOptions() override;

    void SetBoundObject(ITextBoundObject* object);
    // The bound object; null once it is gone.
    ITextBoundObject* GetBoundObject() const { return boundLifetime_.expired() ? nullptr : boundObject_; }
    // The bytes read from the file, handed over once to the view that loads them (the editor holds the
    // text from then on).
    QByteArray TakeLoadedBytes() { return std::exchange(loadedBytes_, QByteArray()); }
    bool TakeReloadPending();
    bool IsFileReadOnly() const { return fileReadOnly_; }
    // The editor of the first view; null without a view.
    CTextEditWindow* Editor() const;

  private:
    struct FileRead;
    static void ReadFile(const QString& path, FileRead& read, const CStopFlag& stop);
    // Reads the file off the UI thread, to open it or to reload the text shown.
    void StartReading(const QString& path, bool reload);
    void FinishReading(FileRead& read, bool reload);
    // The bytes read become the document's; false when the read did not give the whole file.
    bool TakeBytesRead(QFile& file, QByteArray bytes, const QString& path, const CFileContent::Stamp& stamp);
    struct TextWrite;
    static bool WriteText(const QString& path, TextWrite& write);
    // Takes the text as it stands and writes it behind the writes under way; the document takes the path
    // once it is written when replace.
    void StartSaving(const QString& path, bool replace);
    // After a write: unedited when the text the save took is still the one shown (without an editor,
    // where no save point tells).
    void FinishSaving(const QString& path, bool replace, const TextWrite& write, bool unedited);

    std::shared_ptr<FileRead> reading_;
    CBackgroundWork fileRead_;
    QByteArray loadedBytes_;
    // The editor's save point stands for the text the last save took; it is the file's once that save is
    // written (a failed save leaves the file as it was before).
    uint64_t savesTaken_ = 0;
    bool savePointWritten_ = true;
    bool lastWriteFailed_ = false;
    bool tellingFailure_ = false;
    bool writeAtOnce_ = false;
    bool fileReadOnly_ = false;
    bool reloadPending_ = false;
    // Used only through GetBoundObject, which knows whether it is still there.
    ITextBoundObject* boundObject_ = nullptr;
    std::weak_ptr<const void> boundLifetime_;
};
