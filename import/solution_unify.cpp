#include "import/solution_unify.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "common/failure.h"
#include "common/paths.h"
#include "common/services.h"
#include "frame/cell_map.h"
#include "frame/run_notes.h"
#include "frame/sheet_cells.h"
#include "import/analysis_list.h"
#include "import/isotope_labels.h"
#include "import/laser_import.h"
#include "import/laser_raw_file.h"
#include "import/list_text.h"
#include "import/solution_checks.h"
#include "import/solution_makes.h"
#include "sheet/io/files.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "sheet/worksheet_function.h"

namespace peltrix {

namespace wf = sheet::worksheet_function;
using sheet::kMaxCols;
using sheet::kMaxRows;
using sheet::Range;
using sheet::Sheet;
using sheet::Value;
namespace unified_rows = frame::unified_rows;
namespace unified_columns = frame::unified_columns;
namespace unify_rows = frame::unify_rows;
namespace unify_columns = frame::unify_columns;

// ---- Messages ------------------------------------------------------------------

std::string emptyExportMessage(std::string_view fileName) {
  return "The data file " + std::string(fileName) + " holds no data! Please check the selected data file.";
}

std::string noAnalysisMessage(std::string_view fileName) {
  return "No analysis was found in the data file " + std::string(fileName) +
         "! Please check the data file and the selected instrument.";
}

std::string noChannelMessage(std::string_view fileName) {
  return "No measured element was found in the data file " + std::string(fileName) +
         "! Please check the data file and the selected instrument.";
}

std::string agilentNoIdentifierMessage(std::string_view fileName, std::string_view prefix) {
  return "No analysis was found in the data file " + std::string(fileName) +
         "! Every analysis needs an identifier, its data file (a \"Data File\" column) or a name that contains the "
         "file prefix \"" + std::string(prefix) + "\" (or \"QC\") among the sample names or comments, and a sample "
         "name.";
}

std::string wrongMakeNote(std::string_view make, std::string_view readers) {
  return "The data file has the layout of an export of " + std::string(readers) + ", not of " + std::string(make) +
         ": please choose the instrument " + std::string(readers) + ".";
}

std::string oxideCorrectionOffMessage(std::string_view fileName) {
  return "The data file " + std::string(fileName) +
         " holds no count rates (CPS) of the elements: the oxide and hydroxide interference correction is "
         "switched off!";
}

std::string thermoNamesCutMessage(std::string_view fileName,
                                  const std::vector<std::pair<std::string, std::string>>& cut) {
  std::string list;
  for (const auto& [label, name] : cut)
    list += (list.empty() ? "" : ", ") + std::string("\"") + label + "\" as \"" + name + "\"";
  return "The run names each analysis of the data file " + std::string(fileName) +
         " by the first word of its label, and some analyses of different labels then share a name: " + list +
         ". A space in a data file name splits it: please rename those data files (or their labels in the "
         "export) without spaces.";
}

std::string tooManyAnalysesMessage(std::string_view fileName) {
  return "The data file " + std::string(fileName) +
         " holds more than 500 analyses! Please split the batch into runs of at most 500 analyses.";
}

std::string exportCutShortMessage(std::string_view fileName, std::string_view what) {
  return "The data file " + std::string(fileName) + " was cut short: " + std::string(what) +
         ". Please export the batch again! Nothing was calculated.";
}

std::string varianBlockMessage(std::string_view fileName) {
  return "The block of the first sample was not found in the data file " + std::string(fileName) +
         "! The first sample must end by row 100 and the second sample must have another name.";
}

namespace {

// ---- Sheet helpers ----------------------------------------------------------------

// The export being unified: what the unification takes of the run and what it
// sets of it.
struct Unify {
  const import::SolutionExportInputs& in;
  import::SolutionExportResult& out;
  // The makes that read the export's layout where the chosen one is not among
  // them ("" otherwise): each stop of the unification names them.
  std::string otherMakes = {};
};

Sheet& sheetOf(const Unify& u, const char* name) {
  if (!u.in.book) throw ui::StatementFailure("the calculation workbook is not open");
  Sheet* s = u.in.book->sheet(name);
  if (!s) throw sheet::SheetError("the calculation workbook has no sheet \"" + std::string(name) + "\"");
  return *s;
}
// "Calculation", where the export is unified.
Sheet& unifiedSheet(const Unify& u) { return sheetOf(u, "Calculation"); }
Sheet& informationSheet(const Unify& u) { return sheetOf(u, "Information"); }

Range allCells(Sheet& s) { return s.cells(1, 1, kMaxRows, kMaxCols); }
Range rows(Sheet& s, int r1, int r2) { return s.cells(r1, 1, r2, kMaxCols); }
Range columns(Sheet& s, int c1, int c2) { return s.cells(1, c1, kMaxRows, c2); }

int countA(const Range& r) { return static_cast<int>(variantNumber(wf::counta(r))); }

// Ends the run with the message of a stop of the unification.
[[noreturn]] void stopUnification(const Unify& u, const std::string& message) {
  u.in.talk->stop(message + (u.otherMakes.empty() ? "" : " " + wrongMakeNote(u.in.make.text(), u.otherMakes)),
                  MsgStyle::OKWarning, u.in.messageTitle);
}

// The first cell of `where` (searched after its top-left cell, which comes
// last) whose formula text matches; nothing when none does.
std::optional<Range> findIn(const Range& where, std::string_view what, sheet::SearchOrder order, sheet::LookAt at,
                            bool matchCase) {
  sheet::FindOptions o;
  o.after = where.sheet().cell(where.areas()[0].row1, where.areas()[0].col1);
  o.lookIn = sheet::LookIn::Formulas;
  o.lookAt = at;
  o.order = order;
  o.matchCase = matchCase;
  return sheet::find(where, what, o);
}

int columnOf(const std::optional<Range>& hit) { return hit ? hit->areas()[0].col1 : 0; }
int rowOf(const std::optional<Range>& hit) { return hit ? hit->areas()[0].row1 : 0; }

// Deletes the entire rows of the blank cells of a range (nothing when it has none).
void deleteRowsOfBlanks(const Range& r) {
  if (auto blanks = sheet::specialCells(r, sheet::CellType::Blanks)) sheet::deleteEntireRows(*blanks);
}

void pasteValuesTransposed(Sheet& s, const Range& source, int row, int col) {
  sheet::PasteOptions o;
  o.type = sheet::PasteType::Values;
  o.transpose = true;
  sheet::pasteSpecial(source, s.cell(row, col), o);
}

// The block from A1 to the end of the used range (the spreadsheet's used range
// of a table that starts at A1).
Range tableFromA1(Sheet& s) {
  const sheet::CellRect u = s.usedRange();
  if (u.rows() <= 0) return s.cell(1, 1);
  return s.cells(1, 1, u.row2, u.col2);
}

// The ordinals of the analyses in column A: each row with a name one more than the row above.
std::string ordinalFormula() { return "=if(" + frame::colR1C1(unified_columns::kName) + "=\"\",0,R[-1]C+1)"; }

// ---- Agilent ---------------------------------------------------------------------

struct HeaderKind {
  std::array<const char*, 3> variants;
  const char* unified;
  sheet::LookAt at;
};

// The header texts of the Agilent export per column kind (English, Chinese,
// alternative), in the order of rewriting.
constexpr std::array<HeaderKind, 8> kAgilentHeaders = {{
    {{"Acq. Date-Time", "采集日期时间", "Date Acquired"}, "Date Acquired", sheet::LookAt::Part},
    {{"Prep Dilution Factor", "稀释", "稀释"}, "Dilution", sheet::LookAt::Part},
    {{"Data File Name", "数据文件", "Data File Name"}, "Data File", sheet::LookAt::Part},
    {{"Misc Inf", "注释", "注释"}, "Comment", sheet::LookAt::Whole},
    {{"Sample Name", "样品名称", "Sample Name"}, "Sample Name", sheet::LookAt::Whole},
    {{"Raw Counts/CPS Mean", "Counts/CPS Mean", "CPS"}, "CPS", sheet::LookAt::Part},
    {{"Concentration Mean", "浓度", "Conc."}, "Concentration", sheet::LookAt::Part},
    {{"内标", "内标", "内标"}, "ISTD", sheet::LookAt::Part},
}};
constexpr std::array<const char*, 3> kAgilentSuffixes = {" [ ppb ]", "  [ 1 ] ", "  [ No Gas ] "};
// The dilution titles of the MassHunter versions after the three variants
// above ("Total Dil." is the factor the software applies; "Prep Dil." the
// preparation's alone, written when the laboratory exports only that column).
constexpr std::array<const char*, 2> kAgilentDilutionTitles = {"Total Dil.", "Prep Dil."};

// A header text without its bracketed groups ("[ He Gas ]", "[ ppb ]") and the
// blanks they leave at its end.
std::string withoutBracketedSuffixes(std::string t) {
  for (std::size_t open; (open = t.find('[')) != std::string::npos;) {
    const std::size_t close = t.find(']', open);
    if (close == std::string::npos) break;
    t.erase(open, close + 1 - open);
  }
  const auto e = t.find_last_not_of(' ');
  t.erase(e == std::string::npos ? 0 : e + 1);
  return t;
}

// Rewrites the known header texts of rows 1 and 2 to one English vocabulary.
// The analyses' rows are left alone, so that sample names and identifiers keep
// their texts.
void rewriteAgilentHeaders(Sheet& s) {
  const Range header = rows(s, 1, 2);
  sheet::ReplaceOptions o;
  o.order = sheet::SearchOrder::ByRows;
  o.matchCase = false;
  for (std::size_t v = 0; v < 3; ++v) {
    for (const HeaderKind& kind : kAgilentHeaders) {
      o.lookAt = kind.at;
      sheet::replace(header, kind.variants[v], kind.unified, o);
    }
    o.lookAt = sheet::LookAt::Part;
    sheet::replace(header, kAgilentSuffixes[v], "", o);
  }
  o.lookAt = sheet::LookAt::Part;
  for (const char* title : kAgilentDilutionTitles) sheet::replace(header, title, "Dilution", o);
  // Every other bracketed suffix of the header cells: the cell mode of the
  // channel ("[ He Gas ]", "[ H2 Gas ]", "[ HEHe ]", "[ No Gas ]") and the unit
  // of a title ("[ ppb ]", "[ ug/l ]"), however the version spaces them.
  const sheet::CellRect u = s.usedRange();
  for (int r = 1; r <= std::min(2, u.row2); ++r)
    for (int c = 1; c <= u.col2; ++c) {
      const Value v = s.value(r, c);
      if (!v.isText()) continue;
      const std::string stripped = withoutBracketedSuffixes(std::string(v.text()));
      if (stripped != v.text()) s.setValue(r, c, Value(stripped));
    }
}

// Whether the "Rjct" cell of an analysis is ticked (the export writes the
// check box as TRUE or as a mark).
bool rejectionTicked(const Value& v) {
  if (v.isBoolean()) return v.boolean();
  if (v.isNumber()) return v.number() != 0;
  if (!v.isText()) return false;
  std::string t(v.text());
  for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  t.erase(0, t.find_first_not_of(' '));
  t.erase(t.find_last_not_of(' ') + 1);
  return !t.empty() && t != "false" && t != "no" && t != "0";
}

// A rejected analysis keeps its row (the ordinals stay those of the export)
// and its identifying cells; its values are left empty, never read as 0.
void blankRejectedAnalyses(Sheet& s, int firstRow, std::initializer_list<int> keep) {
  const Range header = rows(s, 1, 2);
  const int J = columnOf(findIn(header, "Rjct", sheet::SearchOrder::ByRows, sheet::LookAt::Whole, false));
  if (J == 0) return;
  const sheet::CellRect u = s.usedRange();
  for (int r = firstRow; r <= u.row2; ++r) {
    if (!rejectionTicked(s.value(r, J))) continue;
    for (int c = 1; c <= u.col2; ++c) {
      if (c == J || std::find(keep.begin(), keep.end(), c) != keep.end()) continue;
      s.clearContents(sheet::CellRect{r, c, r, c});
    }
  }
}

// The first (leftmost) of the columns `candidates` (0: none) whose texts from
// `firstRow` on hold `part`, without regard to case; 0 when none does.
int identifyingColumnHolding(Sheet& s, std::string_view part, std::initializer_list<int> candidates, int firstRow) {
  std::vector<int> cols;
  for (int c : candidates)
    if (c > 0) cols.push_back(c);
  std::sort(cols.begin(), cols.end());
  const int last = s.usedRange().row2;
  std::string key(part);
  for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (int c : cols)
    for (int r = firstRow; r <= last; ++r) {
      const Value v = s.value(r, c);
      if (!v.isText()) continue;
      std::string t(v.text());
      for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (t.find(key) != std::string::npos) return c;
    }
  return 0;
}

// Moves column `from` in front of column 1; the positions in `tracked` follow the move.
void moveToFront(Sheet& s, int from, std::vector<int*> tracked) {
  if (from > 1) sheet::cutInsert(columns(s, from, from), 1);
  for (int* p : tracked) {
    if (*p == from)
      *p = 1;
    else if (*p > 0 && *p < from)
      ++*p;
  }
}

// Inserts an empty column before column 1; the tracked positions shift right.
void insertEmptyFront(Sheet& s, std::vector<int*> tracked) {
  s.insertColumns(1, 1);
  for (int* p : tracked)
    if (*p > 0) ++*p;
}

// Brings the identifier column F to B, the sample-name column M to C and the
// dilution column D to D, keeping every position current after each move, so
// that the columns land right whatever their order in the export. A missing
// sample-name or dilution column leaves its column empty.
void arrangeIdentifyingColumns(Sheet& s, int F, int M, int D) {
  if (M == F) M = 0;
  if (D == F || D == M) D = 0;
  std::vector<int*> all = {&F, &M, &D};
  // The dilution column first, then the sample names, then the identifiers,
  // each in front of the others.
  if (D > 0)
    moveToFront(s, D, all);
  else
    insertEmptyFront(s, all);
  if (M > 0)
    moveToFront(s, M, all);
  else
    insertEmptyFront(s, all);
  if (F > 0)
    moveToFront(s, F, all);
  else
    insertEmptyFront(s, all);
  // Columns 1 to 3 now hold F, M and D: the first other column of the export
  // goes in front of them (it becomes the ordinal column and is cleared).
  sheet::cutInsert(columns(s, 4, 4), 1);
  sheet::clear(columns(s, 1, 1), sheet::ClearWhat::Contents);
}

// Parses an internal-standard label ("115  In ( ISTD )") into its mass text
// and element symbol.
void parseInternalStandard(std::string s, std::string& mass, std::string& element) {
  auto trim = [](std::string t) {
    const auto b = t.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    const auto e = t.find_last_not_of(' ');
    return t.substr(b, e - b + 1);
  };
  s = trim(s);
  mass.clear();
  element.clear();
  for (int i = 0; i < 10 && !s.empty(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c >= '0' && c <= '9') {
      mass += s[0];
      s = trim(s.substr(1));
    } else {
      // One character (a whole UTF-8 sequence) goes to the element symbol.
      std::size_t len = 1;
      if (c >= 0xF0) len = 4;
      else if (c >= 0xE0) len = 3;
      else if (c >= 0xC0) len = 2;
      len = std::min(len, s.size());
      element += s.substr(0, len);
      s = s.substr(len);
      if (!s.empty() && s[0] == ' ') break;
    }
  }
}

}  // namespace

namespace {

// The sample names of the analyses (rows from `firstRow`) whose type (column
// `typeColumn`) is the instrument software's calibration standard, "CalStd",
// each once, in the export's order; none without a type column.
std::vector<std::string> calibrationStandardsOfTheExport(Sheet& s, int firstRow, int typeColumn, int nameColumn) {
  std::vector<std::string> names;
  if (typeColumn == 0 || nameColumn == 0) return names;
  const int lastRow = s.usedRange().row2;
  for (int r = firstRow; r <= lastRow; ++r) {
    const std::string name = variantText(s.value(r, nameColumn));
    if (variantText(s.value(r, typeColumn)) == "CalStd" && !name.empty() &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }
  return names;
}

// Steps 1 to 11: the export's header cells in one vocabulary, the rows down to
// "Start of Data" and the columns that identify nothing dropped, the
// identifier, sample-name and dilution columns in B, C and D, the rows
// without identifier or sample name and the empty columns gone. Returns the
// sample names of the instrument software's calibration standards.
std::vector<std::string> arrangeAgilentTable(Sheet& s, const std::string& prefix) {
  // 1. Merged header cells give their text to the top-left cell.
  sheet::unmerge(allCells(s));
  // 2. One vocabulary for the headers.
  rewriteAgilentHeaders(s);

  // 3. Positions (0 = not found). The titles are looked for in the header rows only.
  using sheet::LookAt;
  using sheet::SearchOrder;
  const Range header = rows(s, 1, 2);
  const int S = rowOf(findIn(allCells(s), "Start of Data", SearchOrder::ByRows, LookAt::Whole, true));
  int F = columnOf(findIn(header, "Data File", SearchOrder::ByColumns, LookAt::Part, false));
  int M = columnOf(findIn(header, "Sample Name", SearchOrder::ByColumns, LookAt::Part, false));
  const int T = columnOf(findIn(header, "Comment", SearchOrder::ByColumns, LookAt::Part, false));
  const int D = columnOf(findIn(header, "Dilution", SearchOrder::ByColumns, LookAt::Part, false));
  // The identifier column: the first of the data-file, sample-name and comment
  // columns whose names hold the prefix (a number elsewhere in the table that
  // happens to hold its digits names nothing); an export that names its data
  // files without the prefix, as MassHunter does by itself, is identified by
  // its data files; a column whose names hold "QC" comes last.
  const int firstRow = S > 0 ? S + 1 : 3;
  int P = prefix.empty() ? 0 : identifyingColumnHolding(s, prefix, {F, M, T}, firstRow);
  if (P == 0) P = F;
  if (P == 0) P = identifyingColumnHolding(s, "QC", {M, T}, firstRow);

  // Rejected analyses ("Rjct" ticked) keep no values.
  blankRejectedAnalyses(s, firstRow, {F, P, M, T, D});
  // The analyses of the instrument's own calibration, by the names the run gives them (step 7).
  const int Y = columnOf(findIn(rows(s, unify_rows::kTitleRow, unify_rows::kTitleRow), "Type", SearchOrder::ByColumns,
                                LookAt::Whole, true));
  const std::vector<std::string> calibrationStandards =
      calibrationStandardsOfTheExport(s, firstRow, Y, P == M && P > 0 && T != 0 ? T : M);

  // 4. The rows down to "Start of Data" go.
  if (S >= 3) s.deleteRows(3, S - 2);
  // 5. The acquisition time is not used.
  if (const int c = columnOf(findIn(header, "Date Acquired", SearchOrder::ByRows, LookAt::Whole, true)); c > 0)
    sheet::clear(columns(s, c, c), sheet::ClearWhat::Contents);
  // 6. The identifier column is the column of the prefix.
  if (P != F) {
    if (F > 0) sheet::clear(columns(s, F, F), sheet::ClearWhat::Contents);
    if (P > 0) s.setValue(unify_rows::kTitleRow, P, Value("Data File Name"));
    F = P;
  }
  // 7. The prefix in the sample-name column: the comments supply the sample names.
  if (P == M && P > 0) {
    if (T != 0) M = T;
    s.setValue(unify_rows::kTitleRow, M, Value("Sample Name"));
  }
  // 8. Columns 1 and 2 keep nothing unless they are identifying columns.
  if (F != 1 && M != 1 && D != 1) sheet::clear(columns(s, 1, 1), sheet::ClearWhat::Contents);
  if (F != 2 && M != 2 && D != 2) sheet::clear(columns(s, 2, 2), sheet::ClearWhat::Contents);
  // 9. B identifiers, C sample names, D dilution factors.
  arrangeIdentifyingColumns(s, F, M, D);
  // 10. Rows without identifier or sample name (and empty rows) go.
  deleteRowsOfBlanks(s.cells(unify_rows::kExportFirstRow, unified_columns::kName, unify_rows::kExportLastRow,
                             unified_columns::kName));
  deleteRowsOfBlanks(s.cells(unify_rows::kExportFirstRow, unified_columns::kSampleName, unify_rows::kExportLastRow,
                             unified_columns::kSampleName));
  // 11. Empty columns among E to T go: no title and nothing in the second row of the analyses.
  for (int c = 20; c >= 5; --c)
    if (variantIsBlank(s.value(unify_rows::kTitleRow, c)) && variantIsBlank(s.value(unify_rows::kExportFirstRow + 1, c)))
      s.deleteColumns(c, 1);
  return calibrationStandards;
}

// Steps 13 to 16: the table on its side, the internal standards marked and
// given their empty concentration rows, every quantity row naming its
// channel, the titles split. Returns the element of the first internal
// standard ("" where the export marks none).
std::string turnAgilentTable(Sheet& s) {
  using sheet::LookAt;
  using sheet::SearchOrder;
  // 13. The table on its side: one row per former column.
  pasteValuesTransposed(s, tableFromA1(s), unify_rows::kStagingRow, 1);
  sheet::clear(rows(s, 1, unify_rows::kStagingRow - 1), sheet::ClearWhat::Contents);
  s.deleteRows(1, unify_rows::kStagingRow - 1);
  s.insertColumns(2, 1);

  // 14. The internal standards (an export may mark several): each label loses
  // the mark, and each gets an empty concentration row beside its counts, so
  // that its count rates stand among the channels' while no content is
  // reported for it (its counts are no content). The first one is the run's.
  // Only the channel labels (column A) are looked at, never sample names.
  std::string firstStandard;
  bool first = true;
  for (int guard = 0; guard < 400; ++guard) {
    auto hit = findIn(s.cells(unify_rows::kTurnedFirstQuantityRow, unify_columns::kTurnedLabel, kMaxRows,
                              unify_columns::kTurnedLabel),
                      "ISTD", SearchOrder::ByColumns, LookAt::Part, false);
    if (!hit) break;
    const int r = rowOf(hit);
    std::string mass, element;
    parseInternalStandard(variantText(s.value(r, 1)), mass, element);
    s.setValue(r, 1, Value(mass + "  " + element));
    // The concentration row takes the place of the channel's second quantity;
    // a channel with a single quantity gets a row of its own, so that the next
    // channel's row is not overwritten.
    if (!variantIsBlank(s.value(r + 1, 1))) s.insertRows(r + 1, 1);
    sheet::copy(rows(s, r, r), s.cell(r + 1, 1));
    s.clearContents(sheet::CellRect{r + 1, 4, r + 1, kMaxCols});
    s.setValue(r, 3, Value("CPS"));
    s.setValue(r + 1, 3, Value("Concentration"));
    if (first) {
      firstStandard = element;
      first = false;
    }
  }

  // 15. Every quantity row names its channel.
  constexpr int firstQuantity = unify_rows::kTurnedFirstQuantityRow;
  if (const int L = countA(s.cells(firstQuantity, unify_columns::kTurnedTitle, unify_rows::kExportLastRow,
                                   unify_columns::kTurnedTitle)) +
                    firstQuantity - 1;
      L >= firstQuantity) {
    Range b = s.cells(firstQuantity, unify_columns::kTurnedChannel, L, unify_columns::kTurnedChannel);
    const std::string label = frame::colR1C1(unify_columns::kTurnedLabel);
    b.setFormula("=if(" + label + "=\"\",R[-1]C,if(right(" + label + ",8)=\"( ISTD )\",left(" + label + ",Len(" +
                 label + ")-9)," + label + "))");
    sheet::PasteOptions values;
    values.type = sheet::PasteType::Values;
    sheet::pasteSpecial(b, s.cell(firstQuantity, unify_columns::kTurnedLabel), values);
  }
  // 16. Titles split at ")".
  if (const sheet::CellRect u = s.usedRange(); u.rows() > 0) {
    sheet::TextToColumnsOptions o;
    o.other = ")";
    o.qualifier = sheet::TextQualifier::DoubleQuote;
    o.consecutiveDelimiter = false;
    o.trailingMinusNumbers = true;
    sheet::textToColumns(s.cells(unify_rows::kTurnedFirstRow, unify_columns::kTurnedTitle, u.row2,
                                 unify_columns::kTurnedTitle),
                         s.cell(unify_rows::kTurnedFirstRow, unify_columns::kTurnedChannel), o);
    sheet::clear(columns(s, 2, 2), sheet::ClearWhat::Contents);
  }
  return firstStandard;
}

// Steps 17 to 19: the concentration rows and, where the export has them, the
// count-rate rows picked and turned back into columns at A1. Returns the
// channels and whether count rates were found.
std::pair<int, bool> pickAgilentRows(Sheet& s) {
  bool countRates = false;
  // 17. The concentration rows (the four top rows with them) below row 500.
  using namespace unify_rows;
  const Range titles =
      s.cells(kTurnedHeaderRow, unify_columns::kTurnedTitle, kTurnedLastQuantityRow, unify_columns::kTurnedTitle);
  sheet::autoFilter(titles, 1, "Concentration");
  sheet::copy(rows(s, 1, kTurnedLastQuantityRow), s.cell(kStagingRow, 1));
  // The channels only: header text above the identifying columns (A501:A504) is no channel.
  const int firstPicked = kStagingRow + kTurnedFirstQuantityRow - 1;
  const int K = countA(s.cells(firstPicked, unify_columns::kTurnedLabel, kPickedLastRow, unify_columns::kTurnedLabel));
  // 18. The count-rate rows, two rows below the concentrations.
  if (variantNumber(wf::countif(titles, "CPS")) > 1) {
    sheet::autoFilter(titles, 1, "CPS");
    sheet::copy(rows(s, kTurnedFirstQuantityRow, kTurnedLastQuantityRow), s.cell(firstPicked + K + 2, 1));
    countRates = true;
  }
  // 19. The picked rows turned back into columns at A1.
  sheet::removeAutoFilter(s);
  s.deleteRows(1, kStagingRow - 1);
  pasteValuesTransposed(s, tableFromA1(s), kStagingRow, 1);
  s.deleteRows(1, kStagingRow - 1);
  return {K, countRates};
}

void unifyAgilentData(const Unify& u) {
  Sheet& s = unifiedSheet(u);
  const std::string& prefix = u.in.filePrefix;
  u.out.instrumentCalibrationStandards = arrangeAgilentTable(s, prefix);

  // 12. The analyses and their ordinals.
  const int N = countA(s.cells(unify_rows::kExportFirstRow, unified_columns::kName, unify_rows::kExportLastRow,
                               unified_columns::kName));
  u.out.analyses = N;
  if (N == 0) stopUnification(u, agilentNoIdentifierMessage(u.in.fileName, prefix));
  s.cells(unify_rows::kExportFirstRow, unified_columns::kOrdinal, unify_rows::kExportFirstRow - 1 + N,
          unified_columns::kOrdinal)
      .setFormula(ordinalFormula());

  if (const std::string standard = turnAgilentTable(s); !standard.empty()) {
    u.out.internalStandard = standard;
    frame::writeCell(informationSheet(u), frame::CellId::InternalStandard, Value(standard));
  }
  const auto [K, countRates] = pickAgilentRows(s);
  u.out.channels = K;
  if (!countRates) {
    if (u.in.oxideCorrection)
      u.in.talk->notice(oxideCorrectionOffMessage(u.in.fileName), MsgStyle::OKWarning, u.in.messageTitle);
    u.out.oxideCorrectionOff = true;
  }
}

// ---- Thermo X Series II ------------------------------------------------------------

// The labels of a Thermo X Series II export (rows first to last of column
// `col`) that name an analysis as another label does once both are cut at
// their first space: (label, the name it is cut to), each label once.
std::vector<std::pair<std::string, std::string>> labelsCutToOneName(Sheet& s, int first, int last, int col) {
  std::map<std::string, std::set<std::string>> labelsOf;
  for (int r = first; r <= last; ++r) {
    const std::string label = variantText(s.value(r, col));
    if (label.empty()) continue;
    labelsOf[label.substr(0, label.find(' '))].insert(label);
  }
  std::vector<std::pair<std::string, std::string>> cut;
  for (const auto& [name, labels] : labelsOf)
    if (labels.size() > 1)
      for (const std::string& label : labels) cut.emplace_back(label, name);
  return cut;
}

void unifyThermoXSeriesData(const Unify& u) {
  Sheet& s = unifiedSheet(u);

  // The export names each analysis on a row with column A empty and gives its
  // values on a row with column C filled (after the header and units rows):
  // as many value rows as names, each with a number for every channel of the
  // header. Anything else is an export cut short (or damaged).
  {
    const sheet::CellRect used = s.usedRange();
    const int last = std::min(used.row2, 1000);
    int K = 0;
    for (int c = 2; c <= std::min(used.col2, 200); ++c)
      if (!variantIsBlank(s.value(1, c))) K = c - 1;
    int names = -1, values = -2;
    std::string lastName;
    for (int r = 1; r <= last; ++r) {
      if (variantIsBlank(s.value(r, 1))) {
        ++names;
        if (names >= 1) lastName = variantText(s.value(r, 2));
      }
      if (!variantIsBlank(s.value(r, 3))) {
        ++values;
        if (values < 1) continue;
        // The last channel of the line with a value: an empty cell before it is
        // an empty value (no content for that channel, never 0); empty cells
        // to the end of the line are a line cut short.
        int lastFilled = 1;
        for (int c = 2; c <= K + 1; ++c)
          if (!variantIsBlank(s.value(r, c))) lastFilled = c;
        for (int c = 2; c <= K + 1; ++c)
          if (const Value v = s.value(r, c); v.isText() && !v.text().empty())
            stopUnification(u, import::exportTextValueMessage(u.in.fileName, r, variantText(s.value(1, c)), v.text()));
          else if (!v.isNumber() && c > lastFilled)
            stopUnification(u, exportCutShortMessage(
                u.in.fileName, "the values of line " + std::to_string(r) + " end after " + std::to_string(c - 2) +
                                " of the " + std::to_string(K) + " channels of the header"));
      }
    }
    if (names > 0 && names != std::max(values, 0))
      stopUnification(u, exportCutShortMessage(u.in.fileName, "it names " + std::to_string(names) + " analyses but holds the values of " +
                                                            std::to_string(std::max(values, 0)) + " (the last named: " +
                                                            lastName + ")"));
    import::flagThermoExportWithoutClosingLine(s, last, u.in.fileName, names, u.in.messageTitle, *u.in.talk);
  }
  {
    sheet::ReplaceOptions o;
    o.lookAt = sheet::LookAt::Part;
    o.order = sheet::SearchOrder::ByRows;
    o.matchCase = false;
    sheet::replace(allCells(s), "Std Blank", "Blank", o);
  }
  // Value rows (column C filled) below row 2000, label rows (column A empty) below row 1000.
  using namespace unify_rows;
  const int lastLabel = kThermoValueRow - 1;  // the last row of the label block
  sheet::autoFilter(rows(s, 1, kThermoLastRow), 3, "<>");
  sheet::copy(rows(s, 1, kThermoLastRow), s.cell(kThermoValueRow, 1));
  sheet::removeAutoFilter(s);
  sheet::autoFilter(rows(s, 1, kThermoLastRow), 1, "");
  sheet::copy(rows(s, 1, kThermoLastRow), s.cell(kThermoLabelRow, 1));
  // The analysis name is the first word of its label: labels that a space
  // in a data file name cuts to one name are told.
  constexpr int name = unify_columns::kThermoName;
  if (const auto cut = labelsCutToOneName(s, kThermoFirstNameRow, lastLabel, name); !cut.empty())
    u.in.talk->notice(thermoNamesCutMessage(u.in.fileName, cut), MsgStyle::OKWarning, u.in.messageTitle);
  {
    sheet::TextToColumnsOptions o;
    o.space = true;
    sheet::textToColumns(s.cells(kThermoFirstNameRow, name, lastLabel, name), s.cell(kThermoFirstNameRow, name), o);
  }
  // The names and the header row's channels, counted in A1001 and read back at once.
  s.setFormula(kThermoLabelRow, 1, "=Counta(" + frame::areaR1C1(kThermoFirstNameRow, name, lastLabel, name) + ")");
  const int N = static_cast<int>(variantNumber(s.value(kThermoLabelRow, 1)));
  u.out.analyses = N;
  s.setFormula(kThermoLabelRow, 1,
               "=Counta(" +
                   frame::areaR1C1(kThermoLabelRow, unify_columns::kThermoFirstChannel, kThermoLabelRow,
                                   unify_columns::kThermoLastChannel) +
                   ")");
  u.out.channels = static_cast<int>(variantNumber(s.value(kThermoLabelRow, 1)));
  if (N > 0) s.cells(kThermoFirstNameRow, 1, kThermoFirstNameRow - 1 + N, 1).setFormula("=R[-1]C+1");
  // Ordinals and first words joined with the value rows.
  s.insertColumns(1, 1);
  {
    sheet::PasteOptions values;
    values.type = sheet::PasteType::Values;
    // Row j of the label block joins row j + 1000 of the value block (the
    // block ends at row 2000: nothing of it is left below the table).
    const int ordinals = 2;  // column A of the label block, moved to B by the inserted column; the names in C
    sheet::pasteSpecial(s.cells(kThermoLabelRow, ordinals, lastLabel, ordinals + 1), s.cell(kThermoValueRow, 1),
                        values);
  }
  sheet::removeAutoFilter(s);
  s.deleteRows(1, lastLabel);
  // The ordinal and name cells of the label row and of the first value row.
  s.clearContents(sheet::CellRect{unified_rows::kLabelRow, unified_columns::kOrdinal, unified_rows::kLabelRow + 1,
                                  unified_columns::kName});
  s.insertColumns(3, 2);
  s.insertRows(2, 1);
}

// ---- Every make ----------------------------------------------------------------------

// Channel labels of the unified export that name no element of the tables
// ("137  Qq"): named in a question before the run; Yes leaves their columns
// out (the values and, in an Agilent export, the count rates beside them), No
// stops the run.
void leaveOutUnknownChannels(const Unify& u, Sheet& s, const std::string& file) {
  const int n = u.out.channels;
  std::vector<std::string> labels;
  for (int c = unified_columns::kFirstChannel; c <= n + 4; ++c) labels.push_back(s.text(unified_rows::kLabelRow, c));
  const std::vector<std::size_t> unknown = unknownChannelLabels(u.in.programFolder, labels);
  if (unknown.empty()) return;
  std::vector<std::string> names;
  for (const std::size_t k : unknown) names.push_back(labels[k]);
  if (!u.in.talk->yes(unknownChannelQuestion(file, names), u.in.messageTitle)) u.in.talk->end();
  const bool counts = s.text(unified_rows::kModeRow, unified_columns::firstCountsColumn(n)) == "CPS";
  for (auto k = unknown.rbegin(); k != unknown.rend(); ++k) {
    const int col = unified_columns::kFirstChannel + static_cast<int>(*k);
    if (counts) s.deleteColumns(unified_columns::firstCountsColumn(n) + static_cast<int>(*k));
    s.deleteColumns(col);
  }
  u.out.channels = n - static_cast<int>(unknown.size());
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  frame::addRunNote("Left out of the run: the channel" + std::string(names.size() == 1 ? " " : "s ") + list +
                    " of the data file " + file + ", which name no element of the element tables.");
}

// ---- Varian ------------------------------------------------------------------------

void unifyVarianData(const Unify& u) {
  Sheet& s = unifiedSheet(u);
  // The first sample's block ends where column A changes.
  int K = 0;
  for (int i = 3; i <= 100; ++i) {
    if (!(s.value(i + 1, 1) == s.value(i, 1))) {
      K = i - 2;
      break;
    }
  }
  if (K == 0) stopUnification(u, varianBlockMessage(u.in.fileName));
  u.out.channels = K;

  // Every block repeats the first block's channels, each with its value; the
  // blocks end at the first empty name. A block with fewer rows or another
  // channel is an export cut short (or damaged).
  {
    int i = 0;
    for (; i <= 500; ++i) {
      const int top = 3 + i * K;
      const Value name = s.value(top, 1);
      if (variantIsBlank(name)) break;
      for (int j = 0; j < K; ++j) {
        const int r = top + j;
        const std::string where = "the block of the analysis " + variantText(name) + " (analysis " +
                                  std::to_string(i + 1) + ")";
        if (!(s.value(r, 1) == name))
          stopUnification(u, exportCutShortMessage(u.in.fileName, where + " holds " + std::to_string(j) + " of the " +
                                                                 std::to_string(K) + " channels of the first block"));
        if (!(s.value(r, 2) == s.value(3 + j, 2)))
          stopUnification(u, exportCutShortMessage(u.in.fileName, where + " names the channel \"" + variantText(s.value(r, 2)) +
                                                                 "\" where the first block has \"" +
                                                                 variantText(s.value(3 + j, 2)) + "\""));
        // A value cell left empty in a whole block is an empty value (no
        // content for that channel, never 0); a text is no value.
        if (const Value v = s.value(r, 4); v.isText() && !v.text().empty())
          stopUnification(u, import::exportTextValueMessage(u.in.fileName, r, variantText(s.value(r, 2)), v.text()));
      }
    }
    // Rows after the last whole block that are not empty: a block begun and cut.
    const int after = 3 + i * K;
    for (int c = 1; c <= 4; ++c)
      if (i <= kMaxAnalyses && !variantIsBlank(s.value(after, c)) && variantIsBlank(s.value(after, 1)))
        stopUnification(u, exportCutShortMessage(u.in.fileName, "line " + std::to_string(after) + " follows the last block without a name"));
  }

  // One column per sample block from column E: ordinal, name, values.
  int N = -1;
  for (int i = 0; i <= kMaxAnalyses; ++i) {
    const Value name = s.value(3 + i * K, 1);
    if (variantIsBlank(name)) {
      N = i;
      break;
    }
    if (i == kMaxAnalyses) break;  // a block beyond the run's limit
    sheet::copy(s.cells(3 + i * K, 4, 2 + (i + 1) * K, 4), s.cell(unify_rows::kVarianFirstRow, 5 + i));
    s.setValue(unify_rows::kVarianOrdinalRow, 5 + i, Value(i + 1));
    s.setValue(unify_rows::kVarianNameRow, 5 + i, name);
  }
  if (N < 0) stopUnification(u, tooManyAnalysesMessage(u.in.fileName));
  u.out.analyses = N;
  if (N > 0) import::noteVarianExportEnd(u.in.fileName, N, variantText(s.value(3 + (N - 1) * K, 1)));

  s.deleteColumns(1, 1);
  sheet::clear(columns(s, 2, 3), sheet::ClearWhat::Contents);
  sheet::clear(rows(s, 3 + K, 30000), sheet::ClearWhat::Contents);
  s.insertRows(3, 2);
  // Turned: one row per sample.
  pasteValuesTransposed(s, s.cells(unify_rows::kVarianOrdinalRow, 1, K + 4, std::max(N + 3, 1)),
                        unify_rows::kVarianTurnRow, 1);
  s.deleteRows(1, unify_rows::kVarianTurnRow - 1);
}

// ---- Optimass ----------------------------------------------------------------------

void unifyOptimassData(const Unify& u) {
  Sheet& s = unifiedSheet(u);
  sheet::unmerge(allCells(s));
  s.insertColumns(4, 1);
  // The export's header cells over its first columns.
  s.clearContents(sheet::CellRect{1, unified_columns::kOrdinal, unify_rows::kTitleRow, unified_columns::kSampleName});

  // Rows without a name inside the list of samples go, so that the names are
  // contiguous from row 3 and the row below the last sample is the one cleared.
  int last = 0;
  using namespace unify_rows;
  constexpr int name = unified_columns::kName;
  for (int r = kExportLastRow; r >= kExportFirstRow; --r)
    if (!variantIsBlank(s.value(r, name))) {
      last = r;
      break;
    }
  if (last > kExportFirstRow) deleteRowsOfBlanks(s.cells(kExportFirstRow, name, last, name));
  const int N = countA(s.cells(kExportFirstRow, name, kExportLastRow, name));
  u.out.analyses = N;
  sheet::clear(rows(s, kExportFirstRow + N, kExportFirstRow + N), sheet::ClearWhat::Contents);

  sheet::cut(rows(s, kTitleRow, kTitleRow), s.cell(unified_rows::kLabelRow, 1));
  u.out.channels = countA(s.cells(unified_rows::kLabelRow, unified_columns::kFirstChannel, unified_rows::kLabelRow,
                                  unified_columns::kLastLabel));

  if (N > 0) {
    Range ordinals = s.cells(kExportFirstRow, unified_columns::kOrdinal, kExportFirstRow - 1 + N, unified_columns::kOrdinal);
    ordinals.setFormula(ordinalFormula());
    const sheet::CellRect used = s.usedRange();
    s.decor().setNumberFormat(sheet::CellRect{1, 1, std::max(used.row2, N + 2), 1}, "General");
    sheet::PasteOptions values;
    values.type = sheet::PasteType::Values;
    sheet::pasteSpecial(ordinals, ordinals, values);
  }
  s.insertRows(3, 1);
}

// ---- Dispatch ----------------------------------------------------------------------

}  // namespace

namespace import {

SolutionExportResult unifySolutionExport(const SolutionExportInputs& in) {
  SolutionExportResult out;
  Unify u{in, out};
  setProgress("Unifying Data Format!");
  const std::string& file = in.fileName;
  const InstrumentMake make = in.make;

  // The export's active sheet, pasted at A1 of "Calculation".
  std::vector<import::ExportValue> large;
  std::vector<import::ExportText> texts;
  {
    if (!in.app) throw ui::StatementFailure("no spreadsheet application");
    sheet::Application& app = *in.app;
    const auto path = fileInFolder(in.rawFolder, file);
    try {
      refuseOversizedSheetParts(path);
    } catch (const sheet::FileError& e) {
      stopUnification(u, "The data file " + e.path() + " cannot be read: " + e.reason() + ".");
    }
    sheet::Workbook& exported = openTableFile(app, path, false);
    std::optional<sheet::CopiedCells> copied;
    bool empty = true;
    try {
      Sheet* active = nullptr;
      for (int i = 0; i < exported.sheetCount() && !active; ++i)
        if (exported.sheetAt(i).visibility() == sheet::Visibility::Visible) active = &exported.sheetAt(i);
      if (active && active->usedRange().rows() > 0) {
        empty = false;
        copied = sheet::copyCells(sheet::usedRange(*active));
      }
    } catch (...) {
      app.closeWorkbook(exported);
      throw;
    }
    app.closeWorkbook(exported);
    if (empty) stopUnification(u, emptyExportMessage(file));
    // A text export (tab or comma delimited) ends its last line: one that stops
    // inside a line was cut, perhaps inside its last value.
    const std::string ext = sheet::lowerCaseExtension(path.string());
    if ((ext == ".txt" || ext == ".csv") && fileEndsInsideLine(path))
      stopUnification(u, exportCutShortMessage(file, "its last line ends without a line end"));
    Sheet& calc = unifiedSheet(u);
    sheet::paste(*copied, calc.cell(unified_rows::kLabelRow, unified_columns::kOrdinal));

    large = import::largeExportValues(calc);
    texts = import::exportTexts(calc);
    // The makes whose layout the export has: a stop of the chosen make names them.
    const std::vector<std::string> readers = import::solutionExportMakes(calc);
    if (!readers.empty() && std::find(readers.begin(), readers.end(), make.text()) == readers.end())
      u.otherMakes = import::makesText(readers);
  }

  if (make == MakeKind::Agilent) {
    unifyAgilentData(u);
  } else if (make == MakeKind::POEMS3 || make == MakeKind::Elan) {
    // Taken as it stands: the counts are read from the unified layout.
    Sheet& s = unifiedSheet(u);
    out.analyses = countA(s.cells(unified_rows::kFirstAnalysisRow, unified_columns::kName, unified_rows::kLastAnalysisRow,
                                  unified_columns::kName));
    const sheet::CellRect used = s.usedRange();
    out.channels = used.col2 >= unified_columns::kFirstChannel
                       ? countA(s.cells(unified_rows::kLabelRow, unified_columns::kFirstChannel,
                                        unified_rows::kLabelRow, used.col2))
                       : 0;
  } else if (make == MakeKind::Varian) {
    unifyVarianData(u);
  } else if (make == MakeKind::ThermoXSeriesII) {
    unifyThermoXSeriesData(u);
  } else if (make == MakeKind::Optimass) {
    unifyOptimassData(u);
  } else {
    in.talk->stop(std::string(kUnsupportedMakeMessage), MsgStyle::OK, in.programTitle);
  }

  if (out.analyses <= 0) stopUnification(u, noAnalysisMessage(file));
  if (out.channels <= 0) stopUnification(u, noChannelMessage(file));
  if (out.channels > kMaxChannels)
    stopUnification(u, "The data file " + file + " holds " + std::to_string(out.channels) +
            " channels, more than a run takes (at most " + std::to_string(kMaxChannels) +
            "): please export the batch with the channels of the method.");
  const auto exportRun = [&] {
    return ExportRun{out.analyses, out.channels, in.make, in.messageTitle, in.talk, in.programFolder};
  };
  refuseValuesBeyondRange(unifiedSheet(u), exportRun(), large, file);
  refuseTextsInPlaceOfValues(unifiedSheet(u), exportRun(), texts, file);
  leaveOutUnknownChannels(u, unifiedSheet(u), file);
  checkAnalysesOfTheExport(unifiedSheet(u), exportRun(), file);
  // The oxide and hydroxide interference correction works on the count rates
  // that only an Agilent export carries beside its concentrations: with any
  // other make it goes off, as with an Agilent export without them.
  if (make != MakeKind::Agilent && in.oxideCorrection) {
    in.talk->notice(oxideCorrectionOffMessage(file), MsgStyle::OKWarning, in.messageTitle);
    out.oxideCorrectionOff = true;
  }
  frame::writeCell(informationSheet(u), frame::CellId::IsotopeNum, out.channels);
  return out;
}

}  // namespace import
}  // namespace peltrix
