#pragma once

#include <QColor>
#include <cstdint>

// Colours stored as 0x00BBGGRR, the form the settings and the colour picker's entries keep.
inline QColor ColorFromRef(uint32_t color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

inline uint32_t ColorRefFrom(const QColor& color) {
    return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}
