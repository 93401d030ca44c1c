#pragma once
// The hash table of the variable store, used for user references and for the variables of each: a fixed
// number of buckets, each a list kept in ascending byte order of its keys, with a small lookup cache in
// front. The cache remembers the last keys asked for, found or not, so that the repeated look-ups of one
// request are answered without walking a bucket, and a repeated miss costs no walk either; every insertion
// and removal keeps it exact. A new key takes the slot used least recently: keys that were hot once (a
// large array filled cell by cell) do not keep their slots from the keys asked for now.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datasources/variables/VariableName.h"
#include "foundation/Text.h"

// Entry needs a std::string key and an Entry* next.
template <typename Entry>
class LookupTable {
  public:
    LookupTable(int32_t bucketCount, int32_t cacheSize) : buckets_(bucketCount), cache_(cacheSize) {}
    LookupTable(const LookupTable&) = delete;
    LookupTable& operator=(const LookupTable&) = delete;
    ~LookupTable() { Clear(); }

    // Bucket of a key: h = (h * 128 + upper-case byte) mod bucket count over its bytes.
    int32_t BucketOf(std::string_view key) const {
        int32_t n = static_cast<int32_t>(buckets_.size());
        int32_t h = 0;
        for (char c : key) h = (h * 128 + UpperCaseTable[static_cast<unsigned char>(c)]) % n;
        return h;
    }

    // The entry of key (already lower-cased), or null; goes through the cache.
    Entry* Find(std::string_view key) { return Answer(SlotFor(key)); }

    // The entry of a name or user reference as given; a key the cache holds is matched without building
    // the name's key.
    Entry* FindName(const char* text) {
        for (CacheSlot& slot : cache_) {
            if (slot.used && NameKey::Matches(text, slot.key)) return Answer(Use(slot));
        }
        // No slot holds it: the key is built once and searched for in its bucket alone.
        return Answer(TakeOldestSlot(NameKey(text).View()));
    }

    // Adds the entry unless its key is present; false (the entry deleted) when it is.
    bool Insert(std::unique_ptr<Entry> entry) {
        Bucket& bucket = buckets_[BucketOf(entry->key)];
        Entry** link = &bucket.first;
        while (*link && (*link)->key < entry->key) link = &(*link)->next;
        if (*link && (*link)->key == entry->key) return false;
        entry->next = *link;
        *link = entry.release();
        ++bucket.count;
        for (CacheSlot& slot : cache_) {
            if (slot.used && slot.key == (*link)->key) slot.found = *link;
        }
        return true;
    }

    // Unlinks and returns the entry of key; null when absent.
    std::unique_ptr<Entry> Remove(std::string_view key) {
        Bucket& bucket = buckets_[BucketOf(key)];
        Entry** link = &bucket.first;
        while (*link && (*link)->key < key) link = &(*link)->next;
        if (!*link || (*link)->key != key) return nullptr;
        std::unique_ptr<Entry> removed(*link);
        *link = removed->next;
        removed->next = nullptr;
        --bucket.count;
        for (CacheSlot& slot : cache_) {
            if (slot.used && slot.key == key) {
                slot.found = nullptr;
                slot.hits = 0;
            }
        }
        return removed;
    }

    // Calls visit(entry) for every entry in table order (bucket by bucket, each in list order); visit may
    // remove the entry it is given.
    template <typename Visit>
    void ForEach(Visit visit) {
        for (Bucket& bucket : buckets_) {
            for (Entry* entry = bucket.first; entry;) {
                Entry* next = entry->next;
                visit(*entry);
                entry = next;
            }
        }
    }

    int32_t Count() const {
        int32_t count = 0;
        for (const Bucket& bucket : buckets_) count += bucket.count;
        return count;
    }

    void Clear() {
        for (Bucket& bucket : buckets_) {
            while (Entry* entry = bucket.first) {
                bucket.first = entry->next;
                delete entry;
            }
            bucket.count = 0;
        }
        for (CacheSlot& slot : cache_) slot = CacheSlot();
    }

  private:
    struct Bucket {
        Entry* first = nullptr;
        int32_t count = 0;
    };
    struct CacheSlot {
        bool used = false;
        std::string key;
        Entry* found = nullptr;
        uint32_t hits = 0;
        uint64_t lastUse = 0;  // the table's use count when the slot was last asked for; 0 never
    };

    // One more hit on a slot holding the key asked for.
    CacheSlot& Use(CacheSlot& slot) {
        ++slot.hits;
        slot.lastUse = ++uses_;
        return slot;
    }

    // The slot's entry; a slot asked for the first time (or since its entry was removed) searches the
    // bucket, a repeated miss is answered from the slot.
    Entry* Answer(CacheSlot& slot) {
        if (slot.found || slot.hits > 1) return slot.found;
        slot.found = FindInBucket(slot.key);
        return slot.found;
    }

    // The slot already holding key (one more hit), or the least recently used slot taken over for it.
    CacheSlot& SlotFor(std::string_view key) {
        for (CacheSlot& slot : cache_) {
            if (slot.used && slot.key == key) return Use(slot);
        }
        return TakeOldestSlot(key);
    }

    // The least recently used slot, taken over for key, which no slot holds.
    CacheSlot& TakeOldestSlot(std::string_view key) {
        CacheSlot* oldest = &cache_.front();
        for (CacheSlot& slot : cache_) {
            if (slot.lastUse < oldest->lastUse) oldest = &slot;
        }
        oldest->used = true;
        oldest->key.assign(key);  // reuses the slot's buffer
        oldest->found = nullptr;
        oldest->hits = 1;
        oldest->lastUse = ++uses_;
        return *oldest;
    }

    Entry* FindInBucket(std::string_view key) const {
        Entry* entry = buckets_[BucketOf(key)].first;
        while (entry && entry->key < key) entry = entry->next;
        return entry && entry->key == key ? entry : nullptr;
    }

    std::vector<Bucket> buckets_;
    std::vector<CacheSlot> cache_;
    uint64_t uses_ = 0;
};
