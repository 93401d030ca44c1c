#include "foundation/Mutex.h"

#include <pthread.h>

struct Mutex::Holder {
    pthread_mutex_t handle;
    bool open = false;
    // Locks taken by the holding thread; changed only by that thread while it holds the mutex.
    uint32_t depth = 0;
};

Mutex::Mutex(int32_t kind) : kind(kind) {
    if (kind != 0) return;
    holder = std::make_unique<Holder>();
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return;
    holder->open = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                   pthread_mutex_init(&holder->handle, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex() {
    Close();
    Discard();
}

int32_t Mutex::Lock() {
    if (!holder || !holder->open) return 1;
    if (pthread_mutex_lock(&holder->handle) != 0) return 1;
    ++holder->depth;
    return 0;
}

int32_t Mutex::Unlock() {
    if (!holder || !holder->open) return 1;
    // Only the holder may unlock; a recursive mutex answers EPERM to anyone else.
    if (pthread_mutex_trylock(&holder->handle) != 0) return 1;
    const bool heldByCaller = holder->depth > 0;
    if (heldByCaller) --holder->depth;
    pthread_mutex_unlock(&holder->handle);
    if (heldByCaller) pthread_mutex_unlock(&holder->handle);
    return heldByCaller ? 0 : 1;
}

int32_t Mutex::Close() {
    if (!holder || !holder->open) return 1;
    // Destroying a held mutex is undefined: refuse while anyone, the caller included, holds it.
    if (pthread_mutex_trylock(&holder->handle) != 0) return 1;
    const bool heldByCaller = holder->depth > 0;
    pthread_mutex_unlock(&holder->handle);
    if (heldByCaller || pthread_mutex_destroy(&holder->handle) != 0) return 1;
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
