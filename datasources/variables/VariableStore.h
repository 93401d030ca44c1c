#pragma once
// The run-time variable store: named scalars and arrays grouped by user reference (the key under which the
// variables of one user are kept between requests). Operations hand out working copies, which belong to
// the caller. The store takes no lock itself: callers that share a store lock its mutex around each call.
//
// Results: 1 success; 0 or 2 failure; 3 a cell outside the array; 4 an index given for a scalar; 6 a shape
// that does not fit the addressed row or column. Time-outs are given in seconds; a time-out of 0 or less
// never expires.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "foundation/Mutex.h"
#include "model/runtime/VariableServices.h"

class VariableStore {
  public:
    // Called with the hook's user data, the user reference as given and the store.
    using UserReferenceHook = void (*)(void* userData, const char* userReference, VariableStore* store);

    explicit VariableStore(int32_t defaultTimeoutSeconds)
        : defaultTimeout_(SecondsToClockUnits(defaultTimeoutSeconds)) {}
    VariableStore(const VariableStore&) = delete;
    VariableStore& operator=(const VariableStore&) = delete;
    virtual ~VariableStore() = default;

    virtual int32_t GetStoreKind() const { return 0; }

    // Names may carry an index "[row,column]" unless said otherwise; a copy out may be null.
    virtual int32_t GetVariableByIndex(int32_t index, const char* userReference,
                                       std::unique_ptr<Variable>* copy) = 0;
    virtual int32_t GetVariable(const char* name, const char* userReference,
                                std::unique_ptr<Variable>* copy) = 0;
    virtual int32_t StoreVariable(std::unique_ptr<Variable>* copy, const Variable& object) = 0;
    virtual int32_t StoreVariableAs(std::unique_ptr<Variable>* copy, const char* name,
                                    const char* userReference, const Variable& object) = 0;
    // -1 when never set or when the user reference does not exist.
    virtual int32_t GetUserTimeout(const char* userReference) = 0;
    // -1 returns the user reference to the store's default.
    virtual int32_t SetUserTimeout(const char* userReference, int32_t seconds) = 0;
    virtual int32_t SetScalarValue(std::unique_ptr<Variable>* copy, const char* name,
                                   const char* userReference, const char* bytes, uint32_t length) = 0;
    virtual int32_t GetOrCreateArray(std::unique_ptr<Variable>* copy, const char* name,
                                     const char* userReference, uint32_t rows, uint32_t columns) = 0;
    // These write through a working copy into the stored variable and into the copy, which the store never
    // replaces or deletes.
    virtual int32_t UpdateScalar(Variable* copy, const char* bytes, uint32_t length) = 0;
    virtual int32_t SetArrayCell(Variable* copy, int32_t row, int32_t column, const char* bytes,
                                 uint32_t length) = 0;
    virtual int32_t AppendRow(Variable* copy) = 0;
    virtual int32_t AppendColumn(Variable* copy) = 0;
    virtual int32_t DeleteUserReference(const char* userReference) = 0;
    virtual int32_t PurgeExpiredUsers() = 0;
    // The name is taken as given (no index).
    virtual int32_t DeleteVariable(const char* name, const char* userReference) = 0;
    // The store file, on a stream opened in binary mode.
    virtual int32_t SaveVariables(std::FILE* stream) = 0;
    virtual int32_t LoadVariables(std::FILE* stream) = 0;
    virtual int32_t TouchUserReference(const char* userReference) = 0;
    virtual int32_t HasUserReference(const char* userReference) = 0;
    virtual int32_t CountVariables(const char* userReference) = 0;
    virtual int32_t CountAllVariables() = 0;
    virtual int32_t CountUserReferences() = 0;
    // The serial counter before it is incremented (0 first).
    virtual int32_t NextSerial() = 0;

    // Hooks called when a user reference comes into being or is removed; none is set by the store.
    void SetUserReferenceCreatedHook(UserReferenceHook hook, void* userData) {
        createdHook_ = hook;
        createdHookData_ = userData;
    }
    void SetUserReferenceRemovedHook(UserReferenceHook hook, void* userData) {
        removedHook_ = hook;
        removedHookData_ = userData;
    }

    // Locked by the callers that share the store.
    Mutex mutex;

  protected:
    void UserReferenceCreated(const char* userReference) {
        if (createdHook_) createdHook_(createdHookData_, userReference, this);
    }
    void UserReferenceRemoved(const char* userReference) {
        if (removedHook_) removedHook_(removedHookData_, userReference, this);
    }

    // The store clock counts units of 960 milliseconds (the coarse ticks of 16 ms divided by 60). A seconds
    // value is rounded up, so a time-out never ends early; 0 and below stay as they are.
    static int32_t SecondsToClockUnits(int32_t seconds) {
        if (seconds <= 0) return seconds;
        return static_cast<int32_t>(std::min<int64_t>((int64_t{seconds} * 1000 + 959) / 960, INT32_MAX));
    }
    static int32_t ClockUnitsToSeconds(int32_t units) {
        if (units <= 0) return units;
        return static_cast<int32_t>(int64_t{units} * 960 / 1000);
    }

    // In store clock units; 0 or less: user references expire only with a time-out of their own.
    int32_t defaultTimeout_;

  private:
    UserReferenceHook createdHook_ = nullptr;
    void* createdHookData_ = nullptr;
    UserReferenceHook removedHook_ = nullptr;
    void* removedHookData_ = nullptr;
};
