#include "engine/javascript/EngineAllocations.h"

#include <dlfcn.h>
#include <elf.h>
#include <js/Interrupt.h>
#include <jsapi.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace {

#if defined(__x86_64__)
constexpr uint32_t kGlobalDataRelocation = R_X86_64_GLOB_DAT;
constexpr uint32_t kJumpSlotRelocation = R_X86_64_JUMP_SLOT;
#elif defined(__aarch64__)
constexpr uint32_t kGlobalDataRelocation = R_AARCH64_GLOB_DAT;
constexpr uint32_t kJumpSlotRelocation = R_AARCH64_JUMP_SLOT;
#else
#error "the relocation types of the engine library's allocation entries are not known for this processor"
#endif

// Blocks from this size on are limited when asked for and charged while they live. The engine's own
// bookkeeping (store buffers, tenuring lists) asks for far smaller blocks and may end the process when one is
// refused; a script's strings, elements, buffers and tables grow in steps far larger.
constexpr size_t kLargeBlock = size_t{1} << 20;

// The live large blocks and the bytes each account holds of them.
class Ledger {
  public:
    struct Block {
        uint64_t account = 0;  // 0: charged to no one
        size_t bytes = 0;
    };

    void Open(uint64_t account) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.emplace(account, 0);
    }
    void Close(uint64_t account) {
        std::lock_guard<std::mutex> lock(mutex_);
        held_.erase(account);
    }
    uint64_t Held(uint64_t account) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = held_.find(account);
        return found != held_.end() ? found->second : 0;
    }
    void Add(void* block, Block charge) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto account = held_.find(charge.account);
        if (account == held_.end()) return;
        account->second += charge.bytes;
        blocks_.insert_or_assign(block, charge);
    }
    // The block's charge, taken off its account; none when it was not charged.
    Block Forget(void* block) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = blocks_.find(block);
        if (found == blocks_.end()) return {};
        const Block charge = found->second;
        blocks_.erase(found);
        const auto account = held_.find(charge.account);
        if (account != held_.end()) account->second -= charge.bytes;
        return charge;
    }

  private:
    std::mutex mutex_;
    std::unordered_map<void*, Block> blocks_;
    std::unordered_map<uint64_t, uint64_t> held_;
};

// Never destroyed: the engine frees blocks while the process exits.
Ledger& TheLedger() {
    static Ledger* const ledger = new Ledger;
    return *ledger;
}

thread_local ChargedAllocations* charged = nullptr;

// The allocator the engine library was bound to: the process's own, looked up as the dynamic linker does.
struct Allocator {
    void* (*malloc)(size_t) = nullptr;
    void* (*calloc)(size_t, size_t) = nullptr;
    void* (*realloc)(void*, size_t) = nullptr;
    void (*free)(void*) = nullptr;
    int (*posixMemalign)(void**, size_t, size_t) = nullptr;
    void* (*memalign)(size_t, size_t) = nullptr;
};
Allocator process;

bool Admits(size_t bytes) {
    return bytes < kLargeBlock || charged == nullptr || charged->Admits(bytes);
}

// A block of bytes of which newBytes were not held before (a block moved by realloc held the rest).
void Charge(void* block, size_t bytes, size_t newBytes) {
    if (block == nullptr || bytes < kLargeBlock || charged == nullptr) return;
    TheLedger().Add(block, {charged->AccountId(), bytes});
    charged->Grew(newBytes);
}

// Only a block this large can have been charged.
Ledger::Block Forget(void* block) {
    if (block == nullptr || malloc_usable_size(block) < kLargeBlock) return {};
    return TheLedger().Forget(block);
}

void* LimitedMalloc(size_t bytes) {
    if (!Admits(bytes)) return nullptr;
    void* block = process.malloc(bytes);
    Charge(block, bytes, bytes);
    return block;
}

void* LimitedCalloc(size_t count, size_t size) {
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes) || !Admits(bytes)) return nullptr;
    void* block = process.calloc(count, size);
    Charge(block, bytes, bytes);
    return block;
}

// The block's charge is taken off before it is given back, so that no other thread's new block at the same
// address can be taken for it; a block the system cannot resize keeps its charge.
void* LimitedRealloc(void* block, size_t bytes) {
    if (block == nullptr) return LimitedMalloc(bytes);
    if (!Admits(bytes)) return nullptr;
    const Ledger::Block before = Forget(block);
    void* moved = process.realloc(block, bytes);
    if (moved == nullptr) {
        if (bytes != 0 && before.account != 0) TheLedger().Add(block, before);
        return nullptr;
    }
    if (charged != nullptr) {
        Charge(moved, bytes, bytes > before.bytes ? bytes - before.bytes : 0);
    } else if (bytes >= kLargeBlock && before.account != 0) {
        TheLedger().Add(moved, {before.account, bytes});
    }
    return moved;
}

void LimitedFree(void* block) {
    Forget(block);
    process.free(block);
}

int LimitedPosixMemalign(void** block, size_t alignment, size_t bytes) {
    if (!Admits(bytes)) return ENOMEM;
    const int failure = process.posixMemalign(block, alignment, bytes);
    if (failure == 0) Charge(*block, bytes, bytes);
    return failure;
}

void* LimitedMemalign(size_t alignment, size_t bytes) {
    if (!Admits(bytes)) return nullptr;
    void* block = process.memalign(alignment, bytes);
    Charge(block, bytes, bytes);
    return block;
}

template <typename Function>
bool Resolve(Function*& entry, const char* name) {
    entry = reinterpret_cast<Function*>(dlsym(RTLD_DEFAULT, name));
    return entry != nullptr;
}

// The library's slot for one allocation entry, and what it is to hold.
struct Redirect {
    std::string_view name;
    void* limited;
    bool required;
    int found = 0;
};

// The loaded engine library: its dynamic table and its read-only-after-relocation range.
struct LoadedLibrary {
    ElfW(Addr) base = 0;
    const ElfW(Dyn) * dynamic = nullptr;
    ElfW(Addr) relroStart = 0;
    ElfW(Addr) relroEnd = 0;
    ElfW(Addr) inside = 0;  // an address of the library, to find it by
    bool found = false;
};

int FindLibrary(dl_phdr_info* info, size_t, void* data) {
    auto& library = *static_cast<LoadedLibrary*>(data);
    bool holds = false;
    LoadedLibrary seen;
    seen.base = info->dlpi_addr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        const ElfW(Addr) start = info->dlpi_addr + header.p_vaddr;
        if (header.p_type == PT_LOAD && library.inside >= start && library.inside < start + header.p_memsz)
            holds = true;
        if (header.p_type == PT_DYNAMIC) seen.dynamic = reinterpret_cast<const ElfW(Dyn)*>(start);
        if (header.p_type == PT_GNU_RELRO) {
            seen.relroStart = start;
            seen.relroEnd = start + header.p_memsz;
        }
    }
    if (!holds || seen.dynamic == nullptr) return 0;
    seen.inside = library.inside;
    seen.found = true;
    library = seen;
    return 1;
}

// Writes one slot, lifting the write protection that the dynamic linker put on it after relocation.
bool WriteSlot(const LoadedLibrary& library, ElfW(Addr) slot, void* value) {
    const bool protectedSlot = slot >= library.relroStart && slot < library.relroEnd;
    const auto pageSize = static_cast<ElfW(Addr)>(sysconf(_SC_PAGESIZE));
    void* page = reinterpret_cast<void*>(slot & ~(pageSize - 1));
    if (protectedSlot && mprotect(page, pageSize, PROT_READ | PROT_WRITE) != 0) return false;
    std::memcpy(reinterpret_cast<void*>(slot), &value, sizeof value);
    return !protectedSlot || mprotect(page, pageSize, PROT_READ) == 0;
}

// Points every relocated slot of the library that names one of the entries at its limited form.
bool RedirectSlots(const LoadedLibrary& library, Redirect* redirects, size_t count) {
    const auto address = [&](ElfW(Addr) value) {
        // The dynamic linker relocates these entries in place on this platform; an unrelocated one is an
        // offset.
        return value < library.base ? library.base + value : value;
    };
    const ElfW(Sym)* symbols = nullptr;
    const char* names = nullptr;
    const ElfW(Rela) * tables[2] = {};
    size_t sizes[2] = {};
    for (const ElfW(Dyn)* entry = library.dynamic; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
            case DT_SYMTAB:
                symbols = reinterpret_cast<const ElfW(Sym)*>(address(entry->d_un.d_ptr));
                break;
            case DT_STRTAB:
                names = reinterpret_cast<const char*>(address(entry->d_un.d_ptr));
                break;
            case DT_RELA:
                tables[0] = reinterpret_cast<const ElfW(Rela)*>(address(entry->d_un.d_ptr));
                break;
            case DT_RELASZ:
                sizes[0] = entry->d_un.d_val;
                break;
            case DT_JMPREL:
                tables[1] = reinterpret_cast<const ElfW(Rela)*>(address(entry->d_un.d_ptr));
                break;
            case DT_PLTRELSZ:
                sizes[1] = entry->d_un.d_val;
                break;
            default:
                break;
        }
    }
    if (symbols == nullptr || names == nullptr) return false;
    for (size_t table = 0; table < 2; ++table) {
        if (tables[table] == nullptr) continue;
        const size_t relocations = sizes[table] / sizeof(ElfW(Rela));
        for (size_t i = 0; i < relocations; ++i) {
            const ElfW(Rela)& relocation = tables[table][i];
            const auto type = ELF64_R_TYPE(relocation.r_info);
            if (type != kGlobalDataRelocation && type != kJumpSlotRelocation) continue;
            const std::string_view name = names + symbols[ELF64_R_SYM(relocation.r_info)].st_name;
            for (size_t r = 0; r < count; ++r) {
                if (redirects[r].name != name) continue;
                if (!WriteSlot(library, library.base + relocation.r_offset, redirects[r].limited))
                    return false;
                ++redirects[r].found;
            }
        }
    }
    for (size_t r = 0; r < count; ++r)
        if (redirects[r].required && redirects[r].found == 0) return false;
    return true;
}

bool Install() {
    if (!Resolve(process.malloc, "malloc") || !Resolve(process.calloc, "calloc") ||
        !Resolve(process.realloc, "realloc") || !Resolve(process.free, "free") ||
        !Resolve(process.posixMemalign, "posix_memalign") || !Resolve(process.memalign, "memalign"))
        return false;
    LoadedLibrary library;
    library.inside = reinterpret_cast<ElfW(Addr)>(&JS_NewContext);
    dl_iterate_phdr(FindLibrary, &library);
    if (!library.found) return false;
    Redirect redirects[] = {
        {"malloc", reinterpret_cast<void*>(&LimitedMalloc), true},
        {"calloc", reinterpret_cast<void*>(&LimitedCalloc), true},
        {"realloc", reinterpret_cast<void*>(&LimitedRealloc), true},
        {"free", reinterpret_cast<void*>(&LimitedFree), true},
        {"posix_memalign", reinterpret_cast<void*>(&LimitedPosixMemalign), false},
        {"memalign", reinterpret_cast<void*>(&LimitedMemalign), false},
    };
    return RedirectSlots(library, redirects, std::size(redirects));
}

std::atomic<uint64_t> nextAccount{1};

}  // namespace

bool LimitEngineAllocations() {
    static const bool installed = Install();
    return installed;
}

AllocationAccount::AllocationAccount() : id_(nextAccount++) {
    TheLedger().Open(id_);
}

AllocationAccount::~AllocationAccount() {
    TheLedger().Close(id_);
}

uint64_t AllocationAccount::HeldBytes() const {
    return TheLedger().Held(id_);
}

ChargedAllocations::ChargedAllocations(JSContext* engine, AllocationAccount& account, uint64_t limit,
                                       uint64_t otherBytes)
    : engine_(engine), account_(account), limit_(limit), otherBytes_(otherBytes), outer_(charged) {
    charged = this;
    AskForCollectionWhenDue();
}

ChargedAllocations::~ChargedAllocations() {
    charged = outer_;
}

ChargedAllocations* ChargedAllocations::Current() {
    return charged;
}

bool ChargedAllocations::Admits(uint64_t bytes) {
    if (otherBytes_ + account_.HeldBytes() + bytes <= limit_) return true;
    refused_ = true;
    return false;
}

void ChargedAllocations::Grew(uint64_t bytes) {
    account_.Grew(bytes);
    AskForCollectionWhenDue();
}

void ChargedAllocations::Collected() {
    account_.Collected();
    collectionAsked_ = false;
}

// The request only sets the engine's flags: it takes no lock the allocation may be made under.
void ChargedAllocations::AskForCollectionWhenDue() {
    if (collectionAsked_ || account_.GrownSinceCollection() < limit_ / 8) return;
    collectionAsked_ = true;
    JS_RequestInterruptCallbackCanWait(engine_);
}
