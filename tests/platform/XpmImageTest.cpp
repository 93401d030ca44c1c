#include "platform/QtTestEnvironment.h"
#include "platform/XpmImage.h"

#include <QPixmap>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Read directly: one or two characters per pixel, colours "None" and "#RRGGBB", with and without
// transparency.
const char* const kTransparentCorners[] = {"4 3 3 1", "  c None", ". c #D9822B", "# c #ffffff",
                                           " ..#",    ".##.",     "#.. "};
const char* const kOpaque[] = {"3 2 2 1", "a c #2F6DB5", "b c #000000", "aba", "bab"};
const char* const kTwoCharacters[] = {"2 2 2 2", "aa c #FF0000", "bb c None", "aabb", "bbaa"};
// Left to Qt's reader: a named colour, a colour with a further key.
const char* const kNamedColour[] = {"2 1 2 1", "r c red", "n c None", "rn"};
const char* const kFurtherKey[] = {"2 1 2 1", "w c #FFFFFF s background", "n c None", "wn"};

// An XPM of two characters per pixel with more colours than an indexed image holds, each pixel a colour of
// its own; the first colour "None" where asked.
class ManyColours {
  public:
    explicit ManyColours(bool withNone) {
        constexpr int kWidth = 17, kHeight = 16;
        lines_.push_back(std::to_string(kWidth) + " " + std::to_string(kHeight) + " " +
                         std::to_string(kWidth * kHeight) + " 2");
        for (int colour = 0; colour < kWidth * kHeight; ++colour) {
            char line[16];
            std::snprintf(line, sizeof line, "%s c #%02X%02X%02X", Key(colour).c_str(), colour % 256,
                          colour / 256 * 97, 255 - colour % 256);
            lines_.emplace_back(withNone && colour == 0 ? Key(colour) + " c None" : line);
        }
        for (int y = 0; y < kHeight; ++y) {
            std::string row;
            for (int x = 0; x < kWidth; ++x) row += Key(y * kWidth + x);
            lines_.push_back(row);
        }
        for (const std::string& line : lines_) pointers_.push_back(line.c_str());
    }
    const char* const* Xpm() const { return pointers_.data(); }

  private:
    static std::string Key(int colour) { return {char('#' + colour / 90), char('#' + colour % 90)}; }
    std::vector<std::string> lines_;
    std::vector<const char*> pointers_;
};

// The image and the pixmap drawn from it are those of Qt's own reader, whichever reads it; the pixels are
// checked too, so that two readers agreeing on a wrong image would not pass.
TEST(XpmImage, ReadsAsQtsReaderDoes) {
    const ManyColours opaque(false), withNone(true);
    for (const char* const* xpm : {kTransparentCorners, kOpaque, kTwoCharacters, kNamedColour, kFurtherKey,
                                   opaque.Xpm(), withNone.Xpm()}) {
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
    EXPECT_EQ(ReadXpmImage(kTwoCharacters).pixel(1, 1), qRgb(0xFF, 0, 0));
    const QImage many = ReadXpmImage(opaque.Xpm());
    EXPECT_EQ(many.format(), QImage::Format_RGB32) << "more colours than an indexed image holds";
    EXPECT_EQ(many.pixel(16, 15), qRgb(271 % 256, 97, 255 - 271 % 256));
    EXPECT_EQ(ReadXpmImage(withNone.Xpm()).pixel(0, 0), 0u);
}

}  // namespace
