#pragma once
// Reading the machine's font configuration at start.

#include <fontconfig/fontconfig.h>

// The font configuration the font library reads for any program (the configuration file it names, the
// files it includes, the fonts of their folders), without the library's own read of its folder of sample
// configurations: those are parsed only to be listed by the configuration tools, change no font, and
// cost nearly as much again as the configuration in use. Null when the configuration cannot be read or
// names no cache folder, or the library's debugging output is asked for (FC_DEBUG): the library's own
// start then applies its fallbacks or writes that output.
FcConfig* LoadFontConfiguration();
// Makes the configuration above the library's current one, or starts the library as it starts itself
// where that is null. Call before anything asks the library for a font.
void ReadFontConfiguration();
