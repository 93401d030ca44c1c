#include "engine/ParsedTextCache.h"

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
    markedConditions_.shrink_to_fit();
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
    const std::string_view bytes(text, length);
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const auto kept = byBytes_.find(bytes); kept != byBytes_.end()) {
            recent_.splice(recent_.begin(), recent_, kept->second);
            return recent_.front().parsed;
        }
    }
    // Parsed outside the lock: another request may parse the same text meanwhile, and either form serves.
    auto parsed = std::make_shared<const ParsedText>(text, length);
    Keep(parsed);
    return parsed;
}

void ParsedTextCache::Keep(std::shared_ptr<const ParsedText> parsed) {
    // A text without tags (a value holding an "@") is found again as fast as it is parsed.
    if (parsed->Tags().TagCount() == 0) return;
    // Besides the form: its entries in the list and the map, and the shared pointer's count.
    constexpr size_t kEntryBytes = sizeof(Kept) + 4 * sizeof(void*) + 64;
    const size_t bytes = parsed->MemoryBytes() + kEntryBytes;
    if (bytes > byteLimit_) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (byBytes_.count(parsed->Tags().Bytes()) != 0) return;
    while (heldBytes_ + bytes > byteLimit_) Forget(std::prev(recent_.end()));
    recent_.push_front({bytes, std::move(parsed)});
    byBytes_.emplace(recent_.front().parsed->Tags().Bytes(), recent_.begin());
    heldBytes_ += bytes;
}

void ParsedTextCache::Forget(Recent::iterator kept) {
    byBytes_.erase(kept->parsed->Tags().Bytes());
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
