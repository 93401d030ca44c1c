#include "engine/ParsedTextCache.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "datasources/calc/CalcOperandMarker.h"
#include "engine/EngineText.h"
#include "foundation/Text.h"

namespace {

std::atomic<uint64_t> parseCount{0};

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

ParsedText::ParsedText(const char* text, uint32_t length, bool operandForms) : tags_(text, length) {
    ++parseCount;
    facts_.resize(tags_.TagCount());
    CText source;
    source.Assign(text, length);
    CTagIterator tag(source);
    tag.ReadParsedForm(&tags_);
    std::vector<CText> operands;
    std::vector<std::pair<uint32_t, uint32_t>> operandRanges;  // in operandBytes_, by operand
    int32_t outsideFrom = 0;                                   // where the tags outside the tags before start
    for (size_t index = 0; index < facts_.size(); ++index) {
        tag.SetPosition(tags_.PositionOf(index));
        if (!tag.Next() || tag.wordCount == 0) continue;
        TagFacts& facts = facts_[index];
        facts.handler = HandlerNamed(tag.name);
        std::string_view encoding;
        facts.hasEncoding = tag.FindAttribute("ENCODING", 0, encoding);
        const bool outside = tag.GetPosition() >= outsideFrom;
        if (outside) outsideFrom = tag.GetPosition() + std::max(tag.tagLength, 1);
        if (!operandForms || !outside) continue;
        ReadOperands(tag, operands);
        if (operands.empty()) continue;
        facts.firstOperand = static_cast<uint32_t>(operandRanges.size());
        facts.operandCount = static_cast<uint8_t>(operands.size());
        for (const CText& operand : operands) {
            operandRanges.emplace_back(static_cast<uint32_t>(operandBytes_.size()),
                                       operand.GetCharacterCount());
            // Each ends in a NUL, as the text of an expansion does: the parser reads up to one.
            operandBytes_.append(Chars(operand), operand.GetCharacterCount() + 1);
        }
    }
    operandBytes_.shrink_to_fit();
    // The operands' forms, one for all the operands of the same bytes.
    std::unordered_map<std::string_view, std::shared_ptr<const ParsedText>> formsByBytes;
    operands_.reserve(operandRanges.size());
    for (const auto& [start, count] : operandRanges) {
        const std::string_view bytes = std::string_view(operandBytes_).substr(start, count);
        std::shared_ptr<const ParsedText>& form = formsByBytes[bytes];
        if (form == nullptr && bytes.find('@') != std::string_view::npos) {
            form = std::make_shared<const ParsedText>(bytes.data(), count, false);
            operandFormBytes_ += form->MemoryBytes();
        }
        operands_.push_back({bytes, form});
    }
}

void ParsedText::ReadOperands(const CTagIterator& tag, std::vector<CText>& operands) {
    operands.clear();
    if (tag.NameIs("@IF") || tag.NameIs("@ELSEIF")) {
        MarkCondition(tag, operands.emplace_back());
    } else if (tag.NameIs("@IFEQUAL") || tag.NameIs("@ELSEIFEQUAL")) {
        ReadUnquotedWord(tag, 1, operands.emplace_back());
        ReadUnquotedWord(tag, 2, operands.emplace_back());
    } else if (tag.NameIs("@IFEMPTY") || tag.NameIs("@ELSEIFEMPTY")) {
        ReadUnquotedWord(tag, 1, operands.emplace_back());
    }
}

void ParsedText::MarkCondition(const CTagIterator& tag, CText& condition) {
    std::string_view word;
    if (tag.wordCount > 1) tag.FindAttribute("", 1, word);
    condition.Assign(word.data(), static_cast<uint32_t>(word.size()));
    MarkCalcOperands(condition);
}

void ParsedText::ReadUnquotedWord(const CTagIterator& tag, int32_t position, CText& value) {
    value.Clear();
    if (tag.wordCount > position) tag.GetAttribute("", position, value);
    value.StripQuotes();
}

MetaTagHandler ParsedText::HandlerOf(const CTagIterator& tag) const {
    if (tag.ParsedForm() == &tags_) return facts_[static_cast<size_t>(tag.ParsedTagIndex())].handler;
    return HandlerNamed(tag.name);
}

std::string_view ParsedText::EncodingOf(const CTagIterator& tag) const {
    std::string_view encoding;
    if (tag.ParsedForm() == &tags_ && !facts_[static_cast<size_t>(tag.ParsedTagIndex())].hasEncoding)
        return encoding;
    tag.FindAttribute("ENCODING", 0, encoding);
    return encoding;
}

const ParsedText::Operand* ParsedText::OperandOf(size_t index, size_t slot) const {
    const TagFacts& facts = facts_[index];
    if (slot >= facts.operandCount) return nullptr;
    return &operands_[facts.firstOperand + slot];
}

size_t ParsedText::MemoryBytes() const {
    return sizeof(*this) + tags_.MemoryBytes() + facts_.capacity() * sizeof(TagFacts) +
           operandBytes_.capacity() + operands_.capacity() * sizeof(Operand) + operandFormBytes_;
}

uint64_t ParsedText::ParseCount() {
    return parseCount;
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
