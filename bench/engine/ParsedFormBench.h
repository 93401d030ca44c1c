#pragma once
// The parsed form of a generated page, measured the same way for every page kind: registered by the files
// that build the pages.

#include <benchmark/benchmark.h>

#include <cstddef>

#include "foundation/Text.h"

namespace engine_bench {

// ParsedFormOfPage/kind/1, /4 and /16: the time to parse the page build makes of that many MB, with the
// bytes its form holds over the page's ("form/page", which bounds how large a page the server's cache of
// forms keeps), what the heap gave out for it ("heap/page"), and how far the process's resident size rose
// above where it stood while the page was parsed ("peak/page": the parse's transient memory and the form).
void RegisterParsedFormOfPage(const char* kind, CText (*build)(size_t pageBytes));

}  // namespace engine_bench
