/*
 * Strips the attribute's quotes before expanding it, so quotes that come in with the expansion are
 * not removed here.
 */
#include "engine/UnquotedAttribute.h"

#include "engine/HandlerConventions.h"
#include "model/TagIterator.h"

bool ReadUnquotedExpanded(const CTagIterator& tag, const char* name, int32_t position, CText& value,
                          TRequestContext& context) {
    value.Clear();
    if (!tag.GetAttribute(name, position, value)) return false;
    value.StripQuotes();
    ExpandAttributeValue(context, value);
    return true;
}
