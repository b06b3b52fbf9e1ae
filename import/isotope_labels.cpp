#include "import/isotope_labels.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/parameter_files.h"
#include "common/paths.h"
#include "sheet/textimport.h"
#include "common/services.h"
#include "common/thresholds.h"
#include "frame/analysis_cells.h"
#include "frame/sheet_cells.h"
#include "import/laser_import.h"
#include "sheet/workbook.h"

namespace peltrix {
namespace {

using sheet::Sheet;
using sheet::Value;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The blanks-only trim of the original texts (tabs are kept).
std::string trimBlanks(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Character at 1-based position p, or 0 beyond the text.
char at(std::string_view s, std::size_t p) { return p >= 1 && p <= s.size() ? s[p - 1] : '\0'; }

std::string rightChars(std::string_view s, std::ptrdiff_t n) {
  if (n <= 0) return {};
  if (static_cast<std::size_t>(n) >= s.size()) return std::string(s);
  return std::string(s.substr(s.size() - n));
}

std::string leftChars(std::string_view s, std::ptrdiff_t n) {
  if (n <= 0) return {};
  return std::string(s.substr(0, std::min<std::size_t>(n, s.size())));
}

// Writes a text into a cell as typing would enter it: a number text becomes a
// number; a text that would start a formula stays text.
void enterTyped(Sheet& s, int r, int c, const std::string& text) {
  if (!text.empty() && text[0] == '=') s.setValue(r, c, Value(text));
  else s.setFormula(r, c, text);
}

}  // namespace

MsMsLabel msmsLabel(std::string_view label) {
  MsMsLabel out;
  const std::size_t arrow = label.find("->");
  if (arrow == std::string_view::npos) return out;
  out.isotope = trimBlanks(label.substr(0, arrow));
  out.product = trimBlanks(label.substr(arrow + 2));
  out.isMsMs = !out.isotope.empty() && !out.product.empty();
  return out;
}

std::vector<std::string> msmsChannelNames(const std::vector<std::string>& labels) {
  std::vector<std::string> names;
  for (const std::string& l : labels) {
    const MsMsLabel m = msmsLabel(l);
    names.push_back(m.isMsMs ? m.isotope : l);
  }
  for (std::size_t k = 0; k < labels.size(); ++k) {
    const MsMsLabel m = msmsLabel(labels[k]);
    if (!m.isMsMs) continue;
    const auto same = std::count_if(labels.begin(), labels.end(),
                                    [&](const std::string& o) { return msmsLabel(o).isotope == m.isotope; });
    if (same > 1) names[k] = m.isotope + " -> " + m.product;
  }
  return names;
}

std::string missingMassesMessage(const ProgramFolder& folder, const std::vector<std::string>& masses) {
  std::string list;
  for (std::size_t i = 0; i < masses.size(); ++i) list += (i ? ", " : "") + masses[i];
  return "The mass table " + folder.commonParameterFile("MeaElementMass.csv").string() + " names no element for " +
         std::to_string(masses.size()) + (masses.size() == 1 ? " mass" : " masses") + " of this run: " + list +
         ". Their element labels stay #N/A, and so do their contents; with the contents normalised to the "
         "analysis total (\"MRMC-AYC Calibration\") every content of the run is #N/A. Add each mass with its "
         "element symbol to the table (line 1 the symbol, line 2 the mass; it holds at most 31 masses) and run the "
         "batch again.";
}

ElementSymbols elementSymbols(const ProgramFolder& folder) {
  ElementSymbols out;
  try {
    const ParameterTable t = readParameterTable(folder.commonParameterFile("ElementsName.csv"), false);
    if (t.lineCount() >= 1)
      for (std::size_t f = 2; f < t.lines[0].size(); ++f) out.symbols.push_back(trimBlanks(t.lines[0][f]));
    out.weights.assign(out.symbols.size(), 0.0);
    for (std::size_t n = 2; n <= t.lineCount(); ++n)
      if (trimBlanks(t.field(n, 2)) == "AtomicWeight")
        for (std::size_t k = 0; k < out.symbols.size(); ++k)
          if (!sheet::parseNumber(trimBlanks(t.field(n, k + 3)), out.weights[k])) out.weights[k] = 0;
  } catch (const ParameterFileError&) {
    // A missing or unreadable table: the check of the reference tables names it.
    out = {};
  }
  return out;
}

std::vector<std::size_t> unknownChannelLabels(const ProgramFolder& folder, const std::vector<std::string>& labels,
                                              bool (*skip)(std::string_view)) {
  return unknownChannelLabels(labels, elementSymbols(folder), skip);
}

std::vector<std::size_t> unknownChannelLabels(const std::vector<std::string>& labels, const ElementSymbols& tables,
                                              bool (*skip)(std::string_view)) {
  std::vector<std::size_t> out;
  std::size_t firstLabel = 0;
  while (firstLabel < labels.size() && skip && skip(labels[firstLabel])) ++firstLabel;
  if (firstLabel == labels.size()) return out;
  // ICP-MS/MS channels ("Ca43 -> 43") by their isotope, as the run splits them.
  const auto isotopeOf = [](const std::string& l) {
    const MsMsLabel m = msmsLabel(l);
    return m.isMsMs ? m.isotope : l;
  };
  const LabelForm form = labelForm(Variant(isotopeOf(labels[firstLabel])));
  if (form == LabelForm::MassOnly) return out;
  const std::vector<std::string>& symbols = tables.symbols;
  if (symbols.empty()) return out;  // no table to judge by
  for (std::size_t k = 0; k < labels.size(); ++k) {
    if (skip && skip(labels[k])) continue;
    const SplitLabel split = splitIsotopeLabel(form, isotopeOf(labels[k]));
    double mass = 0;
    const auto symbol = std::find(symbols.begin(), symbols.end(), split.symbol);
    const bool known = symbol != symbols.end();
    const bool massNumber = sheet::parseNumber(split.mass, mass) && mass >= 1 &&
                            mass <= thresholds::kLargestMassNumber.value && mass == std::floor(mass);
    // No isotope lies further from its element's atomic weight than kIsotopeMassSpan
    // ("Rb58" names no isotope of Rb: a typo, never mass 58 of the element).
    const std::size_t at = static_cast<std::size_t>(symbol - symbols.begin());
    const double weight = known && at < tables.weights.size() ? tables.weights[at] : 0;
    const bool isotope = !(weight > 0) || std::fabs(mass - weight) <= kIsotopeMassSpan;
    if (!known || !massNumber || !isotope) out.push_back(k);
  }
  return out;
}

std::string unknownChannelQuestion(const std::string& file, const std::vector<std::string>& labels) {
  constexpr std::size_t kNamed = 20;  // the labels the question names, the others counted
  std::string list;
  for (std::size_t i = 0; i < labels.size() && i < kNamed; ++i) list += (i ? ", " : "") + ("\"" + labels[i] + "\"");
  if (labels.size() > kNamed) list += " and " + std::to_string(labels.size() - kNamed) + " more";
  return "The data file " + file + " names " + (labels.size() == 1 ? "a channel " : "channels ") + list +
         " that the program cannot read as an element symbol with a mass number of the element tables "
         "(CommonParameters/ElementsName.csv; a mass number of one of the element's isotopes): no content can be calculated for " +
         (labels.size() == 1 ? "it" : "them") + ". Yes leaves " +
         (labels.size() == 1 ? "this channel" : "these channels") +
         " out of the run; No stops the calculation (correct the labels and run the batch again). Do you want to "
         "continue the following calculation?";
}

LabelForm labelForm(const Variant& first) {
  if (first.isNumber()) return LabelForm::MassOnly;
  const std::string t = variantText(first);
  double d;
  if (!t.empty() && sheet::parseNumber(t, d)) return LabelForm::MassOnly;
  if (!t.empty() && isDigit(t.back())) return LabelForm::A;
  if (!t.empty() && t.back() == ')') return LabelForm::B;
  return LabelForm::C;
}

SplitLabel splitIsotopeLabel(LabelForm form, std::string_view label) {
  SplitLabel out;
  const auto len = static_cast<std::ptrdiff_t>(label.size());
  switch (form) {
    case LabelForm::MassOnly:
      out.label = std::string(label);
      break;
    case LabelForm::A: {
      out.label = std::string(label);
      out.symbol = trimBlanks(isDigit(at(label, 2)) ? leftChars(label, 1) : leftChars(label, 2));
      out.mass = trimBlanks(rightChars(label, len - static_cast<std::ptrdiff_t>(out.symbol.size())));
      break;
    }
    case LabelForm::B: {
      out.label = std::string(label);
      // A one-letter symbol stands right before the parenthesis (U(238)).
      const bool oneLetter = isDigit(at(label, 2)) || at(label, 2) == '(';
      out.symbol = trimBlanks(oneLetter ? leftChars(label, 1) : leftChars(label, 2));
      const std::string withoutLast = leftChars(label, len - 1);
      out.mass = trimBlanks(
          rightChars(withoutLast, len - static_cast<std::ptrdiff_t>(out.symbol.size()) - 2));
      break;
    }
    case LabelForm::C: {
      out.label = trimBlanks(label);
      const std::string& t = out.label;
      const auto n = static_cast<std::ptrdiff_t>(t.size());
      out.symbol = trimBlanks(n >= 2 && isDigit(t[n - 2]) ? rightChars(t, 1) : rightChars(t, 2));
      out.mass = trimBlanks(leftChars(t, n - static_cast<std::ptrdiff_t>(out.symbol.size())));
      break;
    }
  }
  return out;
}

namespace {

// The two header rows of "Calculation" (symbols and masses) again from column
// n + 7: the count rates of an Agilent solution export stand there, and a
// laser run's second block of channels.
void copyHeaderRows(Sheet& calc, int n) {
  if (n < 1) return;
  namespace cr = frame::calculation_rows;
  const auto block = calc.cells(cr::kSymbolRow, frame::calculation_columns::kFirstChannel, cr::kChannelRow, n + 4).values();
  calc.cells(cr::kSymbolRow, n + 7, cr::kChannelRow, 2 * n + 6).setValues(block);
}

// Optimass: row 1 of "Calculation" from the laboratory's mass table. The table
// gets the checks of the other tables: a missing, empty, garbled or cut file,
// a line without its key, a mass that is no number stop the run naming the file.
void optimassElements(Sheet& calc, const LabelInputs& in, const LabelResult& out) {
  const int n = in.channels;
  const std::filesystem::path table = in.programFolder.commonParameterFile("MeaElementMass.csv");
  try {
    const ParameterTable t = readParameterTable(table);
    if (t.lineCount() < 2) t.fail(0, "holds no line of masses below its line of element symbols");
    if (!t.endsWithLineEnd && t.lines[1].size() < t.lines[0].size())
      t.fail(2, "is cut short: it holds fewer masses than elements, and the file ends without a line end");
    for (std::size_t f = 2; f <= t.lines[1].size(); ++f) {
      double m = 0;
      const std::string& v = t.lines[1][f - 1];
      if (!v.empty() && (!sheet::parseNumber(v, m) || !(m >= 1) || m != std::floor(m)))
        t.fail(2, ", field " + std::to_string(f) + " (" + t.field(1, f) + "), reads \"" + v +
                      "\", which is no mass number");
    }
  } catch (const ParameterFileError& e) {
    in.talk->stop(ParameterFileMessage(e), MsgStyle::OKWarning, in.messageTitle);
  }
  namespace mt = frame::mass_table_cells;
  namespace cr = frame::calculation_rows;
  placeCommaText(calc, mt::kSymbolRow, mt::kCornerColumn, table);
  if (n >= 1) {
    auto r = calc.cells(cr::kSymbolRow, frame::calculation_columns::kFirstChannel, cr::kSymbolRow, n + 4);
    // The mass table just placed (symbols and masses); the lookups become values.
    r.setFormula("=INDEX(" + frame::areaR1C1(mt::kSymbolRow, mt::kFirstColumn, mt::kSymbolRow, mt::kLastColumn) +
                 ",,MATCH(" + frame::rowR1C1(cr::kChannelRow) + "," +
                 frame::areaR1C1(mt::kMassRow, mt::kFirstColumn, mt::kMassRow, mt::kLastColumn) + ",0))");
    const auto v = r.values();
    r.setValues(v);
  }
  calc.clearContents(sheet::CellRect{mt::kSymbolRow, 1, mt::kLastRow, sheet::kMaxCols});
  // A mass the table does not list leaves its channel without an element:
  // the analyst learns once which ones, and what follows.
  std::vector<std::string> missing;
  for (int i = 5; i <= n + 4; ++i)
    if (calc.value(cr::kSymbolRow, i).isError())
      missing.push_back(calc.text(cr::kChannelRow, i) + " (" + variantText(out.label(in, i - 4)) + ")");
  if (!missing.empty())
    in.talk->notice(missingMassesMessage(in.programFolder, missing), MsgStyle::OKWarning, in.messageTitle);
}

}  // namespace

Variant LabelResult::label(const LabelInputs& in, int k) const {
  if (k >= 1 && k <= static_cast<int>(channels.size())) return channels[static_cast<std::size_t>(k - 1)].label;
  if (k == 1 && firstLabel) return *firstLabel;
  return k >= 1 && k <= static_cast<int>(in.labels.size()) ? in.labels[static_cast<std::size_t>(k - 1)] : Variant();
}

LabelResult normalizeIsotopeLabels(sheet::Workbook* book, const LabelInputs& in) {
  LabelResult out;
  if (!book) return out;
  Sheet* calc = book->sheet("Calculation");
  const int n = in.channels;

  // 1. Source sheet and label row; the first label.
  Sheet* src = in.solution ? calc : book->sheet(in.labelSheet);
  const int labelRow = in.solution ? 1 : in.headerRow;
  if (!src) return out;  // no sheet to read the labels from
  Variant first = src->value(labelRow, frame::analysis_sheet_columns::kFirstChannel);
  out.firstLabel = first;

  // ICP-MS/MS channels ("Ca43 -> 43") are split by their isotope, the first
  // part; each is named by its isotope, or by its whole label where two
  // channels measure one isotope (their product masses keep them apart, in
  // the run's names and in "Calculation" row 2).
  std::vector<std::string> labels;
  for (int i = 5; i <= n + 4; ++i) labels.push_back(variantText(src->value(labelRow, i)));
  const std::vector<std::string> names = msmsChannelNames(labels);
  if (const MsMsLabel m = msmsLabel(variantText(first)); m.isMsMs) first = Variant(m.isotope);

  // 2./3. The form of all labels, then every channel by that form; the
  // channels' names are kept in "Information" for a reopening.
  const LabelForm form = labelForm(first);
  Sheet* info = book->sheet("Information");
  if (form != LabelForm::MassOnly) {
    for (int i = 5; i <= n + 4; ++i) {
      const int k = i - 4;
      const Variant cell = src->value(labelRow, i);
      const MsMsLabel m = msmsLabel(variantText(cell));
      const SplitLabel s = splitIsotopeLabel(form, m.isMsMs ? m.isotope : variantText(cell));
      const std::string& name = names[static_cast<std::size_t>(k - 1)];
      const std::string mass = m.isMsMs && name != m.isotope ? s.mass + " -> " + m.product : s.mass;
      out.channels.push_back(
          {m.isMsMs ? Variant(name) : form == LabelForm::C ? Variant(s.label) : cell, s.symbol, mass});
      if (const std::string kept = variantText(out.channels.back().label); info && !kept.empty())
        info->setValue(frame::channel_names::kRow, frame::channel_names::kFirstColumn + k - 1, Value(kept));
      if (!calc) continue;
      calc->setValue(frame::calculation_rows::kSymbolRow, i, Value(s.symbol));
      enterTyped(*calc, frame::calculation_rows::kChannelRow, i, mass);
    }
  }

  if (!calc) return out;
  // A solution run: the count rates of an Agilent export stand from column
  // n + 7 in the order of the values: they get the same two header rows,
  // which the oxide correction matches against.
  if (in.solution) {
    if (n >= 1 && !variantIsBlank(calc->value(frame::calculation_rows::kSymbolRow, n + 7))) copyHeaderRows(*calc, n);

    return out;
  }
  // 4. The two header rows again, after two empty columns.
  copyHeaderRows(*calc, n);
  // 5. Optimass: row 1 from the laboratory's mass table.
  if (in.make == MakeKind::Optimass) optimassElements(*calc, in, out);
  return out;
}

}  // namespace peltrix
