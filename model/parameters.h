#pragma once
// The twelve input values of a calculation and their conversion from text.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano {

// The input values, in the order in which they are read, reported and
// imported from a data file.
struct ParameterSet {
  double WireRadius = 0;     // R, cm
  double DieRadius1 = 0;     // R1, cm (inlet)
  double DieRadius2 = 0;     // R2, cm (end of first taper)
  double DieRadius3 = 0;     // R3, cm (exit)
  double DieLength1 = 0;     // L1, cm
  double DieLength2 = 0;     // L2, cm
  double WireSpeed = 0;      // U, cm/s
  double InletPressure = 0;  // Pin, Pa
  double Eta0 = 0;           // standard viscosity, Pa.s
  double Gamma0 = 0;         // standard shear rate, 1/s
  double GammaCr = 0;        // critical shear rate, 1/s
  double PowerIndex = 0;     // power-law index n
};

inline constexpr int kParameterCount = 12;
// Rows 9 to 12 are the fluid constants; rows 1 to 8 the geometry and
// process inputs, the ones a data file sets.
inline constexpr int kEditableParameterCount = 8;

struct ParameterInfo {
  double ParameterSet::*field;
  std::string_view name;         // the command line's NAME, JSON's key
  std::string_view defaultText;  // written with "." as the decimal symbol
  std::string_view unit;
  std::string_view description;
};

// One row per input value, in reading order.
inline constexpr std::array<ParameterInfo, kParameterCount> kParameters = {{
    {&ParameterSet::WireRadius, "R", "0.05", "cm", "wire radius"},
    {&ParameterSet::DieRadius1, "R1", "0.3", "cm", "die radius at the inlet"},
    {&ParameterSet::DieRadius2, "R2", "0.15", "cm", "die radius at the end of the first taper"},
    {&ParameterSet::DieRadius3, "R3", "0.15", "cm", "die radius at the exit"},
    {&ParameterSet::DieLength1, "L1", "1.5", "cm", "length of the first taper"},
    {&ParameterSet::DieLength2, "L2", "0.5", "cm", "length of the second taper"},
    {&ParameterSet::WireSpeed, "U", "2000.0", "cm/s", "wire speed"},
    {&ParameterSet::InletPressure, "Pin", "100000.0", "Pa", "inlet pressure"},
    {&ParameterSet::Eta0, "eta0", "100.0", "Pa.s", "standard viscosity"},
    {&ParameterSet::Gamma0, "gamma0", "10.0", "1/s", "standard shear rate"},
    {&ParameterSet::GammaCr, "gammacr", "10.0", "1/s", "critical shear rate"},
    {&ParameterSet::PowerIndex, "n", "0.5", "-", "power-law index"},
}};

// The row of an input name, or -1.
int ParameterRow(std::string_view name);

using ParameterTexts = std::array<std::string, kParameterCount>;
// The default texts written with the given decimal symbol (the same numbers
// in every locale).
ParameterTexts DefaultParameterTexts(char decimalSeparator = '.');
// The defaults as numbers.
ParameterSet DefaultParameters();

// Converts an input text to a number: blanks, optional sign, digits with an
// optional decimal separator, optional exponent, blanks, nothing else.
// Returns nothing when the text is not a number or overflows long double.
std::optional<long double> ParseNumber(std::string_view text, char decimalSeparator);

// Converts the twelve texts in order, storing each as soon as it is converted.
// On the first failure (not a number, or beyond the double range) it stops
// and returns that row; earlier rows keep their new values and later rows
// their old ones. Returns nothing when all twelve were converted.
std::optional<int> ReadParameters(const ParameterTexts& texts, char decimalSeparator, ParameterSet& params);

inline constexpr std::string_view kInvalidInputMessage = "Invalid input data!";

}  // namespace veltrano
