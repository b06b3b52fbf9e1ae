#include "results/reference_check.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/run_types.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/summary_cells.h"
#include "results/internal_standard_checks.h"
#include "sheet/workbook.h"

namespace peltrix::results {

namespace {

namespace ac = frame::analysis_columns;

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string shortNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

// How a material is named in the notice and in "Report": " (QC)", " (calibrant)".
std::string roleText(const ReferenceDeviation& d) {
  return d.qc ? " (QC)" : d.calibrant ? " (calibrant)" : "";
}

// The rows of "R.V." that hold the reference materials' values (names in column 3).
constexpr int kFirstReferenceRow = 2, kLastReferenceRow = 50;

}  // namespace

namespace {

// The deviations of every material (the mean of its analyses).
std::vector<ReferenceDeviation> deviations(sheet::Workbook& wb, const SavedContentsRun& in) {
  std::vector<ReferenceDeviation> out;
  if (!in.elementContentRun) return out;
  sheet::Sheet* es = wb.sheet("ElementSummary");
  sheet::Sheet* info = wb.sheet("Information");
  sheet::Sheet* rv = wb.sheet("R.V.");
  if (!es || !info || !rv) return out;
  const frame::RunGeometry& g = in.geometry;
  if (g.N < 1 || g.n < 1 || g.summaryValueRow < 1) return out;
  if (in.calculate) in.calculate();

  std::map<std::string, int> referenceRow;  // by the name in capitals
  for (int r = kFirstReferenceRow; r <= kLastReferenceRow; ++r) {
    const std::string name = rv->text(r, 3);
    if (!name.empty()) referenceRow.emplace(upper(name), r);
  }
  const std::string qc = upper(in.qcName);

  // The analyses of each material held against its values, in the order first measured.
  struct Material {
    std::string name;
    bool qc = false;
    bool calibrant = false;
    int row = 0;
    std::vector<int> analyses;
  };
  std::vector<Material> materials;
  for (int a = 1; a <= g.N; ++a) {
    const std::string sample = info->text(frame::analysisRow(a), ac::kSampleName);
    const auto ref = referenceRow.find(upper(sample));
    if (ref == referenceRow.end()) continue;
    const bool isQC = !qc.empty() && upper(sample) == qc;
    const bool standard = markedStandardKind(info->text(frame::analysisRow(a), ac::kMarker)) == StandardKind::Element;
    auto m = std::find_if(materials.begin(), materials.end(), [&](const Material& x) { return x.row == ref->second; });
    if (m == materials.end())
      m = materials.insert(materials.end(), Material{sample, isQC, !isQC && standard, ref->second, {}});
    m->analyses.push_back(a);
  }

  for (const Material& m : materials)
    for (int c = 5; c <= g.lastChannelCol(); ++c) {
      const sheet::Value given = rv->value(m.row, c);
      if (!given.isNumber() || !(given.number() > 0)) continue;
      // Trace elements stand in µg/g of the element, majors in wt% of their compound (K: compound per element).
      const bool trace = upper(es->text(frame::summary_rows::kClassRow, c)) == "TRACE";
      const sheet::Value k = es->value(frame::summary_rows::kKValueRow, c);
      if (!trace && !(k.isNumber() && k.number() > 0)) continue;
      double sum = 0, variance = 0;
      int count = 0;
      for (int a : m.analyses) {
        const sheet::Value v = es->value(g.summaryValueRow + a - 1, c);
        if (!v.isNumber() || !std::isfinite(v.number())) continue;
        const double scale = trace ? 1 : 10000 / k.number();
        sum += v.number() * scale;
        if (const sheet::Value u = es->value(g.summaryUncertRow + a - 1, c); u.isNumber() && std::isfinite(u.number()))
          variance += u.number() * scale * u.number() * scale;
        ++count;
      }
      if (count == 0) continue;
      const double found = sum / count;
      if (std::fabs(found / given.number() - 1) <= kReferenceTolerance) continue;
      // Within twice the counting uncertainty of the mean (a content near the
      // detection limit): no deviation the analyses can show.
      if (std::fabs(found - given.number()) <= 2 * std::sqrt(variance) / count) continue;
      // Named by its isotope: an element measured on two channels is listed once for each.
      out.push_back({m.name, m.qc, m.calibrant, count,
                     es->text(frame::summary_rows::kSymbolRow, c) + es->text(frame::summary_rows::kChannelRow, c), found,
                     given.number()});
    }
  return out;
}

}  // namespace

std::vector<ReferenceDeviation> ReferenceDeviations(sheet::Workbook& wb, const SavedContentsRun& in) {
  return deviations(wb, in);
}

std::string QCNotice(sheet::Workbook& wb, const SavedContentsRun& in, const std::vector<ReferenceDeviation>& deviations) {
  std::string details;
  for (const ReferenceDeviation& d : deviations)
    if (d.qc)
      details += (details.empty() ? " " : "; ") + d.isotope + ": obtained " + shortNumber(d.found) + " µg/g" +
                 (d.analyses > 1 ? " (mean of " + std::to_string(d.analyses) + " analyses)" : "") + ", reference " +
                 shortNumber(d.reference) + " µg/g (" + shortNumber(d.found / d.reference) + " times)";
  if (details.empty()) return {};
  // The QC's analyses, by name.
  std::string names;
  if (sheet::Sheet* info = wb.sheet("Information")) {
    const std::string qc = upper(in.qcName);
    for (int a = 1; a <= in.geometry.N; ++a)
      if (upper(info->text(frame::analysisRow(a), ac::kSampleName)) == qc)
        names += (names.empty() ? "" : ", ") + info->text(frame::analysisRow(a), ac::kSheetName);
  }
  return "Some elements of QC (" + names + ") could be wrong! Please check the integration interval of " + names +
         " later." + details + ".";
}

std::string ReferenceDeviationNotice(const std::vector<ReferenceDeviation>& deviations) {
  std::string text = "Reference materials of this run lie more than 20 % from their reference values "
                     "(found / reference, mean of their analyses):";
  const std::size_t shown = std::min<std::size_t>(deviations.size(), 30);
  for (std::size_t k = 0; k < shown; ++k) {
    const ReferenceDeviation& d = deviations[k];
    text += "\n  " + d.material + roleText(d) + ", " + d.isotope + ": " + shortNumber(d.found) + " / " +
            shortNumber(d.reference) + " µg/g = " + shortNumber(d.found / d.reference);
  }
  if (shown < deviations.size()) text += "\n  … and " + std::to_string(deviations.size() - shown) + " more";
  return text + "\nPlease check the calibration, the internal standard and the intervals of these analyses.";
}

void WriteReferenceDeviations(sheet::Workbook& wb, const std::vector<ReferenceDeviation>& deviations) {
  sheet::Sheet* report = wb.sheet("Report");
  if (!report) return;
  // The block of an earlier save: from its heading down (with the block of
  // contents beyond the whole sample that the save writes after it).
  const sheet::CellRect used = report->usedRange();
  for (int r = std::max(1, used.row1); r <= used.row2; ++r)
    if (report->text(r, 2) == kReferenceCheckHeading || report->text(r, 2) == kContentsBeyondTheWholeHeading) {
      report->cells(r, 1, used.row2, std::max(used.col2, 2)).clearContents();
      break;
    }
  if (deviations.empty()) return;
  const int top = report->usedRange().row2 + 2;
  report->setValue(top, 2, sheet::Value(kReferenceCheckHeading));
  for (std::size_t k = 0; k < deviations.size(); ++k) {
    const ReferenceDeviation& d = deviations[k];
    const int r = top + 1 + static_cast<int>(k);
    report->setValue(r, 2, sheet::Value(d.material + roleText(d)));
    report->setValue(r, 3, sheet::Value(d.isotope));
    report->setValue(r, 4, sheet::Value(d.found));
    report->setValue(r, 5, sheet::Value(d.reference));
    report->setValue(r, 6, sheet::Value(d.found / d.reference));
  }
}

}  // namespace peltrix::results
