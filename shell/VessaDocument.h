#pragma once

#include "platform/Document.h"

#include <QString>
#include <cstdint>

class ISourceControl;

// The base of the editor's documents: it remembers the status of the document's file (modification time,
// size, attributes) to notice changes made by other programs, and decides whether the document may be
// modified, offering a source-control check-out for a read-only controlled file.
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
    // check-out. Refresh is handed to the check-out.
    virtual bool CanModify(bool quiet, bool refresh);
    // Whether the file is held by source control and may be checked out.
    bool OffersCheckOut() const;
    // Applies changed user options (fonts, colours) to the document's windows.
    virtual void ApplyOptions() {}

    // Remembers the status of the file (the document's own when the path is empty); false, with the old
    // status kept, when it cannot be read.
    bool RememberFileStatus(const QString& path = QString());
    // The file's size or modification time differs from the remembered ones; false when it cannot be read.
    bool HasChangedOnDisk() const;
    // The remembered modification time in the user's date and time format.
    QString GetFileTimeText() const;

    int64_t RememberedFileTime() const { return fileTime_; }
    int64_t RememberedFileSize() const { return fileSize_; }
    uint32_t RememberedAttributes() const { return attributes_; }

  private:
    bool IsReadOnly() const { return attributes_ & kReadOnly; }
    bool AskCheckOut(ISourceControl& sourceControl, bool refresh);

    int64_t fileTime_;  // seconds since the epoch
    int64_t fileSize_ = 0;
    uint32_t attributes_ = 0;
    bool readOnlyNotice_ = false;
};
