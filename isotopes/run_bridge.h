// The isotope steps as the windows call them: each reads the run record into
// its step's inputs and runs the step on the run's workbook. The only files of
// isotopes/ that reach the run record are this bridge and the steps still
// read through it (the calibration of the isotope ratios, the isotope
// settings and the common-Pb correction keep the record's tables of the
// isotope standards).
#pragma once

#include <string>
#include <string_view>

#include "isotopes/uncertainty_settings.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::isotopes {

// A sheet of the run's workbook; null when there is no workbook or no such sheet.
sheet::Sheet* runSheet(std::string_view name);

// ---- the uncertainty settings (uncertainty_settings.h) on the run's workbook
UncertaintyCells uncertaintyCells();
void SetSigmaLevel(int level);
void RecalcAgeUncertainties();
UncertaintyScale UncertaintyScaleOf(const std::string& proDataType);
bool WriteScrollBarUncertainty(int v);
void UseScrollBarUncertainty();
void UsePreferredRatioUncertainty();
void WriteDecayConstantUncertainties(bool considered);

}  // namespace peltrix::isotopes
