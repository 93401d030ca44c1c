#include "engine/MetaTagHandlerTable.h"

#include <cstring>

#include "engine/TagHandlers.h"
#include "foundation/TagNames.h"

namespace {

// Tags of features this server does not offer: they are known names, so the editor colours them, but
// they pass to the page as written.
constexpr const char* kKeptTagNames[] = {"@CONNECTIONS", "@COOKIENAMES", "@EXPIRE", "@JAVA"};

}  // namespace

bool KeepTagHandler(uint8_t, CText&, CTagIterator&, uint8_t*, int32_t*, uint8_t*, TRequestContext&) {
    return false;
}

void SetTagHandler(const char* name, MetaTagHandler handler) {
    for (int32_t tag = 0; tag < kTagNameCount; ++tag)
        if (std::strcmp(BuiltInTagNames[tag], name) == 0) MetaTagHandlerTable[tag] = handler;
}

void FillMetaTagHandlerTable() {
    MetaTagHandlerTable.fill(nullptr);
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
