#pragma once

#include <cstdint>

// The program's picture (program_picture.xpm), made into pixels when the program is built: 0xffRRGGBB values
// row by row, the layout of QImage::Format_RGB32.
inline constexpr int kProgramPictureWidth = 288;
inline constexpr int kProgramPictureHeight = 378;
extern const std::uint32_t kProgramPicturePixels[kProgramPictureWidth * kProgramPictureHeight];
