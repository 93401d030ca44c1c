// The store file: line-oriented text with length-counted raw values, so values may hold any bytes.
//   user reference record: 0, the user reference, its idle time-out and its last access (store clock units)
//   scalar record:         1, the name, the value
//   array record:          2, the name, rows, columns, then (rows + 1) x (columns + 1) values row by row
// Numbers are written as "%ld\n", names as "%s\n", values as their length ("%ld\n"), the bytes and "\n".
// Variable records belong to the user reference record before them. Attributes are not written.
//
// A file is read whole and checked before anything is added: every length and dimension must fit in the
// bytes that remain, so a damaged file loads nothing.

#include <charconv>
#include <limits>
#include <string_view>
#include <vector>

#include "datasources/variables/ArrayHeap.h"
#include "datasources/variables/ScalarHeap.h"
#include "datasources/variables/VariableHeapStore.h"
#include "foundation/Ascii.h"

namespace {

// Longest name or number line accepted.
constexpr size_t MaximumLineLength = 255;
// The shortest value record: a length of 0 and its line feed.
constexpr uint64_t MinimumValueBytes = 2;

class StoreFileWriter {
  public:
    explicit StoreFileWriter(std::FILE* stream) : stream_(stream) {}

    void Number(int64_t value) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Write(digits, end - digits);
        Write("\n", 1);
    }
    void Name(const std::string& name) {
        Write(name.data(), name.size());
        Write("\n", 1);
    }
    void Value(const char* bytes, uint32_t length) {
        Number(length);
        Write(bytes, length);
        Write("\n", 1);
    }
    bool Succeeded() { return ok_ && std::fflush(stream_) == 0; }

  private:
    void Write(const char* bytes, size_t count) {
        if (ok_ && count > 0) ok_ = std::fwrite(bytes, 1, count, stream_) == count;
    }

    std::FILE* stream_;
    bool ok_ = true;
};

class StoreFileReader {
  public:
    explicit StoreFileReader(std::string_view bytes) : bytes_(bytes) {}

    // Skips white space; true when nothing else is left.
    bool AtEnd() {
        SkipSpaces();
        return position_ == bytes_.size();
    }
    size_t Remaining() const { return bytes_.size() - position_; }

    // The next line without its line feed, which must be there.
    bool Line(std::string_view& line) {
        size_t end = bytes_.find('\n', position_);
        if (end == std::string_view::npos || end - position_ > MaximumLineLength) return false;
        line = bytes_.substr(position_, end - position_);
        position_ = end + 1;
        return true;
    }
    // A line holding one decimal number (blanks around it allowed) between lowest and highest.
    bool Number(int64_t& value, int64_t lowest, int64_t highest) {
        std::string_view line;
        if (!Line(line)) return false;
        while (!line.empty() && IsAsciiSpace(line.front())) line.remove_prefix(1);
        while (!line.empty() && IsAsciiSpace(line.back())) line.remove_suffix(1);
        if (line.size() > 1 && line.front() == '+' && line[1] != '-') line.remove_prefix(1);
        auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        return error == std::errc() && end == line.data() + line.size() && !line.empty() && value >= lowest &&
               value <= highest;
    }
    bool Name(std::string& name) {
        std::string_view line;
        if (!Line(line)) return false;
        name = line;
        return true;
    }
    // A value: its length line, that many bytes, and the white space after them.
    bool Value(CellRef& value) {
        int64_t length = 0;
        if (!Number(length, 0, std::numeric_limits<uint32_t>::max()) ||
            static_cast<uint64_t>(length) > Remaining()) {
            return false;
        }
        value = CellRef(bytes_.data() + position_, static_cast<uint32_t>(length));
        position_ += length;
        SkipSpaces();
        return true;
    }

  private:
    void SkipSpaces() {
        while (position_ < bytes_.size() && IsAsciiSpace(bytes_[position_])) ++position_;
    }

    std::string_view bytes_;
    size_t position_ = 0;
};

bool ReadAll(std::FILE* stream, std::string& bytes) {
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, count);
    return !std::ferror(stream);
}

// A name that reads back as it was written: one line.
bool IsWritable(const std::string& name) {
    return name.find('\n') == std::string::npos;
}

void WriteVariable(StoreFileWriter& writer, const Variable& variable) {
    if (auto scalar = dynamic_cast<const Scalar*>(&variable)) {
        writer.Number(1);
        writer.Name(variable.Name());
        writer.Value(scalar->GetData(), scalar->GetLength());
    } else if (auto array = dynamic_cast<const Array*>(&variable)) {
        writer.Number(2);
        writer.Name(variable.Name());
        writer.Number(static_cast<int32_t>(array->GetRows()));
        writer.Number(static_cast<int32_t>(array->GetColumns()));
        for (uint32_t i = 0; i <= array->GetRows(); ++i) {
            for (uint32_t j = 0; j <= array->GetColumns(); ++j) {
                writer.Value(array->GetCellData(i, j), array->GetCellLength(i, j));
            }
        }
    }
}

}  // namespace

struct VariableHeapStore::LoadedUser {
    std::string userReference;
    int32_t timeout = -1;
    uint32_t lastAccess = 0;
    std::vector<std::unique_ptr<Variable>> variables;
};

int32_t VariableHeapStore::SaveVariables(std::FILE* stream) {
    if (stream == nullptr) return 0;
    StoreFileWriter writer(stream);
    users_.ForEach([&writer](UserEntry& user) {
        if (!IsWritable(user.key)) return;
        writer.Number(0);
        writer.Name(user.key);
        writer.Number(user.timeout);
        writer.Number(static_cast<int32_t>(user.lastAccess));
        user.variables.ForEach([&writer](VariableEntry& entry) {
            if (IsWritable(entry.key)) WriteVariable(writer, *entry.stored);
        });
    });
    return writer.Succeeded() ? 1 : 0;
}

int32_t VariableHeapStore::LoadVariables(std::FILE* stream) {
    NoteChange();
    std::string bytes;
    if (stream == nullptr || !ReadAll(stream, bytes)) return 0;
    StoreFileReader reader(bytes);
    std::vector<LoadedUser> loaded;
    constexpr int64_t Lowest = std::numeric_limits<int32_t>::min();
    constexpr int64_t Highest = std::numeric_limits<int32_t>::max();
    while (!reader.AtEnd()) {
        int64_t kind = 0;
        std::string name;
        if (!reader.Number(kind, 0, 2) || !reader.Name(name)) return 0;
        if (kind == 0) {
            int64_t timeout = 0;
            int64_t lastAccess = 0;
            if (!reader.Number(timeout, Lowest, Highest) ||
                !reader.Number(lastAccess, Lowest, std::numeric_limits<uint32_t>::max())) {
                return 0;
            }
            loaded.push_back({name, static_cast<int32_t>(timeout), static_cast<uint32_t>(lastAccess), {}});
            continue;
        }
        if (loaded.empty()) return 0;
        const char* userReference = loaded.back().userReference.c_str();
        if (kind == 1) {
            CellRef value;
            if (!reader.Value(value)) return 0;
            auto scalar = std::make_unique<ScalarHeap>(name.c_str(), userReference, this);
            scalar->SetValueRef(std::move(value));
            loaded.back().variables.push_back(std::move(scalar));
            continue;
        }
        int64_t rows = 0;
        int64_t columns = 0;
        if (!reader.Number(rows, 0, Highest) || !reader.Number(columns, 0, Highest)) return 0;
        uint64_t cells = static_cast<uint64_t>(rows + 1) * static_cast<uint64_t>(columns + 1);
        if (cells > reader.Remaining() / MinimumValueBytes) return 0;
        auto array = std::make_unique<ArrayHeap>(name.c_str(), userReference, this, rows, columns);
        for (uint32_t i = 0; i <= rows; ++i) {
            for (uint32_t j = 0; j <= columns; ++j) {
                CellRef value;
                if (!reader.Value(value)) return 0;
                array->SetCellRef(i, j, std::move(value));
            }
        }
        loaded.back().variables.push_back(std::move(array));
    }
    for (LoadedUser& user : loaded) ApplyLoadedUser(user);
    return 1;
}

void VariableHeapStore::ApplyLoadedUser(LoadedUser& loaded) {
    const char* userReference = loaded.userReference.c_str();
    if (FindUser(userReference) == nullptr) FindOrCreateUser(userReference)->timeout = loaded.timeout;
    UserEntry* user = FindUser(userReference);
    for (std::unique_ptr<Variable>& variable : loaded.variables) {
        AddStoredVariable(std::move(variable), userReference);
    }
    user->lastAccess = loaded.lastAccess;
}
