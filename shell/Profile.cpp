/*
 * Keeps named settings as values in subkeys of one registry key. The by-id calls turn both ids
 * into texts and go on to the virtual by-name calls, which CRegistryProfile answers. Each of those
 * starts with OpenSection, which puts the section's key into the shared sectionKey_, and then
 * makes one registry call on it. An enumeration takes that key over into enumerationKey_, so other
 * reads and writes may run between two names. One enumeration runs at a time, and starting another
 * ends it.
 */
#include "shell/Profile.h"

#include "foundation/CharacterBoundary.h"
#include "shell/resources/ShellIds.h"

#include <QtEndian>
#include <cstring>

namespace {

QString Text(ResourceId id) {
    return LoadResourceString(id);
}

// Copies a text into a caller's buffer, cut to fit with its terminating zero.
void CopyDefault(const QString& text, char* buffer, uint32_t size) {
    // Without a buffer, or with no room even for the zero, nothing is written; size - 1 below
    // would wrap around for a size of 0.
    if (!buffer || size == 0) return;
    const QByteArray bytes = text.toUtf8();
    // UTF-8 may use several bytes for a character, so the place of the cut is left to
    // CharacterBoundaryLength. Its limit is size - 1 because the zero needs a byte: a buffer of 8
    // takes at most 7 bytes of text.
    const size_t count = CharacterBoundaryLength(bytes.constData(), size_t(bytes.size()), size - 1);
    std::memcpy(buffer, bytes.constData(), count);
    buffer[count] = '\0';
}

bool IsTextType(uint32_t type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

}  // namespace

HKEY OpenOrCreateKey(HKEY parent, const QString& path) {
    // Ordered from wide to narrow, as the first access granted is kept. A key that was only
    // granted KEY_READ still serves the getters, while writes through it fail.
    static constexpr uint32_t kAccesses[] = {KEY_ALL_ACCESS, KEY_READ_WRITE, KEY_READ};
    HKEY key = nullptr;
    for (uint32_t access : kAccesses)
        if (RegistryCreateKey(parent, path, access, &key) == ERROR_SUCCESS) return key;
    for (uint32_t access : kAccesses)
        if (RegistryOpenKey(parent, path, access, &key) == ERROR_SUCCESS) return key;
    return nullptr;
}

// ---- CProfile: the by-id forms ----

bool CProfile::GetString(ResourceId section, ResourceId name, const QString& defaultText, char* buffer,
                         uint32_t bufferSize) {
    // The QString arguments select the pure virtual overload, so a derived store implements the
    // by-name forms only and gets the by-id forms from here.
    return GetString(Text(section), Text(name), defaultText, buffer, bufferSize);
}

bool CProfile::GetBinary(ResourceId section, ResourceId name, void* buffer, uint32_t size) {
    return GetBinary(Text(section), Text(name), buffer, size);
}

bool CProfile::GetString(ResourceId section, ResourceId name, const QString& defaultText, QString& text) {
    return GetString(Text(section), Text(name), defaultText, text);
}

bool CProfile::GetInt(ResourceId section, ResourceId name, int32_t defaultNumber, int32_t* number) {
    return GetInt(Text(section), Text(name), defaultNumber, number);
}

bool CProfile::WriteBinary(ResourceId section, ResourceId name, const void* bytes, uint32_t count) {
    return WriteBinary(Text(section), Text(name), bytes, count);
}

bool CProfile::WriteString(ResourceId section, ResourceId name, const QString& text) {
    return WriteString(Text(section), Text(name), text);
}

bool CProfile::WriteInt(ResourceId section, ResourceId name, int32_t number) {
    return WriteInt(Text(section), Text(name), number);
}

bool CProfile::DeleteSection(ResourceId section) {
    return DeleteSection(Text(section));
}

bool CProfile::DeleteValue(ResourceId section, ResourceId name) {
    return DeleteValue(Text(section), Text(name));
}

bool CProfile::FirstValueName(ResourceId section, QString& name) {
    return FirstValueName(Text(section), name);
}

// ---- CRegistryProfile ----

CRegistryProfile::CRegistryProfile(HKEY root, ResourceId keyPathId) {
    QString path;
    // Returning here leaves key_ null, which OpenSection tests before anything else, so getters
    // deliver their defaults and writers return false.
    if (!Resources::Instance().LoadString(keyPathId, &path)) return;
    key_ = OpenOrCreateKey(root, path);
    keyOpened_ = key_ != nullptr;
}

CRegistryProfile::~CRegistryProfile() {
    // An enumeration left running is ended too, so that no handle outlives the store.
    EndEnumeration();
    CloseSection();
    if (keyOpened_) RegistryCloseKey(key_);
}

// Makes sectionKey_ the key of the given section. The new key is opened before the old one is
// closed, so after a failure sectionKey_ still belongs to the previous section; callers must use
// it only when this returned true.
bool CRegistryProfile::OpenSection(const QString& section) {
    if (!key_) return false;
    // This creates a missing section even when the caller only wants to read from it.
    HKEY opened = OpenOrCreateKey(key_, section);
    if (!opened) return false;
    CloseSection();
    sectionKey_ = opened;
    sectionKeyOpen_ = true;
    return true;
}

void CRegistryProfile::CloseSection() {
    if (sectionKeyOpen_) RegistryCloseKey(sectionKey_);
    sectionKey_ = nullptr;
    sectionKeyOpen_ = false;
}

bool CRegistryProfile::GetString(const QString& section, const QString& name, const QString& defaultText,
                                 char* buffer, uint32_t bufferSize) {
    uint32_t type = REG_NONE;
    QByteArray bytes;
    if (OpenSection(section) && RegistryQueryValue(sectionKey_, name, &type, &bytes) == ERROR_SUCCESS &&
        IsTextType(type) && buffer) {
        // The stored bytes may or may not include a terminating zero, so the text ends at the
        // first zero or else at the end of the data. Of a REG_MULTI_SZ value this gives the first
        // string only.
        qsizetype end = bytes.indexOf('\0');
        QByteArray text = end < 0 ? bytes : bytes.left(end);
        // A text that is too long is not cut but replaced by the default. With a bufferSize of 8,
        // 7 bytes fit with the zero; 8 bytes do not.
        if (uint32_t(text.size()) < bufferSize) {
            std::memcpy(buffer, text.constData(), size_t(text.size()));
            buffer[text.size()] = '\0';
            return true;
        }
    }
    CopyDefault(defaultText, buffer, bufferSize);
    return false;
}

bool CRegistryProfile::GetBinary(const QString& section, const QString& name, void* buffer, uint32_t size) {
    uint32_t type = REG_NONE;
    QByteArray bytes;
    if (!OpenSection(section) || RegistryQueryValue(sectionKey_, name, &type, &bytes) != ERROR_SUCCESS ||
        type != REG_BINARY || uint32_t(bytes.size()) != size)
        return false;
    // An empty value matches a size of 0, and the buffer is not touched then.
    if (size) std::memcpy(buffer, bytes.constData(), size);
    return true;
}

bool CRegistryProfile::GetString(const QString& section, const QString& name, const QString& defaultText,
                                 QString& text) {
    if (OpenSection(section) && RegistryQueryString(sectionKey_, name, &text) == ERROR_SUCCESS) return true;
    // Assigned after the query, so the default wins over whatever a failed query left in text.
    text = defaultText;
    return false;
}

bool CRegistryProfile::GetInt(const QString& section, const QString& name, int32_t defaultNumber,
                              int32_t* number) {
    // The registry number is unsigned and is cast back on reading: WriteInt stores -1 as
    // 4294967295, and the cast here makes it -1 again.
    uint32_t value = 0;
    if (OpenSection(section) && RegistryQueryDword(sectionKey_, name, &value) == ERROR_SUCCESS) {
        *number = int32_t(value);
        return true;
    }
    *number = defaultNumber;
    return false;
}

bool CRegistryProfile::WriteBinary(const QString& section, const QString& name, const void* bytes,
                                   uint32_t count) {
    return OpenSection(section) &&
           RegistrySetValue(sectionKey_, name, REG_BINARY, bytes, count) == ERROR_SUCCESS;
}

bool CRegistryProfile::WriteString(const QString& section, const QString& name, const QString& text) {
    return OpenSection(section) && RegistrySetString(sectionKey_, name, text) == ERROR_SUCCESS;
}

bool CRegistryProfile::WriteInt(const QString& section, const QString& name, int32_t number) {
    return OpenSection(section) && RegistrySetDword(sectionKey_, name, uint32_t(number)) == ERROR_SUCCESS;
}

bool CRegistryProfile::DeleteValue(const QString& section, const QString& name) {
    return OpenSection(section) && RegistryDeleteValue(sectionKey_, name) == ERROR_SUCCESS;
}

bool CRegistryProfile::DeleteSection(const QString& section) {
    if (!OpenSection(section)) return false;
    // OpenSection has just left a handle on this very key; it is given up before the key is
    // deleted by its name under key_.
    CloseSection();
    return RegistryDeleteKey(key_, section) == ERROR_SUCCESS;
}

// Gets one name by its index, as a value or a subkey name according to enumerationKind_. The
// caller's name changes only on success. The 255 bytes allowed leave one for the terminating zero,
// and a longer name gives false just as the end of the list does.
bool CRegistryProfile::FetchName(uint32_t index, QString& name) const {
    QString fetched;
    LSTATUS status = enumerationKind_ == EnumerationKind::Values
                         ? RegistryEnumValue(enumerationKey_, index, &fetched)
                         : RegistryEnumKey(enumerationKey_, index, &fetched);
    // Names are fetched into a buffer of 256 bytes.
    if (status != ERROR_SUCCESS || fetched.toUtf8().size() > 255) return false;
    name = fetched;
    return true;
}

bool CRegistryProfile::BeginEnumeration(const QString& section, EnumerationKind kind, QString& name) {
    EndEnumeration();
    if (!OpenSection(section)) return false;
    // Were the key still the section key, the next OpenSection would close it in the middle of the
    // enumeration.
    enumerationKey_ = sectionKey_;  // handed over: the section key is forgotten, not closed
    sectionKey_ = nullptr;
    sectionKeyOpen_ = false;
    // Name 0 is fetched below, so NextName goes on with 1.
    enumerationIndex_ = 1;
    enumerationKind_ = kind;
    if (!FetchName(0, name)) {
        EndEnumeration();
        return false;
    }
    return true;
}

bool CRegistryProfile::FirstValueName(const QString& section, QString& name) {
    return BeginEnumeration(section, EnumerationKind::Values, name);
}

bool CRegistryProfile::FirstSubkeyName(const QString& section, QString& name) {
    return BeginEnumeration(section, EnumerationKind::Subkeys, name);
}

bool CRegistryProfile::NextName(QString& name) {
    if (!enumerationKey_ || !FetchName(enumerationIndex_, name)) return false;
    // The index moves on only after a success, so a further call at the end of the list asks for
    // the same index again.
    ++enumerationIndex_;
    return true;
}

void CRegistryProfile::EndEnumeration() {
    if (enumerationKey_) RegistryCloseKey(enumerationKey_);
    // The null key makes NextName return false and lets this be called again without closing
    // anything twice.
    enumerationKey_ = nullptr;
    enumerationIndex_ = 0;
}

CUserRegistryProfile::CUserRegistryProfile()
    : CRegistryProfile(HKEY_CURRENT_USER, ShellIds::IDS_REG_EDITOR_KEY) {}
