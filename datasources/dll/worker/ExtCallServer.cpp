#include "datasources/dll/worker/ExtCallServer.h"

#include <dlfcn.h>
#include <ffi.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "datasources/dll/ExtCallProtocol.h"

namespace {

using namespace ext_protocol;

constexpr const char* kEntryNames[ext_call::kCount] = {"ExtSrcConnect",       "ExtSrcDisconnect",
                                                       "ExtSrcExecuteQuery",  "ExtSrcFetchNextRow",
                                                       "ExtSrcGetNextColumn", "ExtSrcErrorCode"};
// Every entry but the error code must be exported.
constexpr int kRequiredEntries = 5;

// The child's side: the library, its entries and the call block it may rely on between calls.
class CallServer {
  public:
    CallServer(int fd, char* batchMemory) : fd_(fd), batchMemory_(batchMemory) {
        block_[0] = static_cast<int32_t>(syscall(SYS_gettid));
    }

    [[noreturn]] void Serve() {
        std::string request;
        while (ReadFrame(fd_, request)) {
            Reader reader(request);
            std::string reply;
            const int32_t operation = reader.Int32();
            // Rows made ahead belong to the fetch that asks for the next batch; anything else ends it.
            if (operation != kBatch) ahead_ = false;
            switch (operation) {
                case kLoad:
                    PutInt32(reply, Load(reader.Bytes()));
                    break;
                case kUnload:
                    Unload();
                    PutInt32(reply, 0);
                    break;
                case kCall:
                    reply = Call(reader);
                    break;
                case kBatch:
                    PutInt32(reply, HandOverBatch(reader));
                    PutInt32(reply, continues_ ? 1 : 0);
                    break;
                default:
                    Leave();
            }
            if (!WriteFrame(fd_, reply)) break;
            // The next batch is made while the caller stores this one: one batch ahead at most, none once
            // the rows have run out or a call has failed.
            if (operation == kBatch && continues_) {
                MakeBatch();
                ahead_ = true;
            }
        }
        Leave();
    }

  private:
    using Entry = int32_t (*)(int32_t*);
    using ColumnEntry = int32_t (*)(int32_t*, char*, int32_t, int32_t*);

    [[noreturn]] void Leave() {
        // Unloading runs the library's own clean-up, which the parent bounds by its stop wait.
        Unload();
        _exit(0);
    }

    int32_t Load(const std::string& path) {
        Unload();
        library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return ext_load::kCannotLoad;
        for (int i = 0; i < ext_call::kCount; ++i) entries_[i] = dlsym(library_, kEntryNames[i]);
        for (int i = 0; i < kRequiredEntries; ++i) {
            if (entries_[i] == nullptr) {
                Unload();
                return ext_load::kMissingExport;
            }
        }
        return ext_load::kLoaded;
    }

    void Unload() {
        if (library_ != nullptr) dlclose(library_);
        library_ = nullptr;
        entries_.fill(nullptr);
    }

    // One call of an entry that takes only the call block, or of the query with its values.
    std::string Call(Reader& reader) {
        const int32_t number = reader.Int32();
        block_[1] = reader.Int32();
        block_[2] = reader.Int32();
        int32_t result = -1;
        if (number == ext_call::kExecute && entries_[number] != nullptr) {
            try {
                result = Execute(reader);
            } catch (...) {
            }
        } else if (number >= 0 && number < ext_call::kCount && number != ext_call::kNextColumn) {
            result = CallEntry<Entry>(number, block_.data());
        }
        std::string reply;
        PutInt32(reply, result);
        return reply;
    }

    // The region of the batch handed to the caller: the one made ahead, or else one made now from the
    // request's first call on.
    int32_t HandOverBatch(Reader& reader) {
        if (!ahead_) {
            next_ = reader.Int32() == ext_call::kNextColumn ? ext_call::kNextColumn : ext_call::kNextRow;
            block_[1] = reader.Int32();
            block_[2] = reader.Int32();
            columns_ = reader.Int32();
            columnBuffer_ = std::min(static_cast<uint32_t>(reader.Int32()), kMaximumColumnBuffer);
            MakeBatch();
        }
        ahead_ = false;
        handedOver_ = 1 - handedOver_;
        return handedOver_;
    }

    // The row and column calls from next_ on into the region the caller does not hold, each answer
    // published once whole; see TExtEventExecutor::FetchBatch.
    void MakeBatch() {
        char* region = Region(batchMemory_, 1 - handedOver_);
        WrittenBytes(region).store(0, std::memory_order_release);
        const auto start = std::chrono::steady_clock::now();
        char* answers = region + kAnswersAt;
        size_t used = 0;
        continues_ = false;
        for (;;) {
            char* answer = answers + used;
            int32_t length = 0;
            int32_t result = -1;
            if (next_ == ext_call::kNextRow) {
                block_[2] = 0;
                result = CallEntry<Entry>(next_, block_.data());
            } else {
                result = CallEntry<ColumnEntry>(next_, block_.data(), answer + kAnswerHeader,
                                                static_cast<int32_t>(columnBuffer_), &length);
                // A length past the buffer is cut to it, so the caller never reads beyond what exists.
                length = std::clamp(length, 0, static_cast<int32_t>(columnBuffer_));
            }
            const int32_t header[] = {next_, result, length};
            std::memcpy(answer, header, sizeof header);
            used += kAnswerHeader + static_cast<size_t>(length);
            WrittenBytes(region).store(static_cast<uint32_t>(used), std::memory_order_release);
            if (next_ == ext_call::kNextRow ? result != 0 : result == -1) return;
            ++block_[next_ == ext_call::kNextRow ? 1 : 2];
            next_ = block_[2] < columns_ ? ext_call::kNextColumn : ext_call::kNextRow;
            // The clock is read once a row: reading it costs about as much as a short column call.
            continues_ = used >= TExtEventExecutor::kBatchBytes ||
                         (next_ == ext_call::kNextRow &&
                          std::chrono::steady_clock::now() - start >=
                              std::chrono::milliseconds(TExtEventExecutor::kBatchMilliseconds));
            if (continues_) return;
        }
    }

    // An entry that is missing or throws answers -1.
    template <typename Function, typename... Arguments>
    int32_t CallEntry(int32_t number, Arguments... arguments) {
        if (entries_[number] == nullptr) return -1;
        try {
            return reinterpret_cast<Function>(entries_[number])(arguments...);
        } catch (...) {
            return -1;
        }
    }

    // The values go to the library as a variable argument list after the call block.
    int32_t Execute(Reader& reader) {
        const int32_t count = reader.Int32();
        if (count <= 0) return -1;
        std::vector<std::string> values(static_cast<size_t>(count));
        std::vector<const char*> pointers(static_cast<size_t>(count));
        for (size_t i = 0; i < values.size(); ++i) {
            const bool null = reader.Int32() != 0;
            values[i] = reader.Bytes();
            pointers[i] = null ? nullptr : values[i].c_str();
        }
        std::vector<ffi_type*> types(values.size() + 1, &ffi_type_pointer);
        int32_t* block = block_.data();
        std::vector<void*> arguments{&block};
        for (auto& pointer : pointers) arguments.push_back(&pointer);
        ffi_cif cif;
        if (ffi_prep_cif_var(&cif, FFI_DEFAULT_ABI, 1, static_cast<unsigned>(types.size()), &ffi_type_sint32,
                             types.data()) != FFI_OK)
            return -1;
        ffi_arg result = 0;
        ffi_call(&cif, FFI_FN(entries_[ext_call::kExecute]), &result, arguments.data());
        return static_cast<int32_t>(result);
    }

    int fd_;
    char* batchMemory_;
    void* library_ = nullptr;
    std::array<void*, ext_call::kCount> entries_{};
    std::array<int32_t, 5> block_{};
    // Where the fetch goes on: the next call, the columns of a row and the column calls' buffer.
    int32_t next_ = ext_call::kNextRow;
    int32_t columns_ = 0;
    uint32_t columnBuffer_ = 0;
    // The region last handed to the caller (the caller starts from the same); batches go into the other.
    int32_t handedOver_ = 1;
    // The last batch made stopped short of the end of the rows, and whether it waits to be handed over.
    bool continues_ = false;
    bool ahead_ = false;
};

}  // namespace

void ServeLibraryCalls(int fd, char* batchMemory) {
    CallServer(fd, batchMemory).Serve();
}
