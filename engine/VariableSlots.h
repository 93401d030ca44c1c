#pragma once
// The variables a request has read, each in a slot of its own found by its name and scope, with what the
// read gave, so that reading one again asks no store. Everything kept was read under one stamp, the change
// counts of both stores, and with the request's keys as they are: a read under another stamp empties every
// slot (any write to a store moves its count), and the request empties them when a key changes. So a kept
// value is what the search would find again. A read is kept only while the clock of the store whose user
// reference the search stamped (the variable's, or the default scope's for a variable not found) stays in
// the unit it showed before the search: stamping that reference again would write the time it already holds
// (the clock never runs back). A write the request makes itself to one variable keeps the slots of the
// reads that cannot name it (FollowWrite).

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datasources/calc/CalcEvaluator.h"
#include "model/runtime/VariableServices.h"

// A variable as a read names it: its name and scope as written, and the key its slot is found by. A parsed
// form keeps the references of its plain reads, so that reading them hashes nothing.
struct VariableReference {
    std::string_view name;
    std::string_view scope;
    uint64_t key = 0;

    static VariableReference Of(std::string_view name, std::string_view scope);
};

// What a variable is without its value: its kind (0 none, 1 a scalar, 2 an array) and an array's size.
struct VariableShape {
    int32_t kind = 0;
    uint32_t rows = 0;
    uint32_t columns = 0;
};

// What the server's debug mode depends on besides the request's keys: the writes of a variable named
// "debugMode" (and purges), and the clock of each store whose user reference its look-up stamped (the
// variable's; the local store's when it read the default scope), taken before the look-up: once that
// clock moves on, a look-up would stamp the reference anew, and the reference may have expired.
struct DebugModeStamp {
    uint64_t writes = 0;
    uint32_t userClock = 0;
    uint32_t localClock = 0;
    bool stampedUser = false;
    bool stampedLocal = false;
};

class VariableSlots {
  public:
    // What the reads kept depend on, taken before a search.
    struct Stamp {
        uint64_t userChanges = 0;
        uint64_t localChanges = 0;
        // Stores that do not count their changes give no stamp: nothing is kept.
        bool IsCounted() const { return userChanges != 0 && localChanges != 0; }
        bool operator==(const Stamp&) const = default;
    };
    // (Inline: every kept read asks it.)
    static Stamp StoresStamp(const VariableStore& userStore, const VariableStore& localStore) {
        return {userStore.GetChangeCount(), localStore.GetChangeCount()};
    }

    // One variable's read.
    class Slot {
      public:
        std::string_view Value() const { return value_; }
        // False when the read found no variable (its value is empty).
        bool Found() const { return found_; }
        // True for the read of an array's shape, which keeps no value: a read of the value searches.
        bool IsShapeOnly() const { return shape_.kind == 2; }
        VariableShape Shape() const { return shape_; }
        // The value read as a comparison reads it under the default number characters
        // (TCalcEvaluator::ReadWithDefaults), read at the first question and kept with the value: a page
        // compares the same kept value many times.
        const TCalcEvaluator::ReadValue& NumberReading() const;

      private:
        friend class VariableSlots;
        uint64_t key_ = 0;
        uint64_t generation_ = 0;  // the slot is taken while it equals the table's
        std::string name_, scope_, value_;
        bool found_ = false;
        VariableShape shape_;
        const VariableStore* stamped_ = nullptr;
        uint32_t clockBefore_ = 0;
        bool stale_ = false;  // taken (so that searches pass it), but no longer what a read gives
        mutable bool numberRead_ = false;
        mutable TCalcEvaluator::ReadValue number_;
    };

    // The slot of the read of reference kept under the stamp; null when there is none. A differing stamp
    // empties every slot. (Inline: every kept read of a page asks it.)
    const Slot* Find(const Stamp& stamp, const VariableReference& reference) {
        if (!StillValid(stamp) || taken_ == 0) return nullptr;
        const Slot& slot = SlotFor(reference);
        if (slot.generation_ != generation_ || slot.stale_) return nullptr;
        // A store whose clock moved on would stamp the user reference anew: the search is made again.
        if (slot.stamped_->GetClockUnit() != slot.clockBefore_) return nullptr;
        return &slot;
    }
    // Keeps what a search under the stamp gave: the variable's value, whether it was found, and the store
    // whose user reference the search stamped with that store's clock unit before the search. Texts longer
    // than kLongestKept are not kept.
    void Keep(const Stamp& stamp, const VariableReference& reference, std::string_view value, bool found,
              const VariableStore& stamped, uint32_t clockBefore);
    // Keeps what a search for an array gave: its shape alone.
    void KeepShape(const Stamp& stamp, const VariableReference& reference, const VariableShape& shape,
                   const VariableStore& stamped, uint32_t clockBefore);
    // Empties every slot: the request's keys changed.
    void Forget();

    // A request's own write of one scalar: name (without scope) in the user or the local store, whose
    // change count went from countBefore to countAfter under the store's lock. When that write was the
    // only change since the slots were kept, they stay, but for the reads that may name the variable:
    // those whose name differs from it only in case or past the store's length are given value when it
    // is the one they would now read (unscopedValue: the variable is the first an unscoped search asks,
    // local at the request's local key; clockBefore the local clock unit before the write), and are
    // dropped otherwise, as are the reads of names with a scope or subscript. Otherwise every slot goes.
    struct Write {
        bool userStore = false;
        uint64_t countBefore = 0;
        uint64_t countAfter = 0;
        std::string_view name;  // followed by a NUL
        const std::string_view* unscopedValue = nullptr;
        const VariableStore* stamped = nullptr;
        uint32_t clockBefore = 0;
    };
    void FollowWrite(const Write& write);

    static constexpr uint32_t kLongestKept = 256;

  private:
    // Open addressing over a power of two of slots, never more than three quarters taken, so that a search
    // ends at a free slot after a few steps. A request reading more distinct names starts over.
    static constexpr size_t kSlotCount = 64;
    static constexpr size_t kMostTaken = kSlotCount * 3 / 4;

    // Empties every slot unless they were kept under the stamp; true when they were.
    bool StillValid(const Stamp& stamp) {
        if (stamp.IsCounted() && stamp == stamp_) return true;
        StartOver(stamp);
        return false;
    }
    void StartOver(const Stamp& stamp);
    // The slot holding reference's read, or else the free slot where a search for it ends.
    Slot& SlotFor(const VariableReference& reference) {
        for (size_t index = reference.key % kSlotCount;; index = (index + 1) % kSlotCount) {
            Slot& slot = slots_[index];
            if (slot.generation_ != generation_ || Holds(slot, reference)) return slot;
        }
    }
    static bool Holds(const Slot& slot, const VariableReference& reference) {
        return slot.key_ == reference.key && SameBytes(slot.name_, reference.name) &&
               SameBytes(slot.scope_, reference.scope);
    }
    static bool SameBytes(const std::string& kept, std::string_view read) {
        return kept.size() == read.size() &&
               (read.empty() || std::memcmp(kept.data(), read.data(), read.size()) == 0);
    }
    // A hash of the name the store would look up for a read of name without a scope (cut and lower-cased
    // as the store keys it), never 0; 0 for a name with a scope, a subscript or a NUL byte, which may name
    // another variable than it reads as.
    static uint64_t NameKeyOf(std::string_view name);
    // Gives the slot what a read of a found scalar keeps.
    static void Fill(Slot& slot, std::string_view value, bool found, const VariableStore& stamped,
                     uint32_t clockBefore);
    // The slot to keep reference's read in, taken under the stamp; null when the read is not kept.
    Slot* SlotToKeep(const Stamp& stamp, const VariableReference& reference, size_t valueSize);

    Stamp stamp_;
    uint64_t generation_ = 1;
    size_t taken_ = 0;
    // The slots taken, in order: their indexes and the NameKeyOf their names.
    std::array<uint8_t, kMostTaken> takenSlots_{};
    std::array<uint64_t, kMostTaken> takenNameKeys_{};
    std::vector<Slot> slots_;  // made at the first read kept
};
