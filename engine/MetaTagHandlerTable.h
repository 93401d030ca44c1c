#pragma once

#include <cstdint>
#include <string_view>

#include "model/TagDictionary.h"

class CText;
class CTagIterator;
class TEngineServerState;
class TRequestContext;

// The engine's entries of MetaTagHandlerTable: called by the program before the tag dictionary is built.
// Names without a handler yet keep an empty entry and stay in the text.
void FillMetaTagHandlerTable();

// The entry of tags that are recognised but always stay in the text.
bool KeepTagHandler(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t* htmlEncode,
                    int32_t* bodyText, uint8_t* sqlEncode, TRequestContext& context);

// What a tag writes that gives the same for every request of a server, as its handler gives it where the tag
// has no word but its name, no row prepass runs and the text asks for no encoding: bytes, or a text of the
// server (its version, its platform). A text's parsed form keeps which of its tags have one, so that the
// expansion writes it there without calling the handler.
struct FixedTagOutput {
    std::string_view text = {};
    void (*serverText)(TEngineServerState& server, CText& out) = nullptr;
};

// Puts handler into the entry of the tag named name, and keeps output as what handler writes.
void SetFixedOutputTagHandler(const char* name, MetaTagHandler handler, FixedTagOutput output);
// The index of the fixed output kept for handler, -1 when it has none; and the output of an index.
int32_t FixedOutputIndexOf(MetaTagHandler handler);
const FixedTagOutput& FixedOutputAt(int32_t index);
