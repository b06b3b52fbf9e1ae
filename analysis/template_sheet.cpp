// The template of the analysis sheets, built on the sheet of analysis 1.
#include <cmath>
#include <string>

#include "analysis/analysis_sheets.h"
#include "analysis/detail.h"
#include "common/failure.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/isotope_init.h"
#include "sheet/operations.h"
#include "sheet/worksheet_function.h"
#include "ui/program.h"

namespace peltrix::analysis {

using frame::CellId;
using detail::skip;
using detail::str;
using detail::writeFormula;
using detail::writeValue;
using sheet::Value;
namespace wf = sheet::worksheet_function;

namespace {

constexpr int kLabelScanLastCol = 208;  // GZ

// A label of the channel row: at most five characters, and exactly one of its
// first and last characters is a decimal digit ("7Li", "Li7", "Pb206").
bool looksLikeLabel(const Value& v) {
  const std::string t = variantText(v);
  if (t.empty() || t.size() > 5) return false;
  const bool first = t.front() >= '0' && t.front() <= '9';
  const bool last = t.back() >= '0' && t.back() <= '9';
  return first != last;
}

[[noreturn]] void stopUnlocated(const std::string& name, const std::string& what) {
  showMessage("The readings of analysis " + name + " could not be located (" + what +
                  ")! The calculation stops.",
              MsgStyle::OKWarning, run().MsgTitle);
  ui::endProgram(1);
}

// Half away from zero to two decimals, as the "0.00" format rounds.
float readingRate(double slices, double totalTime) {
  const double r = slices / totalTime;
  return static_cast<float>(std::floor(r * 100.0 + 0.5) / 100.0);
}

}  // namespace

void BuildAnalysisSheetTemplate() {
  RunState& rs = run();
  const std::string name = detail::analysisName(1);
  sheet::Sheet& t = detail::sheetNamed(name);
  const std::string q = quotedSheet(name);

  // ---- 1. geometry ----------------------------------------------------------
  int F0 = 0;
  skip([&] {
    const double m = detail::fnNumber(wf::min(t.range("D21:D100")));
    const double v = m == 0 ? detail::fnNumber(wf::small(t.range("D21:D100"), 2)) : m;
    F0 = 20 + static_cast<int>(detail::fnNumber(wf::match(v, t.range("D21:D3000"), 0)));
  });
  if (F0 <= 20) stopUnlocated(name, "no first reading in D21:D100");
  int H = 0;
  for (int i = 1; i <= 5 && F0 - i >= 1; ++i) {
    if (looksLikeLabel(t.value(F0 - i, 5))) {
      H = F0 - i;
      break;
    }
  }
  if (H == 0 && rs.InstrumentMake == InstrumentMake::Attom) H = F0 - 2;
  if (H == 0) stopUnlocated(name, "no channel label row above the first reading");
  rs.FirstDataRow = F0;
  rs.HeaderRow = H;

  const std::string dRange = "R" + str(F0) + "C4:R" + str(LastReadingRow()) + "C4";
  skip([&] { rs.SliceNum = static_cast<int>(detail::fnNumber(wf::count(t.range(dRange)))); });
  skip([&] { rs.TotalTime = Variant(detail::fnNumber(wf::max(t.range(dRange)))); });
  skip([&] {
    const double total = variantNumber(rs.TotalTime);
    if (total == 0) throw RunFailure("no reading time");
    rs.ReadingRate = readingRate(rs.SliceNum, total);
  });
  skip([&] { writeFormula(t, 18, 1, "=Count(" + dRange + ")"); });
  skip([&] { writeFormula(t, 18, 2, "=Max(" + dRange + ")"); });

  int n = 0;
  const auto countLabels = [&](int row) {
    return static_cast<int>(detail::fnNumber(wf::counta(t.cells(row, 5, row, kLabelScanLastCol))));
  };
  skip([&] {
    if (frame::isotopeRatioType()) {
      for (int c = 5; c <= 25; ++c) {
        if (variantText(t.value(H, c)).size() > 7) {
          n = c - 5;
          return;
        }
      }
      n = countLabels(H);
    } else {
      n = countLabels(H);
      const int below = countLabels(H + 1);
      if (below != 0 && below != n) n = below;
    }
  });
  rs.IsotopeNum = n;
  const int E = rs.RatioNum;
  rs.DataColNum = n + E;
  const int S = rs.SliceNum;
  // The last reading row: F0 + S - 1, which is H + S when the labels stand
  // right above the first reading.
  const int L = F0 + S - 1;
  rs.LastDataRow = L;
  skip([&] { sheet::clear(t.cells(H, n + 5, std::max(L, H), n + 25)); });

  const int base = F0 - 1;  // position p stands for row base + p
  const std::string rate = singleText(rs.ReadingRate);

  // ---- 2. labels, criteria, D1/D2, the proposal, interval cells and rows -----
  const std::pair<const char*, const char*> labels[] = {
      {"A1", "Bg Ave(cps)"}, {"A2", "Sig-Bg(cps)"}, {"A4", "Bg 1 sigma"},      {"A5", "BgSTD"},
      {"A6", "BgNum"},       {"A7", "Sig 1 sigma"}, {"A8", "SigSTD"},          {"A9", "SigNum"},
      {"A10", "BGPeaks"},    {"B10", "Thresh (2sigma)"}, {"A11", "SigPeaks"}, {"B11", "Thresh (2sigma)"},
      {"A12", "SigFilterTimes"}, {"A14", "MaxSignal"}, {"A16", "SigStart"},    {"A17", "SigEnd"},
      {"D14", "BgSig"},      {"D16", "Sig"}};
  for (const auto& [cell, text] : labels) skip([&] { t.range(cell).setValue(Value(text)); });
  skip([&] { t.setValue(15, 4, Value(1)); });
  skip([&] { t.setValue(17, 4, Value(3)); });
  skip([&] { t.setValue(H, 1, Value("Integral")); });
  skip([&] { t.setValue(H, 2, Value("BgSig")); });
  skip([&] { t.setValue(H, 3, Value("Sig")); });
  skip([&] { writeFormula(t, 1, 4, "=LARGE(R" + str(F0) + "C5:R" + str(L) + "C" + str(n + 4) + ",1)"); });
  const std::string is = frame::quotedRef(CellId::InternalStdIndex);
  const std::string d2 = "=IF(" + is + "=\"\",1,INDEX(RC5:RC" + str(n + 5) + ",," + is + "))";
  skip([&] { writeFormula(t, 2, 4, d2); });

  skip([&] { SetDefaultIntegrateInterval(name, 0); });

  // The signal end: the start plus the run's integration length, but never
  // beyond the sheet's own last reading (A18, its reading count): the length
  // is the run's, the sheet may hold fewer readings or rise later.
  // Nor beyond the end of its own ablation (C18, the proposal's): a fixed length
  // longer than the ablation would integrate the washout and the gas blank.
  const std::string fixedEnd =
      "MIN(int(" + frame::quotedRef(CellId::FixedIntegrationTime) + "*" + rate + ")+R16C3,R18C1,R18C3)";
  const std::string fixedOn = frame::quotedRef(CellId::FixedInterval);
  skip([&] { writeFormula(t, 16, 2, "=R14C2"); });
  skip([&] { writeFormula(t, 17, 2, "=" + fixedEnd); });
  skip([&] { writeFormula(t, 16, 3, "=IF(" + fixedOn + "=\"\",R16C2,R14C2)"); });
  skip([&] { writeFormula(t, 17, 3, "=IF(" + fixedOn + "=\"\",R17C2," + fixedEnd + ")"); });
  skip([&] { writeFormula(t, H - 2, 2, "=R14C3+" + str(base)); });
  skip([&] { writeFormula(t, H - 1, 2, "=R15C3+" + str(base)); });
  skip([&] { writeFormula(t, H - 2, 3, "=R16C3+" + str(base)); });
  skip([&] { writeFormula(t, H - 1, 3, "=R17C3+" + str(base)); });

  // ---- 3. the layout -----------------------------------------------------------
  const std::string hm1 = str(H - 1), hm2 = str(H - 2);
  const std::string colB2 = "=IF(RC5=\"\",\"\",IF(ROW()<=R" + hm1 + "C2,IF(ROW()>=R" + hm2 +
                            "C2,1,0),IF(ROW()<=R" + hm1 + "C1,IF(ROW()>=R" + hm2 + "C1,2,0),0)))";
  const auto secondCriteria = [&] {
    skip([&] { t.setValue(14, 5, Value("BgSig")); });
    skip([&] { t.setValue(15, 5, Value("2")); });
  };
  const bool ownBackgroundCells = detail::inclusionLayout() || detail::fractionFactorLayout();
  if (detail::inclusionLayout()) {
    const std::string labelsRow = q + "!R" + str(H) + "C5:" + q + "!R" + str(H) + "C" + str(n + 4);
    skip([&] { detail::writeCellFormula(CellId::HostRatioNumeratorIndex, "=Match(R81C8," + labelsRow + ",0)"); });
    skip([&] { detail::writeCellFormula(CellId::HostRatioDenominatorIndex, "=Match(R81C10," + labelsRow + ",0)"); });
    for (const auto& [cell, text] : {std::pair{"A2", "Host-Bg(cps)"}, {"A3", "Mixed-Bg(cps)"},
                                     {"A6", "Mixed 1 sigma"}, {"A7", "Host 1 sigma"}})
      skip([&] { t.range(cell).setValue(Value(text)); });
    secondCriteria();
    skip([&] { writeFormula(t, H - 2, 1, "=R[1]C2+2"); });
    skip([&] { writeFormula(t, H - 1, 1, "=R[-1]C3-2"); });
    skip([&] { writeFormula(t, F0, 2, L, 2, colB2); });
  } else if (detail::fractionFactorLayout()) {
    skip([&] { writeFormula(t, 3, 4, d2); });
    for (const auto& [cell, text] : {std::pair{"A2", "First Half"}, {"A3", "Last Half"}, {"A5", "Fract.Factor"},
                                     {"A6", "First half 1 sigma"}, {"A7", "Last half 1 sigma"}})
      skip([&] { t.range(cell).setValue(Value(text)); });
    secondCriteria();
    skip([&] { writeFormula(t, H - 2, 1, "=R16C3+" + str(base)); });
    skip([&] { writeFormula(t, H - 1, 1, "=int(R16C3+(R17C3-R16C3)/2)+" + str(base)); });
    skip([&] { writeFormula(t, H - 2, 3, "=R[1]C1+1"); });
    skip([&] { writeFormula(t, H - 1, 3, "=R[-1]C+int((R17C3-R16C3)/2)"); });
    skip([&] {
      const double half = detail::fnNumber(t.value(H - 1, 3)) - detail::fnNumber(t.value(H - 2, 3)) + 1;
      detail::writeCellValue(CellId::HalfSignalReadings, Value(half));
    });
    skip([&] { writeFormula(t, F0, 2, L, 2, colB2); });
  } else {
    skip([&] {
      writeFormula(t, F0, 2, L, 2,
                   "=IF(RC4=\"\",\"\",IF(ROW()<=R" + hm1 + "C2,IF(ROW()>=R" + hm2 + "C2,1,0),0))");
    });
  }
  if (ownBackgroundCells) {
    // The background deviation and count of these layouts (rows 5 and 6 hold
    // the layout's own quantities).
    skip([&] { t.setValue(19, 1, Value("BgSTD")); });
    skip([&] { t.setValue(20, 1, Value("BgNum")); });
  }
  skip([&] {
    writeFormula(t, F0, 3, L, 3, "=IF(RC4=\"\",\"\",IF(ROW()<=R" + hm1 + "C3,IF(ROW()>=R" + hm2 + "C3,3,0),0))");
  });

  // ---- 4. C1 and the chart band ------------------------------------------------
  const InstrumentMake make = rs.InstrumentMake;
  const bool nuOrNeptune = make == InstrumentMake::NuPlasma || make == InstrumentMake::Neptune;
  if (!nuOrNeptune) {
    skip([&] {
      const sheet::Range block = t.cells(F0, 5, L, n + 4);
      const int k0 = 1 + static_cast<int>(detail::fnNumber(wf::countif(block, 0)));
      for (int k = k0; k <= k0 + 50; ++k) {
        const Value v = wf::small(block, k);
        if (v.isNumber() && v.number() > 0) {
          t.setValue(1, 3, v);
          break;
        }
      }
    });
  } else {
    skip([&] { t.setValue(1, 3, Value(detail::fnNumber(wf::min(t.cells(F0, 5, F0 + 5, n + 4))))); });
  }
  const std::string band = str(rs.IntBandFactor);
  const std::string low = nuOrNeptune ? "R1C3" : "ABS(R1C3)/5";
  skip([&] {
    writeFormula(t, F0, 1, L, 1,
                 "=IF(RC4=\"\",\"\",IF(RC2+RC3=1,0.5*R1C4,IF(RC2+RC3=2,R1C4,IF(RC2+RC3=3," + band +
                     "* R1C4," + low + "))))");
  });

  // ---- 5. the isotope-system columns --------------------------------------------
  bool typeKept = true;
  if (rs.ProDataType != "LaserElementContent" && rs.ProDataType != "CalFractFactor") {
    typeKept = WriteIsotopeSystemColumns(t);
  }

  if (typeKept) {
    // ---- 6. reference cells of "Information" and "Calculation" -----------------
    const std::string& type = rs.ProDataType;
    const int N = rs.AnalysisNum;
    if (type == "SrIsoRatio" || type == "OsIsoRatio") {
      skip([&] { detail::writeCellValue(CellId::InterfMethod, Value("CR")); });
      skip([&] {
        detail::writeCellFormula(CellId::InterfRefValue,
                                 "=IF(R52C4=\"\",\"\",INDEX('R.V.'!R120C5:R160C5,MATCH(R52C4&\"_Ref\",'R.V.'!R120C3:R160C3,0)))");
      });
      skip([&] {
        writeFormula(detail::sheetNamed("Calculation"), 3, n + 2 * E + 6, "=" + frame::quotedRef(CellId::InterfStdName));
      });
    }
    if (type == "SrIsoRatio" || type == "NdIsoRatio" || type == "HfIsoRatio" || type == "OsIsoRatio") {
      const std::string crit = "'Calculation'!R4C3:R" + str(N + 3) + "C3";
      skip([&] {
        detail::writeCellFormula(CellId::FFStdMean1,
                     "=AVERAGEIF(" + crit + ",R92C,'Calculation'!R4C" + str(n + E + 5) + ":R" + str(N + 3) + "C" +
                         str(n + E + 5) + ")");
      });
      skip([&] {
        detail::writeCellFormula(CellId::FFStdMean2,
                     "=AVERAGEIF(" + crit + ",R92C,'Calculation'!R4C" + str(n + E + 6) + ":R" + str(N + 3) + "C" +
                         str(n + E + 6) + ")");
      });
    }
    // ---- 7. integration columns ------------------------------------------------
    if (rs.ProDataType != "LaserElementContent") skip([&] { WriteIntegralColumns(t); });
  }

  // ---- 8. the run's counts in "Information" ------------------------------------
  skip([&] {
    sheet::Sheet& info = detail::sheetNamed("Information");
    const auto put = [&](CellId id, const Value& v) {
      skip([&] { info.setValue(frame::frameCell(id).row, frame::frameCell(id).col, v); });
    };
    put(CellId::IsotopeNum, Value(n));
    put(CellId::ProDataType, Value(rs.ProDataType));
    put(CellId::HeaderRow, Value(H));
    put(CellId::ReadingRate, Value(std::stod(rate)));
    put(CellId::TotalTime, rs.TotalTime);
  });
}

}  // namespace peltrix::analysis
