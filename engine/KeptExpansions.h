#pragma once
// What an expansion depth worked out from nothing but the request's kept variable reads and the bytes it
// read: the last short texts expanded from plain <@VAR name> tags (and tags no handler takes), and the last
// conditions decided from such expansions. Such work depends only on those bytes, the flags or number
// characters it used and the kept reads: while the moment of the kept reads is the same, the same bytes
// give the same result, with the same work counted.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/VariableReadMemo.h"

// The work a kept result counted when it was worked out, counted again when it is taken.
struct KeptWork {
    uint64_t tags = 0;
    uint64_t outputBytes = 0;
};

// A few kept results, each new one taking the place of the oldest.
template <typename Entry, size_t kEntries>
class KeptRing {
  public:
    template <typename Matches>
    const Entry* Find(Matches matches) const {
        for (const Entry& entry : entries_)
            if (entry.used && matches(entry)) return &entry;
        return nullptr;
    }
    // The entry to fill with a new result.
    Entry& Renew() {
        Entry& entry = entries_[next_];
        next_ = (next_ + 1) % kEntries;
        entry.used = true;
        return entry;
    }

  private:
    std::array<Entry, kEntries> entries_;
    size_t next_ = 0;
};

class KeptExpansions {
  public:
    // Everything an expansion kept here depends on besides the text's bytes.
    struct Conditions {
        uint8_t rowPrepass = 0;
        uint8_t htmlEncode = 0;
        uint8_t sqlEncode = 0;
        int32_t bodyText = 0;
        VariableReadMemo::Moment reads;
        bool operator==(const Conditions&) const = default;
    };
    struct Entry {
        std::string text, expansion;
        Conditions conditions;
        KeptWork work;
        bool used = false;
    };

    // Longer texts (a page) are seldom expanded twice and not kept.
    static constexpr size_t kLongestText = 256;
    static constexpr size_t kLongestExpansion = 1024;
    static bool MayKeep(std::string_view text) { return text.size() <= kLongestText; }

    const Entry* Find(std::string_view text, const Conditions& conditions) const;
    void Keep(std::string_view text, std::string_view expansion, const Conditions& conditions, KeptWork work);

  private:
    KeptRing<Entry, 4> entries_;
};

class KeptDecisions {
  public:
    // The number characters a decision read: decimal, currency, thousands.
    using NumberFormats = std::array<std::string_view, 3>;
    struct Entry {
        std::string opener;
        VariableReadMemo::Moment reads;
        std::array<std::string, 3> formats;
        KeptWork work;
        bool held = false;
        bool used = false;
    };

    static constexpr size_t kLongestOpener = 256;
    static bool MayKeep(std::string_view opener) { return opener.size() <= kLongestOpener; }

    const Entry* Find(std::string_view opener, const VariableReadMemo::Moment& reads,
                      const NumberFormats& formats) const;
    void Keep(std::string_view opener, const VariableReadMemo::Moment& reads, const NumberFormats& formats,
              KeptWork work, bool held);

  private:
    KeptRing<Entry, 4> entries_;
};
