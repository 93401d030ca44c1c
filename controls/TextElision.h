#pragma once

#include <QString>
#include <functional>

// The longest prefix of text, of at most longest UTF-16 units and never ending inside a surrogate pair, that
// fits accepts; fits must accept every prefix of a prefix it accepts (a width that grows with the text).
// Prefixes are tried growing from the start and then halved, none longer than twice the answer, so a cell
// showing the start of a long text costs what its visible part costs.
QString LongestFittingPrefix(const QString& text, qsizetype longest,
                             const std::function<bool(const QString& prefix)>& fits);
