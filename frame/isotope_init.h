// Calculation-type initialisation and the isotope-interference parameter files.
//
// IstopeRatioInit turns the calculation option of the main setting window into
// ProDataType and its companions; IstopeRatioParameterInit sets the per-type
// constants from ProDataType alone (also after a reopening). The four loaders
// read the reference ratios of the interference corrections from
// CommonParameters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/run_types.h"

namespace peltrix::frame {

// The calculation options of the main setting window.
enum class CalcOption { None, TRAElementContent, CalculateFractFactor, UPbAgeEleCont, TRAIsotopeRatio };

// What IstopeRatioInit reads and sets of the main setting window.
class CalcTypeWindow {
 public:
  virtual ~CalcTypeWindow() = default;
  virtual CalcOption chosenOption() const = 0;
  virtual std::string isoRatioElementText() const = 0;  // text of IsoRatioN
  virtual void setSampleTypeText(const std::string& text) = 0;
  virtual void setQCEleText(const std::string& text) = 0;
  virtual void setQCEleEnabled(bool enabled) = 0;
  virtual void setQCIsoText(const std::string& text) = 0;
  virtual void setQCIsoEnabled(bool enabled) = 0;
  virtual void disableSolutionOptions() = 0;            // DisableSolutionOptions
  virtual void saveProDataType() { SaveProDataTypeFile(); }
  // Writes ProDataType as line 1 of CommonParameters/ProDataType.txt; a failure is ignored.
  static void SaveProDataTypeFile();
};

void IstopeRatioInit(CalcTypeWindow& window);
void IstopeRatioParameterInit();

// The isotope systems whose isotope-ratio runs correct an isobaric
// interference (Rb-Sr, Sm-Nd, Lu-Hf, Re-Os), per calculation type: the
// interfering elements, the isobars on the analyte's mass (the analyte's
// isotope first) and the ratio columns of the analysis sheets in their order.
// The calculation-type set-up takes the run's interfering elements, isobars
// and count of ratio columns from it, the analysis sheets' template its
// labels.
struct InterferenceSystem {
  peltrix::ProDataType type;
  std::vector<std::string_view> interfering;
  std::vector<std::string_view> isobars;
  std::vector<std::string_view> ratioColumns;
};
// The system of the calculation type; none for the other types.
const InterferenceSystem* interferenceSystem(peltrix::ProDataType type);

// Whether the run calculates the isotope ratios of its isotope system: its
// calculation type is the isotope-ratio type of the system ("SrIsoRatio" for
// Sr), never without a system.
bool isotopeRatioType();

// Each loader reads its file; a missing file or a file with too few lines
// throws (after storing the entries read before the failure).
void LoadRbSrInterference();
void LoadSmNdInterference();
void LoadLuYbHfInterference();
void LoadReOsInterference();

}  // namespace peltrix::frame
