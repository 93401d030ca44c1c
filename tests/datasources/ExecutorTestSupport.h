#pragma once
// A request context and server state for the executors' tests: meta tags the test defines, system
// configuration values, and every variable assignment recorded.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "VariableRequestContext.h"
#include "model/runtime/ServerState.h"

// A user's library of the DLL tests, built beside the test executables: "working", "without_columns",
// "without_error_code" or "hang_on_unload". Found at run time, so no compile command names the build folder.
inline const char* ExternalLibrary(const std::string& variant) {
    static std::map<std::string, std::string> paths;
    std::string& path = paths[variant];
    if (path.empty())
        path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / ("libexternal_" + variant + ".so"))
                   .string();
    return path.c_str();
}
#define VESSA_EXTERNAL_WORKING (ExternalLibrary("working"))
#define VESSA_EXTERNAL_WITHOUT_COLUMNS (ExternalLibrary("without_columns"))
#define VESSA_EXTERNAL_WITHOUT_ERROR_CODE (ExternalLibrary("without_error_code"))
#define VESSA_EXTERNAL_HANG_ON_UNLOAD (ExternalLibrary("hang_on_unload"))

inline std::string TextOf(const CText& text) {
    return text.GetText() != nullptr ? std::string(text.GetText(), text.GetCharacterCount()) : "";
}

class RecordingServer : public TServerState {
  public:
    struct Assignment {
        std::string name, scope, value;
        bool operator==(const Assignment&) const = default;
    };
    std::map<std::string, std::string> system;
    std::vector<Assignment> assignments;
    std::string domain = "example.test";
    int32_t yieldThreshold = 0;

    int16_t GetVariableValue(TRequestContext*, const CText& name, const CText& scope, CText& value) override {
        auto found = system.find(TextOf(name));
        value = TextOf(scope) == "system" && found != system.end() ? found->second.c_str() : "";
        return 0;
    }
    int16_t AssignVariable(TRequestContext*, const CText& name, const CText& scope, const CText& value,
                           const VariableAttributes*) override {
        assignments.push_back({TextOf(name), TextOf(scope), TextOf(value)});
        return 0;
    }
    bool IsMemoryLow() override { return false; }
    int32_t GetDataSourceLife() override { return 1; }
    void GetDomainName(CText& name) override { name = domain.c_str(); }
    int32_t GetYieldThreshold() override { return yieldThreshold; }
};

// Tags are replaced by their values; an expansion that leaves array values as references turns an ARRAY
// tag into "array-ref:" and the tag's text, so the test sees which text was built.
class ExecutorContext : public VariableRequestContext {
  public:
    std::map<std::string, std::string> tags;
    RecordingServer server;
    int longTransfers = 0;
    int openTransfers = 0;
    std::vector<bool> transactionStates;
    int yields = 0;
    std::vector<std::string> details;

    void ExpandMetaTags(CText& text, int32_t, uint8_t, uint8_t, int32_t bodyText, uint8_t) override {
        std::string bytes = TextOf(text);
        for (const auto& [tag, value] : tags) {
            for (size_t at = bytes.find(tag); at != std::string::npos;
                 at = bytes.find(tag, at + value.size()))
                bytes.replace(at, tag.size(), value);
        }
        if (bodyText == 0 && bytes.rfind("<@ARRAY", 0) == 0) bytes = "array-ref:" + bytes;
        text.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    TServerState* GetServerState() override { return &server; }
    void AddError(const TErrorRecord& record) override {
        VariableRequestContext::AddError(record);
        details.emplace_back(record.detail);
    }
    void BeginLongTransfer() override {
        ++longTransfers;
        ++openTransfers;
    }
    void EndLongTransfer() override { --openTransfers; }
    void SetTransactionOpen(bool open) override { transactionStates.push_back(open); }
    void Yield(int32_t) override { ++yields; }

    std::vector<int32_t> ErrorNumbers() const {
        std::vector<int32_t> numbers;
        for (const auto& error : errors) numbers.push_back(error.first);
        return numbers;
    }
};

// A private folder removed with the object.
class ScratchFolder {
  public:
    ScratchFolder() {
        char pattern[] = "/tmp/vessa-executor-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

  private:
    std::string path_;
};
