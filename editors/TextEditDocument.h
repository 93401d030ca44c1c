#pragma once

// The document of a text file: its bytes as read, the file's read-only state, and the object it may be
// bound to (a snippet names the file and receives the text on every save). The text itself lives in the
// view's editor once the view exists.

#include <QByteArray>
#include <QString>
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
    bool OnSaveDocument(const QString& path) override;
    bool SaveModified() override;
    // A checked-in file is offered for check-out; a file that is missing or still read-only is saved
    // through the Save As dialog.
    bool DoFileSave() override;
    // Writes the text through a replacement file, so a failed write leaves the old file as it was and the
    // document modified; the failure is reported.
    bool DoSave(const QString& path, bool replace = true) override;
    // The Save As dialog pre-filled with the name; false when cancelled, else the name holds the path.
    bool PromptSaveFileName(QString& name, ResourceId titleId);
    // The name an untitled document proposes: its title up to the first of " #%;/\", plus the template's
    // extension.
    QString ProposedFileName() const;
    // Before the frame of a bound document closes: a modified text is saved to the object's file.
    void SaveBoundText();
    // The frame is about to close.
    void OnFrameClose() { SaveBoundText(); }
    // Reads the file again off the UI thread; the text shown stays, and cannot be edited, until it is read.
    // A read that fails is reported and leaves the text as it was.
    void Reload() override;
    void ApplyOptions() override;

    void SetBoundObject(ITextBoundObject* object);
    ITextBoundObject* GetBoundObject() const { return boundObject_; }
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

    std::shared_ptr<FileRead> reading_;
    CBackgroundWork fileRead_;
    QByteArray loadedBytes_;
    CFileContent written_;  // the bytes the last save wrote, under the file's stamp after it
    bool fileReadOnly_ = false;
    bool reloadPending_ = false;
    ITextBoundObject* boundObject_ = nullptr;
};
