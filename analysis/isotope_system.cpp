// The isotope-ratio columns of the calculation types: the dispatch of the
// template builder to the block of the run's isotope system.
#include "analysis/analysis_sheets.h"
#include "analysis/isotope_columns.h"

namespace peltrix::analysis::detail {

bool writeIsotopeSystemColumns(frame::AnalysisSheet& templateSheet, const IsotopeInputs& in, IsotopeResult& out) {
  const std::string& type = in.proDataType;
  iso::Block b(templateSheet, in, out);
  if (type == "LaserIsotopeAge" || type == "PbIsoRatio") return iso::WriteUThPbColumns(b);
  if (type == "LiIsoRatio") {
    iso::WriteLiColumns(b);
  } else if (type == "SrIsoRatio" || type == "OsIsoRatio" || type == "NdIsoRatio" || type == "HfIsoRatio") {
    iso::WriteSchemeColumns(b, type);
  }
  return true;
}

}  // namespace peltrix::analysis::detail
