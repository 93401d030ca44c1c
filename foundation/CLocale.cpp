/*
 * Each locale object is made on first use and kept in a static, so callers share it and must not
 * free it.
 */
#include "foundation/CLocale.h"

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

locale_t CUtf8Locale() {
    static const locale_t locale = [] {
        const locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return utf8 != static_cast<locale_t>(nullptr) ? utf8 : CLocale();
    }();
    return locale;
}
