#include "solution/solution_run.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

#include "common/text_file.h"
#include "frame/cell_map.h"
#include "frame/sheet_cells.h"
#include "sheet/operations.h"
#include "solution/detail.h"
#include "ui/failure.h"

namespace peltrix::solution {

using namespace detail;

namespace {

// The leading number of a line ("  3" -> 3); nothing when it has none (or one
// beyond a long long).
bool leadingWholeNumber(const std::string& line, long long& out) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  std::size_t j = i;
  if (line[j] == '+' || line[j] == '-') ++j;
  const std::size_t digits = j;
  while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
  if (j == digits) return false;
  if (line.find_first_not_of(" \t\r", j) != std::string::npos) return false;
  const char* first = line.data() + i + (line[i] == '+' ? 1 : 0);
  const auto [end, ec] = std::from_chars(first, line.data() + j, out);
  return ec == std::errc() && end == line.data() + j;
}

}  // namespace

std::string dilutionMissingMessage(long long analysis, const std::string& name) {
  return std::string(kDilutionMessage) + "\nAnalysis " + std::to_string(analysis) +
         (name.empty() ? std::string() : " (" + name + ")") + " has no dilution factor.";
}

std::string mixedStandardListMessage(const std::filesystem::path& file, const std::string& problem) {
  return "The list of mixed multi-element standards " + file.string() + " " + problem +
         " Line 1 holds the number of names (0 to 19), each following line one name.";
}

std::string noCalibrationWindowMessage() {
  return "The calibration window is not part of this program: the solution run cannot be shown and ends here "
         "without saving.";
}

MixedStandardList ReadMixedStandardList(const std::filesystem::path& file, const std::string& title, Talk& talk) {
  const auto stop = [&](const std::string& problem) {
    talk.stop(mixedStandardListMessage(file, problem), MsgStyle::OKWarning, title, RunEnd::QuitSpreadsheet);
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) stop("was not found.");
  std::vector<std::string> lines;
  ui::handleFailure([&] { lines = readTextLines(file); },
                    [&](const std::exception& e) { stop(std::string("could not be read (") + e.what() + ")."); });
  long long k = 0;
  if (lines.empty() || !leadingWholeNumber(lines[0], k)) stop("does not hold a number of names on line 1.");
  if (k < 0) stop("holds a negative number of names on line 1.");
  if (k > 19) stop("lists " + std::to_string(k) + " names; at most 19 can be used.");
  if (static_cast<long long>(lines.size()) < k + 1)
    stop("lists " + std::to_string(k) + " names on line 1 but holds only " + std::to_string(lines.size() - 1) + ".");
  MixedStandardList list;
  list.countLine = lines[0];
  list.names.assign(lines.begin() + 1, lines.begin() + 1 + k);
  return list;
}

void WriteSolutionFormulas(Sheet& calc, const SolutionFormulaInputs& in) {
  const long long N = in.analyses, n = in.channels;
  const long long R = in.blockOffset;
  // The rows as the export left them, below the first block.
  const sheet::CellRect used = calc.usedRange();
  const long long lastCol = std::max<long long>(used.col2, 2 * n + 6);
  namespace cr = frame::calculation_rows;
  namespace cc = frame::calculation_columns;
  const std::int32_t first = cr::kFirstAnalysisRow;
  sheet::copy(calc.cells(first, 1, i32(N + 3), i32(lastCol)), calc.cell(i32(R + first), 1));
  // The internal standard's count rate of each analysis (1 without one).
  const std::string index = frame::ref(frame::CellId::InternalStdIndex);
  const frame::RowPart exportRow = frame::rowOffset(i32(R));
  const std::string exportedRates =
      frame::r1c1(exportRow, frame::atCol(i32(n + 7)), exportRow, frame::atCol(i32(2 * n + 6)));
  putFormula(calc, first, cc::kInternalStd, N + 3, cc::kInternalStd,
             fx("=if({}=\"\",1,INDEX({},{}))", index, exportedRates, index));
  // The count rates divided by it; a count rate the export left empty (a
  // rejected analysis, a cell without a value) stays empty, never 0.
  const std::string standard = frame::colR1C1(cc::kInternalStd);
  const std::string exported = frame::r1c1(exportRow, frame::kOwnCol);
  putFormula(calc, first, n + 7, N + 3, 2 * n + 6,
             fx("=if({}=\"\",\"\",if(iserror({}/{})=true,\"\",{}/{}))", exported, exported, standard, exported,
                standard));
  // The value each channel mode calibrates; an empty exported value stays
  // empty. An oxide-corrected content is the corrected count rate times the
  // dilution of the export's row (in the copy below) and the fit.
  const long long fit = in.mixedStandardFitRow;
  const std::string mode = frame::rowR1C1(cr::kKindRow);
  const std::string dilution =
      frame::r1c1(frame::rowOffset(i32(N + 4)), frame::atCol(frame::unified_columns::kDilution));
  // The channel's column of the count rates over the internal standard's: of
  // the analysis, of the fit and of the export's row.
  const frame::ColPart normalised = frame::colOffset(i32(n + 2));
  const std::string rate = frame::r1c1(frame::kOwnRow, normalised),
                    fitted = frame::r1c1(frame::atRow(i32(fit)), normalised),
                    exportedRate = frame::r1c1(exportRow, normalised);
  putFormula(calc, first, cc::kFirstChannel, N + 3, n + 4,
             fx("=IF({}=\"OxideCorCon\",{}*{}*{},IF({}=\"Counts\",IF({}=\"\",\"\",{}),IF({}=\"\",\"\",{})))", mode,
                dilution, rate, fitted, mode, exportedRate, exportedRate, exported, exported));
  // The analysis names for the drift-corrected block.
  sheet::copy(calc.cells(first, 1, i32(R), cc::kKind), calc.cell(i32(in.correctedRow + 3), 1));
}

void CheckDilutionFactors(Sheet& calc, const DilutionInputs& in) {
  if (!in.exportHasFactors) return;
  const long long N = in.analyses, R = in.blockOffset;
  for (long long i = 1; i <= N; ++i) {
    const Variant d = calc.value(i32(R + 3 + i), 4);
    if (d.isNumber() && d.number() > 0) continue;
    in.talk->stop(dilutionMissingMessage(i, exactText(calc.value(i32(R + 3 + i), 2))), MsgStyle::OK, in.programTitle,
                  RunEnd::QuitSpreadsheet);
  }
}

}  // namespace peltrix::solution
