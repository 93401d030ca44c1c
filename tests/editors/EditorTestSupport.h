#pragma once

// Texts as the classifier reads them, and colour classes written one letter a byte, so that a table row
// shows a line and its colours one above the other.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "editors/SyntaxClassifier.h"

class StringLines : public SyntaxLines {
  public:
    explicit StringLines(std::string_view text) {
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            const size_t next = end == std::string_view::npos ? text.size() : end + 1;
            lines_.emplace_back(text.substr(start, next - start));
            start = next;
        }
        if (text.empty() || text.back() == '\n') lines_.emplace_back();
    }
    int32_t LineCount() const override { return static_cast<int32_t>(lines_.size()); }
    std::string_view Line(int32_t line) const override { return lines_[size_t(line)]; }

  private:
    std::vector<std::string> lines_;
};

// "." default text, c comment, k HTML keyword, m meta-tag keyword, n attribute name, v attribute value,
// a @@ variable.
inline char ClassLetter(uint8_t colourClass) {
    switch (colourClass) {
        case kDefaultText:
            return '.';
        case kComment:
            return 'c';
        case kHtmlKeyword:
            return 'k';
        case kMetaTagKeyword:
            return 'm';
        case kAttributeName:
            return 'n';
        case kAttributeValue:
            return 'v';
        case kVariable:
            return 'a';
        default:
            return '?';
    }
}

// The classes of every line's content, from a reset state and with no remembered look-aheads.
inline std::vector<std::string> ClassifyText(CSyntaxClassifier& classifier, const SyntaxLines& text) {
    classifier.ResetCarry();
    std::vector<std::string> result;
    std::vector<uint8_t> classes;
    for (int32_t line = 0; line < text.LineCount(); ++line) {
        classifier.ClassifyLine(text, line, classes);
        std::string letters;
        for (size_t i = 0; i + 1 < classes.size(); ++i) letters += ClassLetter(classes[i]);
        result.push_back(letters);
    }
    return result;
}

// The class of every byte as the editor styles it: a line's line-end bytes take the class of its end.
inline std::string ClassLettersOfBytes(CSyntaxClassifier& classifier, std::string_view text) {
    const StringLines lines(text);
    classifier.ResetCarry();
    std::string letters;
    std::vector<uint8_t> classes;
    for (int32_t line = 0; line < lines.LineCount(); ++line) {
        classifier.ClassifyLine(lines, line, classes);
        const std::string_view bytes = lines.Line(line);
        for (size_t i = 0; i < bytes.size(); ++i)
            letters += ClassLetter(classes[std::min(i, classes.size() - 1)]);
    }
    return letters;
}

inline const std::vector<std::string>& TestKeywords() {
    static const std::vector<std::string> keywords = {"a", "B", "TABLE", "TD"};
    return keywords;
}
