#pragma once

#include "platform/FileLock.h"
#include "platform/MemoryBlock.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

// One record of the preferences file: key (a four-character code), kind, and the payload.
struct PreferencesRecord {
    int32_t key = 0;
    int16_t kind = 0;
    QByteArray payload;
};

// The user's preferences file: headerless tagged records (key, kind, payload length, all little-endian, then
// the payload), in the profile folder, named after the user. Every user makes an instance, opens it, does
// one task and closes it. While an instance holds the file open no other instance (of this or another
// running editor) can open it: the hold is a lock on a separate lock file beside the file, which survives
// the file being replaced. Records are only ever appended; removing rewrites the file through a temporary
// file renamed over it, so a failed write never loses the file.
class CPreferencesFile {
  public:
    static constexpr int32_t kChosenTablesKey = 0x6D54626C;  // 'mTbl'
    static constexpr int32_t kFieldTitleKey = 0x466C6454;    // 'FldT'
    static constexpr int32_t kSnippetKey = 0x534E5054;       // 'SNPT'

    CPreferencesFile();
    ~CPreferencesFile();
    CPreferencesFile(const CPreferencesFile&) = delete;
    CPreferencesFile& operator=(const CPreferencesFile&) = delete;

    // The file name (with its leading separator) for a login name; "/VessaEditor.prf" when the name is empty
    // or longer than 254 bytes.
    static QString FileNameForUser(const QString& login);
    // The profile folder, computed on first use.
    QString GetFolder();
    // The path the next open uses.
    void SetPath(const QString& path) { path_ = path; }
    const QString& Path() const { return path_; }
    bool IsOpen() const { return descriptor_ >= 0; }

    // Opens (creating when missing, never emptying) the user's file; true when it is open afterwards.
    bool OpenForUser();
    void CloseFile();

    // The record at the current position; none at the end of the file or for a record that is not whole.
    std::optional<PreferencesRecord> ReadRecord();
    // Appends the record; false (and the file as it was) when the write fails.
    bool WriteRecord(const PreferencesRecord& record);
    // Reads forward to the next record with the key; its payload is handed out followed by one zero byte.
    bool FindRecord(int32_t key, MemoryHandle& block, int16_t& kind);
    // Appends a record whose payload is the whole block; nothing for a missing or empty block.
    void AppendRecord(int32_t key, const MemoryHandle& block, int16_t kind);
    // The last record with the key whose payload begins with the zero-terminated name (exact comparison).
    bool FindNamedRecord(int32_t key, const QByteArray& name, MemoryHandle& block);
    // Rewrites the file without the records of the key and name (and without a damaged tail), and closes it;
    // false when the file or its replacement cannot be opened. A failed replacement throws FileException.
    bool RemoveRecord(int32_t key, const QByteArray& name);
    // Takes over the previous version's file after asking the user; failures throw FileException.
    void ConvertOldPrefs();

  private:
    QString UserFilePath();
    bool SeekToStart();

    QString path_;
    QString folder_;
    int descriptor_ = -1;
    std::unique_ptr<FileLock> lock_;
};

// The name at the start of a named record's payload: its bytes up to the first zero (or the payload's end).
QByteArray RecordName(const QByteArray& payload);
