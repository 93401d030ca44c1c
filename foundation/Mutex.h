#pragma once
// A recursive lock over one unnamed operating-system mutex. The thread that holds it may lock it again and
// must unlock it as often. Results are 0 for success and 1 for failure or when there is no mutex.

#include <cstdint>
#include <memory>

class Mutex {
  public:
    // Kind 0 creates a mutex that nobody holds; any other kind makes an object without one.
    explicit Mutex(int32_t kind = 0);
    // Closes and discards whatever its owner left open.
    ~Mutex();

    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Waits without time-out.
    int32_t Lock();
    // Fails when the calling thread does not hold the mutex.
    int32_t Unlock();
    // Destroys the operating-system mutex; fails while it is held.
    int32_t Close();
    // Frees the holder (closing the mutex first when that was not done).
    int32_t Discard();

  private:
    struct Holder;
    int32_t kind;
    std::unique_ptr<Holder> holder;
};
