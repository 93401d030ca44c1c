// fuzz-links: model foundation
// fuzz-dictionary: tags
// The tag scanner over arbitrary text: every tag, its attributes, its body, the conditional block scan
// and the walk over a block's branches must stay inside the text, and the bodies are found in linear time.
// A scanner reading the text's parsed form finds the tags and blocks a scanner of the text finds, and the
// block a scanner's block pass gives every tag is the one the tag's own walk finds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/MetaTagQuoting.h"
#include "model/TagIterator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    CText text(input.c_str());
    CText value;
    CTagIterator scanner(text);
    while (scanner.Next()) {
        for (int32_t pos = -scanner.wordCount; pos <= scanner.wordCount; ++pos)
            scanner.GetAttribute("", pos, value);
        scanner.GetAttribute("NAME", 0, value);
    }

    CText edited(input.c_str());
    CTagIterator bodies(edited);
    while (bodies.Next()) bodies.GetTagBody(value);

    CText blocks(input.c_str());
    CTagIterator conditions(blocks);
    CText value1, value2;
    int32_t elsePosition = 0, elseLength = 0, endPosition = 0, endLength = 0;
    conditions.FindConditionalBlock(value1, value2, elsePosition, elseLength, endPosition, endLength);
    CTagIterator branches(blocks);
    while (branches.NextBranchOfBlock()) {
    }

    const ParsedTags parsed(text.GetText(), text.GetCharacterCount());
    CText sameBytes(input.c_str());
    CTagIterator fromParsed(sameBytes);
    fromParsed.ReadParsedForm(&parsed);
    CTagIterator fresh(text);
    while (true) {
        const bool found = fresh.Next();
        if (fromParsed.Next() != found) __builtin_trap();
        if (!found) break;
        bool same = fromParsed.GetPosition() == fresh.GetPosition() && fromParsed.tagLength == fresh.tagLength &&
                    fromParsed.wordCount == fresh.wordCount;
        for (int32_t i = 0; same && i < fresh.wordCount; ++i) same = fromParsed.wordLength[i] == fresh.wordLength[i];
        ConditionalBlockBounds mine, theirs;
        const bool closed = fresh.FindBlockOfCurrentTag(theirs);
        same = same && fromParsed.FindBlockOfCurrentTag(mine) == closed &&
               (!closed || (mine.elsePosition == theirs.elsePosition && mine.elseLength == theirs.elseLength &&
                            mine.endPosition == theirs.endPosition && mine.endLength == theirs.endLength));
        CTagIterator walk(text);
        walk.SetPosition(fresh.GetPosition());
        int32_t walkedElse = 0, walkedElseLength = 0, walkedEnd = 0, walkedEndLength = 0;
        same = same &&
               walk.FindConditionalBlock(value1, value2, walkedElse, walkedElseLength, walkedEnd,
                                         walkedEndLength) == closed &&
               (!closed || (walkedElseLength == theirs.elseLength &&
                            (walkedElseLength == 0 || walkedElse == theirs.elsePosition) &&
                            walkedEnd == theirs.endPosition && walkedEndLength == theirs.endLength));
        if (!same) __builtin_trap();
    }

    CText operand(input.c_str());
    QuoteCalcOperand(operand);
    return 0;
}
