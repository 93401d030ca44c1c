#pragma once
// The limit a key's scripts meet when the engine allocates, not after: the engine library's calls to the C
// allocator are sent through here. While a script runs, a large block that would take its key past its bound
// is refused, and the engine fails that step as it fails any allocation the system refuses, with its
// out-of-memory error. A large block stays charged to the key whose script asked for it until it is freed,
// on whatever thread that happens. Smaller blocks and the collector's cells are left to the measures taken
// while the script runs: a refusal inside the engine's smallest bookkeeping could end the process.

#include <cstdint>

struct JSContext;

// Sends the engine library's allocations through the limit; once per process, before its first context.
// False when its allocation entries cannot be found: the engine must not run without the limit.
bool LimitEngineAllocations();

// The large blocks one key's scripts hold, and what they were charged since the last collection (which
// may have become garbage since), over all its runs.
class AllocationAccount {
  public:
    AllocationAccount();
    // Blocks still alive are charged to no one from then on.
    ~AllocationAccount();
    AllocationAccount(const AllocationAccount&) = delete;
    AllocationAccount& operator=(const AllocationAccount&) = delete;

    uint64_t Id() const { return id_; }
    uint64_t HeldBytes() const;
    uint64_t GrownSinceCollection() const { return grownSinceCollection_; }
    void Grew(uint64_t bytes) { grownSinceCollection_ += bytes; }
    void Collected() { grownSinceCollection_ = 0; }

  private:
    const uint64_t id_;
    uint64_t grownSinceCollection_ = 0;  // on the thread of its runs
};

// While it lives, the engine's large allocations on the calling thread are charged to account and refused
// once they would take it past limit, counting the bytes the key holds besides (its collector cells, as
// last told). Blocks the key's scripts have let go of count until a collection frees them, so once the
// blocks charged since the last collection reach an eighth of the limit, engine is asked to call its
// interrupt callback, which collects. One run's scope; a nested run's scope stands in for the outer one until
// it ends.
class ChargedAllocations {
  public:
    ChargedAllocations(JSContext* engine, AllocationAccount& account, uint64_t limit, uint64_t otherBytes);
    ~ChargedAllocations();
    ChargedAllocations(const ChargedAllocations&) = delete;
    ChargedAllocations& operator=(const ChargedAllocations&) = delete;

    // The calling thread's scope, null outside a run.
    static ChargedAllocations* Current();

    void SetOtherBytes(uint64_t bytes) { otherBytes_ = bytes; }
    // Whether an allocation was refused in this scope.
    bool Refused() const { return refused_; }
    // Whether bytes more fit; a refusal is remembered.
    bool Admits(uint64_t bytes);
    // A block of bytes was charged.
    void Grew(uint64_t bytes);
    uint64_t AccountId() const { return account_.Id(); }
    // Whether a collection is asked for; Collected says it ran.
    bool CollectionAsked() const { return collectionAsked_; }
    void Collected();

  private:
    void AskForCollectionWhenDue();

    JSContext* const engine_;
    AllocationAccount& account_;
    const uint64_t limit_;
    uint64_t otherBytes_;
    bool collectionAsked_ = false;
    bool refused_ = false;
    ChargedAllocations* const outer_;
};
