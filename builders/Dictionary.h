#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// An integer-keyed table that owns its objects. Walks visit the objects in the table's own order (bucket
// by bucket, the newest entry of a bucket first), which decides which of two equal columns a search finds.
template <class Object>
class TDictionary {
  public:
    using Entry = std::pair<int32_t, std::unique_ptr<Object>>;

    Object* Find(int32_t key) const {
        for (const Entry& entry : Bucket(key))
            if (entry.first == key) return entry.second.get();
        return nullptr;
    }
    // Stores the object under the key; returns the object it replaces, which the caller now owns.
    std::unique_ptr<Object> Set(int32_t key, std::unique_ptr<Object> object) {
        std::vector<Entry>& bucket = Bucket(key);
        for (Entry& entry : bucket)
            if (entry.first == key) return std::exchange(entry.second, std::move(object));
        bucket.insert(bucket.begin(), Entry(key, std::move(object)));
        ++count_;
        return nullptr;
    }
    std::unique_ptr<Object> Remove(int32_t key) {
        std::vector<Entry>& bucket = Bucket(key);
        for (auto at = bucket.begin(); at != bucket.end(); ++at) {
            if (at->first != key) continue;
            std::unique_ptr<Object> removed = std::move(at->second);
            bucket.erase(at);
            --count_;
            return removed;
        }
        return nullptr;
    }
    void Clear() {
        for (auto& bucket : buckets_) bucket.clear();
        count_ = 0;
    }
    int32_t GetCount() const { return count_; }
    // Calls visit(key, object) for every entry in table order until it returns false.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const auto& bucket : buckets_)
            for (const Entry& entry : bucket)
                if (!visit(entry.first, entry.second.get())) return;
    }

  private:
    static constexpr uint32_t kBuckets = 17;
    static uint32_t BucketOf(int32_t key) { return (static_cast<uint32_t>(key) >> 4) % kBuckets; }
    std::vector<Entry>& Bucket(int32_t key) { return buckets_[BucketOf(key)]; }
    const std::vector<Entry>& Bucket(int32_t key) const { return buckets_[BucketOf(key)]; }

    std::array<std::vector<Entry>, kBuckets> buckets_;
    int32_t count_ = 0;
};
