/*
 * Finds the symbol of a comparison code by switching on its four letters packed into one integer;
 * a code held as text is packed first and takes the same path.
 */
#include "model/OperatorText.h"

#include <cstring>

#include "model/FourCC.h"

const char* OperatorText(uint32_t code) {
    switch (code) {
        case FourCC("iseq"):
            return "=";
        case FourCC("isnt"):
            return "!=";
        case FourCC("gthn"):
            return ">";
        case FourCC("gteq"):
            return ">=";
        case FourCC("lthn"):
            return "<";
        case FourCC("lteq"):
            return "<=";
        default:
            return "";
    }
}

const char* OperatorText(const char* code) {
    if (code == nullptr || std::strlen(code) != 4) return "";
    char letters[5];
    // Copies the four letters and the NUL, as FourCC takes an array of five.
    std::memcpy(letters, code, sizeof letters);
    return OperatorText(FourCC(letters));
}
