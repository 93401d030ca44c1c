// A build step: writes the pixels of an XPM picture, as Qt's reader makes them, into a C++ source as an array
// of 32-bit 0xffRRGGBB values row by row (the layout of QImage::Format_RGB32, which the screen's backing
// stores use), so that the program holds the picture ready to draw instead of reading its text at every start.
//
//     xpm_pixels INPUT.xpm OUTPUT.cpp HEADER NAME
//
// The source includes HEADER, which declares NAMEWidth, NAMEHeight and NAMEPixels, and fails to compile when
// the picture's size is not the one the header declares.
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s INPUT.xpm OUTPUT.cpp HEADER NAME\n", argv[0]);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QImage image = QImage(input, "XPM").convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s as XPM\n", argv[0], argv[1]);
        return 1;
    }
    const std::string name = argv[4];
    std::ostringstream source;
    source << "// Made at build time from " << QFileInfo(input).fileName().toStdString() << ".\n"
           << "#include \"" << argv[3] << "\"\n\n"
           << "static_assert(" << name << "Width == " << image.width() << " && " << name
           << "Height == " << image.height() << ");\n\n"
           << "const std::uint32_t " << name << "Pixels[] = {" << std::hex;
    constexpr int kValuesPerLine = 8;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            source << (x % kValuesPerLine == 0 ? "\n    " : " ") << "0x" << line[x] << ",";
    }
    source << "\n};\n";
    std::ofstream output(argv[2]);
    output << source.str();
    return output.flush() ? 0 : 1;
}
