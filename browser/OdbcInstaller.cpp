/*
 * Calls the ODBC installer through function pointers found at run time. Reading, writing and
 * removing a data source each begin with a ConfigMode, which limits the installer to one scope
 * until the function returns, and go on only when every function they need was found. Lists come
 * back as zero-separated names in a fixed buffer, which SplitList takes apart.
 */
#include "browser/OdbcInstaller.h"

#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"

#include <dlfcn.h>
#include <odbcinst.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace OdbcInstaller {
namespace {

constexpr char kInstallerLibrary[] = "libodbcinst.so.2";
constexpr char kDataSourceFile[] = "odbc.ini";
constexpr int kListBufferSize = 16384;
constexpr int kValueBufferSize = 4096;

// Loaded once and never unloaded: the drivers keep using its settings cache.
void* Library() {
    // The static is set on the first call only, so a failed load is remembered as null and not
    // tried again.
    static void* const library = dlopen(kInstallerLibrary, RTLD_NOW | RTLD_NODELETE);
    return library;
}

void* Find(const char* name) {
    return Library() != nullptr ? dlsym(Library(), name) : nullptr;
}

// The installer function of the name; null, after telling the user, when it cannot be found.
template <typename Function>
Function* Resolve(const char* name) {
    // The cast in the return is unchecked: the Function type given by the caller must match the
    // installer's real signature.
    void* function = Find(name);
    if (function == nullptr) NoticeFor(MainWindow(), QStringLiteral("ODBC Installer Error"), MB_ICONSTOP);
    return reinterpret_cast<Function*>(function);
}

// The installer's configuration mode for the scope while it lives; both files again afterwards.
class ConfigMode {
  public:
    explicit ConfigMode(Scope scope) : set_(Resolve<BOOL(UWORD)>("SQLSetConfigMode")) {
        if (set_) set_(scope == Scope::System ? ODBC_SYSTEM_DSN : ODBC_USER_DSN);
    }
    ~ConfigMode() {
        // The mode is the installer's own state and outlasts the call, so it is put back on every
        // way out, early returns included.
        if (set_) set_(ODBC_BOTH_DSN);
    }
    explicit operator bool() const { return set_ != nullptr; }

  private:
    BOOL (*set_)(UWORD);
};

// The zero-separated list of a buffer, up to its empty entry.
QList<QByteArray> SplitList(const char* buffer, int size) {
    QList<QByteArray> entries;
    // For "ab", zero, "cd", zero, zero, the entries start at 0 and 3, and the empty entry at 6
    // ends the list. Each entry is read up to its zero, so the buffer must end with one.
    for (int at = 0; at < size && buffer[at] != '\0';) {
        const QByteArray entry(buffer + at);
        entries.append(entry);
        at += static_cast<int>(entry.size()) + 1;
    }
    return entries;
}

}  // namespace

bool WriteDataSource(Scope scope, const QByteArray& name, const QByteArray& driver,
                     const QList<Setting>& settings) {
    ConfigMode mode(scope);
    auto* writeDsn = Resolve<BOOL(LPCSTR, LPCSTR)>("SQLWriteDSNToIni");
    auto* writeValue = Resolve<BOOL(LPCSTR, LPCSTR, LPCSTR, LPCSTR)>("SQLWritePrivateProfileString");
    // The section with its driver comes first, since the settings below are written into it.
    // Without the mode nothing is written, as the scope would be undecided.
    if (!mode || !writeDsn || !writeValue || !writeDsn(name.constData(), driver.constData())) return false;
    for (const Setting& setting : settings)
        if (!writeValue(name.constData(), setting.first.constData(), setting.second.constData(),
                        kDataSourceFile))
            return false;
    return true;
}

bool RemoveDataSource(Scope scope, const QByteArray& name) {
    ConfigMode mode(scope);
    auto* remove = Resolve<BOOL(LPCSTR)>("SQLRemoveDSNFromIni");
    return mode && remove && remove(name.constData());
}

QList<Setting> ReadDataSource(Scope scope, const QByteArray& name) {
    ConfigMode mode(scope);
    auto* read = Resolve<int(LPCSTR, LPCSTR, LPCSTR, LPSTR, int, LPCSTR)>("SQLGetPrivateProfileString");
    QList<Setting> settings;
    if (!mode || !read) return settings;
    QByteArray keys(kListBufferSize, '\0');
    // A null key asks for the names of all keys in the section. One byte less than the buffer is
    // offered, so its last byte stays zero.
    const int length = read(name.constData(), nullptr, "", keys.data(), kListBufferSize - 1, kDataSourceFile);
    for (const QByteArray& key : SplitList(keys.constData(), std::max(length, 0) + 1)) {
        QByteArray value(kValueBufferSize, '\0');
        read(name.constData(), key.constData(), "", value.data(), kValueBufferSize - 1, kDataSourceFile);
        // Building the value from the pointer cuts it at its first zero and drops the rest of the
        // buffer.
        settings.append({key, QByteArray(value.constData())});
    }
    return settings;
}

QStringList InstalledDrivers() {
    auto* list = Resolve<BOOL(LPSTR, WORD, WORD*)>("SQLGetInstalledDrivers");
    QStringList drivers;
    QByteArray buffer(kListBufferSize, '\0');
    WORD used = 0;
    if (!list || !list(buffer.data(), kListBufferSize - 1, &used)) return drivers;
    // The used length is not needed: the buffer starts out all zero, so the list ends at its first
    // empty entry.
    for (const QByteArray& driver : SplitList(buffer.constData(), kListBufferSize))
        drivers.append(QString::fromUtf8(driver));
    return drivers;
}

bool SystemFileWritable() {
    using PathFunction = char*(char*);
    auto* folder = reinterpret_cast<PathFunction*>(Find("odbcinst_system_file_path"));
    auto* file = reinterpret_cast<PathFunction*>(Find("odbcinst_system_file_name"));
    // Both are looked up with Find, not Resolve, so their absence shows no error.
    if (folder == nullptr || file == nullptr) return true;
    char folderBuffer[FILENAME_MAX + 1] = {};
    char fileBuffer[FILENAME_MAX + 1] = {};
    const QByteArray path = QByteArray(folder(folderBuffer)) + '/' + QByteArray(file(fileBuffer));
    // A missing file is made in its folder.
    return access(path.constData(), W_OK) == 0 ||
           (access(path.constData(), F_OK) != 0 && access(folderBuffer, W_OK) == 0);
}

}  // namespace OdbcInstaller
