// fuzz-links: model foundation
// fuzz-dictionary: tags
// The editors' colouring rules over arbitrary text, line by line: every line gets one class per byte and
// one for its end, and remembering look-ahead results (a few per line, as the editor's lexer keeps them)
// never changes a class.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/TagDictionary.h"

// The classifier uses nothing of the user interface: its source is compiled in here so that the target
// does not link the Qt editors library.
#include "editors/SyntaxClassifier.cpp"

namespace {

// The checks against the uncached classifier, and the opening-tag search from every '>', take time that
// grows with the square of the text (each line looks ahead through the rest of it; each search walks back
// through it). They run on inputs up to this size; longer ones run the cached classifier alone, so that a
// long input's time is the product's own.
constexpr size_t kLargestCheckedInput = 4096;

class Lines : public SyntaxLines {
  public:
    explicit Lines(std::string_view text) {
        for (size_t start = 0; start <= text.size();) {
            size_t end = text.find_first_of("\r\n", start);
            if (end == std::string_view::npos) {
                lines_.push_back(text.substr(start));
                break;
            }
            end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
            lines_.push_back(text.substr(start, end - start));
            start = end;
        }
    }
    int32_t LineCount() const override { return static_cast<int32_t>(lines_.size()); }
    std::string_view Line(int32_t line) const override { return lines_[static_cast<size_t>(line)]; }

  private:
    std::vector<std::string_view> lines_;
};

class BoundedCache : public LookAheadCache {
  public:
    explicit BoundedCache(int32_t lineCount) : lines_(static_cast<size_t>(lineCount)) {}
    const LookAheadResult* Find(int32_t line, const LookAheadKey& key) const override {
        for (const auto& [stored, result] : lines_[static_cast<size_t>(line)])
            if (stored == key) return &result;
        return nullptr;
    }
    void Store(int32_t line, const LookAheadKey& key, const LookAheadResult& result) override {
        auto& entries = lines_[static_cast<size_t>(line)];
        if (entries.size() == 4) entries.erase(entries.begin());
        entries.emplace_back(key, result);
    }

  private:
    std::vector<std::vector<std::pair<LookAheadKey, LookAheadResult>>> lines_;
};

std::vector<std::vector<uint8_t>> ClassifyAll(const Lines& text, LookAheadCache* cache) {
    CSyntaxClassifier classifier;
    classifier.SetKeywords({"A", "B", "TABLE", "TD"});
    classifier.SetLookAheadCache(cache);
    std::vector<std::vector<uint8_t>> all;
    for (int32_t line = 0; line < text.LineCount(); ++line) {
        std::vector<uint8_t> classes;
        classifier.ClassifyLine(text, line, classes);
        if (classes.size() != LineContent(text.Line(line)).size() + 1) __builtin_trap();
        if (classifier.LookAheadReach() < line || classifier.LookAheadReach() >= text.LineCount())
            __builtin_trap();
        all.push_back(std::move(classes));
    }
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool dictionaryBuilt = (BuildTagDictionary(), true);
    (void)dictionaryBuilt;
    const Lines text(std::string_view(reinterpret_cast<const char*>(data), size));
    BoundedCache cache(text.LineCount());
    const std::vector<std::vector<uint8_t>> cached = ClassifyAll(text, &cache);
    if (size > kLargestCheckedInput) return 0;
    if (cached != ClassifyAll(text, nullptr)) __builtin_trap();
    for (int32_t line = 0; line < text.LineCount(); ++line) {
        const std::string_view content = LineContent(text.Line(line));
        for (size_t column = 0; column < content.size(); ++column) {
            if (content[column] != '>') continue;
            for (const uint8_t colourClass : {kHtmlKeyword, kMetaTagKeyword}) {
                int32_t foundLine = line, foundColumn = static_cast<int32_t>(column);
                if (FindOpeningTag(text, colourClass, &foundLine, &foundColumn) &&
                    (foundLine > line || foundColumn < 0 ||
                     size_t(foundColumn) >= LineContent(text.Line(foundLine)).size()))
                    __builtin_trap();
            }
        }
    }
    return 0;
}
