#pragma once
// The three kinds of byte the file syntax knows: white space (NUL among
// them), delimiters, and regular bytes, which make up names, numbers and
// keywords.

namespace pdf {

inline bool IsPdfWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

inline bool IsPdfDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

inline bool IsPdfRegular(char c)
{
    return !IsPdfWhite(c) && !IsPdfDelimiter(c);
}

}  // namespace pdf
