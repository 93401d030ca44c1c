#pragma once

#include <locale.h>
#include <clocale>

// The "C" locale as a locale object, made once; for the *_l functions and for CLocaleScope.
locale_t CLocale();
// The "C" rules over UTF-8 characters (multi-byte characters, Unicode letters and case), made once; the
// "C" locale itself where the system lacks it.
locale_t CUtf8Locale();

// Regular expressions, scanning and formatting behave as in the "C" locale for the lifetime of the scope,
// whatever locale the program runs under (Qt sets the user's): bytes are single characters and only
// ASCII letters have a case (or the rules of another locale object given). Affects the calling thread only.
class CLocaleScope {
  public:
    explicit CLocaleScope(locale_t locale = CLocale()) : previous_(uselocale(locale)) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t previous_;
};
