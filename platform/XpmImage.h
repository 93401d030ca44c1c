#pragma once

#include <QImage>

// The image of an XPM held in the program, as Qt's own reader of the format makes it. The program's icons and
// picture use one or two characters per pixel and colours as "None" or "#RRGGBB": those are read directly, at
// a fraction of the general reader's cost (it parses each colour as a name and looks each pixel up in a
// hash); any other form is left to Qt's reader.
QImage ReadXpmImage(const char* const* xpm);
