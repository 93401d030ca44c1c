#pragma once
// Which header lines a script may set. A script's string does not tell the script's own text from a value
// it read, and whatever the script does to a value (trims it, splits it, replaces in it, decodes it) may give
// a line break. So the script's own text decides which header lines there are: every line after the first
// starts with a header name that text writes where a line starts, and the values only fill the lines.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class ScriptHeaderNames {
  public:
    // The names source writes at the start of a header line, with how often: a name and a colon after a
    // quote or backquote (where a string starts), after a line end, or after an escape of JavaScript's
    // that stands for CR or LF (\r, \n, \x0A, \u000D, \u{a} ...).
    explicit ScriptHeaderNames(std::string_view source);

    // Whether the lines of header are the script's own: every line after the first is a name the source
    // writes, followed by a colon, no name more often than the source writes it, and no line is empty but
    // the blank line that ends the header. There is no NUL byte.
    bool Admits(std::string_view header) const;

  private:
    void CountNameAt(std::string_view source, size_t at);

    std::map<std::string, uint32_t> counts_;  // by the name in lower case
};
