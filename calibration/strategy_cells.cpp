/*
 * Writes the calibration strategy into its cells of the calculation workbook and reads it back. A
 * strategy's tag and normalisation code are always written. The element cells are either filled
 * from the chosen label and index or emptied. readCalibrationStrategy rebuilds the same
 * StrategyCells from whatever the cells hold.
 */
#include "calibration/strategy_cells.h"

#include <optional>
#include <stdexcept>

#include "frame/cell_map.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::calibration {

using frame::CellId;

std::string normalizationCodeOf(peltrix::CalibrationStrategy strategy) {
  switch (strategy) {
    case CalibrationStrategy::AllComponents: return "AYCF";
    case CalibrationStrategy::InternalStandard: return "ESIS";
    case CalibrationStrategy::Simple: return "SEC";
    case CalibrationStrategy::None: break;
  }
  // None, and any value outside the listed cases, writes an empty code.
  return "";
}

StrategyCells writeCalibrationStrategy(sheet::Workbook& wb, peltrix::CalibrationStrategy strategy,
                                       const std::string& elementLabel, int elementIndex) {
  StrategyCells cells;
  frame::writeCell(wb, CellId::CalibrationStrategy, Variant(std::string(kindText(strategy))));
  frame::writeCell(wb, CellId::NormalizationCode, Variant(normalizationCodeOf(strategy)));
  // The plain strategy, or any strategy given no element label, empties all three element cells.
  // internalStdIndex then stays empty in the returned state.
  if (strategy == CalibrationStrategy::Simple || elementLabel.empty()) {
    for (const CellId id : {CellId::InternalStandard, CellId::InternalStdIndex, CellId::InternalStdSpare})
      frame::clearCell(wb, id);
    cells.internalStandard.clear();
  } else {
    // Only the label and index are written here; the spare cell keeps whatever it held.
    frame::writeCell(wb, CellId::InternalStandard, Variant(elementLabel));
    frame::writeCell(wb, CellId::InternalStdIndex, Variant(elementIndex));
    cells.internalStandard = elementLabel;
    cells.internalStdIndex = elementIndex;
  }
  cells.strategy = strategy;
  return cells;
}

peltrix::CalibrationStrategy strategyInCell(sheet::Workbook& wb) {
  return kindFrom<peltrix::CalibrationStrategy>(frame::readCell(wb, CellId::CalibrationStrategy),
                                       "cell " + frame::a1(CellId::CalibrationStrategy) + " of \"Information\"");
}

StrategyCells readCalibrationStrategy(sheet::Workbook& wb) {
  StrategyCells cells;
  cells.strategy = strategyInCell(wb);
  cells.internalStandard = variantText(frame::readCell(wb, CellId::InternalStandard));
  // An empty cell: no internal standard; a value is read as the steps have always taken it.
  const Variant index = frame::readCell(wb, CellId::InternalStdIndex);
  // A stored number is truncated toward zero: 3.7 reads back as index 3.
  cells.internalStdIndex =
      variantIsBlank(index) ? std::nullopt : std::optional<int>(static_cast<int>(variantNumber(index)));
  return cells;
}

}  // namespace peltrix::calibration
