#include "calibration/host_correction.h"

#include <string>

#include "common/variant.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/sheet_cells.h"
#include "sheet/workbook.h"

namespace peltrix::calibration::drift {

using sheet::Sheet;
using enum frame::CellId;
using frame::fx;
using frame::putFormula;
using frame::ref;
namespace cc = frame::calculation_columns;

int writeHostCorrection(Sheet& calc, const frame::RunGeometry& g, const std::function<void(long long)>& subBlock) {
  const std::int32_t lastCol = g.lastChannelCol();
  const std::int32_t kd = g.calcCorrectedOffset + 3 * g.BO + 2;
  calc.setValue(kd, 1, Variant("Host-corrected inclusion (Mix-Host*F)"));
  calc.setValue(g.calcCorrectedOffset, 1, Variant("Time-drift corrected host (=Mea.*Cal.Coef.)"));
  // The host-subtraction cells of "Information": the host analysis, the
  // method, and the two elements of the host ratio with their positions.
  const std::string host = ref(HostAnalysis), method = ref(HostSubtractionMethod);
  const std::string upper = ref(HostRatioNumerator), upperAt = ref(HostRatioNumeratorIndex);
  const std::string lower = ref(HostRatioDenominator), lowerAt = ref(HostRatioDenominatorIndex);
  putFormula(calc, kd, 5, kd, lastCol,
             fx("=IF({}=\"\",0,INDEX({}:{},{},0))", host, frame::rowOffsetR1C1(1 - 3 * g.BO),
                frame::rowOffsetR1C1(-(2 * g.BO + 2)), host));
  const std::int32_t P = g.calcCorrectedOffset - 1;
  const std::int32_t h = frame::analysis_columns::kHeaderRow - kd;
  // The host proportion F of analysis i: "Information" row 100 + i, in the
  // column of its own beside the active-analysis marker.
  const std::string F = frame::analysisRef(frame::inclusion_columns::kHostProportion, h);
  // The corrected mixture less F times the host's signal (the analysis' own, or
  // the host analysis' of the Kd row), not below 0.
  const std::string correctedMixture = frame::rowOffsetR1C1(-P) + "*" + frame::rowOffsetR1C1(-4 * g.BO);
  const auto lessHost = [&](const std::string& hostSignal) {
    const std::string net = correctedMixture + "-" + hostSignal + "*" + F;
    return "IF(" + net + "<0,0," + net + ")";
  };
  putFormula(calc, kd + 1, 5, g.calcCorrectedOffset + 4 * g.BO - 2, lastCol,
             fx("=IF({}=\"\",{},{})", host, lessHost(frame::rowOffsetR1C1(-3 * g.BO)), lessHost(frame::rowR1C1(kd))));
  subBlock(4);
  subBlock(5);
  // The partition coefficients (host/inclusion) of the two host-subtraction
  // elements: the own host signal over the inclusion's signal. The corrected
  // signal is the inclusion's share (1 - F) of the mixture, so it is divided
  // by 1 - F to give the inclusion's own signal.
  namespace kc = frame::kd_columns;
  const std::int32_t first = cc::kFirstChannel;
  const std::string own = frame::colsR1C1(first, lastCol);
  const std::string mixture =
      frame::r1c1(frame::rowOffset(-3 * g.BO), frame::atCol(first), frame::rowOffset(-3 * g.BO), frame::atCol(lastCol));
  putFormula(calc, kd + 1, kc::kUpperPartition, kd + g.N, kc::kUpperPartition,
             "=IF(" + upper + "=0,1,Index(" + mixture + ",," + upperAt + ")*(1-" + F + ")/Index(" + own + ",," +
                 upperAt + "))");
  putFormula(calc, kd + 1, kc::kLowerPartition, kd + g.N, kc::kLowerPartition,
             "=IF(" + lower + "=0,1,Index(" + mixture + ",," + lowerAt + ")*(1-" + F + ")/Index(" + own + ",," +
                 lowerAt + "))");
  putFormula(calc, kd + 1, kc::kKd, kd + g.N, kc::kKd,
             "=IF(" + method + "=\"Kd(Fe/Mg)\"," + frame::colR1C1(kc::kUpperPartition) + "/" +
                 frame::colR1C1(kc::kLowerPartition) + ",INDEX(" + own + ",," + upperAt + ")/IF(" + host +
                 "=\"\",INDEX(" + mixture + ",," + upperAt + "),INDEX(" + frame::areaR1C1(kd, first, kd, lastCol) +
                 ",," + upperAt + ")))");
  return kd;
}

}  // namespace peltrix::calibration::drift
