#include "report/report_text.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "report/number_format.h"

namespace veltrano {

namespace {

// The report's own texts. The Greek letters are the Shift-JIS byte pairs
// that the report has always carried (eta 83 C5, gamma 83 C1).
#define VELTRANO_ETA "\x83\xC5"
#define VELTRANO_GAMMA "\x83\xC1"

// "=" stands in byte 40 of an input label and byte 38 of a result label.
constexpr std::size_t kInputLabelLength = 41;
constexpr std::size_t kResultLabelLength = 39;

std::string Label(std::string_view caption, std::size_t length) {
  std::string label = "    ";
  label += caption;
  label.resize(length - 2, ' ');
  label += "= ";
  return label;
}

struct InputLine {
  std::string_view caption;
  double ParameterSet::*field;
  NumberFormat kind;
  int precision;
  int digits;
};

constexpr InputLine kInputLines[] = {
    {"Wire Radius R (cm)", &ParameterSet::WireRadius, NumberFormat::Fixed, 7, 5},
    {"Die Radius R1 (cm)", &ParameterSet::DieRadius1, NumberFormat::Fixed, 7, 5},
    {"Die Radius R2 (cm)", &ParameterSet::DieRadius2, NumberFormat::Fixed, 7, 5},
    {"Die Radius R3 (cm)", &ParameterSet::DieRadius3, NumberFormat::Fixed, 7, 5},
    {"Die Length L1 (cm)", &ParameterSet::DieLength1, NumberFormat::Fixed, 7, 4},
    {"Die Length L2 (cm)", &ParameterSet::DieLength2, NumberFormat::Fixed, 7, 4},
    {"Wire Speed U (cm/s)", &ParameterSet::WireSpeed, NumberFormat::Fixed, 7, 2},
    {"Inlet Pressure Pin (Pa)", &ParameterSet::InletPressure, NumberFormat::General, 11, 3},
    {"Standard Viscosity " VELTRANO_ETA "0 (Pa.s)", &ParameterSet::Eta0, NumberFormat::General, 11, 3},
    {"Standard Shear Rate " VELTRANO_GAMMA "0 (1/s)", &ParameterSet::Gamma0, NumberFormat::Fixed, 9, 4},
    {"Critical Shear Rate " VELTRANO_GAMMA "cr (1/s)", &ParameterSet::GammaCr, NumberFormat::Fixed, 9, 4},
    {"Power Law Index n (-)", &ParameterSet::PowerIndex, NumberFormat::Fixed, 5, 3},
};

#undef VELTRANO_ETA
#undef VELTRANO_GAMMA

constexpr std::string_view kInputTitle = "       [ Input Data ]";
constexpr std::string_view kResultsTitle = "       [ Results ]";
constexpr std::string_view kColumnHeader =
    "   Z       Rd         P        dP/dz       Uz0     Uz1     Uz2     Uz3     Uz4     Uz5     Uz6     Uz7     Uz8"
    "     Uz9     Uz10";
constexpr std::string_view kUnitHeader =
    "  (cm)    (cm)       (Pa)     (Ps/cm)     <----------------------------------------(cm/s)-------------------"
    "------------------>";
static_assert(kColumnHeader.size() == 127 && kUnitHeader.size() == 127);

// The table shows every other node of a station's profile: 0, 2, ... 20.
constexpr int kVelocityColumns = 11;

void AppendField(std::string& line, std::string_view separator, double value, NumberFormat kind, int precision,
                 int digits, int width, char decimalSeparator) {
  line += separator;
  line += PadLeft(FormatNumber(value, kind, precision, digits, decimalSeparator), width);
}

// Z, Rd and P: the three fields that the station-0 row shares with the others.
std::string StationStart(const Station& station, char decimalSeparator) {
  std::string line;
  line.reserve(160);
  AppendField(line, "", station.z, NumberFormat::Fixed, 6, 3, 7, decimalSeparator);
  AppendField(line, " ", station.rd, NumberFormat::Fixed, 6, 4, 7, decimalSeparator);
  AppendField(line, "  ", station.p, NumberFormat::General, 5, 2, 10, decimalSeparator);
  return line;
}

std::string StationRow(const Station& station, char decimalSeparator) {
  std::string line = StationStart(station, decimalSeparator);
  AppendField(line, " ", station.dpdz, NumberFormat::General, 5, 2, 10, decimalSeparator);
  for (int column = 0; column < kVelocityColumns; ++column) {
    AppendField(line, column == 0 ? "   " : " ", station.u[2 * column], NumberFormat::Fixed, 7, 2, 7, decimalSeparator);
  }
  return line;
}

std::array<std::string, 3> Lines(const CalculationResult& result, double tension, char decimalSeparator) {
  return {
      Label("Flow Rate (cm3/s)", kResultLabelLength) +
          FormatNumber(result.flowRate, NumberFormat::General, 4, 3, decimalSeparator),
      Label("Coating Thickness (cm)", kResultLabelLength) +
          FormatNumber(result.coatingThickness, NumberFormat::Fixed, 7, 5, decimalSeparator),
      Label("Wire Tension (N)", kResultLabelLength) +
          FormatNumber(tension, NumberFormat::General, 4, 3, decimalSeparator),
  };
}

}  // namespace

std::array<std::string, 3> ResultLines(const CalculationResult& result, char decimalSeparator) {
  return Lines(result, result.wireTension, decimalSeparator);
}

std::vector<std::string> InputSectionLines(const ParameterSet& params, char decimalSeparator) {
  std::vector<std::string> lines;
  lines.reserve(2 + std::size(kInputLines));
  lines.emplace_back();
  lines.emplace_back(kInputTitle);
  for (const InputLine& input : kInputLines) {
    lines.push_back(Label(input.caption, kInputLabelLength) +
                    FormatNumber(params.*input.field, input.kind, input.precision, input.digits, decimalSeparator));
  }
  return lines;
}

std::vector<std::string> ResultSectionLines(const CalculationResult& result, char decimalSeparator) {
  std::vector<std::string> lines;
  lines.reserve(result.stations.size() + 10);
  lines.emplace_back();
  lines.emplace_back();
  lines.emplace_back(kResultsTitle);
  lines.emplace_back(kColumnHeader);
  lines.emplace_back(kUnitHeader);
  // The inlet has no gradient or velocities in the table, only its pressure.
  lines.push_back(StationStart(result.stations.empty() ? Station{} : result.stations.front(), decimalSeparator) + " ");
  for (std::size_t k = 1; k < result.stations.size(); ++k)
    lines.push_back(StationRow(result.stations[k], decimalSeparator));
  lines.emplace_back();
  // The report has always shown the tension's magnitude.
  for (const std::string& line : Lines(result, std::fabs(result.wireTension), decimalSeparator)) lines.push_back(line);
  if (result.thermal) {
    // The thermal method's temperatures and heat, in the results' style.
    const ThermalResults& heat = *result.thermal;
    const std::pair<const char*, double> rows[] = {
        {"Outlet Mean Temperature (C)", heat.outletMeanTemperature},
        {"Max Temperature (C)", heat.maxTemperature},
        {"Dissipated Power (W)", heat.dissipatedPower},
        {"Heat Flow to Die (W)", heat.dieHeatFlow},
        {"Heat Flow to Wire (W)", heat.wireHeatFlow},
    };
    for (const auto& [label, value] : rows) {
      lines.push_back(Label(label, kResultLabelLength) +
                      FormatNumber(value, NumberFormat::General, 4, 3, decimalSeparator));
    }
  }
  return lines;
}

}  // namespace veltrano
