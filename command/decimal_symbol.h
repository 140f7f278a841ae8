#pragma once
// The decimal symbol that numbers are read and written with, taken from the
// user's locale in one way for every program, so that the window and the
// command line always agree.

#include <string>
#include <string_view>

namespace veltrano {

// The separator for a locale's decimal symbol (UTF-8): the symbol itself
// when it is one printable ASCII character other than a digit, a sign, a
// blank or "e"/"E"; "." for anything else (a symbol of several bytes such
// as U+066B, an empty one, a control character).
char DecimalSeparatorOf(std::string_view decimalSymbol);

// The decimal symbol of the user's numeric locale (LC_ALL, LC_NUMERIC,
// LANG) as the C library has it, UTF-8, read without changing the program's
// own locale; "." when the C library does not know the locale. The window
// and the command line both read it here, so they never disagree.
std::string UserDecimalSymbol();

// DecimalSeparatorOf(UserDecimalSymbol()).
char UserDecimalSeparator();

}  // namespace veltrano
