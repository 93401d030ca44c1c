#pragma once

#include <clocale>
#include <locale.h>

// The "C" locale as a locale object, made once; for the *_l functions and for CLocaleScope.
locale_t CLocale();

// Regular expressions, scanning and formatting behave as in the "C" locale for the lifetime of the scope,
// whatever locale the program runs under (Qt sets the user's): bytes are single characters and only
// ASCII letters have a case. Affects the calling thread only.
class CLocaleScope {
  public:
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t previous_;
};
