/*
 * Reads, searches, merges and rewrites files of named stanzas. Load asks ConfigReader for one
 * token at a time, switches to NextValue after an equals sign, and appends each finished stanza to
 * a list that owns it. The directory stanza decides what counts as an entry: access by index and
 * merging go through its names, not through the list. A merging Save loads the file into a second
 * ConfigFile, merges this object into that one and writes it, so this object stays as it was.
 */
#include "foundation/ConfigFile.h"
#include "foundation/ReplacementFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/Ascii.h"
#include "foundation/Log.h"

namespace {

constexpr const char* kLogTag = "CONFIG";
constexpr const char* kDefaultProductDirectory = "/etc/vessa3/";
constexpr size_t kProductPathSize = 1024;

// LoadError writes these numbers to the log, so renumbering them changes what its messages say.
enum Token { kEndOfFile = 1, kWord = 2, kLineEnd = 3, kSectionName = 4, kValue = 5, kEquals = 6 };

// What a backslash and the character after it stand for; 0 when the pair stays as it is.
char EscapeChar(char c) {
    switch (c) {
        case 'r':
            return '\r';
        case 'n':
            return '\n';
        case '\\':
            return '\\';
        default:
            return 0;
    }
}

// Splits the text of a configuration file into tokens.
class ConfigReader {
  public:
    explicit ConfigReader(std::string text) : text_(std::move(text)) {}

    // Any token but a value.
    int Next() {
        token_.clear();
        if (AtEnd()) return kEndOfFile;
        // Tested before blanks are skipped, so that an empty line, which ends a stanza, stays
        // distinct from a line of blanks, which reads as an empty key.
        if (Peek() == '\n') {
            ++position_;
            return kLineEnd;
        }
        // Only blanks before a token are dropped. "  a = b" gives the key "a " and the value " b",
        // both with their inner blank.
        SkipBlanks();
        if (AtEnd()) return kEndOfFile;
        switch (Peek()) {
            case ';':
                // A comment line comes out as a line end, so between two keys it closes the stanza
                // just as an empty line does.
                SkipComment();
                return NextIsLineEnd();
            case '\n':
                return kWord;  // a line of blanks is a key line with an empty key
            case '[':
                return NextSectionName();
            case '=':
                ++position_;
                return kEquals;
            default:
                // A key that runs into the end of the file has no '=' and is dropped.
                return ReadEscaped(";=[\n", ";=\n") ? kWord : kEndOfFile;
        }
    }

    // The rest of the line, with its line end.
    int NextValue() {
        // To be called right after kEquals. Only the line end stops a value, so ';', '=' and '['
        // are ordinary characters in it. The result of ReadEscaped is not needed, since the end of
        // the file ends a value as well.
        token_.clear();
        ReadEscaped("\n", "\n");
        if (!AtEnd()) ++position_;
        return kValue;
    }

    // The next call of Next or NextValue overwrites this string, so a caller that reads on must
    // copy it first, as Load does with names and keys.
    const std::string& Text() const { return token_; }

  private:
    bool AtEnd() const { return position_ >= text_.size(); }
    // Does not check the range: the caller must know that the end has not been reached.
    char Peek() const { return text_[position_]; }

    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++position_;
    }

    // Up to the line end, which is left for the next token.
    void SkipComment() {
        while (!AtEnd() && Peek() != '\n') ++position_;
    }

    int NextIsLineEnd() {
        if (AtEnd()) return kEndOfFile;
        ++position_;
        return kLineEnd;
    }

    // "[name]", then only blanks, tabs or a comment up to the line end. A name without its ']' before the
    // line end reads as a word.
    int NextSectionName() {
        ++position_;
        // When ReadEscaped answers true, the position is on the stop it found, so Peek is in
        // range.
        if (!ReadEscaped("]\n", "]\n") || Peek() != ']') return kWord;
        ++position_;
        SkipBlanks();
        if (!AtEnd() && Peek() == ';') SkipComment();
        // Other text after the ']' is left in place; Load then gets a token that is not a line end
        // and refuses the file.
        return kSectionName;
    }

    // Reads into the token up to one of stops; true when a stop (not the end of the text) ended it. A
    // backslash before one of keptBefore, or at the end, stays a backslash.
    bool ReadEscaped(std::string_view stops, std::string_view keptBefore) {
        while (!AtEnd()) {
            const char c = Peek();
            if (stops.find(c) != std::string_view::npos) return true;
            ++position_;
            // The kept character is not consumed, so the next round can still stop at it: the key
            // in "a\=b" is "a\".
            if (c != '\\' || AtEnd() || keptBefore.find(Peek()) != std::string_view::npos) {
                token_ += c;
            } else if (const char escaped = EscapeChar(Peek())) {
                token_ += escaped;
                ++position_;
            } else {
                // Taking both characters at once keeps the second from being tested as a stop: in
                // a key, "\[" is read through, while a bare '[' ends it.
                token_ += c;
                token_ += Peek();
                ++position_;
            }
        }
        return false;
    }

    std::string text_;
    size_t position_ = 0;
    std::string token_;
};

// The whole file with every carriage return before a line feed dropped; false when it cannot be read.
bool ReadConfigText(const char* path, std::string& text) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    char chunk[65536];
    size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, count);
    // The error state has to be read before fclose, which ends the life of the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return false;
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Compacts in place, which works because kept never overtakes i. A carriage return with no
        // line feed after it stays.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) text[kept++] = text[i];
    }
    text.resize(kept);
    return true;
}

// Answers 0 so that Load can return the call itself.
int32_t LoadError(const char* expected, int token) {
    WriteLog(kLogTag, "%s(%d)", expected, token);
    return 0;
}

bool IsAbsentOrEmpty(const char* path) {
    struct stat status;
    // Other errors, such as a denied permission, count as a file that is present, so Save does not
    // replace what it could not look at.
    if (stat(path, &status) != 0) return errno == ENOENT;
    return status.st_size == 0;
}

}  // namespace

ConfigFile::ConfigFile(const char* path, const char* directoryName)
    : path_(path), directoryName_(path ? directoryName : nullptr) {}

ConfigFile::~ConfigFile() {
    DeleteStanzas();
}

// The list holds plain pointers that it owns, so each stanza is deleted before Clear forgets it.
// Pointers obtained from FindStanza or GetStanzaAt are invalid afterwards.
int32_t ConfigFile::DeleteStanzas() {
    mutex_.Lock();
    for (ListIterators<Stanza*> it(stanzas_); !it.AtEnd(); it.Next()) delete it.Current();
    stanzas_.Clear();
    mutex_.Unlock();
    return 1;
}

// Does not empty the list first: a second Load appends the stanzas again, and FindStanza goes on
// finding the earlier ones.
int32_t ConfigFile::Load() {
    std::string text;
    if (!ReadConfigText(GetPath(), text) || text.empty()) return 0;
    ConfigReader reader(std::move(text));
    for (;;) {
        int token = reader.Next();
        while (token == kLineEnd) token = reader.Next();
        if (token == kEndOfFile) break;
        if (token != kSectionName) return LoadError("Expected a data source name", token);
        const std::string name = reader.Text();
        token = reader.Next();
        if (token != kLineEnd) return LoadError("Expected a newline", token);
        AttributeList attributes;
        // A stanza ends at an empty line, a comment line or the end of the file. A "[b]" directly
        // below "k=v" is therefore refused as a missing key, while "k=v", an empty line and "[b]"
        // start a new stanza.
        for (token = reader.Next(); token != kLineEnd && token != kEndOfFile; token = reader.Next()) {
            // A key held as a C string ends at its first NUL: one that starts with it has no name to write.
            if (token != kWord || reader.Text().starts_with('\0')) return LoadError("Expected a key", token);
            const std::string key = reader.Text();
            token = reader.Next();
            if (token != kEquals) return LoadError("Expected an '='", token);
            reader.NextValue();
            attributes.AddIfAbsent(key.c_str(), reader.Text().c_str());
        }
        AddStanza(CreateStanza(name.c_str(), attributes), false);
        if (token == kEndOfFile) break;
    }
    // Reached only when the whole file was accepted, so a failed load keeps the earlier time.
    modificationTime_ = ModificationTime();
    return 1;
}

Stanza* ConfigFile::FindStanza(const char* name) const {
    if (!name) return nullptr;
    for (ListIterators<Stanza* const> it(stanzas_); !it.AtEnd(); it.Next()) {
        Stanza* stanza = it.Current();
        if (stanza->GetName() && AsciiCompareNoCase(stanza->GetName(), name) == 0) return stanza;
    }
    return nullptr;
}

Stanza* ConfigFile::DirectoryStanza() const {
    return FindStanza(GetDirectoryName());
}

int32_t ConfigFile::AddStanza(std::unique_ptr<Stanza> stanza, bool addToDirectory) {
    if (!stanza) return 0;
    // The list takes ownership in the next step, so this plain pointer is kept for reading the
    // name later.
    const Stanza* added = stanza.get();
    stanzas_.Append(stanza.release());
    if (!addToDirectory) return 0;
    Stanza* directory = DirectoryStanza();
    if (!directory) {
        if (!GetDirectoryName()) return 0;
        // Passing false ends the recursion after one level and keeps the directory from listing
        // itself.
        AddStanza(CreateStanza(GetDirectoryName(), AttributeList()), false);
        directory = DirectoryStanza();
    }
    directory->GetAttributes().AddIfAbsent(added->GetName(), "");
    return 1;
}

std::unique_ptr<Stanza> ConfigFile::CreateStanza(const char* name, const AttributeList& attributes) {
    return std::make_unique<Stanza>(name, attributes);
}

uint32_t ConfigFile::DirectoryCount() const {
    const Stanza* directory = DirectoryStanza();
    return directory ? directory->GetAttributes().GetCount() : 0;
}

int32_t ConfigFile::GetDirectoryEntry(uint32_t index, const char** name) const {
    const Stanza* directory = DirectoryStanza();
    if (!directory || index >= directory->GetAttributes().GetCount()) return 0;
    *name = directory->GetAttributes().GetAt(index).GetName();
    return 1;
}

Stanza* ConfigFile::GetStanzaAt(uint32_t index) const {
    const char* name = nullptr;
    // The index counts directory entries, not places in the list. An entry that has no stanza
    // gives null.
    return GetDirectoryEntry(index, &name) ? FindStanza(name) : nullptr;
}

int32_t ConfigFile::ModificationTime() const {
    struct stat status;
    if (!GetPath() || stat(GetPath(), &status) != 0) return 0;
    return static_cast<int32_t>(status.st_mtime);
}

int32_t ConfigFile::Save(bool merge, int32_t flag) {
    if (merge) {
        ConfigFile disk(GetPath(), GetDirectoryName());
        // Merging into the disk copy keeps the keys and stanzas that exist only in the file.
        if (disk.Load()) return disk.Merge(*this) ? disk.Save(false, 0) : 0;
        // Load also fails for a missing or empty file, where nothing can be lost; any other
        // failure ends the save here.
        if (!GetPath() || !IsAbsentOrEmpty(GetPath())) return 0;
    }
    return WriteStanzas(flag);
}

int32_t ConfigFile::WriteStanzas(int32_t flag) const {
    if (!GetPath()) return 0;
    ReplacementFile file(GetPath());
    if (!file.Stream()) return 0;
    for (ListIterators<Stanza* const> it(stanzas_); !it.AtEnd(); it.Next()) {
        // Flushing after each stanza brings out a write error, such as a full disk, before Commit
        // is reached.
        if (!it.Current()->Write(file.Stream(), flag) || std::fflush(file.Stream()) != 0) return 0;
    }
    return file.Commit() ? 1 : 0;
}

int32_t ConfigFile::SaveStanza(const char* name, int32_t flag) {
    ConfigFile disk(GetPath(), GetDirectoryName());
    if (!disk.Load()) return 0;
    if (const Stanza* mine = FindStanza(name)) {
        if (Stanza* theirs = disk.FindStanza(name)) {
            // Replaces the attributes instead of merging them, so a key removed here disappears
            // from the file too.
            theirs->GetAttributes() = mine->GetAttributes();
        } else {
            // Brings in the names from this object's directory, which is why the stanza is then
            // added without asking for an entry.
            disk.MergeDirectory(*this);
            disk.AddStanza(disk.CreateStanza(mine->GetName(), mine->GetAttributes()), false);
        }
    }
    // The disk object already holds the file's contents, so no further merge is needed. If this
    // object has no such stanza, they are written back without a change to any stanza.
    return disk.Save(false, flag);
}

// A file without a directory gets a copy of the other's.
void ConfigFile::MergeDirectory(const ConfigFile& other) {
    const Stanza* theirs = other.DirectoryStanza();
    if (!theirs) return;
    if (Stanza* mine = DirectoryStanza()) {
        mine->GetAttributes().MergeFrom(theirs->GetAttributes());
    } else if (GetDirectoryName()) {
        AddStanza(CreateStanza(GetDirectoryName(), theirs->GetAttributes()), false);
    }
}

int32_t ConfigFile::Merge(const ConfigFile& other) {
    MergeDirectory(other);
    const Stanza* directory = other.DirectoryStanza();
    if (!directory) return 1;
    // Only stanzas listed in the other directory are taken over. If it lists a and b and this
    // object has just a, then a is merged and b is added as a new stanza.
    for (ListIterators<const Attribute> it(directory->GetAttributes().GetList()); !it.AtEnd(); it.Next()) {
        const char* name = it.Current().GetName();
        const Stanza* theirs = other.FindStanza(name);
        if (!theirs) {
            // An entry without a stanza is logged and passed over; the merge still succeeds.
            WriteLog(kLogTag, "There is no stanza for directory entry \"%s\"", name ? name : "");
        } else if (Stanza* mine = FindStanza(name)) {
            mine->GetAttributes().MergeFrom(theirs->GetAttributes());
        } else {
            AddStanza(CreateStanza(theirs->GetName(), theirs->GetAttributes()), false);
        }
    }
    return 1;
}

int32_t GetProductDirectory(char* buffer, size_t size) {
    const char* configured = std::getenv("VESSA_CONFIG_DIR");
    std::string directory = configured && *configured ? configured : kDefaultProductDirectory;
    // The string has at least one character here, as an empty setting was replaced by the default,
    // so back() is valid.
    if (directory.back() != '/') directory += '/';
    // The extra byte is for the terminating NUL: "/opt/x" becomes "/opt/x/", 7 characters that
    // need a size of 8.
    if (directory.size() + 1 > size) return 0;
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
    return 1;
}

int32_t MakeProductFilePath(const char* name, OwnedString& out) {
    char directory[256];
    if (!GetProductDirectory(directory, sizeof directory)) return 0;
    // A null name gives the folder itself. The output is assigned only once the path is known to
    // fit.
    const std::string path = std::string(directory) + (name ? name : "");
    if (path.size() + 1 > kProductPathSize) return 0;
    out = path.c_str();
    return 1;
}
