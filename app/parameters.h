#pragma once
// The twelve input values of a calculation and their conversion from text.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace veltrano {

class CalculationView;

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
// Rows 9 to 12, the fluid constants, cannot be changed in the window.
inline constexpr int kEditableParameterCount = 8;

struct ParameterInfo {
  double ParameterSet::*field;
  std::string_view cliName;      // NAME of the command line's NAME=TEXT
  std::string_view editName;     // the window's edit box
  std::string_view caption;      // the window's label
  std::string_view defaultText;  // the edit box's text at start-up
};

// One row per input value, in reading order.
extern const std::array<ParameterInfo, kParameterCount> kParameters;

using ParameterTexts = std::array<std::string, kParameterCount>;
ParameterTexts DefaultParameterTexts();

// Where ReadParameters takes the twelve texts from: the window's edit boxes,
// the command line's arguments, a test's table.
class ParameterTextSource {
 public:
  virtual ~ParameterTextSource() = default;
  virtual std::string ParameterText(int row) const = 0;  // row 0..11
};

class FixedParameterTexts : public ParameterTextSource {
 public:
  explicit FixedParameterTexts(ParameterTexts texts) : texts_(std::move(texts)) {}
  std::string ParameterText(int row) const override { return texts_.at(row); }

 private:
  ParameterTexts texts_;
};

// Converts an input text to a number: blanks, optional sign, digits with an
// optional decimal separator, optional exponent, blanks, nothing else.
// Returns nothing when the text is not a number or overflows long double.
std::optional<long double> ParseNumber(std::string_view text, char decimalSeparator);

// Converts the twelve texts in order, storing each as soon as it is converted.
// On the first failure (not a number, or beyond the double range) it stops,
// shows "Invalid input data!" and returns false; earlier rows keep their new
// values and later rows their old ones.
bool ReadParameters(const ParameterTextSource& texts, char decimalSeparator, ParameterSet& params,
                    CalculationView& view);

inline constexpr std::string_view kInvalidInputMessage = "Invalid input data!";

}  // namespace veltrano
