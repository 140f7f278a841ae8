#pragma once
// The inputs a study may vary: the one table of their names, units and
// meanings, of whether a sweep or a target solve may vary each, and of how
// each is read from and set on a case. An input need not be one of the
// twelve die inputs: a row reaches whatever part of the case it varies.

#include <span>
#include <string>
#include <string_view>

#include "calculation/solve.h"

namespace veltrano {

struct StudyInput {
  std::string_view name;  // the command line's NAME, JSON's key, Python's keyword
  std::string_view unit;
  std::string_view description;
  bool sweep;   // a sweep may vary it
  bool target;  // a target solve may adjust it
  double (*get)(const CalculationCase& calculation);
  void (*set)(CalculationCase& calculation, double value);
};

// Every input, the twelve die inputs first in their reading order (so that
// an input's index is its ParameterSet row).
std::span<const StudyInput> StudyInputs();

// The index of an input by name, or -1.
int StudyInputIndex(std::string_view name);

// "R, R2, R3, L1, L2, U or Pin": the names a sweep (or a target) may vary.
std::string StudyInputNames(bool target);

// A number of a study's input text ("." as the decimal point, finite, the
// whole of `text`). Throws std::invalid_argument naming `text` within `whole`.
double ParseStudyNumber(std::string_view text, std::string_view whole);

}  // namespace veltrano
