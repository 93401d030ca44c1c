/*
 * Rebuilds a category's font from its face name; a non-positive size keeps FixedPitchFont's size.
 */
#include "shell/SyntaxColorInfo.h"

#include "shell/FixedPitchFont.h"

void CSyntaxColorInfo::RecreateFont() {
    font = FixedPitchFont(faceName);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    if (size > 0) font.setPixelSize(size);
}
