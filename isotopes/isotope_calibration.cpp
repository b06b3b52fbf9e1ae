#include "isotopes/isotope_calibration.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/thresholds.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/reference_cells.h"
#include "frame/run_notes.h"
#include "frame/sheet_cells.h"
#include "import/standards.h"
#include "isotopes/common_pb.h"
#include "results/isotope_ratios.h"
#include "results/sheet_access.h"
#include "results/uthpb_ages.h"
#include "sheet/workbook.h"
#include "sheet/worksheet_function.h"

namespace peltrix::isotopes {

// The fixed cells of "Information" that the formulas refer to.
using enum frame::CellId;
using frame::ref;

using frame::fx;
using frame::num;
using frame::putFormula;
using frame::putValue;
using sheet::Sheet;
namespace wf = sheet::worksheet_function;
using results::i32;

namespace {

// "Calculation": the analyses from row 4, their number (A) and kind (C).
constexpr std::int32_t kFirstRow = frame::calculation_rows::kFirstAnalysisRow;
constexpr std::int32_t kNumberColumn = frame::calculation_columns::kNumber;
constexpr std::int32_t kKindColumn = frame::calculation_columns::kKind;

// The line of the formula's column through the rows a and b of a bracket, at
// the analysis' number.
std::string bracketLine(long long a, long long b) {
  return "FORECAST(" + frame::colR1C1(kNumberColumn) + "," + frame::rowsR1C1(i32(a), i32(b)) + "," +
         frame::areaR1C1(i32(a), kNumberColumn, i32(b), kNumberColumn) + ")";
}

// The calibration at work: its workbook, what it was given, the table of the
// isotope standards as it goes (use flags cleared) and what it leaves for the run.
struct Calibration {
  sheet::Workbook& book;
  const IsotopeCalibrationInputs& in;
  IsotopeCalibrationResult& out;
  StandardTable<IsoStdEntry> table;

  Talk& talk() const { return *in.talk; }
  // The name of analysis a (1-based); "" beyond the run's analyses.
  std::string analysisName(long long a) const {
    return a >= 1 && a <= analyses() ? in.analysisNames[static_cast<std::size_t>(a - 1)] : std::string();
  }
  // Whether analysis a is never corrected for common Pb (an element reference material).
  bool commonPbExcluded(long long a) const {
    return a >= 1 && a <= static_cast<long long>(in.commonPbExcluded.size()) &&
           in.commonPbExcluded[static_cast<std::size_t>(a - 1)];
  }
  bool askYes(const std::string& question) const { return in.talk->yes(question, in.messageTitle); }
  Sheet* rv() const { return book.sheet("R.V."); }
  long long analyses() const { return static_cast<long long>(in.analysisNames.size()); }
  // The sheet of analysis a (1-based); null without one.
  Sheet* analysisSheet(long long a) const {
    if (a < 1 || a > analyses()) return nullptr;
    return book.sheet(in.analysisNames[static_cast<std::size_t>(a - 1)]);
  }
  CommonPbSheets commonPb() const {
    return {&book, in.geometry, in.analysisNames.empty() ? std::string() : in.analysisNames.front()};
  }
};

// One used analysis of the material in the isotope QC list, with the block-0
// row of the first analysis of its group (a run of consecutive used analyses,
// whose list rows all hold the group's mean).
struct ListEntry {
  long long analysis = 0;
  long long row = 0;
  long long group = 0;
};

// The isotope reference table in "R.V.": a line a row, its system in column
// A, its key in column C, the value of ratio k in column 4 + k.
namespace iso_rows = frame::reference_rows;
namespace iso_cols = frame::reference_columns;

// The row of the table's line of `key` (0: none).
std::int32_t referenceLineOf(Sheet* rv, const std::string& key) {
  if (rv == nullptr || key.empty()) return 0;
  for (std::int32_t r = iso_rows::kIsotopeReference.first; r <= iso_rows::kIsotopeReference.last; ++r)
    if (rv->text(r, iso_cols::kMaterialName) == key) return r;
  return 0;
}

Variant referenceTableValue(Sheet* rv, const std::string& key, int k) {
  const std::int32_t r = k >= 1 ? referenceLineOf(rv, key) : 0;
  return r == 0 ? Variant() : rv->value(r, iso_cols::kRatioBase + k);
}

bool positive(const Variant& v) { return v.isNumber() && v.number() > 0; }

// Whether the isotope reference table gives ratio k for a material of the
// system `system`: a reference value of any of them.
bool tableGivesRatio(Sheet* rv, std::string_view system, int k) {
  if (rv == nullptr) return false;
  for (std::int32_t r = iso_rows::kIsotopeReference.first; r <= iso_rows::kIsotopeReference.last; ++r)
    if (sheet::textEqualsIgnoreCase(rv->text(r, iso_cols::kIsotopeSystem), system) &&
        rv->text(r, iso_cols::kMaterialName).ends_with("_Ref") && positive(rv->value(r, iso_cols::kRatioBase + k)))
      return true;
  return false;
}

// The name of a ratio column of "Calculation", or "column N".
std::string ratioLabel(Sheet& calc, long long col) {
  const std::string label = calc.text(frame::calculation_rows::kSymbolRow, i32(col));
  return label.empty() ? "column " + std::to_string(col) : label;
}

// The run's isotope reference file, as messages name it.
std::string referenceFileName(const Calibration& c) {
  return c.in.isotopeRatioFile.empty() ? std::string("the isotope reference file") : c.in.isotopeRatioFile + ".csv";
}

std::string listed(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i)
    list += (i == 0 ? "" : (i + 1 == names.size() ? " and " : ", ")) + names[i];
  return list;
}

// What the question about a missing material decided: found (possibly the
// run's first material), continue without one, declined, or no material to
// take (already said).
enum class MissingMaterial { Found, Continue, Stop, Unavailable };

// The material in force has no analysis in the run: the question whether to
// use the run's first isotope reference material instead, or to continue
// without one. The names are counted literally, as the standards bookkeeping
// counts them. Stop: the analyst declined.
MissingMaterial resolveMissingMaterial(Calibration& c, Sheet& info, long long N) {
  if (c.out.materialAnalyses != 0) return MissingMaterial::Found;
  const std::string wanted = c.out.material;
  const std::string first = c.table(1, 1).name;
  if (first.empty()) {
    // A run that corrects its own mass bias needs the standard only once the analyst chooses it.
    if (const std::string ratio = OwnMassBiasRatio(c.in.calculationType); c.in.firstOfRun && !ratio.empty()) {
      const std::string note = "The " + std::string(kindText(c.in.isotopeSystem)) +
                               " isotope ratios are not calibrated against an isotope standard: the batch has no "
                               "analysis of " +
                               (wanted.empty() ? std::string("one") : wanted) + ". Each analysis is corrected for mass bias by its own " +
                               ratio + ".";
      frame::addRunNote(note);
      c.talk().notice(note, MsgStyle::OKWarning, c.in.messageTitle);
      return MissingMaterial::Continue;
    }
    return c.askYes("The selected standard (" + wanted +
                  ") for isotopic ratio correction was not found! Would you like to continue?")
               ? MissingMaterial::Continue
               : MissingMaterial::Stop;
  }
  if (!c.askYes(wanted + " was not found! Would you like to use " + first +
              " as external standard for isotopic ratio correction?"))
    return MissingMaterial::Stop;
  const int count =
      N >= 1 ? import::countNamed(info, 101, 2, static_cast<int>(100 + N), 2, first, c.in.materials()) : 0;
  c.out.material = first;
  c.out.materialAnalyses = static_cast<int>(count);
  frame::writeCell(info, QCIsotopeName, Variant(first));
  frame::writeCell(info, InterfStdName, Variant(first));
  if (count > 0) return MissingMaterial::Found;
  // The table names the material but the analysis list does not: asking again
  // would ask the same question for ever.
  c.talk().notice(first + " has no analysis in the analysis list either: the isotope ratios are not calibrated "
                          "against an isotope reference material and stay as measured.",
                  MsgStyle::OKWarning, c.in.messageTitle);
  return MissingMaterial::Unavailable;
}

// The ratio columns (corrected against the certified values) whose reference
// value the isotope reference table lacks for the material in force, named in
// one message. A U-Th-Pb column the table gives no material of the system a
// value for stays empty in every run on that table: no notice of this run,
// but a note of "Report" (kept once for the run).
void reportMissingReferenceValues(Calibration& c, Sheet& calc, long long D, long long n, long long R,
                                  const std::vector<std::pair<std::string, std::string>>& rescued = {}) {
  std::vector<std::string> names, empty, ofTable;
  std::string rescues;
  const bool ageRun = c.in.calculationType == ProDataType::LaserIsotopeAge;
  for (long long k = 0; k < R; ++k) {
    const auto col = i32(n + 5 + k);
    const std::string label = ratioLabel(calc, n + 5 + k);
    const auto r = std::find_if(rescued.begin(), rescued.end(), [&](const auto& x) { return x.first == label; });
    if (r != rescued.end()) {
      names.push_back(label);
      rescues += " " + label + (r->second == "Raw ratio" ? " keeps the measured ratios (\"Raw ratio\" in the Report)."
                                                          : " is calibrated against " + r->second.substr(9) +
                                                                " (\"" + r->second + "\" in the Report).");
      continue;
    }
    if (calc.text(i32(D + 2), col) == "NoEs") continue;  // the standard's own measured ratio serves
    if (positive(calc.value(i32(D + 3), col))) continue;
    if (ageRun && !tableGivesRatio(c.rv(), frame::kUPbSystem, static_cast<int>(k + 1))) {
      ofTable.push_back(label);
      continue;
    }
    names.push_back(label);
    empty.push_back(label);
  }
  if (!ofTable.empty()) {
    const bool one = ofTable.size() == 1;
    frame::addRunNote(listed(ofTable) + ": the isotope reference table (" + referenceFileName(c) +
                      ") gives no " + std::string(frame::kUPbSystem) + " reference material a value for " + (one ? "this ratio" : "these ratios") +
                      ", so " + (one ? "it is" : "they are") + " not calibrated and " +
                      (one ? "its column stays" : "their columns stay") + " empty.");
  }
  const std::string material = c.out.material;
  const std::string list = listed(names);
  const std::string key = material + "|" + list + "|" + rescues;
  if (names.empty() || key == c.out.lastReferenceWarning) return;
  c.out.lastReferenceWarning = key;
  if (!rescues.empty()) {
    // A U-Th-Pb run that calibrates a column against another material, or keeps it raw.
    c.talk().notice("The isotope reference table (" + referenceFileName(c) + ") has no reference value of " + material +
                        " for " + list + "." + rescues +
                        (empty.empty() ? std::string()
                                       : " " + listed(empty) + (empty.size() == 1 ? " cannot be calibrated and its column stays"
                                                                                  : " cannot be calibrated and their columns stay") +
                                             " empty."),
                    MsgStyle::OKWarning, c.in.messageTitle);
    return;
  }
  const bool one = names.size() == 1;
  // An isotope-ratio run keeps the measured ratios of such a column; a U-Th-Pb run leaves it empty.
  const std::string outcome = c.in.calculationType == ProDataType::LaserIsotopeAge
                                  ? (one ? "its column stays empty." : "their columns stay empty.")
                                  : (one ? "its column keeps the measured ratios." : "their columns keep the measured ratios.");
  c.talk().notice("The isotope reference table (" + referenceFileName(c) + ") has no reference value of " + material +
                      " for " + list + ": " + (one ? "this ratio cannot" : "these ratios cannot") +
                      " be calibrated against " + material + " and " + outcome,
                  MsgStyle::OKWarning, c.in.messageTitle);
}

// The run's first calibration in a Pb or Li run: the ratios have no mass-bias
// correction of their own, so where the isotope standard in force takes part
// with a reference value for a ratio, that ratio column starts calibrated on it
// (time-drift correction and external calibration); the others stay raw, and
// the run says so once, with what the analyst can do.
void calibrateRawRatiosByDefault(Calibration& c, Sheet& calc, const frame::RunGeometry& g, bool standardTakesPart) {
  const std::string material = c.out.material;
  std::vector<std::string> raw;
  bool calibrated = false;
  for (long long k = 1; k <= g.E; ++k) {
    if (standardTakesPart && positive(IsotopeReferenceValue(c.rv(), material, static_cast<int>(k)))) {
      for (const long long col : {g.n + 4 + k, g.D + 4 + k})
        calc.clearContents(sheet::CellRect{i32(g.calcDriftRow + 1), i32(col), i32(g.calcDriftRow + 2), i32(col)});
      calibrated = true;
    } else {
      raw.push_back(ratioLabel(calc, g.n + 4 + k));
    }
  }
  if (calibrated) c.out.standardMark = StandardMark::Calibrated;
  if (raw.empty()) return;
  const std::string system = std::string(kindText(c.in.isotopeSystem));
  const std::string file = referenceFileName(c);
  const std::string why =
      standardTakesPart
          ? material + ", the isotope standard of the run, has no reference value for " + listed(raw) + " in " + file
          : "the run has no analysis of an isotope standard of " + file + " (" + (material.empty() ? "none chosen" : material + " chosen") + ")";
  c.talk().notice("The " + system + " isotope ratios " + listed(raw) + " are saved raw, not corrected for mass bias: " + why +
                      ". The Report marks them \"raw\". To correct them, measure an isotope standard of " + file +
                      " in the batch (NIST SRM 981 for Pb, L-SVEC for Li), choose it in \"Isotope ratio setting\" of the "
                      "signal selection window and tick \"Time-drift correction\" and \"External calibration\".",
                  MsgStyle::OKWarning, c.in.messageTitle);
}

// Clears the use flag of analysis j of material s, in the table and in
// "Information" row 907, which a reopening reads back.
void clearUseFlag(Calibration& c, Sheet& info, int s, int j) {
  SetIsotopeStandardUseFlag(c.table, c.in.standardMaterials, info, s, j, false);
  c.out.leftOut.emplace_back(s, j);
}

// The signal window of analysis a, in readings: its sheet's signal end less
// its start, plus one (C16 and C17); 0 where the sheet has none.
int signalWindow(const Calibration& c, long long a) {
  Sheet* s = c.analysisSheet(a);
  if (s == nullptr) return 0;
  const Variant b = readCell(*s, frame::AnalysisCell::SignalStart), e = readCell(*s, frame::AnalysisCell::SignalEnd);
  return b.isNumber() && e.isNumber() && e.number() >= b.number() ? static_cast<int>(e.number() - b.number()) + 1 : 0;
}

// The run's first calibration against the material in force (table entry s)
// measures its analyses the way the unknowns are measured: an analysis whose
// signal window is shorter than kShortWindowShare (half) of the batch's median
// window, or (with `deviations`) whose ratio of the third column lies more than
// kIsotopeStandardDeviation (10 %) off the median of the material
// (common/thresholds.h), is left out of the calibration, with its comment and
// one message saying why; unless that would leave the material without an
// analysis (then they stay, and the message says so). Later calibrations keep
// the analyst's choice of analyses.
void leaveOutUnlikeAnalyses(Calibration& c, Sheet& calc, Sheet& info, std::size_t s, long long N, long long n,
                            bool deviations) {
  std::vector<double> windows;
  for (long long a = 1; a <= N; ++a)
    if (const int w = signalWindow(c, a); w > 0) windows.push_back(w);
  std::sort(windows.begin(), windows.end());
  const double median = windows.empty() ? 0 : windows[(windows.size() - 1) / 2];
  const std::string material = c.out.material;
  const std::string column = calc.text(frame::calculation_rows::kSymbolRow, i32(n + 7));
  struct Left {
    long long j, analysis;
    std::string why;
  };
  std::vector<Left> left;
  long long kept = 0;
  const long long count = std::min<long long>(c.table(s, 1).count.value_or(0),
                                              static_cast<long long>(c.table.analyses()));
  for (long long j = 1; j <= count; ++j) {
    const IsoStdEntry& e = c.table(s, static_cast<std::size_t>(j));
    if (!e.used) continue;
    const long long a = e.analysis.value_or(0);
    const int w = signalWindow(c, a);
    std::string why;
    if (w > 0 && w < thresholds::kShortWindowShare.value * median) {
      why = "its signal window of " + std::to_string(w) + " readings is under " +
            thresholds::thresholdText(thresholds::kShortWindowShare) + " of the batch's median of " +
            std::to_string(static_cast<int>(median));
    } else if (deviations) {
      const Variant x = RelDeviationFromMaterialMedian(calc.cells(kFirstRow, kKindColumn, i32(N + 3), kKindColumn),
                                                       calc.cells(kFirstRow, i32(n + 7), i32(N + 3), i32(n + 7)),
                                                       calc.value(i32(a + 3), i32(n + 7)), Variant(c.out.material));
      if (x.isNumber() && x.number() > thresholds::inPercent(thresholds::kIsotopeStandardDeviation)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", x.number());
        why = "its " + (column.empty() ? std::string("third ratio") : column) + " lies " + buf +
              " % off the median of " + material;
      }
    }
    if (why.empty()) ++kept;
    else left.push_back({j, a, why});
  }
  if (left.empty()) return;
  // Without another analysis of the material they all stay, and say so.
  const bool stay = kept == 0;
  std::string list;
  for (const Left& l : left) {
    const std::string label = variantText(c.table(s, static_cast<std::size_t>(l.j)).label);
    if (!stay) clearUseFlag(c, info, static_cast<int>(s), static_cast<int>(l.j));
    const std::int32_t row = frame::analysisRow(i32(l.analysis));
    const std::string comment = info.text(row, frame::analysis_columns::kComment);
    const std::string note = std::string("Maybe wrong!") + (stay ? " " : " Left out of the calibration: ") + l.why;
    info.setValue(row, frame::analysis_columns::kComment, Variant(comment.empty() ? note : comment + "; " + note));
    list += (list.empty() ? "" : "; ") + label + " (" + l.why + ")";
  }
  const std::string many = std::to_string(left.size()) + (left.size() == 1 ? " analysis" : " analyses");
  c.talk().notice("Isotopic reference material " + material + ": " + many +
                      (stay ? " measured otherwise than the unknowns " +
                                  std::string(left.size() == 1 ? "stays" : "stay") +
                                  " in the external calibration, as no other analysis of " + material + " is left: "
                            : std::string(left.size() == 1 ? " is" : " are") +
                                  " left out of the external calibration, as the unknowns are measured otherwise: ") +
                      list + ". Please check the integration interval" +
                      (stay ? "!" : "; \"Isotope ratio setting\" takes an analysis back in."),
                  MsgStyle::OKWarning, c.in.messageTitle);
}

// A U-Th-Pb run's isotope standard whose analyses carry common lead (a calcite
// primary) calibrates total Pb until each of its analyses is corrected for it:
// the run's first calibration says so, with the shares its 204 reads. Whether
// it said so. A glass (an element reference material) is not such a standard:
// its reference values are those of its Pb as it is, and no analysis of it is
// corrected for common Pb.
bool reportCommonPbOfStandard(Calibration& c, std::size_t s) {
  if (c.in.calculationType != ProDataType::LaserIsotopeAge) return false;
  std::vector<std::string> labels;
  double low = 1, high = 0;
  const long long count = std::min<long long>(c.table(s, 1).count.value_or(0),
                                              static_cast<long long>(c.table.analyses()));
  for (long long j = 1; j <= count; ++j) {
    const IsoStdEntry& e = c.table(s, static_cast<std::size_t>(j));
    if (!e.used || !e.analysis || c.commonPbExcluded(*e.analysis)) continue;
    Sheet* sheet = c.analysisSheet(*e.analysis);
    if (sheet == nullptr || CommonPbCorrected(c.commonPb(), *e.analysis)) continue;
    const std::optional<double> share = CommonPbShare(c.commonPb(), *sheet);
    if (!share || *share < thresholds::kCommonPbShareNamed.value) continue;
    labels.push_back(variantText(e.label));
    low = std::min(low, *share);
    high = std::max(high, *share);
  }
  if (labels.empty()) return false;
  const auto percent = [](double x) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.0f", 100 * x);
    return std::string(buf);
  };
  std::string list;
  for (std::size_t k = 0; k < labels.size(); ++k) list += (k ? ", " : "") + labels[k];
  const std::string material = c.out.material;
  c.talk().notice("Isotopic reference material " + material + " carries common Pb: by their 204Pb, " +
                      (low == high ? percent(low) : percent(low) + " to " + percent(high)) + " % of the 206Pb of " +
                      list + " is common. Calibrated against " + material +
                      " as measured, the ratios and ages of the run are those of its total Pb: correct each analysis of " +
                      material + " (and each unknown) for common Pb in \"Common Pb correction\" of the signal "
                      "selection window, and the calibration follows.",
                  MsgStyle::OKWarning, c.in.messageTitle);
  return true;
}

// Whether a ratio's two isotopes are of one element ("207Pb/206Pb"): its
// mass bias is that of the element, which another material of the batch calibrates.
bool ratioOfOneElement(const std::string& label) {
  const auto element = [](const std::string& isotope) {
    std::string e;
    for (char c : isotope)
      if (std::isalpha(static_cast<unsigned char>(c))) e += c;
    return e;
  };
  const std::size_t slash = label.find('/');
  return slash != std::string::npos && element(label.substr(0, slash)) == element(label.substr(slash + 1));
}

// A U-Th-Pb run's ratio columns for which the material in force has no
// reference value: a column of one element's ratio (207Pb/206Pb) is
// calibrated against another isotope reference material of the batch that has
// one (a glass' 207Pb/206Pb for the Pb mass bias: its reference over the mean
// of its analyses in use, without drift), else it keeps the measured ratios.
// Each such column's title (row D - 1 of "Calculation", which result block 1
// of "ElementSummary" and so "Report" show) says which: "Ratio vs NIST 612",
// "Raw ratio"; none otherwise ("Ratio").
// The columns of element ratios (Pb/U, Pb/Th, U/Th) stay empty: a measured one
// holds the elements' fractionation. Returns what each rescued column became,
// by its label.
std::vector<std::pair<std::string, std::string>> calibrateColumnsWithoutReference(Calibration& c, Sheet& calc,
                                                                                 const frame::RunGeometry& g,
                                                                                 long long inForce) {
  std::vector<std::pair<std::string, std::string>> out;
  for (long long k = 1; k <= g.E; ++k) {
    const auto col = i32(g.n + 4 + k), unc = i32(g.D + 4 + k);
    std::string title = "Ratio";
    const bool bothFlags = calc.text(i32(g.calcDriftRow + 1), col) == "NoQC" &&
                           calc.text(i32(g.calcDriftRow + 2), col) == "NoEs";
    const bool noReference = calc.text(i32(g.calcDriftRow + 2), col) != "NoEs" &&
                             !positive(calc.value(i32(g.calcDriftRow + 3), col));
    const std::string label = ratioLabel(calc, col);
    if (!bothFlags && noReference && ratioOfOneElement(label)) {
      // Another material of the batch with a reference value for the ratio
      // (an element reference material too, such as a glass whose Pb the
      // table gives), by the sample names of the run: all its analyses, or
      // those in use where it is an isotope reference material of the run.
      const std::string inForceName =
          inForce > 0 ? c.table(static_cast<std::size_t>(inForce), 1).name : std::string();
      std::string other;
      std::vector<long long> rows;
      for (long long a = 1; a <= g.N; ++a) {
        const std::string name = calc.text(i32(a + 3), 3);
        if (name.empty() || name == inForceName || (!other.empty() && name != other)) continue;
        if (other.empty() && !positive(IsotopeReferenceValue(c.rv(), name, static_cast<int>(k)))) continue;
        bool inUse = true;
        for (std::size_t m = 1; m <= c.table.materials(); ++m)
          for (std::size_t j = 1; j <= c.table.analyses(); ++j)
            if (c.table(m, j).analysis.value_or(0) == a && c.table(m, j).name == name)
              inUse = c.table(m, j).used;
        if (!inUse) continue;
        other = name;
        rows.push_back(a + 3);
      }
      const long long S = g.calcCorrectedOffset, T = g.calcDriftCoefOffset;
      // The uncertainty of a ratio stands E columns left of it.
      const frame::ColPart sigmaColumn = frame::colOffset(-g.E);
      const std::string measured = frame::rowOffsetR1C1(i32(1 - S)),
                        measuredSigma = frame::r1c1(frame::rowOffset(i32(1 + g.BO - S)), sigmaColumn);
      if (!other.empty()) {
        std::string ratios, sigmas;
        for (long long r : rows) {
          ratios += (ratios.empty() ? "" : ",") + frame::rowR1C1(i32(r));
          sigmas += (sigmas.empty() ? "" : "+") + frame::r1c1(frame::atRow(i32(r + g.BO)), sigmaColumn) + "^2";
        }
        const std::string key = frame::isotopeKeysRef() + ",0)";
        const std::string refValue =
            "INDEX(" + frame::isotopeRatioRef(i32(k)) + ",MATCH(\"" + other + "_Ref\"," + key + ")";
        const std::string refSigma =
            "INDEX(" + frame::isotopeRatioRef(i32(k)) + ",MATCH(\"" + other + "_1s\"," + key + ")";
        const std::string mean = "AVERAGE(" + ratios + ")";
        const std::string shifted = [&] {
          std::string out;
          for (long long r : rows) out += (out.empty() ? "" : ",") + frame::r1c1(frame::atRow(i32(r)), sigmaColumn);
          return out;
        }();
        calc.setFormula(i32(g.calcDriftRow + 3), col, "=" + refValue);
        calc.setFormula(i32(g.calcDriftRow + 3), unc,
                        "=IF(ISNUMBER(" + refSigma + ")=TRUE," + refSigma + "/" + refValue + ",0)");
        putFormula(calc, T + 3, col, T + g.BO - 2, col, "=1/" + mean);
        putFormula(calc, T + 3, unc, T + g.BO - 2, unc,
                   "=SQRT(" + sigmas + ")/" + std::to_string(rows.size()) + "/AVERAGE(" + shifted + ")");
        // The reference value of the column, and the coefficient of the analysis' own row.
        const std::string reference = frame::rowR1C1(i32(g.calcDriftRow + 3)),
                          coefficient = frame::rowOffsetR1C1(-g.BO);
        putFormula(calc, S + 3, col, S + g.BO - 2, col, fx("={}*{}*{}", measured, reference, coefficient));
        putFormula(calc, S + 3, unc, S + g.BO - 2, unc,
                   fx("={}*SQRT(({}/{})^2+{}^2+{}^2)", frame::r1c1(frame::kOwnRow, sigmaColumn), measuredSigma,
                      frame::r1c1(frame::rowOffset(i32(1 - S)), sigmaColumn), reference, coefficient));
        title = "Ratio vs " + other;
      } else {
        // The measured ratio and its 1SE as they stand.
        putFormula(calc, S + 3, col, S + g.BO - 2, col, "=" + measured);
        putFormula(calc, S + 3, unc, S + g.BO - 2, unc, "=" + measuredSigma);
        title = "Raw ratio";
      }
      out.emplace_back(label, title);
    }
    // The column's title, above its label (row D - 1), which result block 1 shows.
    if (title == "Ratio")
      calc.clearContents(sheet::CellRect{i32(g.calcDriftRow - 1), col, i32(g.calcDriftRow - 1), col});
    else
      calc.setValue(i32(g.calcDriftRow - 1), col, Variant(title));
  }
  return out;
}

}  // namespace

Variant RelDeviationFromMaterialMedian(sheet::Range criteria, sheet::Range values, const Variant& value,
                                       const Variant& material) {
  const std::vector<std::vector<Variant>> names = criteria.values(), numbers = values.values();
  const sheet::CellRect& at = criteria.areas().front();
  std::vector<double> of;
  for (std::size_t r = 0; r < names.size() && r < numbers.size(); ++r) {
    if (numbers[r].empty() || !numbers[r][0].isNumber() || names[r].empty() || variantIsBlank(names[r][0])) continue;
    // The name as COUNTIF matches it (a number written as text, any letter case).
    const std::int32_t row = at.row1 + static_cast<std::int32_t>(r);
    const Variant n = wf::countif(criteria.sheet().cells(row, at.col1, row, at.col1), material);
    if (n.isNumber() && n.number() > 0) of.push_back(numbers[r][0].number());
  }
  if (of.empty() || !value.isNumber()) return Variant();
  const double x = value.number();
  std::sort(of.begin(), of.end());
  const std::size_t k = of.size();
  const double m = k % 2 ? of[k / 2] : (of[k / 2 - 1] + of[k / 2]) / 2;
  if (m == 0) return Variant();
  return Variant(std::fabs(100.0 * (m - x) / m));
}

Variant IsotopeReferenceValue(Sheet* rv, const std::string& material, int k) {
  return material.empty() ? Variant() : referenceTableValue(rv, material + "_Ref", k);
}

bool RatiosWithoutInternalCorrection(peltrix::ProDataType t) {
  return t == ProDataType::PbIsoRatio || t == ProDataType::LiIsoRatio;
}

std::string OwnMassBiasRatio(peltrix::ProDataType t) {
  if (t == ProDataType::SrIsoRatio) return "88Sr/86Sr";
  if (t == ProDataType::NdIsoRatio) return "146Nd/144Nd";
  if (t == ProDataType::OsIsoRatio) return "189Os/188Os";
  return "";
}

int InterferingElementRatioColumn(peltrix::ProDataType t) {
  if (t == ProDataType::SrIsoRatio) return 3;  // 85Rb/86Sr
  if (t == ProDataType::OsIsoRatio || t == ProDataType::NdIsoRatio) return 2;  // 187Re/187Os, 147Sm/144Nd
  return 0;
}

bool CarriesInterferingElement(Sheet* rv, peltrix::ProDataType calculationType, const std::string& material) {
  const int k = InterferingElementRatioColumn(calculationType);
  return k == 0 || positive(IsotopeReferenceValue(rv, material, k));
}

int IsotopeStandardCount(const StandardTable<IsoStdEntry>& standards, int s) {
  if (s < 1 || s > static_cast<int>(standards.materials())) return 0;
  return standards(static_cast<std::size_t>(s), 1).count.value_or(0);
}

int IsotopeStandardColumn(const StandardTable<IsoStdEntry>& standards, int materials, int s, int j) {
  if (s < 1 || s > materials || j < 1 || j > IsotopeStandardCount(standards, s)) return 0;
  int offset = 0;
  for (int t = 1; t < s; ++t) offset += IsotopeStandardCount(standards, t);
  return 4 + offset + j;
}

void SetIsotopeStandardUseFlag(StandardTable<IsoStdEntry>& standards, int materials, Sheet& info, int s, int j,
                               bool used) {
  const int col = IsotopeStandardColumn(standards, materials, s, j);
  if (col == 0) throw std::out_of_range("no analysis " + std::to_string(j) + " of isotope standard " + std::to_string(s));
  standards(static_cast<std::size_t>(s), static_cast<std::size_t>(j)).used = used;
  info.setValue(907, col, Variant(used ? 1.0 : 0.0));
}

std::string PreferredRatioUncertaintyFormula(const frame::RunGeometry& g, int elementQCAnalyses) {
  const long long L0 = g.calcDriftRow + 5 + elementQCAnalyses;
  // The uncertainty of a ratio stands E columns left of it.
  const frame::ColPart sigma = frame::colOffset(-g.E);
  const std::string qcSigmas = frame::r1c1(frame::atRow(g.BO + 4), sigma, frame::atRow(2 * g.BO - 1), sigma);
  return fx("=IF(R[-1]C=\"NoEs\",INDEX({},{}),INDEX({},MATCH({}&\"_1s\",{},0)))/{}", qcSigmas,
            frame::cellR1C1(i32(L0), kNumberColumn), frame::isotopeRatiosAt(-g.D), ref(QCIsotopeName),
            frame::isotopeKeysRef(), frame::r1c1(frame::kOwnRow, sigma));
}

namespace {

// Where the calibration writes: "Calculation", "ElementSummary" (where the
// workbook has it) and "Information", the run's geometry, the ratio and
// uncertainty columns, the coefficient rows and the first row of the isotope
// QC list (below the element QC list).
struct RatioSheets {
  Sheet& calc;
  Sheet* es;
  Sheet& info;
  const frame::RunGeometry& g;
  std::int32_t ratio1, ratioN, unc1, uncN, coef1, coefN;
  long long L0;
};

// 3. Headings and default flags of the run's first call.
void writeHeadingsAndFlags(const RatioSheets& x, bool ageRun) {
  const frame::RunGeometry& g = x.g;
  x.calc.setValue(g.calcDriftRow + 3, 1, Variant("Isotopic ratios of external standard"));
  x.calc.setValue(g.calcDriftRow - 1, g.D + 5, Variant("Relative Uncertainty (1SE/Mea)"));
  if (ageRun) return;
  putValue(x.calc, g.calcDriftRow + 1, g.n + 5, g.calcDriftRow + 1, g.n + 2 * g.E + 4, Variant("NoQC"));
  putValue(x.calc, g.calcDriftRow + 2, g.n + 5, g.calcDriftRow + 2, g.n + 2 * g.E + 4, Variant("NoEs"));
}

// 5. Continuing without any isotope reference material: every coefficient and
// the reference are 1 without uncertainty, so the corrected rows carry the
// measured ratios and their 1SE (an empty reference row would turn them into 0).
void writePassThrough(const RatioSheets& x) {
  const std::int32_t refRow = x.g.calcDriftRow + 3;
  putValue(x.calc, x.coef1, x.ratio1, x.coefN, x.ratioN, Variant(1.0));
  putValue(x.calc, x.coef1, x.unc1, x.coefN, x.uncN, Variant(0.0));
  putValue(x.calc, refRow, x.ratio1, refRow, x.ratioN, Variant(1.0));
  putValue(x.calc, refRow, x.unc1, refRow, x.uncN, Variant(0.0));
}

// 6. Reference row: the certified ratio, or with "NoEs" the first used
// analysis' ratio; its uncertainty as a fraction of that ratio in both cases.
// The analyst's choice of the uncertainty settings window (a value set on its
// scroll bar) holds over a recalibration.
void writeReferenceRow(const RatioSheets& x, sheet::Workbook& book, int elementQCAnalyses) {
  const frame::RunGeometry& g = x.g;
  const std::int32_t refRow = g.calcDriftRow + 3;
  putFormula(x.calc, refRow, x.ratio1, refRow, x.ratioN,
             "=IF(R[-1]C=\"NoEs\",INDEX(" + frame::rowsR1C1(kFirstRow, i32(g.N + 3)) + "," +
                 frame::cellR1C1(i32(x.L0), kNumberColumn) + "),INDEX(" + frame::isotopeRatiosAt(-g.n) +
                 ",MATCH(" + ref(QCIsotopeName) + "&\"_Ref\"," + frame::isotopeKeysRef() + ",0)))");
  if (variantText(frame::readCell(book, StdUncertaintySource)) == "SBAnal")
    putFormula(x.calc, refRow, x.unc1, refRow, x.uncN, "=" + ref(StdUncertaintyValue));
  else
    putFormula(x.calc, refRow, x.unc1, refRow, x.uncN, PreferredRatioUncertaintyFormula(g, elementQCAnalyses));
}

// The list rows of one used analysis (analysis a, its block-0 row c) at list
// row L: its reciprocal ratio, or, following the analysis before it (p), the
// group's mean; u gathers the group's squared uncertainties.
void writeListRow(const RatioSheets& x, const std::string& name, long long a, long long L, long long p,
                  long long& groupStart, std::string& u) {
  const frame::RunGeometry& g = x.g;
  const long long c = a + 3;
  // The uncertainty of row `row`, E columns left of the ratio.
  const auto uncertainty = [&](long long row) {
    return frame::r1c1(frame::atRow(i32(row)), frame::colOffset(-g.E));
  };
  x.calc.setValue(i32(L), 1, Variant(static_cast<double>(a)));
  x.calc.setValue(i32(L), 2, Variant("IsotopeQC"));
  x.calc.setValue(i32(L), 3, textCell(name));
  x.calc.setValue(i32(L), 4, Variant(static_cast<double>(c)));
  if (p != 0 && c - p == 1) {
    u += "+" + uncertainty(c + g.BO) + "^2";
    const std::string range = frame::rowsR1C1(i32(groupStart), i32(c));
    const std::string rangeU = uncertainty(groupStart) + ":" + uncertainty(c);
    putFormula(x.calc, L - (c - groupStart), x.ratio1, L, x.ratioN,
               "=1/(SUM(" + range + ")/(COUNT(" + range + ")-COUNTIF(" + range + ",0)))");
    putFormula(x.calc, L - (c - groupStart), x.unc1, L, x.uncN,
               "=(SQRT(" + u + ")/" + std::to_string(c - groupStart + 1) + ")/(SUM(" + rangeU + ")/(COUNT(" + rangeU +
                   ")-COUNTIF(" + rangeU + ",0)))");
  } else {
    u = uncertainty(c + g.BO) + "^2";
    putFormula(x.calc, L, x.ratio1, L, x.ratioN, "=1/" + frame::rowR1C1(i32(c)));
    putFormula(x.calc, L, x.unc1, L, x.uncN, "=SQRT(" + u + ")/" + uncertainty(c));
    groupStart = c;
  }
}

// 7. The isotope QC list of the material in force (table entry s): its used
// analyses, each checked against the median of the material and marked in
// "ElementSummary". Returns them.
std::vector<ListEntry> writeQCList(Calibration& c, const RatioSheets& x, std::size_t ss) {
  const frame::RunGeometry& g = x.g;
  const bool firstOfRun = c.in.firstOfRun;
  // U-Th-Pb runs only: their element ratios change down the hole, so a
  // standard's window measures its ratio as the unknowns' do only where it
  // covers the same part of the ablation, and their third column is
  // 206Pb/238U (an isotope-ratio run's ratios of one element keep their value
  // in a short window, and its third column may be a trace element's ratio,
  // such as 176Yb/177Hf: it warns as before). Common Pb makes each
  // analysis' total ratio its own: no deviation of it says more.
  const bool ageRun = c.in.calculationType == ProDataType::LaserIsotopeAge;
  if (firstOfRun && ageRun)
    leaveOutUnlikeAnalyses(c, x.calc, x.info, ss, g.N, g.n, !reportCommonPbOfStandard(c, ss));
  const long long count =
      std::min<long long>(c.table(ss, 1).count.value_or(0), static_cast<long long>(c.table.analyses()));
  c.out.listed.emplace();
  // The ratio whose deviation tells a wrong interval: the third (206Pb/238U,
  // 206Pb/204Pb, 176Yb/177Hf); in Sr, Nd, Os and Li runs the ratio the
  // calibration corrects, as their third is a standard's trace of the
  // interfering element (85Rb/86Sr, ...) or no ratio at all.
  const peltrix::ProDataType type = c.in.calculationType;
  const std::int32_t checked =
      type == ProDataType::SrIsoRatio || type == ProDataType::NdIsoRatio || type == ProDataType::OsIsoRatio || type == ProDataType::LiIsoRatio ? g.n + 5 : g.n + 7;
  std::vector<ListEntry> used;
  long long L = x.L0, groupStart = 0, p = 0;
  std::string u;
  for (long long j = 1; j <= count; ++j) {
    const auto jj = static_cast<std::size_t>(j);
    if (!c.table(ss, jj).used) continue;
    const long long a = c.table(ss, jj).analysis.value_or(0);
    const long long row0 = a + 3;
    writeListRow(x, c.table(ss, jj).name, a, L, p, groupStart, u);
    used.push_back({a, L, groupStart});
    c.out.listed->push_back({static_cast<int>(a), static_cast<int>(L)});

    // Plausibility of the analysis against all analyses of the material
    // (the run's first calibration of a U-Th-Pb run has checked it above).
    if (!firstOfRun || !ageRun) {
      const Variant dev =
          RelDeviationFromMaterialMedian(x.calc.cells(kFirstRow, kKindColumn, g.N + 3, kKindColumn),
                                         x.calc.cells(kFirstRow, checked, g.N + 3, checked),
                                         x.calc.value(i32(row0), checked), Variant(c.out.material));
      if (dev.isNumber() && dev.number() > thresholds::inPercent(thresholds::kIsotopeStandardDeviation)) {
        x.info.setValue(frame::analysisRow(i32(a)), frame::analysis_columns::kComment, Variant("Maybe wrong!"));
        c.talk().notice("Isotopic reference material " + variantText(c.table(ss, jj).label) + "(" +
                            c.out.material +
                            ") for external calibration could be wrong, please check the integration interval!",
                        MsgStyle::OKWarning, c.in.messageTitle);
      }
    }
    if (x.es != nullptr) {
      x.es->setValue(i32(a + 10), g.D + 5, standardMarkCell(c.in.mark));
      x.es->setValue(i32(a + 10), g.D + 6, Variant(1.0));
    }
    L += 1;
    p = row0;
  }
  c.out.firstAnalysis = c.table(ss, 1).analysis.value_or(0);
  c.out.qcListRow = static_cast<int>(L);
  return used;
}

// 9. One coefficient row r on the line through the used analyses e1 and e2 at
// `weight` from e1. Two list rows of one group hold one and the same mean: the
// line through them is flat and its uncertainty is the group's own, whatever
// the weight. Weighting them as two independent values would count the group
// twice and, outside the bracket, multiply its uncertainty by the distance to
// the group.
void writeBracketRow(const RatioSheets& x, long long r, const ListEntry& e1, const ListEntry& e2, double weight) {
  const frame::RunGeometry& g = x.g;
  const std::string weightCell = frame::colR1C1(frame::calculation_columns::kBracketWeight);
  putFormula(x.calc, r, x.ratio1, r, x.ratioN,
             "=if(iserror(" + bracketLine(e1.row, e2.row) + ")=true," + frame::rowR1C1(i32(e1.row)) + "," +
                 bracketLine(e1.row, e2.row) + ")");
  x.calc.setValue(i32(r), frame::calculation_columns::kBracketWeight, Variant(weight));
  if (e1.group == e2.group)
    putFormula(x.calc, r, x.unc1, r, x.uncN, "=" + frame::rowR1C1(i32(e1.row)));
  else {
    // The uncertainty of a ratio stands E columns left of it.
    const frame::ColPart sigma = frame::colOffset(-g.E);
    const auto sigmaOf = [&](long long row) { return frame::r1c1(frame::atRow(i32(row)), sigma); };
    putFormula(x.calc, r, x.unc1, r, x.uncN,
               fx("=SQRT(((1-{})*{}*{})^2+({}*{}*{})^2)/{}", weightCell, sigmaOf(e1.row), frame::rowR1C1(i32(e1.row)),
                  weightCell, sigmaOf(e2.row), frame::rowR1C1(i32(e2.row)), frame::r1c1(frame::kOwnRow, sigma)));
  }
}

// 8 and 9. The coefficients of every analysis: none without a used analysis
// (#N/A), the reciprocal ratio of the one used analysis, else the line
// through the two used analyses around each analysis, continued through the
// last two after the last one.
void writeCoefficients(const RatioSheets& x, const std::vector<ListEntry>& used, long long materialCount) {
  const frame::RunGeometry& g = x.g;
  const auto K = static_cast<long long>(used.size());
  if (K == 0) {
    putValue(x.calc, x.coef1, x.ratio1, x.coefN, g.n + 2 * g.E + 4, Variant(sheet::ErrorCode::NA));
    return;
  }
  if (materialCount <= 1 || K <= 1) {
    putFormula(x.calc, x.coef1, x.ratio1, x.coefN, g.n + 2 * g.E + 4, "=" + frame::rowR1C1(i32(used[0].row)));
    return;
  }
  std::vector<long long> xs;
  for (long long r = x.coef1; r <= x.coefN; ++r) xs.push_back(num(x.calc.value(i32(r), 1)));
  long long r0 = x.coef1;
  for (long long k = 1; k <= K; ++k) {
    const ListEntry& last = used[static_cast<std::size_t>(K - 1)];
    const long long nextA =
        k < K ? used[static_cast<std::size_t>(k)].analysis : std::numeric_limits<long long>::max();
    long long r = r0;
    for (; r <= x.coefN; ++r) {
      const long long at = xs[static_cast<std::size_t>(r - x.coef1)];
      if (at <= nextA && at <= last.analysis) {
        const ListEntry& e1 = used[static_cast<std::size_t>(k - 1)];
        const ListEntry& e2 = used[static_cast<std::size_t>(k)];
        writeBracketRow(x, r, e1, e2,
                        static_cast<double>(at - e1.analysis) / static_cast<double>(e2.analysis - e1.analysis));
      } else if (at > last.analysis) {
        // After the last used analysis: the weight on the line through the last two.
        const ListEntry& e1 = used[static_cast<std::size_t>(K - 2)];
        writeBracketRow(x, r, e1, last,
                        static_cast<double>(at - e1.analysis) / static_cast<double>(last.analysis - e1.analysis));
      } else {
        break;
      }
    }
    r0 = r;
  }
}

// 10. Corrected rows: measured ratio x reference x coefficient, unless both
// flags stand. In an isotope-ratio run a column without a positive reference
// or coefficient (a standard without a reference value for the ratio, or none
// of its analyses in use) keeps the measured ratio and its 1SE rather than
// losing it.
void writeCorrectedRows(const RatioSheets& x, bool keepMeasured) {
  const frame::RunGeometry& g = x.g;
  const auto uncorrected = [&](frame::ColPart column) {
    const std::string factor = frame::r1c1(frame::atRow(g.calcDriftRow + 3), column) + "*" +
                               frame::r1c1(frame::rowOffset(-g.BO), column);
    const std::string flags = frame::rowR1C1(g.calcDriftRow + 1) + "&" + frame::rowR1C1(g.calcDriftRow + 2) +
                              "=\"NoQCNoEs\"";
    return keepMeasured ? "OR(" + flags + ",IF(ISNUMBER(" + factor + ")," + factor + "<=0,TRUE))" : flags;
  };
  // The measured ratio (its uncertainty E columns left of it), the column's
  // reference value and the analysis' coefficient.
  const frame::ColPart sigma = frame::colOffset(-g.E);
  const std::string measured = frame::rowOffsetR1C1(1 - g.calcCorrectedOffset),
                    measuredSigma = frame::r1c1(frame::rowOffset(1 + g.BO - g.calcCorrectedOffset), sigma),
                    reference = frame::rowR1C1(g.calcDriftRow + 3), coefficient = frame::rowOffsetR1C1(-g.BO);
  putFormula(x.calc, g.calcCorrectedOffset + 3, x.ratio1, g.calcCorrectedOffset + g.BO - 2, x.ratioN,
             fx("=IF({},{},{}*{}*{})", uncorrected(frame::kOwnCol), measured, measured, reference, coefficient));
  putFormula(x.calc, g.calcCorrectedOffset + 3, x.unc1, g.calcCorrectedOffset + g.BO - 2, x.uncN,
             fx("=IF({},{},{}*SQRT(({}/{})^2+{}^2+{}^2))", uncorrected(sigma), measuredSigma,
                frame::r1c1(frame::kOwnRow, sigma), measuredSigma,
                frame::r1c1(frame::rowOffset(1 - g.calcCorrectedOffset), sigma), reference, coefficient));
}

// The table entry's material as the standard-derived factors take it: none
// outside the entries the run holds.
std::optional<std::string> standardOf(const StandardTable<IsoStdEntry>& table, int s) {
  if (s < 1 || s > 15 || s > static_cast<int>(table.materials())) return std::nullopt;
  return table(static_cast<std::size_t>(s), 1).name;
}

// 11. Interference ratio of Sr and Os runs, from the interference material
// recorded in Information D52 while it is one of the run's isotope materials,
// else from the material in force (which stays in force).
void interferenceRatioOfStandard(Calibration& c, Sheet& info) {
  int from = c.out.materialIndex;
  const std::string recorded = variantText(frame::readCell(info, InterfStdName));
  for (std::size_t k = 1; k <= c.table.materials() && !recorded.empty(); ++k)
    if (c.table(k, 1).name == recorded) from = static_cast<int>(k);
  StandardFactorInputs in;
  in.geometry = c.in.geometry;
  in.fractionFactorColumns = c.in.fractionFactorColumns;
  in.calculationType = c.in.calculationType;
  in.standard = standardOf(c.table, from);
  CalculateRbReRatioBySTD(c.book, in);
}

// The material's entry in the isotope-standard table (0: none).
// The isotope standard calibrates the run with one analysis (measured once, or
// its other analyses left out): nothing brackets the unknowns, no drift can be
// corrected, and every ratio (and age) of the run rests on that one spot. Said
// in a notice and kept as a note of the run, once for a state of the run (a
// recalibration in the same state does not repeat it).
void sayStandardOfOneAnalysis(Calibration& c, const std::string& material, const std::string& analysis, int measured,
                              bool ageRun) {
  const std::string key = material + "|" + analysis + "|" + std::to_string(measured);
  if (key == c.out.lastSingleStandardNotice) return;
  c.out.lastSingleStandardNotice = key;
  const std::string what = ageRun ? "ratio and age" : "ratio";
  const std::string note =
      "The isotope standard " + material +
      (measured <= 1 ? " is measured once in this run (" + analysis + ")"
                     : " calibrates this run with one of its " + std::to_string(measured) + " analyses (" + analysis +
                           "; the others are left out)") +
      ": no drift correction is possible, and every " + what + " of the run depends on that one analysis.";
  frame::addRunNote(note);
  c.talk().notice(note + " Please measure the standard at least twice, bracketing the unknowns, or check the results "
                         "against a secondary reference material.",
                  MsgStyle::OKWarning, c.in.messageTitle);
}

// The title of every ratio column of a run that goes on without an isotope
// standard (row D - 1 of "Calculation", over "Ratio" in "ElementSummary",
// "Report" and the printed report, and so over its age and the values formed
// from it); an isotope-ratio run calibrated again on a standard takes it off.
void titleColumnsNotCalibrated(Sheet& calc, const frame::RunGeometry& g) {
  for (long long k = 1; k <= g.E; ++k)
    calc.setValue(i32(g.calcDriftRow - 1), i32(g.n + 4 + k), Variant(results::kNotCalibratedRatioTitle));
}
void untitleColumnsNotCalibrated(Sheet& calc, const frame::RunGeometry& g) {
  for (long long k = 1; k <= g.E; ++k)
    if (calc.text(i32(g.calcDriftRow - 1), i32(g.n + 4 + k)) == results::kNotCalibratedRatioTitle)
      calc.clearContents(sheet::CellRect{i32(g.calcDriftRow - 1), i32(g.n + 4 + k), i32(g.calcDriftRow - 1),
                                         i32(g.n + 4 + k)});
}

// The material named for the run's first calibration stands in the analysis
// list but has no line of the run's system in the isotope reference table, so
// none of its analyses can calibrate a ratio. Asked as a material missing from
// the batch is: No ends the run (nothing saved); Yes goes on with the ratios
// (and ages) as measured, titled "not calibrated (as measured)", and said in
// the notes of the run. The run's own isotope reference material, where the
// batch has one (91500 of a zircon session named on a glass), stays the
// material in force, so that its analyses keep their standard mark; returns
// its table entry (0 where the batch has none).
long long goOnWithoutReferenceLine(Calibration& c, Sheet& info, long long N, bool ageRun) {
  const std::string named = c.out.material;
  const std::string system =
      ageRun ? std::string(frame::kUPbSystem) : std::string(kindText(c.in.isotopeSystem));
  const std::string what = ageRun ? "isotope ratios and ages" : "isotope ratios";
  const std::string line = system + "," + named + "," + named + "_Ref,reference value,";
  if (!c.askYes(named + " is no isotope reference material of this run: " + referenceFileName(c) +
                " has no line of it (" + line + " then its reference ratios), which the calibration on " + named +
                " needs. Would you like to continue with the " + what + " not calibrated (as measured)?"))
    c.talk().end(RunEnd::QuitSpreadsheet);
  std::string note = named + " is no isotope reference material of this run (" + referenceFileName(c) +
                     " has no line " + line + "…): the " + what +
                     " are not calibrated against an isotope standard and stay as measured (\"" +
                     results::kNotCalibratedRatioTitle + "\").";
  const std::string first = c.table(1, 1).name;
  const int count =
      first.empty() || N < 1
          ? 0
          : import::countNamed(info, 101, 2, static_cast<int>(100 + N), 2, first, c.in.materials());
  long long entry = 0;
  if (count > 0) {
    c.out.material = first;
    c.out.materialAnalyses = count;
    c.out.materialIndex = 1;
    frame::writeCell(info, QCIsotopeName, Variant(first));
    frame::writeCell(info, InterfStdName, Variant(first));
    frame::writeCell(info, QCIsotopeCount, count);
    entry = 1;
    note += " " + first + ", an isotope reference material of the run, stays the isotope standard in force and "
                          "keeps its mark; \"Isotope ratio setting\" of the signal selection window recalibrates on it.";
  }
  frame::addRunNote(note);
  return entry;
}

long long standardEntry(Calibration& c) {
  const std::string name = c.out.material;
  if (name.empty()) return 0;
  for (long long k = 1; k <= static_cast<long long>(c.table.materials()); ++k)
    if (c.table(static_cast<std::size_t>(k), 1).name == name) return k;
  return 0;
}

// The entry of the isotope standards table the ratios are calibrated
// against: that of the material in force, or, where its analyses stand in the
// list but it is no isotope reference material of the run (nothing to
// calibrate against: no coefficient could be formed), none (noMaterial set),
// save the entry the run's first calibration goes on with after its question.
long long materialEntry(Calibration& c, Sheet& info, bool ageRun, bool& noMaterial) {
  long long s = standardEntry(c);
  if (noMaterial || s != 0) return s;
  noMaterial = true;
  if (c.in.firstOfRun) return goOnWithoutReferenceLine(c, info, c.in.geometry.N, ageRun);
  c.talk().notice(c.out.material + " is no isotope reference material of this run (" + referenceFileName(c) +
                      " has no line of it): the isotope ratios are not calibrated against it and stay as measured.",
                  MsgStyle::OKWarning, c.in.messageTitle);
  return s;
}

// The calibration against table entry s: without a material the measured
// ratios pass unchanged (titled as measured in an age run); with one, its
// reference row, the isotope QC list of its analyses and the coefficients.
// Returns the analyses used.
std::vector<ListEntry> writeCalibration(Calibration& c, const RatioSheets& x, long long s, bool noMaterial,
                                        bool ageRun) {
  std::vector<ListEntry> used;
  if (noMaterial) {
    writePassThrough(x);
    // Ratios (and so ages) as measured are titled so, wherever they are shown.
    titleColumnsNotCalibrated(x.calc, x.g);
    return used;
  }
  // A U-Th-Pb run titles its columns below (calibrateColumnsWithoutReference).
  if (!ageRun) untitleColumnsNotCalibrated(x.calc, x.g);
  writeReferenceRow(x, c.book, c.in.elementQCAnalyses);
  if (s <= 0) return used;
  c.out.materialIndex = static_cast<int>(s);
  used = writeQCList(c, x, static_cast<std::size_t>(s));
  writeCoefficients(x, used, c.out.materialAnalyses);
  if (c.in.firstOfRun) c.out.lastSingleStandardNotice.clear();
  if (used.size() == 1)
    sayStandardOfOneAnalysis(c, c.out.material, c.analysisName(used.front().analysis), c.out.materialAnalyses, ageRun);
  return used;
}

}  // namespace

IsotopeCalibrationResult CalibrateIsotopeRatioByStandard(sheet::Workbook& book, const IsotopeCalibrationInputs& in) {
  IsotopeCalibrationResult out;
  out.material = in.material;
  out.materialAnalyses = in.materialAnalyses;
  out.materialIndex = in.materialIndex;
  out.lastReferenceWarning = in.lastReferenceWarning;
  out.lastSingleStandardNotice = in.lastSingleStandardNotice;
  Calibration c{book, in, out, in.standards};
  Sheet* calcp = book.sheet("Calculation");
  Sheet* esp = book.sheet("ElementSummary");
  Sheet* infop = book.sheet("Information");
  if (calcp == nullptr || infop == nullptr) return out;
  Sheet& calc = *calcp;
  Sheet& info = *infop;

  const frame::RunGeometry& g = in.geometry;
  if (g.N <= 0 || g.E <= 0) return out;
  // The calibration writes beside the drift correction's blocks.
  if (g.calcDriftRow < 2)
    throw RunFailure("The drift correction's blocks of \"Calculation\" are not laid out");
  // 1. The isotope QC list starts below the element QC list.
  const RatioSheets x{calc, esp, info, g, g.n + 5, g.D + 4, g.D + 5, g.D + g.E + 4,
                      g.calcDriftCoefOffset + 3, g.calcDriftCoefOffset + g.BO - 2,
                      g.calcDriftRow + 5 + in.elementQCAnalyses};

  // The material in force must have analyses in the run. Declining the
  // question ends the run at its first calibration; a recalibration of the
  // windows keeps the calibration as it stands and the program open.
  const MissingMaterial missing = resolveMissingMaterial(c, info, g.N);
  if (missing == MissingMaterial::Stop && in.firstOfRun) c.talk().end(RunEnd::QuitSpreadsheet);
  if (in.firstOfRun) out.lastReferenceWarning.clear();
  if ((missing == MissingMaterial::Stop || missing == MissingMaterial::Unavailable) && !in.firstOfRun) {
    if (missing == MissingMaterial::Stop)
      c.talk().notice("The isotope ratios were not recalibrated.", MsgStyle::OKWarning, in.messageTitle);
    return out;
  }
  out.qcListRow = static_cast<int>(x.L0);
  // The number of analyses of the material in force, which a reopening reads back.
  frame::writeCell(info, QCIsotopeCount, out.materialAnalyses);

  // 2. Old marks.
  if (esp) esp->clearContents(sheet::CellRect{11, g.D + 5, g.N + 10, g.D + 6});
  const bool ageRun = in.calculationType == ProDataType::LaserIsotopeAge;
  if (in.firstOfRun) writeHeadingsAndFlags(x, ageRun);

  // 4. Old list rows.
  const long long oldRows = in.listedAnalyses;
  if (oldRows > 0) calc.clearContents(sheet::CellRect{i32(x.L0), 1, i32(x.L0 + oldRows - 1), sheet::kMaxCols});

  // 5. Without a material the measured ratios pass unchanged.
  bool noMaterial = missing != MissingMaterial::Found;
  const long long s = materialEntry(c, info, ageRun, noMaterial);
  const std::vector<ListEntry> used = writeCalibration(c, x, s, noMaterial, ageRun);

  writeCorrectedRows(x, !ageRun);
  if (in.calculationType == ProDataType::SrIsoRatio || in.calculationType == ProDataType::OsIsoRatio)
    interferenceRatioOfStandard(c, info);

  // 12. The material in force.
  if (out.materialIndex >= 1 && out.materialIndex <= 15) {
    frame::writeCell(info, QCIsotopePosition, Variant(static_cast<double>(out.materialIndex - 1)));
    frame::writeCell(info, QCIsotopeName, textCell(c.table(static_cast<std::size_t>(out.materialIndex), 1).name));
  }

  // A U-Th-Pb run's ratio of one element without a reference value of the
  // material in force: against another material of the batch, else raw.
  std::vector<std::pair<std::string, std::string>> rescued;
  if (!noMaterial && ageRun) rescued = calibrateColumnsWithoutReference(c, calc, g, s);
  // The reference row now reads the material in force.
  if (!noMaterial) reportMissingReferenceValues(c, calc, g.calcDriftRow, g.n, g.E, rescued);
  if (in.firstOfRun && RatiosWithoutInternalCorrection(in.calculationType))
    calibrateRawRatiosByDefault(c, calc, g, !used.empty());
  return out;
}

namespace {

// The reductions of a source column of "Calculation" (rows 4..N+3) to the
// target column: the standard's average everywhere, or the line through the
// standard's analyses at each analysis' position.
void averageOfStandard(Sheet& calc, long long N, const Variant& name, long long source, long long target) {
  const Variant m = wf::averageif(calc.cells(kFirstRow, kKindColumn, i32(N + 3), kKindColumn), name,
                                  calc.cells(kFirstRow, i32(source), i32(N + 3), i32(source)));
  if (!m.isNumber()) return;
  putValue(calc, kFirstRow, target, N + 3, target, m);
}

void clearAnalysisRows(Sheet& calc, long long N, long long col) {
  if (N >= 1) calc.clearContents(sheet::CellRect{kFirstRow, i32(col), i32(N + 3), i32(col)});
}

void linearFitOfStandard(Sheet& calc, long long N, long long source, long long target) {
  const sheet::Range ys = calc.cells(kFirstRow, i32(source), i32(N + 3), i32(source));
  const sheet::Range xs = calc.cells(kFirstRow, kNumberColumn, i32(N + 3), kNumberColumn);
  for (long long k = 1; k <= N; ++k) {
    // The function's failures come back as error values, which leave the cell as it is.
    const Variant v = wf::forecast(Variant(static_cast<double>(k)), ys, xs);
    if (v.isNumber()) calc.setValue(i32(k + 3), i32(target), v);
  }
}

}  // namespace

void IsotopicFractionFactorExtCal(sheet::Workbook& book, const StandardFactorInputs& in, int first, int last) {
  Sheet* calcp = book.sheet("Calculation");
  if (calcp == nullptr) return;
  const frame::RunGeometry& g = in.geometry;
  const long long F = in.fractionFactorColumns;
  const std::string standard = in.standard.value_or(std::string());
  for (int i = first; i <= last; ++i) {
    const long long source = g.n + 2 * g.E + 5 + i, target = 4 * g.n + g.E + F + 6 + i;
    if (i == 1 && !CarriesInterferingElement(book.sheet("R.V."), in.calculationType, standard)) {
      // No factor of the interfering element can be taken from a material
      // without it: a typed factor ("M") stays, otherwise the analyses take
      // the analyte's factor (the factor columns fall back to it).
      if (variantText(frame::readCell(book, InterfMethod)) != "M") clearAnalysisRows(*calcp, g.N, target);
      continue;
    }
    if (in.fitMode == kAverageFit) {
      if (in.standard) averageOfStandard(*calcp, g.N, Variant(*in.standard), source, target);
    } else {
      linearFitOfStandard(*calcp, g.N, source, target);
    }
  }
}

void CalculateRbReRatioBySTD(sheet::Workbook& book, const StandardFactorInputs& in) {
  Sheet* calcp = book.sheet("Calculation");
  Sheet* infop = book.sheet("Information");
  if (calcp == nullptr || infop == nullptr) return;
  const frame::RunGeometry& g = in.geometry;
  const long long F = in.fractionFactorColumns;
  const bool named = in.standard.has_value();
  const Variant name = named ? Variant(*in.standard) : Variant();
  const long long source = g.n + 2 * g.E + 7, target = 4 * g.n + g.E + F + 1;
  if (!CarriesInterferingElement(book.sheet("R.V."), in.calculationType, in.standard.value_or(std::string()))) {
    // A material without the interfering element gives no ratio of it: the
    // analyses take the natural ratio.
    clearAnalysisRows(*calcp, g.N, target);
    return;
  }
  if (named) frame::writeCell(*infop, InterfStdName, name);
  const Variant k52 = frame::readCell(*infop, InterfFitMode);
  if (k52.isNumber() && k52.number() == kAverageFit) {
    if (named) averageOfStandard(*calcp, g.N, name, source, target);
  } else if (k52.isNumber() && k52.number() == kLinearFit) {
    linearFitOfStandard(*calcp, g.N, source, target);
  }
}

}  // namespace peltrix::isotopes
