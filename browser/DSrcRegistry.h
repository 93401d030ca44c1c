#pragma once

#include "browser/common/DataSourceDescriptor.h"
#include "platform/Registry.h"

#include <QString>
#include <cstdint>

// The settings of the data sources of one kind as the user stored them, per user in the editor's registry:
// a key per data source under the kind's key (its category name), holding the descriptor's members, and a
// list key whose value names are the data-source names. Passwords are stored enciphered with the keyless
// cipher (the registry file itself is readable by its owner only). A key is opened per operation and
// closed before it returns.
//
// Statuses: 0 success, 123 for a name that cannot name a key (empty, ".", ".." or holding the key
// separator "\"; nothing is touched then), otherwise the registry's error code.
class TDSrcRegistry {
  public:
    static constexpr int16_t kInvalidName = 123;

    explicit TDSrcRegistry(const QString& category) : category_(category) {}
    ~TDSrcRegistry() { CloseKey(); }
    TDSrcRegistry(const TDSrcRegistry&) = delete;
    TDSrcRegistry& operator=(const TDSrcRegistry&) = delete;

    // Opens, creating when missing, the kind's key or its subkey (none when empty) under the data-source
    // settings of the root; on failure no key is open. Always 0.
    int16_t OpenKey(HKEY root, const QString& subKey);
    // Opens the key only where it exists: listing or deleting never makes one (nor writes the store).
    bool OpenExistingKey(HKEY root, const QString& subKey);
    void CloseKey();

    // Reads the stored members into the descriptor (its name is not touched). Leaves an empty key behind
    // for a name never stored. The status of the DEPLOYMENT value: not 0 for settings never stored.
    int16_t ReadSettings(const QString& name, CDSPref& descriptor);
    // The list value of the name with the description's bytes (no terminator added).
    int16_t WriteListEntry(const QString& name, const QString& description);
    // The list value and every member but the name and the retry flag; stops at the first failing write.
    int16_t WriteSettings(const QString& name, const CDSPref& descriptor);
    // Removes the data source's key with its subkeys, then its list value (whose status is returned).
    int16_t DeleteSettings(const QString& name);
    // One entry per list value, in the order they were stored.
    void ListNames(CDSBasicInfoArray& array);

    // Not empty, not "." or "..", no "\".
    static bool IsValidName(const QString& name);

  private:
    // The kind's key, or its subkey when one is named, under the data-source settings.
    QString KeyPath(const QString& subKey) const;
    // Sets the list value of the name on the open list key.
    LSTATUS SetListValue(const QString& name, const QString& description);
    int16_t ReadTexts(CDSPref& descriptor);
    int16_t WriteValues(const CDSPref& descriptor);

    QString category_;
    HKEY key_ = nullptr;
};
