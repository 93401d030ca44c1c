#include "engine/ParsedTextCache.h"

#include <functional>
#include <iterator>
#include <utility>

#include "datasources/calc/CalcOperandMarker.h"
#include "engine/EngineText.h"
#include "foundation/Text.h"

namespace {

// The handler of the tag named name in the tag dictionary.
MetaTagHandler HandlerNamed(const CText& name) {
    if (name.IsEmpty()) return nullptr;
    const TagTrieEntry* entry = FindTagEntry(name.GetText());
    if (entry == nullptr || entry->handler == nullptr ||
        !name.EqualBytes(Chars(entry->name), entry->name.GetCharacterCount()))
        return nullptr;
    return entry->handler;
}

size_t HashOf(const char* text, uint32_t length) {
    return std::hash<std::string_view>{}(std::string_view(text, length));
}

}  // namespace

ParsedText::ParsedText(const char* text, uint32_t length) : tags_(text, length) {
    facts_.resize(tags_.TagCount());
    CText source;
    source.Assign(text, length);
    CTagIterator tag(source);
    tag.ReadParsedForm(&tags_);
    CText condition;
    for (size_t index = 0; index < facts_.size(); ++index) {
        tag.SetPosition(tags_.PositionOf(index));
        if (!tag.Next() || tag.wordCount == 0) continue;
        TagFacts& facts = facts_[index];
        facts.handler = HandlerNamed(tag.name);
        if (!tag.NameIs("@IF") && !tag.NameIs("@ELSEIF")) continue;
        MarkCondition(tag, condition);
        facts.conditionStart = static_cast<uint32_t>(markedConditions_.size());
        facts.conditionLength = condition.GetCharacterCount();
        markedConditions_.append(Chars(condition), condition.GetCharacterCount());
    }
}

void ParsedText::MarkCondition(const CTagIterator& tag, CText& condition) {
    std::string_view word;
    if (tag.wordCount > 1) tag.FindAttribute("", 1, word);
    condition.Assign(word.data(), static_cast<uint32_t>(word.size()));
    MarkCalcOperands(condition);
}

MetaTagHandler ParsedText::HandlerOf(const CTagIterator& tag) const {
    if (tag.ParsedForm() == &tags_) return facts_[static_cast<size_t>(tag.ParsedTagIndex())].handler;
    return HandlerNamed(tag.name);
}

size_t ParsedText::MemoryBytes() const {
    return sizeof(*this) + tags_.MemoryBytes() + facts_.capacity() * sizeof(TagFacts) +
           markedConditions_.capacity();
}

std::shared_ptr<const ParsedText> ParsedTextCache::Find(const char* text, uint32_t length) {
    const size_t hash = HashOf(text, length);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto [at, end] = byHash_.equal_range(hash); at != end; ++at) {
            if (!at->second->parsed->Tags().Describes(text, length)) continue;
            recent_.splice(recent_.begin(), recent_, at->second);
            return recent_.front().parsed;
        }
    }
    // Parsed outside the lock: another request may parse the same text meanwhile, and both forms serve.
    auto parsed = std::make_shared<const ParsedText>(text, length);
    Keep(hash, parsed);
    return parsed;
}

void ParsedTextCache::Keep(size_t hash, std::shared_ptr<const ParsedText> parsed) {
    const size_t bytes = parsed->MemoryBytes();
    if (bytes > byteLimit_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    while (heldBytes_ + bytes > byteLimit_) Forget(std::prev(recent_.end()));
    recent_.push_front({hash, bytes, std::move(parsed)});
    byHash_.emplace(hash, recent_.begin());
    heldBytes_ += bytes;
}

void ParsedTextCache::Forget(Recent::iterator kept) {
    for (auto [at, end] = byHash_.equal_range(kept->hash); at != end; ++at) {
        if (at->second != kept) continue;
        byHash_.erase(at);
        break;
    }
    heldBytes_ -= kept->bytes;
    recent_.erase(kept);
}

size_t ParsedTextCache::HeldBytes() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return heldBytes_;
}

size_t ParsedTextCache::KeptForms() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return recent_.size();
}
