#pragma once

// The key names of one section of an INI file, in file order: every non-empty line of the section that
// is not a ";" comment, up to its "=" (the whole line without one), blanks around it removed. Section
// names are compared without regard to ASCII letter case.

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> IniSectionKeyNames(std::string_view content, std::string_view section);
