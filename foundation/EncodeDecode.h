#pragma once

#include <cstdint>

class CText;

// The output encodings, numbered as the callers (and the ENCODING attribute of meta tags) pass them.
enum EncodingKind : int32_t {
    EncodingUrl = 0,
    EncodingUrlAlternate = 1,       // the same URL encoding under a second number
    EncodingNumericReferences = 2,  // "&#233;" for every byte above 127
    EncodingHtml = 3,               // & > < " as entities
    EncodingLineBreaks = 4,         // CR LF, CR and LF as "<br>"
    EncodingJavaScript = 5,         // escapes that keep the text inside any literal or comment of a script
    EncodingSql = 6,                // apostrophes doubled
    EncodingSqlBackslashes = 7,     // apostrophes and backslashes doubled, for servers that read escapes
};

// Rewrites a text in place so that it can be placed into a URL, HTML, a JavaScript string or an
// SQL literal, or decodes URL-encoded text. The text is not owned; with a null text every
// operation does nothing.
class TEncodeDecode {
  public:
    explicit TEncodeDecode(CText* text) : text_(text) {}
    virtual ~TEncodeDecode() = default;

    // Applies the encoding of kind; any number outside EncodingKind leaves the text unchanged.
    void Encode(int32_t kind);
    // URL-decodes for kinds 0 and 1; other kinds do nothing. An escape without two hexadecimal
    // digits after its '%' stays as it stands; '+' stays '+'.
    void Decode(int32_t kind);
    // Every occurrence of c replaced by replacement; inserted replacements are never rescanned.
    void ReplaceChar(char c, const char* replacement);

  private:
    void EncodeUrl();
    void EncodeNumericReferences();
    void EncodeHtml();
    void EncodeLineBreaks();
    void EncodeJavaScript();
    void DecodeUrl();

    CText* text_;
};

// 0-9 for '0'-'9', 10-15 for 'A'-'F' and 'a'-'f', 0 for every other character.
int HexDigitValue(char c);
