// The decision of a conditional block (@IF, @IFEQUAL, @IFEMPTY with their @ELSE and @ELSEIF branches)
// and the reading of include files.

#include <cstdlib>
#include <cstring>

#include "datasources/calc/CalcEvaluator.h"
#include "datasources/calc/CalcOperandMarker.h"
#include "datasources/executors/ExecutorText.h"
#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineStatus.h"
#include "engine/EngineText.h"
#include "model/DataFile.h"
#include "model/TagIterator.h"

namespace {

TCalcEvaluator MakeEvaluator(TEngineRequestContext& request) {
    CText decimal, currency, thousands;
    request.GetDecimalChar(decimal);
    request.GetCurrencyChar(currency);
    request.GetThousandsChar(thousands);
    return TCalcEvaluator(&request, decimal, currency, thousands);
}

// Text from position from to position to, without one CR and then one LF at its start.
CText BranchText(const CText& block, uint32_t from, uint32_t to) {
    const char* text = Chars(block);
    if (from < to && text[from] == '\r') ++from;
    if (from < to && text[from] == '\n') ++from;
    CText branch;
    if (from < to) branch.Assign(text + from, to - from);
    return branch;
}

bool StartsElseIf(const CText& block, int32_t position) {
    return AsciiCompareNoCaseN(Chars(block) + position, "<@ELSEIF", 8) == 0;
}

// Whether a chained branch (its @ELSEIF made an opener) is decided as a block of the chain: an inline @IF
// or an opener with an ENCODING of its own is left to the expansion of the branch, which handles those.
bool OpensPlainBlock(CText& branch) {
    CTagIterator opener(branch);
    CText unused;
    if (!opener.Next()) return false;
    return !(IsWord(opener.name, "@IF") && opener.wordCount > 2) &&
           !opener.GetAttribute("ENCODING", 0, unused);
}

}  // namespace

bool TEngineRequestContext::DecideCondition(const CText& name, CText& value1, CText& value2) {
    if (IsWord(name, "@IF")) {
        MarkCalcOperands(value1);
        ExpandMetaTags(value1, -1, 0, 0, 0, 0);
        return MakeEvaluator(*this).Evaluate(value1) == 0 && !(value1 == CText("0"));
    }
    if (IsWord(name, "@IFEQUAL")) {
        value1.StripQuotes();
        ExpandMetaTags(value1, -1, 0, 0, 0, 0);
        value2.StripQuotes();
        ExpandMetaTags(value2, -1, 0, 0, 1, 0);
        return MakeEvaluator(*this).CompareValues(value1, value2) == 0;
    }
    if (IsWord(name, "@IFEMPTY")) {
        value1.StripQuotes();
        ExpandMetaTags(value1, -1, 0, 0, 0, 0);
        return value1.IsEmpty();
    }
    return false;
}

bool TEngineRequestContext::EvaluateConditional(CText& block, CText& name, CText& value1, CText& value2,
                                                int32_t& blockStart, int32_t& blockLength, uint8_t rowPrepass,
                                                uint8_t htmlEncode, uint8_t sqlEncode,
                                                const ConditionalBlockBounds* known) {
    // The branches of an @ELSEIF chain are decided one after the other here, so a long chain is one level of
    // nesting: each pass decides the block that block holds, the rest of the chain becoming the next block.
    for (bool chained = false;; chained = true) {
        CTagIterator tags(block);
        CText unused;
        name = "@IF";
        if (!tags.FindTagWithArguments(name, value1, value2, unused)) return false;
        const int32_t start = tags.GetPosition();
        const int32_t openerLength = tags.tagLength;
        const bool inlineForm = IsWord(name, "@IF") && tags.wordCount > 2;
        CText whenTrue, whenFalse;
        if (inlineForm) {
            tags.GetAttribute("TRUE", 0, whenTrue);
            tags.GetAttribute("FALSE", 0, whenFalse);
        }
        const bool holds = DecideCondition(name, value1, value2);
        if (inlineForm) {
            block = holds ? whenTrue : whenFalse;
            block.StripQuotes();
            ExpandMetaTags(block, -1, 0, 0, 1, 0);
            if (!chained) {
                blockStart = start;
                blockLength = openerLength;
            }
            return true;
        }

        ConditionalBlockBounds bounds;
        if (!chained && known != nullptr && start == 0) {
            bounds = *known;
        } else {
            tags.SetPosition(start);
            if (!tags.FindConditionalBlock(value1, value2, bounds.elsePosition, bounds.elseLength,
                                           bounds.endPosition, bounds.endLength))
                return false;
        }
        const auto [elsePosition, elseLength, endPosition, endLength] = bounds;
        if (!chained) {
            blockStart = start;
            blockLength = endPosition + endLength - start;
        }
        const uint32_t thenStart = static_cast<uint32_t>(start + openerLength);
        CText branch;
        if (holds) {
            branch = BranchText(block, thenStart,
                                static_cast<uint32_t>(elseLength > 0 ? elsePosition : endPosition));
        } else if (elseLength > 0 && StartsElseIf(block, elsePosition)) {
            branch.Assign(Chars(block) + elsePosition, static_cast<uint32_t>(endPosition - elsePosition));
            branch.ReplaceNth("@ELSEIF", "@IF", 1, false);
            branch += "</@IF>";
            if (OpensPlainBlock(branch)) {
                block = branch;
                continue;
            }
        } else if (elseLength > 0) {
            branch = BranchText(block, static_cast<uint32_t>(elsePosition + elseLength),
                                static_cast<uint32_t>(endPosition));
        }
        if (!branch.IsEmpty()) ExpandMetaTags(branch, -1, rowPrepass, htmlEncode, 1, sqlEncode);
        block = branch;
        return true;
    }
}

int16_t TEngineRequestContext::IncludeFile(const CText& path, CText& out) {
    CText file(path);
    if (includeStripText.GetCharacterCount() >= 2 && file.Find(Chars(includeStripText), 0, true) >= 0)
        file.ReplaceNth(Chars(includeStripText), "", 1, true);
    if (!HasFileReader()) {
        BeforeIncludeRead();
        return serverState_.GetIncludeFile(file, out, this);
    }
    file.StripQuotes();
    NormalizeFilePath(file);
    // A NUL (a "%00" in the request) would name a different file than the path shows.
    if (std::memchr(Chars(file), '\0', file.GetCharacterCount()) != nullptr) return engine_status::kNotFound;
    // The host's reader serves the site's own paths: none climbs out of them.
    if (CountParentComponents(TextString(file)) > 0) return engine_status::kInvalidValue;
    uint8_t* image = nullptr;
    int32_t length = 0;
    if (!ReadFileData(file, image, length)) return engine_status::kNotFound;
    out.Assign(image, static_cast<uint32_t>(length > 0 ? length : 0));
    std::free(image);
    return engine_status::kOk;
}
