#include "platform/QtTestEnvironment.h"
#include "platform/XpmImage.h"

#include <QPixmap>

namespace {

// Read directly: one character per pixel, colours "None" and "#RRGGBB", with and without transparency.
const char* const kTransparentCorners[] = {"4 3 3 1", "  c None", ". c #D9822B", "# c #ffffff",
                                           " ..#",    ".##.",     "#.. "};
const char* const kOpaque[] = {"3 2 2 1", "a c #2F6DB5", "b c #000000", "aba", "bab"};
// Left to Qt's reader: two characters per pixel, a named colour, a colour with a further key.
const char* const kTwoCharacters[] = {"2 2 2 2", "aa c #FF0000", "bb c None", "aabb", "bbaa"};
const char* const kNamedColour[] = {"2 1 2 1", "r c red", "n c None", "rn"};
const char* const kFurtherKey[] = {"2 1 2 1", "w c #FFFFFF s background", "n c None", "wn"};

// The image and the pixmap drawn from it are those of Qt's own reader, whichever reads it; the pixels are
// checked too, so that two readers agreeing on a wrong image would not pass.
TEST(XpmImage, ReadsAsQtsReaderDoes) {
    for (const char* const* xpm : {kTransparentCorners, kOpaque, kTwoCharacters, kNamedColour, kFurtherKey}) {
        SCOPED_TRACE(xpm[0]);
        const QImage image = ReadXpmImage(xpm);
        EXPECT_EQ(image, QImage(xpm));
        EXPECT_EQ(QPixmap::fromImage(image).toImage(), QPixmap(xpm).toImage());
    }
    const QImage corners = ReadXpmImage(kTransparentCorners);
    ASSERT_EQ(corners.size(), QSize(4, 3));
    EXPECT_EQ(corners.pixel(0, 0), 0u) << "None is transparent";
    EXPECT_EQ(corners.pixel(1, 0), qRgb(0xD9, 0x82, 0x2B));
    EXPECT_EQ(corners.pixel(3, 0), qRgb(0xFF, 0xFF, 0xFF)) << "lower-case digits";
    EXPECT_EQ(corners.pixel(3, 2), 0u);
    EXPECT_EQ(ReadXpmImage(kOpaque).pixel(1, 0), qRgb(0, 0, 0));
}

}  // namespace
