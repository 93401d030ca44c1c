/*
 * Reads a text item into a local first and assigns the member only once the read has reported kOk.
 */
#include "model/specs/SpecItems.h"

#include "foundation/Text.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"

int16_t ReadTextMember(TDiskFile& file, uint32_t tag, uint32_t offset, uint32_t length, CText& member) {
    CText text;
    const int16_t status = file.ReadText(tag, offset, length, text);
    if (status == model_status::kOk) member = text;
    return status;
}
