#pragma once

// A typed key/value store shaped like the Windows registry, for the editor's own keys under the current
// user's root. It lives in one file per user ($XDG_CONFIG_HOME/vessa3/registry, mode 0600; the environment
// variable VESSA_REGISTRY names another file). Changes are kept in memory and written when a key is
// flushed or closed: under a lock file the file is read again and only the changes of this process are
// applied to it, so two editors running at once never undo each other's settings; the file is replaced
// atomically, so a crash mid-write never loses it. Used on the user-interface thread only.

#include <QByteArray>
#include <QString>
#include <cstdint>

using LSTATUS = int32_t;
constexpr LSTATUS ERROR_SUCCESS = 0;
constexpr LSTATUS ERROR_FILE_NOT_FOUND = 2;
constexpr LSTATUS ERROR_ACCESS_DENIED = 5;
constexpr LSTATUS ERROR_INVALID_HANDLE = 6;
constexpr LSTATUS ERROR_WRITE_FAULT = 29;
constexpr LSTATUS ERROR_INVALID_PARAMETER = 87;
constexpr LSTATUS ERROR_MORE_DATA = 234;
constexpr LSTATUS ERROR_NO_MORE_ITEMS = 259;
constexpr LSTATUS ERROR_KEY_DELETED = 1018;

constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;

constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_READ_WRITE = 0x2001F;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

struct RegistryKey;
using HKEY = RegistryKey*;

// The current user's root; the only root this store holds.
extern const HKEY HKEY_CURRENT_USER;

// Creates the subkey (and its missing parents) or opens it when it exists.
LSTATUS RegistryCreateKey(HKEY parent, const QString& subKey, uint32_t access, HKEY* result,
                          bool* created = nullptr);
LSTATUS RegistryOpenKey(HKEY parent, const QString& subKey, uint32_t access, HKEY* result);
// Writes the pending changes, then releases the handle.
LSTATUS RegistryCloseKey(HKEY key);
// Writes the pending changes of this process to the file.
LSTATUS RegistryFlushKey(HKEY key);

// With data null only the type and size are delivered; a buffer smaller than the value gives
// ERROR_MORE_DATA with the needed size.
LSTATUS RegistryQueryValue(HKEY key, const QString& name, uint32_t* type, void* data, uint32_t* size);
LSTATUS RegistryQueryValue(HKEY key, const QString& name, uint32_t* type, QByteArray* data);
LSTATUS RegistrySetValue(HKEY key, const QString& name, uint32_t type, const void* data, uint32_t size);
LSTATUS RegistryDeleteValue(HKEY key, const QString& name);
// Deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED otherwise), with its values.
LSTATUS RegistryDeleteKey(HKEY parent, const QString& subKey);
// Value names in the order they were created; subkey names sorted without regard to case.
LSTATUS RegistryEnumValue(HKEY key, uint32_t index, QString* name, uint32_t* type = nullptr);
LSTATUS RegistryEnumKey(HKEY key, uint32_t index, QString* name);

// Typed helpers over the calls above. A DWORD is 4 little-endian bytes; reading one of another type or size
// gives ERROR_INVALID_PARAMETER. Texts are UTF-8 with a terminating zero; the three text types read alike,
// up to the first zero.
LSTATUS RegistrySetDword(HKEY key, const QString& name, uint32_t value);
LSTATUS RegistryQueryDword(HKEY key, const QString& name, uint32_t* value);
LSTATUS RegistrySetString(HKEY key, const QString& name, const QString& value);
LSTATUS RegistryQueryString(HKEY key, const QString& name, QString* value);

// The file in use: $VESSA_REGISTRY, else $XDG_CONFIG_HOME/vessa3/registry (~/.config when unset).
QString RegistryFilePath();
