#include "platform/BackingStoreAhead.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

// Pages are populated a slice at a time: the kernel holds the process's memory map for each call, and the
// main thread's own mappings (another window's store, a large allocation) wait for it meanwhile.
constexpr std::uintptr_t kSliceBytes = std::uintptr_t{256} * 1024;

void PopulatePages(std::uintptr_t begin, std::uintptr_t end) {
#ifdef MADV_POPULATE_WRITE
    for (std::uintptr_t at = begin; at < end; at += kSliceBytes)
        if (madvise(reinterpret_cast<void*>(at), std::min(kSliceBytes, end - at), MADV_POPULATE_WRITE) != 0)
            return;  // an older kernel, or the store was let go meanwhile: the paint takes the pages itself
#else
    (void)begin;
    (void)end;
#endif
}

}  // namespace

std::future<void> MakeBackingStoreAhead(QWidget& window) {
    QBackingStore* store = window.backingStore();
    if (!store) return {};
    store->resize(window.size());
    const auto* image = dynamic_cast<const QImage*>(store->paintDevice());
    if (!image || image->isNull()) return {};
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto bits = reinterpret_cast<std::uintptr_t>(image->constBits());
    const std::uintptr_t begin = bits & ~(page - 1);
    const std::uintptr_t end = bits + static_cast<std::uintptr_t>(image->sizeInBytes());
    return std::async(std::launch::async, PopulatePages, begin, end);
}
