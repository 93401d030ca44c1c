/*
 * Builds and copies fixed-size texts; a copy requests capacity minus one because capacity includes
 * the terminator.
 */
#include "foundation/FixedText.h"

CTextFixed::CTextFixed(uint32_t maxCharacters) : CText(maxCharacters) {}

CTextFixed::CTextFixed(const CTextFixed& other)
    : CText(other.GetCapacity() > 0 ? other.GetCapacity() - 1 : 0) {
    CData::Assign(other);
}

CTextFixed& CTextFixed::operator=(const CTextFixed& other) {
    CData::Assign(other);
    return *this;
}
