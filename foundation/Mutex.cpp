#include "foundation/Mutex.h"

#include <pthread.h>

#include <atomic>
#include <thread>

struct Mutex::Holder {
    pthread_mutex_t handle;
    bool open = false;
    // The holding thread (none when free) and its locks; changed only by that thread while it holds the
    // mutex. Another thread may read owner at any time: it never sees its own id there unless it holds it.
    std::atomic<std::thread::id> owner{};
    uint32_t depth = 0;

    bool HeldByCaller() const { return owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
};

Mutex::Mutex(int32_t kind) : kind(kind) {
    if (kind != 0) return;
    holder = std::make_unique<Holder>();
    holder->open = pthread_mutex_init(&holder->handle, nullptr) == 0;
}

Mutex::~Mutex() {
    Close();
    Discard();
}

int32_t Mutex::Lock() {
    if (!holder || !holder->open) return 1;
    // The holder counts its locks itself, so the operating-system mutex need not be a recursive one.
    if (holder->HeldByCaller()) {
        ++holder->depth;
        return 0;
    }
    if (pthread_mutex_lock(&holder->handle) != 0) return 1;
    holder->owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    holder->depth = 1;
    return 0;
}

// Only the holder may unlock: the owner check refuses anyone else before the mutex is touched.
int32_t Mutex::Unlock() {
    if (!holder || !holder->open || !holder->HeldByCaller()) return 1;
    if (--holder->depth > 0) return 0;
    holder->owner.store(std::thread::id(), std::memory_order_relaxed);
    pthread_mutex_unlock(&holder->handle);
    return 0;
}

int32_t Mutex::Close() {
    if (!holder || !holder->open) return 1;
    // Destroying a held mutex is undefined: refuse while anyone, the caller included, holds it.
    if (holder->HeldByCaller() || pthread_mutex_trylock(&holder->handle) != 0) return 1;
    pthread_mutex_unlock(&holder->handle);
    if (pthread_mutex_destroy(&holder->handle) != 0) return 1;
    holder->open = false;
    return 0;
}

int32_t Mutex::Discard() {
    if (kind == 0) {
        Close();
        holder.reset();
    }
    return 0;
}
