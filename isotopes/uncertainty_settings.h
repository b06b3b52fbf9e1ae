// The uncertainty settings of a laser run: the sigma level of every reported
// uncertainty, the decay-constant uncertainties of the U-Th-Pb ages, and where
// the external standard's uncertainty comes from (the 1s of its preferred
// ratios, or a relative value set on a scroll bar), with the 207Pb/206Pb age
// uncertainties that follow.
#pragma once

#include <string>

#include "common/run_types.h"
#include "frame/run_geometry.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix::isotopes {

// Where the settings are written: the run's workbook and geometry, its
// calculation type, the divisor of the uncertainty scale it sets, and the
// formula of the preferred reference uncertainty.
struct UncertaintyCells {
  sheet::Workbook* book = nullptr;
  frame::RunGeometry geometry;
  peltrix::ProDataType calculationType = ProDataType::None;
  double scaleDivisor = 0;
  std::string preferredRatioUncertainty;
};

// The sigma level (1, 2 or 3) into "Information" D79; in U-Th-Pb runs the
// 207Pb/206Pb age uncertainties follow.
void SetSigmaLevel(const UncertaintyCells& at, int level);
// The 207Pb/206Pb age uncertainty of every analysis rewritten (values) from the
// ratio and its uncertainty in "ElementSummary".
void RecalcAgeUncertainties(const UncertaintyCells& at);

// The scale of the uncertainty scroll bar (0 to 100) of the calculation type:
// value v stands for the relative uncertainty v / divisor, shown in per cent
// with `decimals` decimals or in ppm. Types without a scale give divisor 0.
struct UncertaintyScale {
  double divisor = 0;
  bool ppm = false;
  int decimals = 0;
};
UncertaintyScale UncertaintyScaleOf(peltrix::ProDataType proDataType, double typeDivisor);
// The caption text of scroll value v ("0.5%", "25 ppm"), empty without a scale.
std::string UncertaintyScaleText(const UncertaintyScale& scale, int v);
// The scroll value that stands for a relative uncertainty (rounded, 0 to 100).
int UncertaintyScrollValue(const UncertaintyScale& scale, double relative);

// The scroll value v as the external standard's uncertainty ("Information"
// E79); false when the type has no scale (nothing written).
bool WriteScrollBarUncertainty(const UncertaintyCells& at, int v);
// The reference-uncertainty cells of the drift block take the scroll-bar value
// ("SBAnal" in F79) or the 1s of the preferred ratios ("UVPR").
void UseScrollBarUncertainty(const UncertaintyCells& at);
void UsePreferredRatioUncertainty(const UncertaintyCells& at);

// The relative uncertainties of the 235U and 238U decay constants (0.00068 and
// 0.00054, single precision: common/isotope_constants.h) or zeros; 232Th always 0.
void WriteDecayConstantUncertainties(sheet::Workbook& book, bool considered);

}  // namespace peltrix::isotopes
