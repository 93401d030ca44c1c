/*
 * Decodes the plain form of XPM with a lookup table and passes the rest to Qt. The strings are
 * read in order: the header, one line for each colour, then one for each row of pixels. Whatever
 * the quick path does not recognise makes it give up with an empty optional, even half-way through
 * the pixels, and Qt then starts again from the first string.
 */
#include "platform/XpmImage.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Qt's reader gives the pixels of "None" this colour.
constexpr QRgb kTransparent = 0;
// Qt's reader makes an indexed image up to this many colours, a true-colour one beyond.
constexpr int kMostIndexedColours = 256;

std::optional<QRgb> ReadColour(const char* value) {
    if (std::strcmp(value, "None") == 0) return kTransparent;
    const auto isHexDigit = [](char digit) { return std::isxdigit(static_cast<unsigned char>(digit)) != 0; };
    if (value[0] != '#' || std::strlen(value) != 7 || !std::all_of(value + 1, value + 7, isHexDigit))
        return std::nullopt;
    const auto rgb = static_cast<QRgb>(std::strtoul(value + 1, nullptr, 16));
    // qRgb adds full opacity: #FF8000 is read as 0xFF8000 and becomes 0xFFFF8000.
    return qRgb(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// The key of a pixel's characters (one or two).
int KeyOf(const char* characters, int charactersPerPixel) {
    const auto first = static_cast<unsigned char>(characters[0]);
    // Two characters form a 16-bit key, the first one high: "ab" gives 0x6162, or 24930, within
    // the 65536 entries of the table.
    return charactersPerPixel == 1 ? first : first << 8 | static_cast<unsigned char>(characters[1]);
}

// An image of the simple form, or nothing where the XPM takes another.
std::optional<QImage> ReadSimpleXpm(const char* const* xpm) {
    int width = 0, height = 0, colours = 0, charactersPerPixel = 0;
    if (std::sscanf(xpm[0], "%d %d %d %d", &width, &height, &colours, &charactersPerPixel) != 4 ||
        (charactersPerPixel != 1 && charactersPerPixel != 2) || width <= 0 || height <= 0 || colours <= 0)
        return std::nullopt;
    // A colour's index by the key of its characters.
    std::vector<int> indexOfKey(std::size_t{1} << (8 * charactersPerPixel), -1);
    QList<QRgb> colourTable;
    bool transparent = false;
    for (int index = 0; index < colours; ++index) {
        const char* line = xpm[1 + index];
        // The length is checked first, so that the colour text behind " c " starts inside the
        // string.
        if (std::strlen(line) < static_cast<std::size_t>(charactersPerPixel) + 3 ||
            std::strncmp(line + charactersPerPixel, " c ", 3) != 0)
            return std::nullopt;
        const std::optional<QRgb> colour = ReadColour(line + charactersPerPixel + 3);
        int& indexOf = indexOfKey[KeyOf(line, charactersPerPixel)];
        // A key defined twice is left to Qt's reader, as is a colour in another notation.
        if (!colour || indexOf >= 0) return std::nullopt;
        indexOf = index;
        colourTable << *colour;
        transparent = transparent || std::strcmp(line + charactersPerPixel + 3, "None") == 0;
    }
    // Up to 256 colours the indexes run from 0 to 255 and fit the one byte of an indexed pixel.
    const bool indexed = colours <= kMostIndexedColours;
    QImage image(width, height,
                 indexed ? QImage::Format_Indexed8 : transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (indexed) image.setColorTable(colourTable);
    const std::size_t rowLength = static_cast<std::size_t>(width) * charactersPerPixel;
    const QRgb* colourOf = colourTable.constData();
    for (int y = 0; y < height; ++y) {
        const char* row = xpm[1 + colours + y];
        // The exact length keeps the pixel loop inside the string.
        if (std::strlen(row) != rowLength) return std::nullopt;
        uchar* line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int index = indexOfKey[KeyOf(row + x * charactersPerPixel, charactersPerPixel)];
            if (index < 0) return std::nullopt;
            if (indexed)
                line[x] = static_cast<uchar>(index);
            else
                reinterpret_cast<QRgb*>(line)[x] = colourOf[index];
        }
    }
    return image;
}

}  // namespace

QImage ReadXpmImage(const char* const* xpm) {
    if (std::optional<QImage> image = ReadSimpleXpm(xpm)) return *image;
    return QImage(xpm);
}
