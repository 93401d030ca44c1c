#pragma once

#include "platform/Document.h"
#include "shell/FileDigest.h"
#include "shell/FileWrites.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class ISourceControl;
class MdiChildFrame;
class QWidget;

// The base of the editor's documents: it remembers the status of the document's file as last read or
// written (modification time, size, a digest of the bytes, attributes) to notice changes made by any other
// route, and decides whether the document may be modified, offering a source-control check-out for a
// read-only controlled file.
class CVessaDocument : public Document {
  public:
    // Windows-style attribute bits of the remembered status.
    static constexpr uint32_t kReadOnly = 0x01;
    static constexpr uint32_t kHidden = 0x02;
    static constexpr uint32_t kDirectory = 0x10;

    CVessaDocument();

    // Reads the document again from its file.
    virtual void Reload() {}
    // Whether the document may be modified now; unless quiet, a read-only file is reported or offered for
    // check-out. Refresh is handed to the check-out. The check-out question belongs to the asking window
    // (the document's first one by default): false when it closed while asked.
    virtual bool CanModify(bool quiet, bool refresh, QWidget* asking = nullptr);
    // Whether the file is held by source control and may be checked out.
    bool OffersCheckOut() const;
    // Applies changed user options (fonts, colours) to the document's windows.
    virtual void ApplyOptions() {}

    // Remembers the status of the file (the document's own when the path is empty) as what the document
    // last read or wrote; false, with the old status kept, when it cannot be read. A large file's bytes are
    // digested off the UI thread; until then a new stamp of the file counts as a change.
    bool RememberFileStatus(const QString& path = QString());
    // The same with the bytes of the file as read or written, without reading it again.
    bool RememberFileStatus(const QString& path, const CFileContent& read);
    // Takes the file's attributes again (after a check-out or check-in) without taking its content as read.
    void RefreshFileAttributes();
    // Whether the file's bytes differ from those last read or written (false when it cannot be read), and
    // whether they hold a change on disk the user has not yet been asked about, without reading the file on
    // the UI thread: nullopt when only a digest of the file can tell. The digest is then taken off the UI
    // thread and known runs once it is in, unless the document's file was read or written again, or the
    // document closed, meanwhile.
    std::optional<bool> ChangedOnDiskAsKnown(std::function<void()> known);
    // Nothing is unasked while the document's own write is under way.
    std::optional<bool> UnaskedChangeOnDiskAsKnown(std::function<void()> known);
    bool IsDigestingFile() const { return watch_.IsDigesting(); }
    // The user keeps the window as it is: the change on disk asked about (the file at that stamp) is not
    // offered again, but a save over it still asks first.
    void KeepDespiteChangeOnDisk(const CFileContent::Stamp& asked);
    // Whether the file on disk holds the change the user chose to keep.
    bool KeepsChangeOnDisk() const;
    // Asks the question whether to read the file again after a change on disk, before anything is done:
    // with unsaved edits it says that reloading discards them, and No (then the default) keeps them. The
    // change asked about is not offered again, whoever asks next. Nothing is asked while another offer
    // waits for its answer. True when the document reloads.
    bool OfferReload(const QString& question);
    // Before writing to the path: when it is the document's own file and that changed on disk, asks whether
    // to save over it. False for No, or when the document closed while the question was open; a change made
    // while the question was open is asked about again. Nullopt while the file is digested off the UI
    // thread to tell: retry runs once the digest is in, as for ChangedOnDiskAsKnown.
    // A close that asked to save and found the save waiting for such a digest goes on once the retry has
    // saved.
    std::optional<bool> ConfirmSaveOver(const QString& path, std::function<void()> retry);
    // A frame closing while its file is written closes once the write is through, and only when it
    // succeeded.
    bool CanCloseFrame(MdiChildFrame* frame) override;
    bool IsWriting() const override { return writes_.IsBusy(); }
    void AfterWrites(std::function<void()> next) override { writes_.AfterWrites(std::move(next)); }
    // The remembered modification time in the user's date and time format.
    QString GetFileTimeText() const;

    int64_t RememberedFileTime() const { return fileTime_; }
    int64_t RememberedFileSize() const { return fileSize_; }
    uint32_t RememberedAttributes() const { return attributes_; }

  protected:
    // Writes the document's file off the UI thread, behind the writes under way; written runs on the UI
    // thread with the answer.
    void StartWrite(CFileWrites::Write write, CFileWrites::Written written) {
        writes_.Start(std::move(write), std::move(written));
    }

  private:
    bool IsReadOnly() const { return attributes_ & kReadOnly; }
    bool AskCheckOut(ISourceControl& sourceControl, bool refresh, QWidget* asking);

    int64_t fileTime_;  // seconds since the epoch
    int64_t fileSize_ = 0;
    CFileChangeWatch watch_;
    // The frame whose close asks whether to save, while it asks.
    QPointer<MdiChildFrame> closingFrame_;
    uint32_t attributes_ = 0;
    bool readOnlyNotice_ = false;
    bool offeringReload_ = false;
    CFileWrites writes_;
};
