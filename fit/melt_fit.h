#pragma once
// Fitting a melt description to rheometer data: the model's parameters and
// the temperature shift's, by least squares on ln(viscosity) (each point's
// residual times the square root of its weight), with Eigen's
// Levenberg-Marquardt (MINPACK's lmder) and exact derivatives, started from
// several points drawn from the data (fit/starting_points.h), the best end
// kept. Each number is fitted on a scale where it keeps its rule
// (fit/fit_model.h); the reference temperature is not fitted.
//
// The standard error of each fitted number is the square root of the
// diagonal of s^2 (J^T J)^-1 on its fit scale, with s^2 the residual sum of
// squares over (points - numbers), carried to the number itself by the
// delta method (times d value / d scale).

#include <optional>
#include <string>
#include <vector>

#include "fit/fit_watch.h"
#include "fit/rheometer_data.h"
#include "model/errors.h"
#include "model/melt.h"

namespace veltrano {

struct FitRequest {
  ViscosityModel model = ViscosityModel::CarreauYasuda;
  // Nothing: none for data at one temperature, arrhenius for several.
  std::optional<ShiftKind> shift;
  // degC. Nothing: the median of the data's distinct temperatures (the
  // lower of the middle two of an even count, so that it is a measured one).
  std::optional<double> referenceTemperature;
  // The truncated law's standard shear rate gamma0, 1/s, which the fit
  // keeps: the data show eta0 and gamma0 only as eta0 gamma0^(1 - n).
  // Nothing: the power of ten nearest the geometric mean of the data's
  // shear rates.
  std::optional<double> standardShearRate;
  // Carreau-Yasuda and Cross: fit eta_inf as well; otherwise it is 0.
  bool fitInfiniteShearViscosity = false;
  std::string name = "fitted melt";
  std::optional<std::string> source;
};

struct FitOutcome {
  // The description with its fit section and the data's temperature range.
  MeltDescription melt;
  // What the fit chose where the request left it open, one sentence each.
  std::vector<std::string> notes;
  int starts = 0;       // searches run
  int evaluations = 0;  // of the residuals and of their Jacobian, over all searches
};

// The data do not fit: no search settled, or the data do not determine a
// parameter (its effect on the viscosity is another's over the data).
class FitError : public CalculationError {
 public:
  using CalculationError::CalculationError;
};

// The fitted numbers of a request on data at `temperatures` distinct
// temperatures, by their field names: the model's parameters, then the
// shift's.
std::vector<std::string> FittedNames(const FitRequest& request, int temperatures);

// Throws InvalidInputError for a request that breaks a rule (a reference
// temperature not above absolute zero, a gamma0 that is not positive),
// RheometerDataError (line 0) for data that cannot be fitted as asked (fewer
// points than the fitted numbers and one, one temperature with a shift, too
// few temperatures for the shift's constants), FitError as above, and
// CalculationCancelled once `watch` asks to stop (it hears of every
// evaluation of the residuals and of their Jacobian).
FitOutcome FitMelt(const RheometerData& data, const FitRequest& request, const FitWatch& watch = {});

}  // namespace veltrano
