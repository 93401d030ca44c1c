#pragma once
// The registration of the engine's tag handlers in MetaTagHandlerTable, one function per tag family.

#include "engine/EngineRequestContext.h"
#include "engine/HandlerConventions.h"
#include "engine/MetaTagHandlerTable.h"
#include "model/TagDictionary.h"

// Puts handler into the entry of the tag named name.
void SetTagHandler(const char* name, MetaTagHandler handler);

// The table's entry for a handler of the engine's own contexts; a context of another kind leaves the tag.
template <EngineTagHandler handler>
bool EngineHandler(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode, int32_t* bodyText,
                   uint8_t* sqlEncode, TRequestContext& context) {
    TEngineRequestContext* request = EngineContext(&context);
    if (request == nullptr) return false;
    if (handler(rowPrepass, output, tag, htmlEncode, bodyText, sqlEncode, *request)) return true;
    // A tag that failed because the work stopped (an array past the work bound) gives nothing, and the page
    // ends there, as after any tag once the work has stopped.
    if (!request->IsWorkStopped()) return false;
    output.Clear();
    return true;
}

void AddArgumentTagHandlers();
void AddRequestInformationTagHandlers();
void AddVariableTagHandlers();
void AddRowTagHandlers();
void AddBlockTagHandlers();
void AddCipherFormatTagHandlers();
void AddResultRowTagHandlers();
void AddLiteralCharacterTagHandlers();
void AddNavigationTagHandlers();
void AddServerInformationTagHandlers();
void AddCommentDebugExitTagHandlers();
void AddScriptUrlTagHandlers();
// Tags that compute: strings, dates, value tests, data-source literals, arrays and regular expressions.
void AddStringTagHandlers();
void AddDateTimeTagHandlers();
void AddValueTestTagHandlers();
void AddDataSourceLiteralTagHandlers();
void AddArrayTagHandlers();
void AddNameListingTagHandlers();
void AddArrayAlgebraTagHandlers();
void AddArrayRowTagHandlers();
void AddRegexTagHandlers();
