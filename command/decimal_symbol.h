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

// A number's text, read from a file that may have been written in a locale
// with the other decimal symbol, in the form of `decimalSeparator`.
struct LocalisedNumber {
  std::string text;
  // The text used "." or "," where `decimalSeparator` is the other one, and
  // it reads as a number with thousands grouped too ("1,234": 1.234 or
  // 1234?). It is read with the decimal symbol all the same, as a data file
  // never groups thousands; the reader should be told.
  bool ambiguous = false;
};
// A text that is a number with `decimalSeparator` stays as it is; one that
// is a number only with "." or "," as the decimal symbol gets
// `decimalSeparator` in its place; anything else stays as it is (and is
// refused when it is read as an input).
LocalisedNumber LocaliseNumberText(std::string_view text, char decimalSeparator);

// The text with "." as the decimal symbol when it is a number with
// `decimalSeparator`, as files that any locale opens store it; else as it is.
std::string PointForm(std::string_view text, char decimalSeparator);

}  // namespace veltrano
