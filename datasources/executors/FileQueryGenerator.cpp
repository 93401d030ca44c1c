#include "datasources/executors/FileQueryGenerator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "datasources/DataSource.h"
#include "datasources/executors/ExecutorText.h"
#include "model/runtime/RequestContext.h"
#include "model/runtime/ServerState.h"
#include "model/specs/FileSpecification.h"

namespace {

namespace status {
inline constexpr int32_t kMissing = -301;
inline constexpr int32_t kPermission = -302;
inline constexpr int32_t kCannotOpen = -303;
inline constexpr int32_t kExists = -305;
inline constexpr int32_t kNoName = -306;
}  // namespace status

// Transfers above this many bytes are announced to the request context.
constexpr size_t kLongTransfer = 1000;
constexpr size_t kMaximumNameLength = 511;

bool IsReadMode(char mode) {
    return mode == file_mode::kRead;
}
bool IsWriteMode(char mode) {
    return mode == file_mode::kWrite || mode == file_mode::kAppend || mode == file_mode::kWriteNew;
}

void StripEnclosingQuotes(std::string& name) {
    if (name.size() >= 2 && (name.front() == '\'' || name.front() == '"') && name.back() == name.front())
        name = name.substr(1, name.size() - 2);
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

// The text after keyword (searched in upper) up to the next blank; empty when the keyword is absent.
bool FindOption(const std::string& upper, const char* keyword, std::string& value) {
    const size_t at = upper.find(keyword);
    if (at == std::string::npos) return false;
    const size_t start = at + std::char_traits<char>::length(keyword);
    value = upper.substr(start, upper.find(' ', start) - start);
    return true;
}

int32_t NumberOption(const std::string& upper, const char* keyword) {
    std::string value;
    return FindOption(upper, keyword, value) ? static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10))
                                             : 0;
}

// A "name=value" pair of a tag; an absent pair leaves its place empty.
std::string Pair(const char* name, const std::string& value, bool present) {
    return present ? std::string(name) + "=" + value : std::string();
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

TFileQueryGenerator::TFileQueryGenerator(TRequestContext* context, TFileQuerySpecification* specification,
                                         TDataSource* dataSource)
    : TQueryGenerator(context, specification, dataSource), fileSpecification_(specification) {
    returnsRows_ = false;
}

TFileQueryGenerator::~TFileQueryGenerator() {
    CloseFile();
}

void TFileQueryGenerator::Prepare() {
    mode_ = fileSpecification_->mode;
    fileName_ = Bytes(fileSpecification_->fileName);
    content_ = Bytes(fileSpecification_->access);
    refused_ = true;
    if (IsSwitchedOff()) return;

    CText content = ToText(content_);
    context_->ExpandMetaTags(content, -1, 0, 0, 1, 0);
    content_ = Bytes(content);
    std::string name;
    if (!ExpandFileName(name)) return;
    fileName_ = name;
    if (name.empty()) {
        context_->ReportError(status::kNoName, nullptr);
        return;
    }
    if (!ResolveFilePath(name)) return;
    StoreFileNameVariable();
    CopyArguments();
    if (!CheckTarget()) return;
    refused_ = false;
    if (IsReadMode(mode_)) ReadFile();
}

CText TFileQueryGenerator::GetSystemValue(const char* name) {
    CText value;
    TServerState* server = context_->GetServerState();
    if (server != nullptr) server->GetVariableValue(context_, CText(name), CText("system"), value);
    return value;
}

bool TFileQueryGenerator::IsSwitchedOff() {
    const char* switchName = nullptr;
    const char* message = nullptr;
    if (IsReadMode(mode_)) {
        switchName = "fileReadSwitch";
        message = "File Read feature is not available";
    } else if (IsWriteMode(mode_)) {
        switchName = "fileWriteSwitch";
        message = "File Write feature is not available";
    } else if (mode_ == file_mode::kDelete) {
        switchName = "fileDeleteSwitch";
        message = "File Delete feature is not available";
    } else {
        return false;
    }
    const std::string value = Bytes(GetSystemValue(switchName));
    if (value != "off" && value != "OFF") return false;
    context_->ReportError(DataSourceStatus::ActionDisabled, message);
    return true;
}

bool TFileQueryGenerator::ExpandFileName(std::string& name) {
    std::string stored = fileName_;
    for (char& c : stored) c = c == '\\' ? '/' : c;
    CText expanded = ToText(fileName_);
    context_->ExpandMetaTags(expanded, -1, 0, 0, 1, 0);
    name = Bytes(expanded);
    StripEnclosingQuotes(name);
    for (char& c : name) c = c == '\\' ? '/' : c;
    // Request data must not lead the path out of its folder or cut it short.
    if (name.find('\0') != std::string::npos || CountParentComponents(name) > CountParentComponents(stored)) {
        context_->ReportError(status::kMissing, name.c_str());
        return false;
    }
    return true;
}

bool TFileQueryGenerator::ResolveFilePath(const std::string& name) {
    std::string root = Bytes(GetSystemValue("fileRoot"));
    for (char& c : root) c = c == '\\' ? '/' : c;
    if (!root.empty() && root.back() != '/') root += '/';
    if (name.front() == '/') {
        fileName_ = name;
    } else if (name.compare(0, 2, "./") == 0) {
        fileName_ = root + name.substr(2);
    } else {
        fileName_ = root + name;
    }
    if (StaysInsideRoot(fileName_, root)) return true;
    context_->ReportError(status::kPermission, fileName_.c_str());
    return false;
}

void TFileQueryGenerator::StoreFileNameVariable() {
    CText variable = fileSpecification_->fileNameVariable;
    if (variable.IsEmpty()) return;
    context_->ExpandMetaTags(variable, -1, 0, 0, 1, 0);
    TServerState* server = context_->GetServerState();
    if (server != nullptr)
        server->AssignVariable(context_, variable, CText("doc"), ToText(fileName_), nullptr);
}

void TFileQueryGenerator::CopyArguments() {
    arguments_.clear();
    for (uint32_t i = 0; i < fileSpecification_->GetArgumentCount(); ++i) {
        CText argument = *fileSpecification_->GetArgument(i);
        context_->ExpandMetaTags(argument, -1, 0, 0, 1, 0);
        arguments_.push_back(Bytes(argument));
    }
}

bool TFileQueryGenerator::CheckTarget() {
    if (IsReadMode(mode_) || mode_ == file_mode::kDelete) {
        if (IsRegularFile(fileName_)) return true;
        context_->ReportError(status::kMissing, fileName_.c_str());
        return false;
    }
    if (mode_ == file_mode::kWriteNew && IsRegularFile(fileName_)) {
        context_->ReportError(status::kExists, fileName_.c_str());
        return false;
    }
    return true;
}

void TFileQueryGenerator::ReadFile() {
    lastAssignment_.clear();
    file_ = std::fopen(fileName_.c_str(), "rb");
    if (file_ == nullptr) {
        context_->ReportError(status::kCannotOpen, fileName_.c_str());
        return;
    }
    fileLength_ = 0;
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        const long end = std::ftell(file_);
        fileLength_ = end > 0 && end <= INT32_MAX ? static_cast<int32_t>(end) : 0;
    }
    std::rewind(file_);
    ReadFormat(content_);
    CloseFile();
}

void TFileQueryGenerator::ReadFormat(const std::string& format) {
    size_t position = 0;
    size_t next = 0;
    bool delimited = false;
    std::string value;
    while (position < format.size()) {
        const size_t percent = format.find('%', position);
        if (percent == std::string::npos) break;
        const char letter = percent + 1 < format.size() ? format[percent + 1] : '\0';
        const bool skip = letter == 'X' || letter == 'x';
        if (skip || letter == 'V' || letter == 'v') {
            const std::string prefix = format.substr(position, percent - position);
            const size_t end = format.find('%', percent + 2);
            const std::string delimiter = percent + 2 <= format.size()
                                              ? format.substr(percent + 2, end - (percent + 2))
                                              : std::string();
            value.clear();
            if (!std::feof(file_) && (prefix.empty() || delimited || SkipTo(prefix)))
                value = ReadUntil(delimiter);
            delimited = true;
            position = percent + 2;
        } else {
            int32_t start = 0;
            int32_t length = 0;
            if (ParseRange(format.c_str() + percent + 1, start, length)) {
                value = ReadRange(start, length);
                delimited = false;
            }
            position = percent + 1;
            while (position < format.size() && std::strchr(".$-0123456789", format[position]) != nullptr &&
                   format[position] != '\0')
                ++position;
        }
        if (!skip && next < arguments_.size()) AssignArgument(arguments_[next++], value);
    }
}

bool TFileQueryGenerator::SkipTo(const std::string& text) {
    size_t matched = 0;
    int c;
    while ((c = std::fgetc(file_)) != EOF) {
        matched = static_cast<char>(c) == text[matched] ? matched + 1 : 0;
        if (matched == text.size()) return true;
    }
    return false;
}

std::string TFileQueryGenerator::ReadUntil(const std::string& delimiter) {
    std::string read;
    size_t matched = 0;
    int c;
    while ((c = std::fgetc(file_)) != EOF) {
        read += static_cast<char>(c);
        if (delimiter.empty()) continue;
        matched = static_cast<char>(c) == delimiter[matched] ? matched + 1 : 0;
        if (matched == delimiter.size()) return read.substr(0, read.size() - delimiter.size());
    }
    return read;
}

bool TFileQueryGenerator::ParseRange(const char* directive, int32_t& start, int32_t& length) const {
    long long first = 0;
    long long second = 0;
    const int numbers = std::sscanf(directive, "%lld.%lld", &first, &second);
    if (numbers == 2) {
        if (first < 0 || second < 0 || first > INT32_MAX || second > INT32_MAX) return false;
        start = static_cast<int32_t>(first);
        length = static_cast<int32_t>(second);
        return true;
    }
    if (numbers == 1) {
        if (first < 0 || first > fileLength_) return false;
        start = static_cast<int32_t>(first);
        length = fileLength_ - start;
        return true;
    }
    if (std::sscanf(directive, "$.%lld", &first) != 1 || first > 0) return false;
    const long long last = -first < fileLength_ ? -first : fileLength_;
    start = fileLength_ - static_cast<int32_t>(last);
    length = static_cast<int32_t>(last);
    return true;
}

std::string TFileQueryGenerator::ReadRange(int32_t start, int32_t length) {
    std::string read;
    if (std::fseek(file_, start, SEEK_SET) != 0) return read;
    const size_t wanted = static_cast<size_t>(length) < static_cast<size_t>(fileLength_)
                              ? static_cast<size_t>(length)
                              : static_cast<size_t>(fileLength_);
    const bool announced = wanted > kLongTransfer;
    if (announced) context_->BeginLongTransfer();
    read.resize(wanted);
    read.resize(std::fread(read.data(), 1, wanted, file_));
    if (announced) context_->EndLongTransfer();
    return read;
}

void TFileQueryGenerator::AssignArgument(const std::string& argument, std::string value) {
    std::string name = argument.substr(0, argument.find(' '));
    if (name.size() > kMaximumNameLength) name.resize(kMaximumNameLength);
    if (name.empty()) return;
    const std::string upper = Upper(argument);
    const int32_t rows = NumberOption(upper, "ROWS=");
    const int32_t columns = NumberOption(upper, "COLS=");
    std::string scope;
    if (!FindOption(upper, "SCOPE=", scope)) scope = "local";
    const bool array = rows != 0 || columns != 0;
    if (array) {
        std::string rowDelimiter;
        std::string columnDelimiter;
        const bool hasRowDelimiter = FindOption(upper, "RDELIM=", rowDelimiter);
        const bool hasColumnDelimiter = FindOption(upper, "CDELIM=", columnDelimiter);
        value = "<@ARRAY " + Pair("ROWS", std::to_string(rows), rows != 0) + " " +
                Pair("COLS", std::to_string(columns), columns != 0) + " " +
                Pair("VALUE", "\"" + EscapeForTag(value) + "\"", !value.empty()) + " " +
                Pair("RDELIM", rowDelimiter, hasRowDelimiter) + " " +
                Pair("CDELIM", columnDelimiter, hasColumnDelimiter) + ">";
    }
    AssignFileVariable(name, value, scope, array);
}

int16_t TFileQueryGenerator::AssignFileVariable(const std::string& name, std::string value,
                                                const std::string& scope, bool array) {
    const std::string shown = array ? value : "\"" + EscapeForTag(value) + "\"";
    lastAssignment_ = "<@ASSIGN " + Pair("NAME", name, !name.empty()) + " " +
                      Pair("VALUE", shown, !value.empty()) + " " + Pair("SCOPE", scope, !scope.empty()) + ">";
    CText assigned = ToText(value);
    // The ARRAY tag expands to a reference to the array it builds.
    if (array) context_->ExpandMetaTags(assigned, -1, 0, 0, 0, 0);
    TServerState* server = context_->GetServerState();
    if (server == nullptr) return DataSourceStatus::General;
    return server->AssignVariable(context_, ToText(name), ToText(scope), assigned, nullptr);
}

int16_t TFileQueryGenerator::Execute() {
    if (fileName_.empty()) return 0;
    if (refused_) return DataSourceStatus::General;
    if (RequestStopped(context_)) return kRequestStoppedStatus;
    if (IsReadMode(mode_)) return 0;
    if (mode_ == file_mode::kDelete) return Delete();
    if (!IsWriteMode(mode_)) return DataSourceStatus::General;
    file_ = OpenForWriting();
    if (file_ == nullptr) return DataSourceStatus::General;
    return WriteContent();
}

int16_t TFileQueryGenerator::Delete() {
    if (std::remove(fileName_.c_str()) == 0) return 0;
    context_->ReportError(status::kPermission, fileName_.c_str());
    return DataSourceStatus::General;
}

std::FILE* TFileQueryGenerator::OpenForWriting() {
    std::FILE* file = nullptr;
    if (mode_ == file_mode::kWriteNew) {
        // Created exclusively: a file that appeared since Prepare is never truncated.
        const int descriptor = ::open(fileName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno == EEXIST) {
            context_->ReportError(status::kExists, fileName_.c_str());
            return nullptr;
        }
        if (descriptor >= 0) file = ::fdopen(descriptor, "wb");
        if (descriptor >= 0 && file == nullptr) ::close(descriptor);
    } else {
        file = std::fopen(fileName_.c_str(), mode_ == file_mode::kAppend ? "ab" : "wb");
    }
    if (file == nullptr) context_->ReportError(status::kCannotOpen, fileName_.c_str());
    return file;
}

int16_t TFileQueryGenerator::WriteContent() {
    const bool announced = content_.size() > kLongTransfer;
    if (announced) context_->BeginLongTransfer();
    bool written = std::fwrite(content_.data(), 1, content_.size(), file_) == content_.size();
    if (announced) context_->EndLongTransfer();
    written = std::fclose(file_) == 0 && written;
    file_ = nullptr;
    return written ? 0 : DataSourceStatus::General;
}

void TFileQueryGenerator::CloseFile() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
}

void TFileQueryGenerator::GetStatementText(CText& text) {
    switch (mode_) {
        case file_mode::kAppend:
            text = ToText(content_ + " (append to file: " + fileName_ + ")");
            break;
        case file_mode::kWrite:
            text = ToText(content_ + " (write to file: " + fileName_ + ")");
            break;
        case file_mode::kRead:
            text = ToText(lastAssignment_ + " (read from file: " + fileName_ + ")");
            break;
        case file_mode::kDelete:
            text = ToText("delete: " + fileName_);
            break;
        default:
            break;
    }
}
