#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/AttributeList.h"
#include "foundation/Lists.h"
#include "foundation/Mutex.h"
#include "foundation/OwnedString.h"
#include "foundation/Stanza.h"

// A text file of stanzas ("[name]" lines followed by "key=value" lines, separated by empty or comment
// lines). One stanza, the directory, lists the names of the others as its attribute names. Loading,
// lookups and saving are not synchronised: the owner serialises them. Parse errors go to the diagnostic
// log under the tag "CONFIG".
class ConfigFile {
  public:
    // Copies both texts; with a null path the directory name stays null too.
    ConfigFile(const char* path, const char* directoryName);
    virtual ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    // Deletes every stanza; answers 1.
    int32_t DeleteStanzas();
    // Appends the file's stanzas; 1 on success, 0 when the file is missing, empty, unreadable or malformed
    // (the stanzas read before the error stay).
    int32_t Load();
    // The first stanza of that name, ignoring ASCII case; null when absent.
    Stanza* FindStanza(const char* name) const;
    // Takes the stanza over. With addToDirectory the directory (made when missing) gets an entry for it
    // and the result is 1; without, the result is 0.
    int32_t AddStanza(std::unique_ptr<Stanza> stanza, bool addToDirectory);
    virtual std::unique_ptr<Stanza> CreateStanza(const char* name, const AttributeList& attributes);
    uint32_t DirectoryCount() const;
    // 0 when there is no such entry; otherwise name = the entry's name and 1.
    int32_t GetDirectoryEntry(uint32_t index, const char** name) const;
    Stanza* GetStanzaAt(uint32_t index) const;
    // The file's modification time in seconds now; 0 when it cannot be read.
    int32_t ModificationTime() const;
    // The modification time recorded by the last successful load (0 before).
    int32_t LoadedModificationTime() const { return modificationTime_; }
    // Writes every stanza to a temporary file renamed over the target; 1 on success, 0 when anything
    // failed (the old file is then untouched). With merge, what the file holds on disk is loaded first
    // and this object merged into it; a file that exists but does not load is never overwritten then.
    int32_t Save(bool merge, int32_t flag);
    // Writes one stanza into the file as it is on disk (which must load); 1 on success, 0 on failure.
    int32_t SaveStanza(const char* name, int32_t flag);
    // Merges the other file's directory and the stanzas it lists into this one; answers 1.
    int32_t Merge(const ConfigFile& other);

    const char* GetPath() const { return path_.GetText(); }
    const char* GetDirectoryName() const { return directoryName_.GetText(); }

  private:
    Stanza* DirectoryStanza() const;
    void MergeDirectory(const ConfigFile& other);
    int32_t WriteStanzas(int32_t flag) const;

    Lists<Stanza*> stanzas_;
    Mutex mutex_{0};
    OwnedString path_;
    int32_t modificationTime_ = 0;
    OwnedString directoryName_;
};

// The folder of the system-wide configuration files with a final '/': $VESSA_CONFIG_DIR when set and not
// empty, else "/etc/vessa3/". 1, or 0 when it does not fit into size bytes.
int32_t GetProductDirectory(char* buffer, size_t size);
// That folder followed by the name; 1, or 0 when the path would exceed 1023 characters.
int32_t MakeProductFilePath(const char* name, OwnedString& out);
