/*
 * Fills the table that maps the index of a built-in tag name to its handler.
 * FillMetaTagHandlerTable clears it, enters the kept names, then has the tag families add theirs
 * through SetTagHandler or SetFixedOutputTagHandler. The second also records output that needs no
 * handler call, in a list whose indexes the parsed texts store, so the filling has to end before
 * any text is parsed.
 */
#include "engine/MetaTagHandlerTable.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/TagHandlers.h"
#include "foundation/TagNames.h"

namespace {

// Tags of features this server does not offer: they are known names, so the editor colours them, but
// they pass to the page as written.
constexpr const char* kKeptTagNames[] = {"@CONNECTIONS", "@COOKIENAMES", "@EXPIRE", "@JAVA"};

// Filled with the table, before any text is parsed; a handler set again keeps its index.
std::vector<std::pair<MetaTagHandler, FixedTagOutput>> fixedOutputs;

}  // namespace

// False, with the output untouched, is how a handler says that the tag stays in the text.
bool KeepTagHandler(uint8_t, CText&, CTagIterator&, uint8_t*, int32_t*, uint8_t*, TRequestContext&) {
    return false;
}

void SetTagHandler(const char* name, MetaTagHandler handler) {
    // The scan goes on after a match; a name that is not in the list changes nothing and is not
    // reported.
    for (int32_t tag = 0; tag < kTagNameCount; ++tag)
        if (std::strcmp(BuiltInTagNames[tag], name) == 0) MetaTagHandlerTable[tag] = handler;
}

void SetFixedOutputTagHandler(const char* name, MetaTagHandler handler, FixedTagOutput output) {
    SetTagHandler(name, handler);
    // Looked up by handler, so two names sharing a handler share one output, the last one set.
    const int32_t index = FixedOutputIndexOf(handler);
    if (index >= 0)
        fixedOutputs[static_cast<size_t>(index)].second = output;
    else
        fixedOutputs.emplace_back(handler, output);
}

int32_t FixedOutputIndexOf(MetaTagHandler handler) {
    for (size_t index = 0; index < fixedOutputs.size(); ++index)
        if (fixedOutputs[index].first == handler) return static_cast<int32_t>(index);
    return -1;
}

const FixedTagOutput& FixedOutputAt(int32_t index) {
    return fixedOutputs[static_cast<size_t>(index)].second;
}

void FillMetaTagHandlerTable() {
    MetaTagHandlerTable.fill(nullptr);
    // Entered first: a family below that sets the same name replaces the entry.
    for (const char* kept : kKeptTagNames) SetTagHandler(kept, KeepTagHandler);
    AddArgumentTagHandlers();
    AddRequestInformationTagHandlers();
    AddVariableTagHandlers();
    AddRowTagHandlers();
    AddBlockTagHandlers();
    AddCipherFormatTagHandlers();
    AddResultRowTagHandlers();
    AddLiteralCharacterTagHandlers();
    AddNavigationTagHandlers();
    AddServerInformationTagHandlers();
    AddCommentDebugExitTagHandlers();
    AddScriptUrlTagHandlers();
    AddStringTagHandlers();
    AddDateTimeTagHandlers();
    AddValueTestTagHandlers();
    AddDataSourceLiteralTagHandlers();
    AddArrayTagHandlers();
    AddNameListingTagHandlers();
    AddArrayAlgebraTagHandlers();
    AddArrayRowTagHandlers();
    AddRegexTagHandlers();
}
