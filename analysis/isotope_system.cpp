// The isotope-ratio columns of the calculation types: the dispatch of the
// template builder to the block of the run's isotope system.
#include "analysis/isotope_systems.h"

#include "analysis/analysis_sheets.h"
#include "analysis/isotope_columns.h"

namespace peltrix::analysis {

bool writeIsotopeSystemColumns(frame::AnalysisSheet& templateSheet, const IsotopeInputs& in, IsotopeResult& out) {
  const peltrix::ProDataType type = in.proDataType;
  iso::Block b(templateSheet, in, out);
  if (type == ProDataType::LaserIsotopeAge || type == ProDataType::PbIsoRatio) return iso::WriteUThPbColumns(b);
  if (type == ProDataType::LiIsoRatio) {
    iso::WriteLiColumns(b);
  } else if (type == ProDataType::SrIsoRatio || type == ProDataType::OsIsoRatio || type == ProDataType::NdIsoRatio || type == ProDataType::HfIsoRatio) {
    iso::WriteSchemeColumns(b, type);
  }
  return true;
}

}  // namespace peltrix::analysis
