#pragma once

#include <cstdint>

#include "model/TagDictionary.h"

class CText;
class CTagIterator;
class TRequestContext;

// The engine's entries of MetaTagHandlerTable: called by the program before the tag dictionary is built.
// Names without a handler yet keep an empty entry and stay in the text.
void FillMetaTagHandlerTable();

// The entry of tags that are recognised but always stay in the text.
bool KeepTagHandler(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                    int32_t* bodyText, uint8_t* sqlEncode, TRequestContext& context);
