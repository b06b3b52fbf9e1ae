// Inside the isotope windows' library: what the designs, the set-ups and the
// handlers share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/variant.h"
#include "isotopewindows/isotope_windows.h"
#include "ui/model.h"

namespace peltrix::sheet {
class Sheet;
class Workbook;
}  // namespace peltrix::sheet

namespace peltrix::frame {
enum class CellId : std::uint8_t;
}  // namespace peltrix::frame

namespace peltrix::isotopewindows::detail {

// Title bar and border of a window without a menu bar (twips), added to the
// client area to give the outer size.
inline constexpr int kBorderWidth = ui::kWindowBorderWidth;
inline constexpr int kTitleHeight = ui::kWindowTitleHeight;

// The calculation workbook made the active one; its sheets by name.
sheet::Workbook& activateWorkbook();
sheet::Sheet& sheetOf(const std::string& name);
// The sheet of the current analysis (the signal selection window's list
// `Analyses`, or AnalysisTable's name of ActiveSampNum).
sheet::Sheet& currentAnalysisSheet();
// The same, or nullptr when the calculation workbook has no such sheet.
sheet::Sheet* findCurrentAnalysisSheet();
int activeAnalysis();

// The settings window is armed: the signal selection window's menu "Isotope
// ratio setting" carries its check mark.
bool guardOn();

// Screen updating off for the life of the object.
class ScreenOff {
 public:
  ScreenOff();
  ~ScreenOff();
  ScreenOff(const ScreenOff&) = delete;
  ScreenOff& operator=(const ScreenOff&) = delete;
};

bool englishInterface();

// A control of a window by name.
template <class T>
T& C(ui::Window& w, std::string_view name) {
  return w.get<T>(name);
}
// A control of the isotope ratio settings window (IsotopeCorCal) by name.
template <class T>
T& corCal(std::string_view name) {
  return IsotopeCorCal().get<T>(name);
}

// A mapped cell of the calculation workbook (made the active one).
Variant cell(frame::CellId id);
void setCell(frame::CellId id, const Variant& v);

// Designs, set-ups and handlers (design time).
void DesignIsotopeCorCal(ui::Window& w);
void IsotopeCorCalLoad(ui::Window& w);
void IsotopeCorCalUnload(ui::Window& w);
void attachIsotopeCorCalHandlers(ui::Window& w);
void attachFractionationHandlers(ui::Window& w);

void DesignCommonPbCorr(ui::Window& w);
void CommonPbCorrLoad(ui::Window& w);
void CommonPbCorrUnload(ui::Window& w);

void DesignUncertaintySetting(ui::Window& w);
void UncertaintySettingLoad(ui::Window& w);

void DesignParameterIsotopeRatio(ui::Window& w);
void ParameterIsotopeRatioLoad(ui::Window& w);
void DesignCorrParameterInfoUPb(ui::Window& w);
void CorrParameterInfoUPbLoad(ui::Window& w);

// The captions of the two method frames of IsotopeCorCal, with a material's
// name after " | " when given.
std::string analyteCaption(const std::string& name = {});
std::string interferenceCaption(const std::string& name = {});

}  // namespace peltrix::isotopewindows::detail
