#pragma once

#include "platform/Registry.h"
#include "platform/Resources.h"

#include <QString>
#include <cstdint>

// A settings store: named values grouped in sections. Every operation exists by names and by the string ids
// of the names; the by-id form loads both texts (a text that does not load is empty) and calls the by-name
// form. Reading never fails loudly: a getter that finds no usable value delivers the default and returns
// false; writers and deleters return false.
class CProfile {
  public:
    virtual ~CProfile() = default;

    // Into a buffer of the given size in bytes: the stored text when it fits with its terminating zero,
    // else the default (cut to fit).
    virtual bool GetString(ResourceId section, ResourceId name, const QString& defaultText, char* buffer,
                           uint32_t bufferSize);
    // Exactly size bytes of a binary value; the buffer is untouched otherwise.
    virtual bool GetBinary(ResourceId section, ResourceId name, void* buffer, uint32_t size);
    virtual bool GetString(ResourceId section, ResourceId name, const QString& defaultText, QString& text);
    virtual bool GetInt(ResourceId section, ResourceId name, int32_t defaultNumber, int32_t* number);

    virtual bool GetString(const QString& section, const QString& name, const QString& defaultText,
                           char* buffer, uint32_t bufferSize) = 0;
    virtual bool GetBinary(const QString& section, const QString& name, void* buffer, uint32_t size) = 0;
    virtual bool GetString(const QString& section, const QString& name, const QString& defaultText,
                           QString& text) = 0;
    virtual bool GetInt(const QString& section, const QString& name, int32_t defaultNumber,
                        int32_t* number) = 0;

    virtual bool WriteBinary(ResourceId section, ResourceId name, const void* bytes, uint32_t count);
    virtual bool WriteString(ResourceId section, ResourceId name, const QString& text);
    virtual bool WriteInt(ResourceId section, ResourceId name, int32_t number);

    virtual bool WriteBinary(const QString& section, const QString& name, const void* bytes,
                             uint32_t count) = 0;
    virtual bool WriteString(const QString& section, const QString& name, const QString& text) = 0;
    virtual bool WriteInt(const QString& section, const QString& name, int32_t number) = 0;

    virtual bool DeleteSection(ResourceId section);
    virtual bool DeleteValue(ResourceId section, ResourceId name);
    virtual bool DeleteSection(const QString& section) = 0;
    virtual bool DeleteValue(const QString& section, const QString& name) = 0;

    // Value names of a section, one at a time: the first, then NextName until it returns false, then
    // EndEnumeration.
    virtual bool FirstValueName(ResourceId section, QString& name);
    virtual bool FirstValueName(const QString& section, QString& name) = 0;
    virtual bool NextName(QString& name) = 0;
    virtual void EndEnumeration() = 0;
};

// The settings store on a registry key: sections are its subkeys. A section is opened (and created when
// missing) by every operation; at most one section key is held at a time.
class CRegistryProfile : public CProfile {
  public:
    // Opens (or creates) the key named by the string keyPathId under the root; without the string the
    // store has no key and every operation fails.
    CRegistryProfile(HKEY root, ResourceId keyPathId);
    ~CRegistryProfile() override;
    CRegistryProfile(const CRegistryProfile&) = delete;
    CRegistryProfile& operator=(const CRegistryProfile&) = delete;

    using CProfile::DeleteSection;
    using CProfile::DeleteValue;
    using CProfile::FirstValueName;
    using CProfile::GetBinary;
    using CProfile::GetInt;
    using CProfile::GetString;
    using CProfile::WriteBinary;
    using CProfile::WriteInt;
    using CProfile::WriteString;

    bool GetString(const QString& section, const QString& name, const QString& defaultText, char* buffer,
                   uint32_t bufferSize) override;
    bool GetBinary(const QString& section, const QString& name, void* buffer, uint32_t size) override;
    bool GetString(const QString& section, const QString& name, const QString& defaultText,
                   QString& text) override;
    bool GetInt(const QString& section, const QString& name, int32_t defaultNumber, int32_t* number) override;
    bool WriteBinary(const QString& section, const QString& name, const void* bytes, uint32_t count) override;
    bool WriteString(const QString& section, const QString& name, const QString& text) override;
    bool WriteInt(const QString& section, const QString& name, int32_t number) override;
    bool DeleteSection(const QString& section) override;
    bool DeleteValue(const QString& section, const QString& name) override;
    bool FirstValueName(const QString& section, QString& name) override;
    bool NextName(QString& name) override;
    void EndEnumeration() override;

    // Subkey names of a section, enumerated like the value names.
    virtual bool FirstSubkeyName(const QString& section, QString& name);

    bool HasKey() const { return key_ != nullptr; }

  private:
    enum class EnumerationKind { Values = 0, Subkeys = 1 };

    bool OpenSection(const QString& section);
    void CloseSection();
    bool BeginEnumeration(const QString& section, EnumerationKind kind, QString& name);
    bool FetchName(uint32_t index, QString& name) const;

    HKEY key_ = nullptr;
    bool keyOpened_ = false;
    HKEY sectionKey_ = nullptr;
    bool sectionKeyOpen_ = false;
    HKEY enumerationKey_ = nullptr;
    uint32_t enumerationIndex_ = 0;
    EnumerationKind enumerationKind_ = EnumerationKind::Values;
};

// The store on the editor key of the current user; made on the stack where settings are read or written.
class CUserRegistryProfile : public CRegistryProfile {
  public:
    CUserRegistryProfile();
};

// Opens (or creates) a key under a parent trying full, read-write and read access in turn, first creating,
// then only opening; null when every attempt fails.
HKEY OpenOrCreateKey(HKEY parent, const QString& path);
