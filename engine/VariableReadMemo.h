#pragma once
// The last variables a request read by name and scope, with what each read gave, so that reading one again
// asks no store. Everything kept was read under one stamp, the change counts of both stores, and with the
// request's keys as they are: a read under another stamp drops it all, and the request forgets it all when
// a key changes. So a kept value is what the search would find again. A variable found is kept only while
// its store's clock stays in the unit it showed before the search: the search's stamping of the variable's
// user reference with that clock would write the time the reference already holds (the clock never runs
// back).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Text.h"

class VariableStore;

class VariableReadMemo {
  public:
    // What the reads kept depend on, taken before a search.
    struct Stamp {
        uint64_t userChanges = 0;
        uint64_t localChanges = 0;
        // Stores that do not count their changes give no stamp: nothing is kept.
        bool IsCounted() const { return userChanges != 0 && localChanges != 0; }
        bool operator==(const Stamp&) const = default;
    };
    static Stamp StoresStamp(const VariableStore& userStore, const VariableStore& localStore);

    // The value of a read kept under the stamp: true and found (value empty when the read found nothing)
    // when it is kept. A differing stamp drops everything kept.
    bool Find(const Stamp& stamp, std::string_view name, std::string_view scope, CText& value, bool& found);
    // Keeps what a search under the stamp gave: the variable's value and the store it was found in with
    // that store's clock unit before the search, or no store when it found nothing. Texts longer than
    // kLongestKept are not kept.
    void Keep(const Stamp& stamp, const CText& name, const CText& scope, const CText& value,
              const VariableStore* foundIn, uint32_t clockBefore);
    // Drops everything kept: the request's keys changed.
    void Forget();

    static constexpr uint32_t kLongestKept = 256;

  private:
    struct Read {
        uint64_t nameKey = 0;  // NameKey of name
        std::string name, scope, value;
        const VariableStore* foundIn = nullptr;
        uint32_t clockBefore = 0;
        bool used = false;
    };
    // A hash of the length and the first and last bytes of a name: a search compares the bytes of the reads
    // whose key matches, not of every read kept (the names a page reads often share their length and
    // beginning).
    static uint64_t NameKey(std::string_view name);
    // Drops everything kept unless it was kept under the stamp; true when it was.
    bool StillValid(const Stamp& stamp);

    Stamp stamp_;
    std::array<Read, 8> reads_;
    uint32_t nextSlot_ = 0;
};
