#include "platform/XpmImage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Qt's reader gives the pixels of "None" this colour.
constexpr QRgb kTransparent = 0;

std::optional<QRgb> ReadColour(const char* value) {
    if (std::strcmp(value, "None") == 0) return kTransparent;
    const auto isHexDigit = [](char digit) { return std::isxdigit(static_cast<unsigned char>(digit)) != 0; };
    if (value[0] != '#' || std::strlen(value) != 7 || !std::all_of(value + 1, value + 7, isHexDigit))
        return std::nullopt;
    const auto rgb = static_cast<QRgb>(std::strtoul(value + 1, nullptr, 16));
    return qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// An indexed image of the simple form, or nothing where the XPM takes another.
std::optional<QImage> ReadSimpleXpm(const char* const* xpm) {
    int width = 0, height = 0, colours = 0, charactersPerPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &charactersPerPixel) != 4 ||
        charactersPerPixel != 1 || width <= 0 || height <= 0 || colours <= 0 || colours > 256)
        return std::nullopt;
    std::array<int, 256> indexOfCharacter;
    indexOfCharacter.fill(-1);
    QList<QRgb> colourTable;
    for (int index = 0; index < colours; ++index) {
        const char* line = xpm[1 + index];
        std::optional<QRgb> colour;
        if (line[0] != '\0' && std::strncmp(line + 1, " c ", 3) == 0) colour = ReadColour(line + 4);
        int& indexOf = indexOfCharacter[static_cast<unsigned char>(line[0])];
        if (!colour || indexOf >= 0) return std::nullopt;
        indexOf = index;
        colourTable << *colour;
    }
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(colourTable);
    for (int y = 0; y < height; ++y) {
        const char* row = xpm[1 + colours + y];
        if (std::strlen(row) != static_cast<std::size_t>(width)) return std::nullopt;
        uchar* pixels = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int index = indexOfCharacter[static_cast<unsigned char>(row[x])];
            if (index < 0) return std::nullopt;
            pixels[x] = static_cast<uchar>(index);
        }
    }
    return image;
}

}  // namespace

QImage ReadXpmImage(const char* const* xpm) {
    if (std::optional<QImage> image = ReadSimpleXpm(xpm)) return *image;
    return QImage(xpm);
}
