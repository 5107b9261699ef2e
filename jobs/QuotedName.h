#pragma once
// File names as messages show them. A printable UTF-8 name is shown as it
// is, blanks and brackets included. A name with a control byte, a byte that
// is not UTF-8, a single quote or a blank at either end is shown in shell
// quotes, those bytes written as $'\n' or $'\377': a name can never split or
// forge a line that scripts read, and bash reads a quoted one back exactly.
#include <string>
#include <string_view>

std::string QuotedName(std::string_view name);
