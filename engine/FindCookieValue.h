#pragma once

class CText;

// The value of the cookie name in a cookie header ("a=1; b=2"); empty when the header has no such cookie.
// A name found inside another cookie's name ("b" in "ab=2") does not count.
void FindCookieValue(const CText& header, const CText& name, CText& out);
