/*
 * Builds, as live spreadsheet formulas, the subtraction of oxide and hydroxide interferences from
 * a solution run's count rates, driven by the interference table on the R.V. sheet.
 * CheckOxideInterferenceTable validates that table's entries. OxideInterferenceCorrection names
 * the internal standard and marks the mixed standards. It then lays out in "Calculation" the
 * isotopes to correct (from KC), the measured interfering isotopes (from KI), five bands of
 * interference rates and the corrected, normalised count rates, and fits the standards. The layout
 * g carries NC and NI, set by the earlier steps and read by the later ones.
 * OxideInterferenceCorrection2 separately estimates an average oxide production from Ba and Eu on
 * a calibration sheet.
 */
#include "solution/oxide_correction.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "calibration/external_calibration.h"
#include "common/paths.h"
#include "common/talk.h"
#include "frame/cell_map.h"
#include "frame/reference_cells.h"
#include "frame/run_geometry.h"
#include "frame/sheet_cells.h"
#include "frame/summary_cells.h"
#include "sheet/operations.h"
#include "solution/detail.h"

namespace peltrix::solution {

using namespace detail;
namespace cal_rows = frame::calibration_rows;
namespace cal_cols = frame::calibration_columns;
namespace ox_rows = frame::oxide_rows;
namespace ox_cols = frame::oxide_columns;
using frame::cellR1C1;
using frame::referenceRowRef;
namespace calc_rows = frame::calculation_rows;
namespace calc_cols = frame::calculation_columns;

namespace {

// The table lives in the program's common parameter folder, and every message below names its full
// path through tablePath.
constexpr const char* kTableFile = "OxideInterferenceCorrection.csv";

// The "R.V." columns of each band, the last column whose production rate the
// run writes (rates of the other columns come from the table), the mass
// offset of its ion and its title.
struct Band {
  // first and last are R.V. column numbers of the band. offset is what an interfering isotope's
  // mass plus gives the mass it overlaps.
  int first, last, offset;
  const char* title;
};
// Bands 1 to 3 use offset 16 and bands 4 and 5 use 17, matching the check that columns up to
// kLastOxide differ by 16 and later ones by 17. Band 1 finds its interfering isotope's KI column
// by mass; the others find it by element (see writeBands).
constexpr Band kBands[5] = {
    {5, 36, 16, "Interference1 (based on measured isotope)"},
    {38, 52, 16, "Interference2 (calculated according to other measured isotope)"},
    {54, 66, 16, "Interference3 (calculated according to other measured isotope)"},
    {68, 89, 17, "MOH Interference4 (calculated according to other measured isotope)"},
    {90, 100, 17, "MOH Interference5 (calculated according to other measured isotope)"},
};
// Row-211 columns that receive the production-rate formulas.
bool oxideRateColumn(int c) { return c >= ox_cols::kFirst && c <= ox_cols::kLastOxideRate; }
// Columns outside both this and oxideRateColumn receive no production formula in row 211.
bool hydroxideRateColumn(int c) {
  for (const ox_cols::ColumnSpan& span : ox_cols::kHydroxideRates)
    if (c >= span.first && c <= span.last) return true;
  return false;
}

// Text, blanks and errors fail. For 1..400, 156 passes; 156.5 and 0 do not.
bool isWholeNumber(const Variant& v, double lo, double hi) {
  return v.isNumber() && std::floor(v.number()) == v.number() && v.number() >= lo && v.number() <= hi;
}

std::string tablePath(const ProgramFolder& folder) { return folder.commonParameterFile(kTableFile).string(); }

// Never true for an empty text, so two blank cells do not count as the same name.
bool sameExactly(const Variant& a, const Variant& b) {
  const std::string x = exactText(a);
  return !x.empty() && x == exactText(b);
}

}  // namespace

// The caller passes the sheet row less 200 as line and the column number as field, so the user can
// find the entry in the CSV.
std::string oxideTableFaultMessage(const ProgramFolder& folder, int line, int field, const std::string& what) {
  return "The oxide interference table " + tablePath(folder) + " cannot be used: line " + std::to_string(line) +
         ", field " + std::to_string(field) + ": " + what + " Please correct the file and run again.";
}

std::string missingProductionMessage(const ProgramFolder& folder, const std::string& elements, bool oxide,
                                     bool hydroxide) {
  std::vector<std::string> parts;
  // Each part is added only when something is missing; the caller sends this message only when at
  // least one part applies.
  if (!elements.empty())
    parts.push_back("the oxide production coefficients of " + elements + " (lines 8 to 10 from field 5)");
  if (oxide) parts.push_back("the CeO/Ce oxide production (line 10, field 2)");
  if (hydroxide) parts.push_back("the hydroxide production (line 12, field 2)");
  std::string list;
  // The separator before part i is " and " for the last of two or more parts, else ", ", giving
  // "a", "a and b" or "a, b and c".
  for (std::size_t i = 0; i < parts.size(); ++i) list += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return "No value is given in " + tablePath(folder) + " for " + list +
         ": these interferences count as 0. Enter the laboratory's values in the file, or the CeO/Ce and hydroxide "
         "productions in the window \"OxideCorr\" of the calibration window.";
}

std::string nothingToCorrectMessage(const ProgramFolder& folder) {
  return "None of the isotopes that may need an oxide or hydroxide correction (line 25 of " + tablePath(folder) +
         ") was measured: no interference is subtracted.";
}

std::string noInterferingIsotopeMessage(const ProgramFolder& folder) {
  return "None of the interfering isotopes (line 23 of " + tablePath(folder) +
         ") was measured: the oxide and hydroxide interferences cannot be computed and no interference is subtracted.";
}

std::string oxideProductionSkippedMessage(const std::string& reason) {
  return "The oxide production could not be estimated from Ba and Eu of the calibration standards: " + reason +
         " \"Corrected Eu\" shows Eu without this correction.";
}

// With N = 20 and S = 5, 10 < 26, so the fit starts in row 2N + 10 = 50. With S = 15, 30 ≥ 26, so
// it starts in row 7 × 24 + 4 = 172. The fit uses rows F to F + 2S.
long long mixedStandardFitRow(long long N, long long S) {
  if (2 * S < N + 6) return 2 * N + 10;
  // Below the drift-corrected block (which ends in row 7 (N + 4) - 2).
  return 7 * (N + 4) + 4;
}

// The check requires a whole number from 1 to 100 in this cell.
long long mixedStandardCount(Sheet& rv) { return num(rv.value(ox_rows::kMixedStandardRow, ox_cols::kStandardName)); }

void CheckOxideInterferenceTable(Sheet& rv, const OxideTableInputs& in) {
  // Every fault goes through the talk object's stop with QuitSpreadsheet. The reported line is the
  // sheet row less 200, and the field is the column number.
  const auto malformed = [&in](long long row, long long col, const std::string& what) {
    in.talk->stop(oxideTableFaultMessage(in.programFolder, static_cast<int>(row - 200), static_cast<int>(col), what),
                  MsgStyle::OKWarning, in.title, RunEnd::QuitSpreadsheet);
  };
  // The gas flow, CeO/Ce and hydroxide parameters may be blank. A given value must be a number of
  // at least 0, so negative numbers and text fail.
  for (const auto& [row, col] : {std::pair{ox_rows::kGasFlowRow, ox_cols::kParameter},
                                 std::pair{ox_rows::kCeOxideRow, ox_cols::kParameter},
                                 std::pair{ox_rows::kHydroxideRow, ox_cols::kParameter}}) {
    const Variant v = rv.value(row, col);
    if (!variantIsBlank(v) && !(v.isNumber() && v.number() >= 0)) malformed(row, col, "the value must be a number.");
  }
  // Each column's three production-coefficient rows may be blank. tellMissingProductions reports
  // an oxide column whose three coefficients are all blank.
  for (int r = ox_rows::kFirstCoefficientRow; r <= ox_rows::kFirstCoefficientRow + 2; ++r)
    for (int c = ox_cols::kFirst; c <= ox_cols::kLastInterference; ++c) {
      const Variant v = rv.value(r, c);
      if (!variantIsBlank(v) && !v.isNumber()) malformed(r, c, "a production coefficient must be a number.");
    }
  using namespace ox_rows;
  // Columns with no element are skipped. Take element "Ce" with isotope mass 140 in an oxide
  // column: the interfered mass must be 156, the abundance must lie in (0, 1], and the key must be
  // "Ce140".
  for (int c = ox_cols::kFirst; c <= ox_cols::kLastInterference; ++c) {
    const Variant element = rv.value(kElementRow, c);
    if (variantIsBlank(element)) continue;
    if (!element.isText()) malformed(kElementRow, c, "the interfering element must be an element symbol.");
    if (!isWholeNumber(rv.value(kInterferedMassRow, c), 1, 400))
      malformed(kInterferedMassRow, c, "the interfered mass must be a whole number.");
    if (!isWholeNumber(rv.value(kIsotopeMassRow, c), 1, 400))
      malformed(kIsotopeMassRow, c, "the mass of the interfering isotope must be a whole number.");
    const Variant offset = Variant(rv.value(kInterferedMassRow, c).number() - rv.value(kIsotopeMassRow, c).number());
    const int expected = c <= ox_cols::kLastOxide ? 16 : 17;
    if (!(offset.number() == expected))
      malformed(kInterferedMassRow, c, "the interfered mass must be the isotope's mass + " + std::to_string(expected) + ".");
    const Variant a = rv.value(kAbundanceRow, c);
    if (!(a.isNumber() && a.number() > 0 && a.number() <= 1))
      malformed(kAbundanceRow, c, "the abundance must be a number above 0 and at most 1.");
    // The key is compared as exact text, with the mass in General form. The formulas of writeBands
    // and OxideInterferenceCorrection look abundances up by element&mass against this row.
    if (exactText(rv.value(kKeyRow, c)) != exactText(element) + exactText(rv.value(kIsotopeMassRow, c)))
      malformed(kKeyRow, c, "the key must be the element symbol followed by the mass (" + exactText(element) +
                                exactText(rv.value(kIsotopeMassRow, c)) + ").");
  }
  // L interfering masses follow from field kFirst on. OxideInterferenceCorrection reads the same L
  // from this cell.
  const Variant L = rv.value(kInterferingMassRow, ox_cols::kCount);
  if (!isWholeNumber(L, 0, 96))
    malformed(kInterferingMassRow, ox_cols::kCount, "the number of interfering isotopes must be a whole number from 0 to 96.");
  for (int k = 0; k < static_cast<int>(L.number()); ++k)
    if (!isWholeNumber(rv.value(kInterferingMassRow, ox_cols::kFirst + k), 1, 400))
      malformed(kInterferingMassRow, ox_cols::kFirst + k, "an interfering mass must be a whole number.");
  // K candidates follow from column kCount + 1. A blank entry is allowed here and skipped by
  // correctionIsotopes.
  const Variant K = rv.value(kCorrectionCountRow, ox_cols::kCount);
  if (!isWholeNumber(K, 0, 50))
    malformed(kCorrectionCountRow, ox_cols::kCount,
              "the number of isotopes that may need correction must be a whole number from 0 to 50.");
  for (int k = 1; k <= static_cast<int>(K.number()); ++k) {
    const Variant m = rv.value(kCorrectionMassRow, ox_cols::kCount + k);
    if (!variantIsBlank(m) && !isWholeNumber(m, 1, 400))
      malformed(kCorrectionMassRow, ox_cols::kCount + k, "a mass must be a whole number.");
  }
  // The S standards take the rows just below kMixedStandardRow. Each needs a name, and its
  // contents from kFirst to kLastStandard may be blank or numbers.
  const Variant S = rv.value(kMixedStandardRow, ox_cols::kStandardName);
  if (!isWholeNumber(S, 1, 100))
    malformed(kMixedStandardRow, ox_cols::kStandardName,
              "the number of mixed standards must be a whole number from 1 to 100.");
  for (int j = 1; j <= static_cast<int>(S.number()); ++j) {
    if (variantIsBlank(rv.value(kMixedStandardRow + j, ox_cols::kStandardName)))
      malformed(kMixedStandardRow + j, ox_cols::kStandardName, "the name of the mixed standard is missing.");
    for (int c = ox_cols::kFirst; c <= ox_cols::kLastStandard; ++c) {
      const Variant v = rv.value(kMixedStandardRow + j, c);
      if (!variantIsBlank(v) && !v.isNumber()) malformed(kMixedStandardRow + j, c, "a content must be a number.");
    }
  }
}

namespace {

// A header row of the count rates' columns of "Calculation" (n + 7 to 2n + 6): "R2C17:R2C28".
std::string countsRow(std::int32_t row, long long n) { return frame::areaR1C1(row, i32(n + 7), row, i32(2 * n + 6)); }

// The internal standard among the channels (an empty choice is no channel),
// written into "Information", and its position among the channels, live.
void chooseInternalStandard(sheet::Workbook& book, Sheet& calc, Sheet& info, const OxideCorrectionInputs& in) {
  // The name is compared case-insensitively with the symbol row from column 5 to 162; only whether
  // found is zero matters. An empty name or no match tells the user and writes "In" instead.
  // Otherwise the name is written as given, in its own case.
  const std::string& standard = in.internalStandard;
  int found = 0;
  if (!standard.empty())
    for (int c = 5; c <= 162; ++c)
      if (sheet::textEqualsIgnoreCase(exactText(calc.value(calc_rows::kSymbolRow, c)), standard)) ++found;
  if (found == 0) {
    in.talk->notice(kInternalStandardNotFound, MsgStyle::OK, in.programTitle);
    frame::writeCell(book, frame::CellId::InternalStandard, Variant("In"));
  } else {
    frame::writeCell(book, frame::CellId::InternalStandard, Variant(standard));
  }
  // Its position among the channels, live (1 for the first).
  const frame::FrameCell& index = frame::frameCell(frame::CellId::InternalStdIndex);
  constexpr const frame::FrameCell& element = frame::frameCell(frame::CellId::InternalStandard);
  static_assert(element.row == frame::frameCell(frame::CellId::InternalStdIndex).row, "read in the index's own row");
  info.setFormula(index.row, index.col,
                  "=MATCH(" + frame::colR1C1(element.col) + "," +
                      frame::calculationRef(frame::calculation_rows::kSymbolRow, frame::calculation_columns::kFirstChannel,
                                            frame::calculation_rows::kSymbolRow, i32(in.channels + 4)) +
                      ",0)");
}

// Marks "MEleSTD" the analyses of the mixed multi-element standards: names
// equal in B and C and in the laboratory's list. The number marked.
long long markMixedStandards(Sheet& calc, const OxideCorrectionInputs& in) {
  // Analysis i sits in Calculation row i + 3. Marking overwrites column C, so afterwards
  // NamesMixedStandard no longer holds for that row, and MixedStandardsMarked looks for the mark
  // instead.
  long long marked = 0;
  for (long long i = 1; i <= in.analyses; ++i) {
    if (!NamesMixedStandard(calc, i, in.mixedStandards)) continue;
    calc.setValue(i32(i + 3), 3, Variant("MEleSTD"));
    ++marked;
  }
  return marked;
}

}  // namespace

// B and C must hold the same non-empty exact text, and that text must appear, case included, in
// the laboratory's list. A numeric name compares in General form.
bool NamesMixedStandard(Sheet& calc, long long analysis, const std::vector<std::string>& mixedStandards) {
  const Variant b = calc.value(i32(analysis + 3), 2);
  if (!sameExactly(b, calc.value(i32(analysis + 3), 3))) return false;
  return std::find(mixedStandards.begin(), mixedStandards.end(), exactText(b)) != mixedStandards.end();
}

// Returns true at the first analysis row whose column C reads "MEleSTD".
bool MixedStandardsMarked(Sheet& calc, long long analyses) {
  for (long long i = 1; i <= analyses; ++i)
    if (calc.text(i32(i + 3), 3) == "MEleSTD") return true;
  return false;
}

namespace {

// The isotopes that need correction and are measured once, from column KC;
// the entries of line 25 go into `result`. Their masses.
std::vector<double> correctionIsotopes(Sheet& calc, Sheet& rv, OxideLayout& g, OxideCorrectionResult& result) {
  const long long n = g.n;
  calc.setValue(calc_rows::kSymbolRow, i32(2 * n + 8), Variant("Needing corrected isotopes"));
  const long long candidates = num(rv.value(ox_rows::kCorrectionCountRow, ox_cols::kCount));
  std::vector<double> correctionMasses;
  for (long long k = 1; k <= candidates; ++k) {
    const Variant m = rv.value(ox_rows::kCorrectionMassRow, i32(k + ox_cols::kCount));
    if (variantIsBlank(m)) continue;  // an empty entry corrects nothing
    result.correctionIsotopes.emplace_back(k, variantText(m));
    int count = 0;
    for (long long c = n + 7; c <= 2 * n + 6; ++c) {
      const Variant mass = calc.value(calc_rows::kChannelRow, i32(c));
      if (mass.isNumber() && mass.number() == m.number()) ++count;
    }
    if (count != 1) continue;
    calc.setValue(calc_rows::kChannelRow, i32(g.KC() + static_cast<long long>(correctionMasses.size())),
                  Variant(m.number()));
    correctionMasses.push_back(m.number());
  }
  // NC is stored in g for the later steps. The symbol row over the kept masses then looks up each
  // mass's element symbol from the counts header.
  g.NC = static_cast<long long>(correctionMasses.size());
  if (g.NC > 0)
    putFormula(calc, calc_rows::kSymbolRow, g.KC(), calc_rows::kSymbolRow, g.KC() + g.NC - 1,
               "=INDEX(" + countsRow(calc_rows::kSymbolRow, n) + ",MATCH(R[1]C," + countsRow(calc_rows::kChannelRow, n) +
                   ",0))");
  return correctionMasses;
}

// The measured interfering isotopes (L entries of line 23), each with its
// element's total count rate, from column KI. Their elements.
std::set<std::string> interferingIsotopes(Sheet& calc, OxideLayout& g, long long L) {
  const long long N = g.N, n = g.n, KI = g.KI();
  calc.setValue(i32(N + 3), i32(KI), Variant(kInterferingTitle));
  std::set<std::string> interferingElements;
  for (long long k = 0; k < L; ++k) {
    const long long c = KI + g.NI;
    calc.setFormula(i32(N + 5), i32(c),
                    "=IF(COUNTIF(" + countsRow(calc_rows::kChannelRow, n) + "," + frame::rowR1C1(i32(N + 7)) +
                        ")=0,0,1)");
    calc.setFormula(i32(N + 7), i32(c),
                    "=" + frame::referenceCellRef(ox_rows::kInterferingMassRow, i32(ox_cols::kFirst + k)));
    // The flag is read back as a computed value, so it relies on the sheet evaluating the formula
    // just written. A measured isotope gets its element in row N + 6, found by mass among R.V.'s
    // oxide columns only, and that element's text is collected.
    if (variantNumber(calc.value(i32(N + 5), i32(c))) != 0) {
      calc.setFormula(i32(N + 6), i32(c),
                      "=INDEX(" + referenceRowRef(ox_rows::kElementRow, ox_cols::kFirst, ox_cols::kLastOxide) +
                          ",MATCH(R[1]C," +
                          referenceRowRef(ox_rows::kIsotopeMassRow, ox_cols::kFirst, ox_cols::kLastOxide) + ",0))");
      interferingElements.insert(exactText(calc.value(i32(N + 6), i32(c))));
      ++g.NI;
    } else {
      // Clearing rows N + 5 to N + 7 leaves a clean column for the next candidate, and nothing
      // stays past KIEnd.
      calc.clearContents(sheet::CellRect{i32(N + 5), i32(c), i32(N + 7), i32(c)});
    }
  }
  return interferingElements;
}

// The five bands of oxide and hydroxide count rates.
void writeBands(Sheet& calc, const OxideLayout& g) {
  // Each band k starts at B = g.band(k) and copies the NC headers of KC, giving one column per
  // isotope to correct. Row N + 7 holds the interfering mass (channel mass less offset). Row N + 6
  // holds the element whose interfered mass in the band equals the channel mass, or is blank when
  // none does.
  const long long N = g.N, n = g.n, KC = g.KC(), NC = g.NC, KI = g.KI(), KIEnd = g.KIEnd();
  // The interfering isotope's count rate of the analysis: its column among
  // KI..KIEnd found by the band's label in row labelRow.
  const auto interferingRate = [&](long long labelRow) {
    // Finds the column among KI..KIEnd whose label in labelRow equals the band column's own label
    // in that row, and returns that column's value in the formula's analysis row.
    const frame::RowPart labels = frame::atRow(i32(labelRow));
    return fx("INDEX({},MATCH({},{},0))", frame::colsR1C1(i32(KI), i32(KIEnd)), frame::r1c1(labels, frame::kOwnCol),
              frame::r1c1(labels, frame::atCol(i32(KI)), labels, frame::atCol(i32(KIEnd))));
  };
  for (int k = 1; k <= 5; ++k) {
    const Band& band = kBands[k - 1];
    const long long B = g.band(k), Bend = B + NC - 1;
    sheet::copy(calc.cells(calc_rows::kSymbolRow, i32(KC), calc_rows::kChannelRow, i32(KC + NC - 1)),
                calc.cell(calc_rows::kSymbolRow, i32(B)));
    calc.setValue(i32(N + 5), i32(B), Variant(band.title));
    const std::string rv214 = referenceRowRef(ox_rows::kElementRow, band.first, band.last);
    const std::string rv216 = referenceRowRef(ox_rows::kInterferedMassRow, band.first, band.last);
    const std::string rv218 = referenceRowRef(ox_rows::kAbundanceRow, band.first, band.last);
    const std::string rv219 = referenceRowRef(ox_rows::kKeyRow, band.first, band.last);
    const std::string rv211 = referenceRowRef(ox_rows::kRateRow, band.first, band.last);
    const std::string target = fx("MATCH(R[1]C+{},", band.offset) + rv216 + ",0)";
    std::string element;
    std::string total;
    // Band 1 also demands that the interfering mass itself be a measured channel, and finds its KI
    // column by mass in row N + 7. Bands 2 to 5 find it by element in row N + 6, using whichever
    // isotope of that element was measured.
    if (k == 1) {
      element = "=IF(OR(ISERROR(MATCH(R[1]C," + countsRow(calc_rows::kChannelRow, n) + ",0))=TRUE,ISERROR(" + target +
                ")=TRUE),\"\",INDEX(" + rv214 + "," + target + "))";
      total = interferingRate(N + 7);
    } else {
      element = "=IF(ISERROR(" + target + ")=TRUE,\"\",INDEX(" + rv214 + "," + target + "))";
      total = interferingRate(N + 6);
    }
    putFormula(calc, N + 6, B, N + 6, Bend, element);
    putFormula(calc, N + 7, B, N + 7, Bend, "=" + frame::rowR1C1(calc_rows::kChannelRow) + fx("-{}", band.offset));
    const std::string bandElement = frame::rowR1C1(i32(N + 6)), bandMass = frame::rowR1C1(i32(N + 7));
    // Data rows N + 8 to 2N + 7 hold 0 when there is no element. Otherwise they hold element total
    // × abundance of element&mass (keyed as on R.V.'s key row) × the rate of the element's first
    // column in the band. A total of 2000 with abundance 0.5 and rate 0.001 gives 1 count to
    // subtract.
    putFormula(calc, N + 8, B, 2 * N + 7, Bend,
               fx("=IF({}=\"\",0,{}*INDEX({},MATCH({}&{},{},0))*INDEX({},MATCH({},{},0)))", bandElement, total, rv218,
                  bandElement, bandMass, rv219, rv211, bandElement, rv214));
  }
}

// The fit of the mixed standards' contents on their normalised count rates.
void fitMixedStandards(Sheet& calc, Sheet& rv, long long N, long long n) {
  // Row F holds the LINEST slope of contents on rates per channel column, with no intercept. Rows
  // F + 1 to F + S hold each standard's content for the column's element. Rows F + S + 1 to F + 2S
  // hold the normalised rate of the first analysis bearing that standard's name.
  const long long S = mixedStandardCount(rv);
  const long long F = mixedStandardFitRow(N, S);
  // The names land in column kName from row F + 1; the rate rows look them up S rows above
  // themselves.
  sheet::copy(rv.cells(ox_rows::kFirstMixedStandardRow, ox_cols::kStandardName, i32(ox_rows::kMixedStandardRow + S),
                       ox_cols::kStandardName),
              calc.cell(i32(F + 1), calc_cols::kName));
  // The rows from..to below the formula's own, in its column.
  const auto below = [](long long from, long long to) {
    return frame::r1c1(frame::rowOffset(i32(from)), frame::kOwnCol, frame::rowOffset(i32(to)), frame::kOwnCol);
  };
  putFormula(calc, F, n + 7, F, 2 * n + 6, fx("=LINEST({},{},FALSE,)", below(1, S), below(S + 1, 2 * S)));
  // This offset makes row F + j read R.V. row kMixedStandardRow + j, the j-th standard. The column
  // is picked by the element symbol in Calculation's symbol row.
  const frame::RowPart standardRow = frame::rowOffset(i32(ox_rows::kMixedStandardRow - F));
  putFormula(calc, F + 1, n + 7, F + S, 2 * n + 6,
             fx("=INDEX(R.V.!{},,MATCH({},{},0))",
                frame::r1c1(standardRow, frame::atCol(ox_cols::kFirst), standardRow,
                            frame::atCol(ox_cols::kLastStandard)),
                frame::rowR1C1(calc_rows::kSymbolRow),
                referenceRowRef(ox_rows::kMixedStandardRow, ox_cols::kFirst, ox_cols::kLastStandard)));
  const frame::RowPart firstAnalysis = frame::atRow(calc_rows::kFirstAnalysisRow),
                       lastAnalysis = frame::atRow(i32(N + 3));
  const frame::ColPart name = frame::atCol(calc_cols::kName);
  // MATCH takes the first analysis row with that name among rows first to N + 3. A standard that
  // was never run gives #N/A in its row.
  putFormula(calc, F + S + 1, n + 7, F + 2 * S, 2 * n + 6,
             fx("=INDEX({},MATCH({},{},0))", frame::r1c1(firstAnalysis, frame::kOwnCol, lastAnalysis, frame::kOwnCol),
                frame::r1c1(frame::rowOffset(i32(-S)), name), frame::r1c1(firstAnalysis, name, lastAnalysis, name)));
}

// Says which of the interferences that apply have no production value.
void tellMissingProductions(Sheet& rv, const std::vector<double>& correctionMasses,
                            const std::set<std::string>& interferingElements, const OxideCorrectionInputs& in) {
  // An interference applies when its element is among the measured interfering elements and its
  // interfered mass is among the kept correction masses. An oxide column with all three
  // coefficients blank adds element + "O" once, as in "BaO". A blank CeO/Ce or hydroxide parameter
  // is reported only if some applying column uses it.
  std::set<double> masses(correctionMasses.begin(), correctionMasses.end());
  std::vector<std::string> noCoefficient;
  bool oxideUsed = false, hydroxideUsed = false;
  for (int c = ox_cols::kFirst; c <= ox_cols::kLastInterference; ++c) {
    const std::string el = exactText(rv.value(ox_rows::kElementRow, c));
    if (el.empty() || interferingElements.count(el) == 0) continue;
    if (masses.count(rv.value(ox_rows::kInterferedMassRow, c).number()) == 0) continue;
    if (oxideRateColumn(c)) {
      oxideUsed = true;
      const int a = ox_rows::kFirstCoefficientRow;
      const bool none =
          variantIsBlank(rv.value(a, c)) && variantIsBlank(rv.value(a + 1, c)) && variantIsBlank(rv.value(a + 2, c));
      if (none && std::find(noCoefficient.begin(), noCoefficient.end(), el + "O") == noCoefficient.end())
        noCoefficient.push_back(el + "O");
    } else if (hydroxideRateColumn(c)) {
      hydroxideUsed = true;
    }
  }
  std::string list;
  for (std::size_t i = 0; i < noCoefficient.size(); ++i) list += (i ? ", " : "") + noCoefficient[i];
  const bool noOxide = oxideUsed && variantIsBlank(rv.value(ox_rows::kCeOxideRow, ox_cols::kParameter));
  const bool noHydroxide = hydroxideUsed && variantIsBlank(rv.value(ox_rows::kHydroxideRow, ox_cols::kParameter));
  if (!list.empty() || noOxide || noHydroxide)
    in.talk->notice(missingProductionMessage(in.programFolder, list, noOxide, noHydroxide), MsgStyle::OKWarning,
                    in.title);
}

}  // namespace

OxideCorrectionResult OxideInterferenceCorrection(sheet::Workbook& book, const OxideCorrectionInputs& in) {
  Sheet& calc = sheetOf(book, "Calculation");
  Sheet& rv = sheetOf(book, "R.V.");
  Sheet& info = sheetOf(book, "Information");
  OxideLayout g;
  g.N = in.analyses;
  g.n = in.channels;
  const long long N = g.N, n = g.n;
  const long long L = num(rv.value(ox_rows::kInterferingMassRow, ox_cols::kCount));
  OxideCorrectionResult result;
  result.activeSheet = calc.name();

  chooseInternalStandard(book, calc, info, in);
  result.markedStandards = markMixedStandards(calc, in);
  // Without a mixed standard nothing can be calibrated: the uncorrected values stay.
  if (result.markedStandards == 0) {
    in.talk->notice(kMixedStandardNotFound, MsgStyle::OKWarning, in.title);
    return result;
  }

  // The internal-standard concentration of each analysis' solution.
  const std::int32_t first = calc_rows::kFirstAnalysisRow;
  // Column 2n + 7 of each analysis row links to the internal-standard concentration in
  // Information's analysis list. The relative offset analysisRow(1) - first makes row first read
  // analysis 1, the next row analysis 2, and so on.
  putFormula(calc, first, 2 * n + 7, N + 3, 2 * n + 7,
             "=" + frame::analysisRef(frame::analysis_columns::kInternalStd, frame::analysisRow(1) - first));

  // correctionIsotopes sets g.NC and interferingIsotopes sets g.NI, both through the reference.
  // KC, KI and KIEnd are read from g only after that, and the bands need both counts above zero.
  const std::vector<double> correctionMasses = correctionIsotopes(calc, rv, g, result);
  const long long KC = g.KC(), NC = g.NC;
  const std::set<std::string> interferingElements = interferingIsotopes(calc, g, L);
  const long long KI = g.KI(), NI = g.NI, KIEnd = g.KIEnd();
  const bool bands = NC > 0 && NI > 0;
  // At most one notice is given; no isotope to correct takes precedence over no interfering
  // isotope.
  if (NC == 0) in.talk->notice(nothingToCorrectMessage(in.programFolder), MsgStyle::OKWarning, in.title);
  else if (NI == 0) in.talk->notice(noInterferingIsotopeMessage(in.programFolder), MsgStyle::OKWarning, in.title);

  // The kept isotopes' symbol and mass headers are repeated in rows N + 6 and N + 7 over KC. Row N
  // + 6 of each count-rate column then gets symbol&mass, e.g. "Ba" and 138 become "Ba138", the key
  // the KI formulas match.
  if (NC > 0)
    sheet::copy(calc.cells(calc_rows::kSymbolRow, i32(KC), calc_rows::kChannelRow, i32(KC + NC - 1)),
                calc.cell(i32(N + 6), i32(KC)));
  putFormula(calc, N + 6, n + 7, N + 6, 2 * n + 6,
             "=" + frame::rowR1C1(calc_rows::kSymbolRow) + "&" + frame::rowR1C1(calc_rows::kChannelRow));
  if (NI > 0) {
    // The isotope's key (element and mass of rows N + 6 and N + 7), among those of row N + 6.
    const std::string key = frame::rowR1C1(i32(N + 6)) + "&" + frame::rowR1C1(i32(N + 7));
    const frame::RowPart keys = frame::atRow(i32(N + 6));
    // Each KI data row holds the count rate of the isotope keyed element&mass divided by its R.V.
    // abundance, which is the element's total rate. For example, 1000 counts at abundance 0.5 give
    // 2000.
    putFormula(calc, N + 8, KI, 2 * N + 7, KIEnd,
               fx("=INDEX({},MATCH({},{},0))/INDEX({},MATCH({},{},0))", frame::colsR1C1(i32(n + 7), i32(2 * n + 6)),
                  key, frame::r1c1(keys, frame::atCol(i32(n + 7)), keys, frame::atCol(i32(2 * n + 6))),
                  referenceRowRef(ox_rows::kAbundanceRow, ox_cols::kFirst, ox_cols::kLastKey), key,
                  referenceRowRef(ox_rows::kKeyRow, ox_cols::kFirst, ox_cols::kLastKey)));
  }

  // The five bands and the corrected count rates.
  if (bands) writeBands(calc, g);
  if (NC > 0) {
    const std::string mass = frame::rowR1C1(calc_rows::kChannelRow);
    // For each kept isotope and analysis row, the result is its raw rate in that row less, when
    // bands exist, a SUMIF over all five bands' columns whose channel-row mass equals this one.
    // Every band's interference on the isotope is thus subtracted.
    std::string corrected = fx("=INDEX({},,MATCH({},{},0))", frame::colsR1C1(i32(n + 7), i32(2 * n + 6)), mass,
                               countsRow(calc_rows::kChannelRow, n));
    if (bands) {
      const long long B1 = g.band(1), B5end = g.band(5) + NC - 1;
      corrected += "-SUMIF(" + frame::areaR1C1(calc_rows::kChannelRow, i32(B1), calc_rows::kChannelRow, i32(B5end)) +
                   "," + mass + "," + frame::colsR1C1(i32(B1), i32(B5end)) + ")";
    }
    putFormula(calc, N + 8, KC, 2 * N + 7, KC + NC - 1, corrected);
  }

  // The count rates normalised to the internal standard, corrected where the
  // isotope needs correction.
  // The internal standard's count rate over its concentration in the solution.
  const std::string standard = "(" + frame::colR1C1(calc_cols::kInternalStd) + "/" + frame::colR1C1(i32(2 * n + 7)) + ")";
  // Rows first to N + 3 take the raw rate N + 4 rows below (row N + 8 for the first analysis), or
  // the corrected rate from KC when the mass is a kept isotope. They divide it by the internal
  // standard's rate over its concentration.
  if (NC > 0) {
    const std::string mass = frame::rowR1C1(calc_rows::kChannelRow);
    const std::string corrected =
        "MATCH(" + mass + "," + frame::areaR1C1(calc_rows::kChannelRow, i32(KC), calc_rows::kChannelRow, i32(KC + NC - 1)) +
        ",0)";
    // N + 4 rows down: the count rate of the formula's column, or the corrected one of its isotope (from KC).
    const frame::RowPart below = frame::rowOffset(i32(N + 4));
    putFormula(calc, first, n + 7, N + 3, 2 * n + 6,
               fx("=IF(ISERROR({})=TRUE,{},INDEX({},{}))/{}", corrected, frame::r1c1(below, frame::kOwnCol),
                  frame::r1c1(below, frame::atCol(i32(KC)), below, frame::atCol(i32(KC + NC - 1))), corrected,
                  standard));
  } else {
    putFormula(calc, first, n + 7, N + 3, 2 * n + 6, "=" + frame::rowOffsetR1C1(i32(N + 4)) + "/" + standard);
  }

  fitMixedStandards(calc, rv, N, n);

  // The production rates: the oxide polynomial in the gas flow times CeO/Ce,
  // the hydroxide production.
  const std::string flow = cellR1C1(ox_rows::kGasFlowRow, ox_cols::kParameter);
  const std::string hydroxide = "=" + cellR1C1(ox_rows::kHydroxideRow, ox_cols::kParameter);
  // The oxide rate is (a × flow² + b × flow + c) × CeO/Ce, where a, b and c are the three rows
  // above. With 0.1, 0.2, 0.3, flow 2 and CeO/Ce 0.02, it is 1.1 × 0.02 = 0.022. Hydroxide spans
  // take the hydroxide parameter, and the bands read both through rv211.
  putFormula(
      rv, ox_rows::kRateRow, ox_cols::kFirst, ox_rows::kRateRow, ox_cols::kLastOxideRate,
      "=(R[-3]C*" + flow + "^2+R[-2]C*" + flow + "+R[-1]C)*" + cellR1C1(ox_rows::kCeOxideRow, ox_cols::kParameter));
  for (const ox_cols::ColumnSpan& span : ox_cols::kHydroxideRates)
    putFormula(rv, ox_rows::kRateRow, span.first, ox_rows::kRateRow, span.last, hydroxide);

  // The warning is given only when bands were written, since only then do production values enter
  // the correction.
  if (bands) tellMissingProductions(rv, correctionMasses, interferingElements, in);
  return result;
}

void OxideInterferenceCorrection2(Sheet& cal, const OxideProductionInputs& in) {
  const long long n = in.channels;
  const long long M = in.standards;
  const long long O = in.obtainedDevRow, G = in.givenDevRow;
  // skip clears the Ba and Eu match cells in row O, the three result columns of the M standard
  // rows, and the average-production caption and cell. It then tells the reason; every failing
  // path below ends in it.
  const auto skip = [&](const std::string& reason) {
    cal.clearContents(sheet::CellRect{i32(O), i32(n + 6), i32(O), i32(n + 7)});
    if (M >= 1) cal.clearContents(sheet::CellRect{i32(G), i32(n + 6), i32(G + M - 1), i32(n + 8)});
    cal.clearContents(sheet::CellRect{cal_rows::kFactorRow, cal_cols::oxideCaptionColumn(i32(n)), cal_rows::kFactorRow,
                                      cal_cols::oxideRateColumn(i32(n))});
    in.talk->notice(oxideProductionSkippedMessage(reason), MsgStyle::OKWarning, in.programTitle);
  };
  // The reason says whether the run has no calibration standard at all or calibrates only on the
  // instrument's standards.
  if (M < 1)
    return skip(in.instrumentCalibrationStandards.empty()
                    ? "the run has no calibration standard."
                    : "the run calibrates on no reference material of its own; " +
                          calibration::instrumentCalibrationText(in.instrumentCalibrationStandards) + ".");

  // The elements from column A, so that a match is the element's column.
  const std::string elements = frame::areaR1C1(cal_rows::kElementRow, 1, cal_rows::kElementRow, i32(n + 4));
  // MATCH over the element row from column 1 gives the element's column number directly. An
  // unmeasured element leaves #N/A, which is not a number.
  cal.setFormula(i32(O), i32(n + 6), "=MATCH(\"Ba\"," + elements + ",0)");
  cal.setFormula(i32(O), i32(n + 7), "=MATCH(\"Eu\"," + elements + ",0)");
  const Variant b = cal.value(i32(O), i32(n + 6)), e = cal.value(i32(O), i32(n + 7));
  if (!b.isNumber()) return skip("Ba is not measured.");
  if (!e.isNumber()) return skip("Eu is not measured.");
  const long long bc = static_cast<long long>(b.number()), ec = static_cast<long long>(e.number());

  // Every standard row, the first one too: the blank's rows stay empty, and
  // so do the rows of a standard whose Ba or Eu is not in use. The blocks
  // "Obtained-Ave" and "Given-Ave" hold each value less the model's offset
  // (the averages in the "Normal" model, 0 in the "I0" model). The obtained
  // values are those before the calibration (count rates, or contents a
  // thousand times the rock's in a solution run): the slope in use turns the
  // obtained Eu into µg/g, the scale of the given Eu it is compared with, so
  // that the excess is the standard's calibrated Eu less its given Eu (both
  // less their offsets).
  const long long SR = in.slopeRow;
  const frame::ColPart euColumn = frame::atCol(i32(ec));
  const std::string eu = frame::colR1C1(i32(ec)), ba = frame::colR1C1(i32(bc));
  const std::string obtainedEu = frame::r1c1(frame::rowOffset(i32(O - G)), euColumn),
                    euSlope = frame::r1c1(frame::atRow(i32(SR)), euColumn);
  // Column n + 6 holds Eu/Ba and n + 7 holds obtained Eu × slope / given Eu − 1. Column n + 8
  // holds their product, which equals (calibrated Eu − given Eu) / Ba. Eu 2, Ba 400 and calibrated
  // Eu 2.2 give 0.005 × 0.1 = 0.0005. A BLANK row, an empty input or a negative product leaves n +
  // 8 empty.
  putFormula(cal, G, n + 6, G + M - 1, n + 6, fx("=IF(OR({}=\"\",{}=\"\"),\"\",{}/{})", eu, ba, eu, ba));
  putFormula(cal, G, n + 7, G + M - 1, n + 7,
             fx("=IF(OR({}=\"\",{}=\"\"),\"\",{}*{}/{}-1)", obtainedEu, eu, euSlope, obtainedEu, eu));
  putFormula(cal, G, n + 8, G + M - 1, n + 8,
             "=IF(OR(" + frame::colR1C1(cal_cols::kStandardName) +
                 "=\"BLANK\",RC[-1]=\"\",RC[-2]=\"\"),\"\",if(RC[-1]*RC[-2]<0,\"\",RC[-1]*RC[-2]))");
  const std::int32_t rate = cal_cols::oxideRateColumn(i32(n));
  cal.setValue(cal_rows::kFactorRow, cal_cols::oxideCaptionColumn(i32(n)), Variant("Average oxide production"));
  // The average production is the median over rows G to G + M − 1; a numeric result ends the work.
  cal.setFormula(cal_rows::kFactorRow, rate, fx("=median({})", frame::rowsR1C1(i32(G), i32(G + M - 1))));
  if (cal.value(cal_rows::kFactorRow, rate).isNumber()) return;
  // When the median is not a number, an error in any n + 8 cell points to a division by a zero Ba
  // or Eu, which the offsets give when a value equals the average. Otherwise no row gave a usable
  // product.
  bool anyError = false;
  for (long long r = G; r < G + M; ++r) anyError = anyError || cal.value(i32(r), i32(n + 8)).isError();
  skip(anyError ? "a standard's given Ba or Eu equals the average of the standards."
                : "no standard gives a positive production.");
}

}  // namespace peltrix::solution
