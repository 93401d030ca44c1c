/*
 * Keeps a tree of keys with typed values in a text file and serves it through handles. Calls that
 * read or change a key look its path up in the Store's view, which is read again when the file's
 * stamp differs and then gets the pending changes on top. A change is applied to the view at once
 * and queued; a flush or close replays the queue over a fresh read under the lock and replaces the
 * file. Lookups use case-folded names, while the spelling given by the caller is what gets stored.
 */
#include "platform/Registry.h"

#include "foundation/ReplacementFile.h"
#include "platform/FileLock.h"
#include "platform/UserFolders.h"

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

// A handle holds a path, not a pointer into the tree, because the view is replaced whenever the
// file is read again. A handle thus outlives such a reload, and CheckKey finds out whether its key
// is still there.
struct RegistryKey {
    QString path;  // backslash-separated, no leading or trailing separator; empty for the root
    uint32_t access = KEY_ALL_ACCESS;
};

namespace {

RegistryKey currentUserRoot;

constexpr char kFileHeader[] = "VessaRegistry 1";

struct Value {
    QString name;
    uint32_t type = REG_NONE;
    QByteArray data;
};

struct Key {
    QString path;
    std::vector<Value> values;  // in creation order
};

// Keys by case-folded path.
using Tree = std::map<QString, Key>;

// One queued edit. CreateKey and DeleteKey leave value empty, and DeleteValue uses only its name.
struct Change {
    enum Kind { CreateKey, SetValue, DeleteValue, DeleteKey } kind;
    QString path;
    Value value;
};

QString Fold(const QString& text) {
    return text.toCaseFolded();
}

// Drops empty parts, so \Software\\App becomes Software\App and equal paths compare equal.
QString NormalizePath(const QString& path) {
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('\\'));
}

QString JoinPath(const QString& parent, const QString& child) {
    QString normalized = NormalizePath(child);
    if (parent.isEmpty()) return normalized;
    if (normalized.isEmpty()) return parent;
    return parent + QLatin1Char('\\') + normalized;
}

QString ParentPath(const QString& path) {
    qsizetype separator = path.lastIndexOf(QLatin1Char('\\'));
    return separator < 0 ? QString() : path.left(separator);
}

// True for direct children only. With the parent a\b, a\b\c passes, a\bc fails on the separator
// test and a\b\c\d fails because the rest holds another separator.
bool IsChildOf(const QString& foldedPath, const QString& foldedParent) {
    if (foldedParent.isEmpty()) return !foldedPath.isEmpty() && !foldedPath.contains(QLatin1Char('\\'));
    return foldedPath.size() > foldedParent.size() + 1 && foldedPath.startsWith(foldedParent) &&
           foldedPath[foldedParent.size()] == QLatin1Char('\\') &&
           !foldedPath.mid(foldedParent.size() + 1).contains(QLatin1Char('\\'));
}

// The root counts as part of its own subtree. The separator test keeps a\bc out of the subtree of
// a\b.
bool IsInSubtree(const QString& foldedPath, const QString& foldedRoot) {
    return foldedPath == foldedRoot ||
           (foldedPath.startsWith(foldedRoot) && foldedPath.size() > foldedRoot.size() &&
            foldedPath[foldedRoot.size()] == QLatin1Char('\\'));
}

// Walks from the key up to its parents and stops at the first one present. That is enough because
// a key in the tree has all its parents there too: keys are added through here and removed as
// whole subtrees. An empty path adds nothing.
void CreateKeyIn(Tree& tree, const QString& path) {
    for (QString current = path; !current.isEmpty(); current = ParentPath(current)) {
        auto [slot, inserted] = tree.try_emplace(Fold(current));
        if (!inserted) break;
        slot->second.path = current;
    }
}

std::vector<Value>::iterator FindValue(Key& key, const QString& name) {
    QString folded = Fold(name);
    return std::find_if(key.values.begin(), key.values.end(),
                        [&](const Value& value) { return Fold(value.name) == folded; });
}

// Serves both the view and the merge in Flush, so it has to cope with a tree that another process
// has changed since the edit was queued: setting a value brings back a missing key, and deleting
// something already gone does nothing.
void Apply(Tree& tree, const Change& change) {
    switch (change.kind) {
        case Change::CreateKey:
            CreateKeyIn(tree, change.path);
            break;
        case Change::SetValue: {
            CreateKeyIn(tree, change.path);
            Key& key = tree[Fold(change.path)];
            auto existing = FindValue(key, change.value.name);
            // An existing value is overwritten in place and keeps its position in the enumeration
            // order; only a new name goes to the end.
            if (existing != key.values.end())
                *existing = change.value;
            else
                key.values.push_back(change.value);
            break;
        }
        case Change::DeleteValue: {
            auto key = tree.find(Fold(change.path));
            if (key == tree.end()) break;
            auto existing = FindValue(key->second, change.value.name);
            if (existing != key->second.values.end()) key->second.values.erase(existing);
            break;
        }
        case Change::DeleteKey: {
            QString root = Fold(change.path);
            std::erase_if(tree, [&](const auto& entry) { return IsInSubtree(entry.first, root); });
            break;
        }
    }
}

// Names and paths are written percent-encoded so that any character survives the line format.
QByteArray Escape(const QString& text) {
    QByteArray out;
    for (char byte : text.toUtf8()) {
        auto code = static_cast<unsigned char>(byte);
        // The characters =, [ and ] structure the lines and % starts an escape, so they are
        // encoded along with blanks, control characters and non-ASCII bytes. "Recent File List"
        // becomes Recent%20File%20List.
        if (code > 0x20 && code < 0x7F && byte != '%' && byte != '=' && byte != '[' && byte != ']')
            out.append(byte);
        else
            out.append('%').append(QByteArray::number(code, 16).rightJustified(2, '0'));
    }
    return out;
}

bool Unescape(const QByteArray& text, QString* out) {
    QByteArray bytes = QByteArray::fromPercentEncoding(text);
    // An escape takes three characters, so text shorter than three times its count of % is
    // refused: %4 has one % but only two characters.
    if (text.count('%') * 3 > text.size()) return false;
    *out = QString::fromUtf8(bytes);
    return true;
}

// Writes a bracketed path line for each key, even one without values, so that empty keys survive.
// Values follow as name=type:hex; a REG_DWORD of 1 named Width gives Width=4:01000000.
QByteArray Serialize(const Tree& tree) {
    QByteArray out = QByteArray(kFileHeader) + '\n';
    for (const auto& [folded, key] : tree) {
        out += '[' + Escape(key.path) + "]\n";
        for (const Value& value : key.values)
            out +=
                Escape(value.name) + '=' + QByteArray::number(value.type) + ':' + value.data.toHex() + '\n';
    }
    return out;
}

// The file is input like any other: lines that do not parse are skipped, nothing is trusted.
Tree Parse(const QByteArray& content) {
    Tree tree;
    QList<QByteArray> lines = content.split('\n');
    if (lines.isEmpty() || lines.first() != kFileHeader) return tree;
    Key* current = nullptr;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArray& line = lines[index];
        if (line.startsWith('[') && line.endsWith(']')) {
            QString path;
            // Reset before the path is checked, so that values below a bad key line are dropped
            // instead of landing in the key before it. The pointer stays good while further keys
            // are added, since inserting into a std::map does not move its elements.
            current = nullptr;
            if (!Unescape(line.mid(1, line.size() - 2), &path) || NormalizePath(path).isEmpty()) continue;
            path = NormalizePath(path);
            CreateKeyIn(tree, path);
            current = &tree[Fold(path)];
            continue;
        }
        qsizetype equals = line.indexOf('=');
        // The search starts after the equals sign because Escape leaves colons in names as they
        // are: in a:b=4:01000000 the second colon is the one that ends the type.
        qsizetype colon = line.indexOf(':', equals + 1);
        if (!current || equals < 0 || colon < 0) continue;
        Value value;
        bool typeOk = false;
        value.type = line.mid(equals + 1, colon - equals - 1).toUInt(&typeOk);
        QByteArray hex = line.mid(colon + 1);
        if (!typeOk || hex.size() % 2 != 0 || !Unescape(line.left(equals), &value.name)) continue;
        value.data = QByteArray::fromHex(hex);
        // fromHex skips characters that are not hex digits, so the length shows whether any were
        // lost: zz00 yields one byte, and 1 * 2 differs from 4.
        if (value.data.size() * 2 != hex.size()) continue;
        // When a name occurs twice under a key, the first line wins.
        auto existing = FindValue(*current, value.name);
        if (existing == current->values.end()) current->values.push_back(value);
    }
    return tree;
}

// Identifies one state of the file. Device and inode reveal a file swapped in under the same path
// even when size and time agree.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path) {
    struct stat info {};
    FileStamp stamp;
    // A file that can't be examined gives the default stamp, so one that stays missing compares
    // equal and is not read again on each call.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return stamp;
    stamp.exists = true;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

// The process-wide view: what the file held when last read, with this process's pending changes on top.
class Store {
  public:
    static Store& Instance() {
        static Store store;
        return store;
    }

    // Re-reads the file when it changed since it was last read (another editor may have written it).
    Tree& View() {
        QString path = RegistryFilePath();
        // The path can change while the program runs, as it comes from an environment variable.
        // Changes still pending were meant for the former file and are dropped.
        if (path != path_) {
            path_ = path;
            pending_.clear();
            stamp_ = FileStamp{};
            // No stamp from StampOf for a missing file has this time, so the comparison below
            // fails even then and the former file's view is replaced.
            stamp_.modifiedNs = -1;
        }
        // The stamp is taken before the read. If the file changes in between, the next call sees a
        // different stamp and reads again; the other order could miss that change.
        FileStamp stamp = StampOf(path_);
        if (!(stamp == stamp_)) {
            stamp_ = stamp;
            view_ = ReadFile();
            for (const Change& change : pending_) Apply(view_, change);
        }
        return view_;
    }

    void Record(Change change) {
        // Apply has to come before the push, which moves the change away.
        Apply(View(), change);
        pending_.push_back(std::move(change));
    }

    LSTATUS Flush() {
        // Called for its effect on path_ and pending_, which must be up to date before the queue
        // is tested. With an empty queue, closing a key that was only read touches neither folder
        // nor lock.
        View();
        if (pending_.empty()) return ERROR_SUCCESS;
        if (!EnsureFolder(QFileInfo(path_).absolutePath(), 0700)) return ERROR_WRITE_FAULT;
        FileLock lock(path_ + QStringLiteral(".lock"), FileLock::Wait::Block);
        if (!lock.IsHeld()) return ERROR_WRITE_FAULT;
        // Read again under the lock, as another process may have written since View. If it stored
        // A while this one queued B, the merged tree holds both.
        Tree merged = ReadFile();
        for (const Change& change : pending_) Apply(merged, change);
        if (!WriteFile(Serialize(merged))) return ERROR_WRITE_FAULT;
        // Cleared only after a successful write; a failed flush keeps the queue for the next flush
        // or close to try again.
        pending_.clear();
        view_ = std::move(merged);
        // Taking the stamp of the file just written spares View from reading it back.
        stamp_ = StampOf(path_);
        return ERROR_SUCCESS;
    }

  private:
    // Replaces the file as a whole; it is private to the user whatever mode it had.
    bool WriteFile(const QByteArray& content) const {
        ReplacementFile file(QFile::encodeName(path_).constData());
        // The mode is set before any content goes in, and a failure at any step stops the chain
        // before Commit.
        return file.Stream() && ::fchmod(::fileno(file.Stream()), 0600) == 0 &&
               file.Write(content.constData(), size_t(content.size())) && file.Commit();
    }

    Tree ReadFile() const {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return Parse(file.readAll());
    }

    QString path_;
    FileStamp stamp_;
    Tree view_;
    std::vector<Change> pending_;
};

// The pointer leads into the view and must not be kept across another store call, which may
// replace the whole tree.
Key* FindKey(const QString& path) {
    Tree& tree = Store::Instance().View();
    auto found = tree.find(Fold(path));
    return found == tree.end() ? nullptr : &found->second;
}

bool IsValidHandle(HKEY key) {
    return key != nullptr;
}

bool IsRoot(HKEY key) {
    return key == HKEY_CURRENT_USER;
}

// The root always exists; any other handle needs its key to still be there.
LSTATUS CheckKey(HKEY key, Key** found) {
    if (!IsValidHandle(key)) return ERROR_INVALID_HANDLE;
    *found = FindKey(key->path);
    // For the root this succeeds with *found null when the tree has no entry for the empty path,
    // so callers must test found before using it.
    if (!*found && !IsRoot(key)) return ERROR_KEY_DELETED;
    return ERROR_SUCCESS;
}

std::vector<QString> SubkeyNames(const QString& path) {
    QString folded = Fold(path);
    std::vector<QString> names;
    // Cuts the parent and its separator off the stored path: under Software (8 characters) the
    // name in Software\App starts at 9.
    for (const auto& [keyFolded, key] : Store::Instance().View())
        if (IsChildOf(keyFolded, folded)) names.push_back(key.path.mid(path.isEmpty() ? 0 : path.size() + 1));
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// The caller owns the new handle and gives it back through RegistryCloseKey.
LSTATUS OpenHandle(const QString& path, uint32_t access, HKEY* result) {
    *result = new RegistryKey{path, access};
    return ERROR_SUCCESS;
}

}  // namespace

const HKEY HKEY_CURRENT_USER = &currentUserRoot;

QString RegistryFilePath() {
    QString file = qEnvironmentVariable("VESSA_REGISTRY");
    return file.isEmpty() ? UserProfileFolder() + QStringLiteral("/registry") : file;
}

LSTATUS RegistryCreateKey(HKEY parent, const QString& subKey, uint32_t access, HKEY* result, bool* created) {
    if (!IsValidHandle(parent) || !result) return ERROR_INVALID_PARAMETER;
    Key* parentKey = nullptr;
    if (LSTATUS status = CheckKey(parent, &parentKey); status != ERROR_SUCCESS) return status;
    QString path = JoinPath(parent->path, subKey);
    // An empty path means the root, which has no entry to find but counts as existing.
    bool exists = path.isEmpty() || FindKey(path);
    if (!exists) {
        // The right to create is asked for only when a key is really missing; opening an existing
        // one this way works without it.
        if ((parent->access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
        Store::Instance().Record(Change{Change::CreateKey, path, {}});
    }
    if (created) *created = !exists;
    return OpenHandle(path, access, result);
}

LSTATUS RegistryOpenKey(HKEY parent, const QString& subKey, uint32_t access, HKEY* result) {
    if (!IsValidHandle(parent) || !result) return ERROR_INVALID_PARAMETER;
    Key* parentKey = nullptr;
    if (LSTATUS status = CheckKey(parent, &parentKey); status != ERROR_SUCCESS) return status;
    QString path = JoinPath(parent->path, subKey);
    if (!path.isEmpty() && !FindKey(path)) return ERROR_FILE_NOT_FOUND;
    return OpenHandle(path, access, result);
}

// The key only has to be non-null: the queue is shared, so the changes of all keys are written.
LSTATUS RegistryFlushKey(HKEY key) {
    if (!IsValidHandle(key)) return ERROR_INVALID_HANDLE;
    return Store::Instance().Flush();
}

LSTATUS RegistryCloseKey(HKEY key) {
    if (!IsValidHandle(key)) return ERROR_INVALID_HANDLE;
    LSTATUS status = Store::Instance().Flush();
    // The handle is released even when the flush failed, so it must not be used again whatever the
    // status. The root is a static object and must not be deleted.
    if (!IsRoot(key)) delete key;
    return status;
}

LSTATUS RegistryQueryValue(HKEY key, const QString& name, uint32_t* type, void* data, uint32_t* size) {
    if (data && !size) return ERROR_INVALID_PARAMETER;
    QByteArray bytes;
    uint32_t foundType = REG_NONE;
    if (LSTATUS status = RegistryQueryValue(key, name, &foundType, &bytes); status != ERROR_SUCCESS)
        return status;
    if (type) *type = foundType;
    auto needed = static_cast<uint32_t>(bytes.size());
    // A value of 6 bytes with a buffer of 4 sets *size to 6 and leaves the buffer untouched, so
    // the caller can enlarge it and ask again.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed) std::memcpy(data, bytes.constData(), needed);
    if (size) *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegistryQueryValue(HKEY key, const QString& name, uint32_t* type, QByteArray* data) {
    Key* found = nullptr;
    // Has to precede the access test, as it is what turns away a null handle.
    if (LSTATUS status = CheckKey(key, &found); status != ERROR_SUCCESS) return status;
    if ((key->access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
    if (!found) return ERROR_FILE_NOT_FOUND;
    auto value = FindValue(*found, name);
    if (value == found->values.end()) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    if (data) *data = value->data;
    return ERROR_SUCCESS;
}

LSTATUS RegistrySetValue(HKEY key, const QString& name, uint32_t type, const void* data, uint32_t size) {
    Key* found = nullptr;
    if (LSTATUS status = CheckKey(key, &found); status != ERROR_SUCCESS) return status;
    if ((key->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    // The root can't hold values: Parse skips a key line with an empty path, so they would be lost
    // on the next read.
    if (IsRoot(key)) return ERROR_ACCESS_DENIED;
    if (size && !data) return ERROR_INVALID_PARAMETER;
    // The bytes are copied, so the caller's buffer may go away before the flush.
    Value value{name, type, QByteArray(static_cast<const char*>(data), qsizetype(size))};
    Store::Instance().Record(Change{Change::SetValue, key->path, value});
    return ERROR_SUCCESS;
}

LSTATUS RegistryDeleteValue(HKEY key, const QString& name) {
    Key* found = nullptr;
    if (LSTATUS status = CheckKey(key, &found); status != ERROR_SUCCESS) return status;
    if ((key->access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    if (!found || FindValue(*found, name) == found->values.end()) return ERROR_FILE_NOT_FOUND;
    Store::Instance().Record(Change{Change::DeleteValue, key->path, Value{name, REG_NONE, {}}});
    return ERROR_SUCCESS;
}

LSTATUS RegistryDeleteKey(HKEY parent, const QString& subKey) {
    Key* parentKey = nullptr;
    if (LSTATUS status = CheckKey(parent, &parentKey); status != ERROR_SUCCESS) return status;
    QString path = JoinPath(parent->path, subKey);
    // An empty subkey would name the parent handle's own key, which can't be deleted this way.
    if (NormalizePath(subKey).isEmpty()) return ERROR_ACCESS_DENIED;
    if (!FindKey(path)) return ERROR_FILE_NOT_FOUND;
    // Tests the view only. Apply removes the whole subtree, so subkeys another process adds before
    // the flush go as well.
    if (!SubkeyNames(path).empty()) return ERROR_ACCESS_DENIED;
    Store::Instance().Record(Change{Change::DeleteKey, path, {}});
    return ERROR_SUCCESS;
}

LSTATUS RegistryEnumValue(HKEY key, uint32_t index, QString* name, uint32_t* type) {
    Key* found = nullptr;
    if (LSTATUS status = CheckKey(key, &found); status != ERROR_SUCCESS) return status;
    // Deleting a value moves the later ones down: after index 0 is deleted, the former index 1 is
    // the new 0, so a loop that deletes must not advance.
    if (!found || index >= found->values.size()) return ERROR_NO_MORE_ITEMS;
    if (name) *name = found->values[index].name;
    if (type) *type = found->values[index].type;
    return ERROR_SUCCESS;
}

LSTATUS RegistryEnumKey(HKEY key, uint32_t index, QString* name) {
    Key* found = nullptr;
    if (LSTATUS status = CheckKey(key, &found); status != ERROR_SUCCESS) return status;
    // The sorted list is built anew on each call, so an index holds only while the set of subkeys
    // stays the same.
    std::vector<QString> names = SubkeyNames(key->path);
    if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
    if (name) *name = names[index];
    return ERROR_SUCCESS;
}

// The byte order is fixed, so the file reads the same on any machine: 258 is stored as 02 01 00
// 00.
LSTATUS RegistrySetDword(HKEY key, const QString& name, uint32_t value) {
    unsigned char bytes[4];
    qToLittleEndian(value, bytes);
    return RegistrySetValue(key, name, REG_DWORD, bytes, sizeof bytes);
}

LSTATUS RegistryQueryDword(HKEY key, const QString& name, uint32_t* value) {
    uint32_t type = REG_NONE;
    QByteArray bytes;
    if (LSTATUS status = RegistryQueryValue(key, name, &type, &bytes); status != ERROR_SUCCESS) return status;
    if (type != REG_DWORD || bytes.size() != 4) return ERROR_INVALID_PARAMETER;
    *value = qFromLittleEndian<uint32_t>(bytes.constData());
    return ERROR_SUCCESS;
}

LSTATUS RegistryQueryString(HKEY key, const QString& name, QString* value) {
    uint32_t type = REG_NONE;
    QByteArray bytes;
    if (LSTATUS status = RegistryQueryValue(key, name, &type, &bytes); status != ERROR_SUCCESS) return status;
    if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return ERROR_INVALID_PARAMETER;
    // Of several texts stored with zeros between them only the first is returned; data without a
    // zero is taken whole.
    qsizetype end = bytes.indexOf('\0');
    *value = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    return ERROR_SUCCESS;
}

LSTATUS RegistrySetString(HKEY key, const QString& name, const QString& value) {
    QByteArray bytes = value.toUtf8();
    // The zero is part of the stored size: "ab" takes three bytes, 61 62 00.
    bytes.append('\0');
    return RegistrySetValue(key, name, REG_SZ, bytes.constData(), static_cast<uint32_t>(bytes.size()));
}
