#pragma once
// The stores and keys the scope words of a request's assignments resolved to, kept for the request: a page
// assigns under the same few scope words again and again. A word's resolution depends only on the
// request's keys, so the request empties them whenever a key changes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/Text.h"

class VariableStore;

class ScopeResolutions {
  public:
    struct Resolution {
        VariableStore* store = nullptr;
        CText key;
    };
    // The resolution kept for the scope word as written (byte for byte); null when there is none. It stays
    // valid until the next Keep. (Inline: every assignment with a scope asks it.)
    const Resolution* Find(std::string_view scope) const {
        for (size_t i = 0; i < count_; ++i)
            if (kept_[i].scope == scope) return &kept_[i].resolution;
        return nullptr;
    }
    // Keeps what scope resolved to; a request using more words than there is room for resolves the others
    // each time.
    void Keep(std::string_view scope, VariableStore* store, const CText& key);
    void Forget() { count_ = 0; }

  private:
    static constexpr size_t kMostKept = 8;
    struct Kept {
        std::string scope;
        Resolution resolution;
    };
    std::array<Kept, kMostKept> kept_;
    size_t count_ = 0;
};
