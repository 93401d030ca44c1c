#include "shell/SyntaxColorInfo.h"

void CSyntaxColorInfo::RecreateFont() {
    font = QFont(faceName);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    if (size > 0) font.setPixelSize(size);
}
