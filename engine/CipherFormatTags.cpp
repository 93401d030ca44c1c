// @CIPHER encrypts, decrypts or hashes a text; @FORMAT reformats one.

#include "engine/EngineText.h"
#include "engine/FormatAttribute.h"
#include "engine/TagHandlers.h"
#include "foundation/CipherText.h"
#include "model/TagIterator.h"

namespace {

using CipherOperation = int32_t (CCipherText::*)(int32_t index, const char* key);

// Log level 0 silences every warning of this kind; the tag's result is the same with or without
// the line.
void Warn(TEngineRequestContext& request, const char* line) {
    if (request.GetLogLevel() > 0) request.WriteLog(line);
}

// All attributes are read and expanded before the checks, so tags nested in KEY or STR run even
// when the action turns out to be unknown. Each failure leaves output unassigned and still returns
// true.
bool CipherTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    CText action, type, key;
    ReadExpanded(tag, "ACTION", 1, action, request);
    CipherOperation operation = nullptr;
    // A hash goes through Encrypt; only the type chosen below sets it apart from the other two
    // words.
    if (IsWord(action, "encrypt") || IsWord(action, "encipher") || IsWord(action, "hash"))
        operation = &CCipherText::Encrypt;
    else if (IsWord(action, "decrypt") || IsWord(action, "decipher"))
        operation = &CCipherText::Decrypt;
    // For ACTION=hash the TYPE attribute is not even read, so hash with TYPE=x still looks up md5.
    if (IsWord(action, "hash")) type = "md5";
    else ReadExpanded(tag, "TYPE", 2, type, request);
    CCipherText text;
    const bool hasText = tag.GetAttribute("STR", 3, text);
    if (hasText) ExpandBodyText(request, text);
    const bool hasKey = ReadExpanded(tag, "KEY", 0, key, request);
    // An empty type and an unknown one both end as a negative index, so one warning below covers
    // both.
    const int32_t cipher = type.IsEmpty() ? -1 : CCipherText::FindCipher(Chars(type));

    if (operation == nullptr) {
        Warn(request, "[Warning] CIPHER: no action specified");
        return true;
    }
    if (cipher < 0) {
        Warn(request, "[Warning] CIPHER: type not specified or unknown");
        return true;
    }
    // A missing STR ends quietly, without a warning.
    if (!hasText) return true;
    // The operation turns text into its own result, which is copied to output only on CipherDone.
    // A null key stands for no KEY read.
    switch ((text.*operation)(cipher, hasKey ? Chars(key) : nullptr)) {
        case CipherDone:
            output = text;
            break;
        case CipherBadKey:
            Warn(request, "[Warning] CIPHER: specified key not valid for this cipher");
            break;
        default:
            Warn(request, "[Warning] CIPHER: requested cipher type or action not possible");
            break;
    }
    return true;
}

// STR is read straight into output and expanded there, so without FORMAT the expanded text is the
// result, and INFORMAT alone changes nothing.
bool FormatTag(uint8_t rowPrepass, CText& output, CTagIterator& tag, uint8_t*, int32_t*, uint8_t*,
               TEngineRequestContext& request) {
    if (rowPrepass != 0) return false;
    if (!tag.GetAttribute("STR", 1, output)) return true;
    ExpandBodyText(request, output);
    CText format, inputFormat;
    const bool hasFormat = ReadExpanded(tag, "FORMAT", 0, format, request);
    const bool hasInputFormat = ReadExpanded(tag, "INFORMAT", 0, inputFormat, request);
    if (hasFormat)
        ApplyFormatAttribute(&request, output, Chars(format), hasInputFormat ? Chars(inputFormat) : nullptr,
                             "FORMAT");
    return true;
}

}  // namespace

void AddCipherFormatTagHandlers() {
    SetTagHandler("@CIPHER", EngineHandler<CipherTag>);
    SetTagHandler("@FORMAT", EngineHandler<FormatTag>);
}
