#pragma once

#include <cstdint>

class CText;
class TDiskFile;

// Reads a text item into member; a failed read leaves member as it was.
int16_t ReadTextMember(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length, CText& member);
