#include "calibration/strategy_cells.h"

#include <optional>
#include <stdexcept>

#include "frame/cell_map.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::calibration {

using frame::CellId;

std::string normalizationCodeOf(const std::string& tag) {
  if (tag == kTagAllComponents) return "AYCF";
  if (tag == kTagInternalStandard) return "ESIS";
  if (tag == kTagSimple) return "SEC";
  return "";
}

StrategyCells writeCalibrationStrategy(sheet::Workbook& wb, const std::string& tag, const std::string& elementLabel,
                                       int elementIndex) {
  StrategyCells cells;
  frame::writeCell(wb, CellId::CalibrationStrategy, Variant(tag));
  frame::writeCell(wb, CellId::NormalizationCode, Variant(normalizationCodeOf(tag)));
  if (tag == kTagSimple || elementLabel.empty()) {
    for (const CellId id : {CellId::InternalStandard, CellId::InternalStdIndex, CellId::InternalStdSpare})
      frame::clearCell(wb, id);
    cells.internalStandard = Variant("");
  } else {
    frame::writeCell(wb, CellId::InternalStandard, Variant(elementLabel));
    frame::writeCell(wb, CellId::InternalStdIndex, Variant(elementIndex));
    cells.internalStandard = Variant(elementLabel);
    cells.internalStdIndex = elementIndex;
  }
  cells.strategy = tag;
  return cells;
}

StrategyCells readCalibrationStrategy(sheet::Workbook& wb) {
  StrategyCells cells;
  cells.strategy = variantText(frame::readCell(wb, CellId::CalibrationStrategy));
  cells.internalStandard = frame::readCell(wb, CellId::InternalStandard);
  // An empty cell: no internal standard; a value is read as the steps have always taken it.
  const Variant index = frame::readCell(wb, CellId::InternalStdIndex);
  cells.internalStdIndex =
      variantIsBlank(index) ? std::nullopt : std::optional<int>(static_cast<int>(variantNumber(index)));
  return cells;
}

}  // namespace peltrix::calibration
