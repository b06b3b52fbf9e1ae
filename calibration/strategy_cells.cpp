#include "calibration/strategy_cells.h"

#include <optional>
#include <stdexcept>

#include "common/run_state.h"
#include "frame/cell_map.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::calibration {

namespace {

using frame::CellId;

sheet::Workbook& runWorkbook() {
  if (run().ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook");
  return *run().ExcelBook;
}

}  // namespace

std::string normalizationCodeOf(const std::string& tag) {
  if (tag == kTagAllComponents) return "AYCF";
  if (tag == kTagInternalStandard) return "ESIS";
  if (tag == kTagSimple) return "SEC";
  return "";
}

void setCalibrationStrategy(const std::string& tag, const std::string& elementLabel, int elementIndex) {
  RunState& rs = run();
  sheet::Workbook& wb = runWorkbook();
  frame::writeCell(wb, CellId::CalibrationStrategy, Variant(tag));
  frame::writeCell(wb, CellId::NormalizationCode, Variant(normalizationCodeOf(tag)));
  if (tag == kTagSimple || elementLabel.empty()) {
    for (const CellId id : {CellId::InternalStandard, CellId::InternalStdIndex, CellId::InternalStdSpare})
      frame::clearCell(wb, id);
    rs.InternalStandard = Variant("");
    rs.InternalStdIndex.reset();
  } else {
    frame::writeCell(wb, CellId::InternalStandard, Variant(elementLabel));
    frame::writeCell(wb, CellId::InternalStdIndex, Variant(elementIndex));
    rs.InternalStandard = Variant(elementLabel);
    rs.InternalStdIndex = elementIndex;
  }
  rs.CalibrationStrategy = tag;
}

void loadCalibrationStrategy() {
  RunState& rs = run();
  sheet::Workbook& wb = runWorkbook();
  rs.CalibrationStrategy = variantText(frame::readCell(wb, CellId::CalibrationStrategy));
  rs.InternalStandard = frame::readCell(wb, CellId::InternalStandard);
  // An empty cell: no internal standard; a value is read as the steps have always taken it.
  const Variant index = frame::readCell(wb, CellId::InternalStdIndex);
  rs.InternalStdIndex = variantIsBlank(index) ? std::nullopt : std::optional<int>(static_cast<int>(variantNumber(index)));
}

}  // namespace peltrix::calibration
