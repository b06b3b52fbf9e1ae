// The map of the fixed cells of the analysis sheets (one sheet per analysis,
// named after it): the header block that every analysis sheet carries from the
// template (the flags, the interval cells, the criteria of the statistics, the
// common-Pb cells, the reading count and the notes of the proposal), each with
// its name, place and kind; the rows of the statistics block and the columns
// of the reading rows, as tables; the two interval rows above the header row.
// The template writes them, the copy loop, the signal window, the common-Pb
// correction and the switching of analyses read and write them, and formulas
// refer to them by r1c1() on the sheet itself or by ref() from another sheet
// ("'LA25001'!R14C3").
//
// Not in the map: the captions of the statistics rows, which only the template
// writes for the reader of the sheet (they stand in the label column, at the
// rows of the statistics table below), and the per-channel cells of the
// statistics rows, which their own loops reach by row and channel column.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/cell_map.h"
#include "sheet/value.h"

namespace peltrix::sheet {
class Sheet;
}

namespace peltrix::frame {

// An analysis sheet, so named where code takes one (a parameter, a variable):
// the sheet whose fixed cells this map names, and what scripts/check_cells.py
// recognises as one.
using AnalysisSheet = sheet::Sheet;

// The cells of the header block.
enum class AnalysisCell : std::uint8_t {
  GrandAverageFlag, LowestReading, LargestReading, FilterProportion, InternalStdSignal, InternalStdSignalLastHalf,
  FixedSignalStart, BackgroundStart, BackgroundEnd, PersonalSignalStart, PersonalSignalEnd, SignalStart, SignalEnd,
  BackgroundCriterionField, BackgroundCriterion, SignalCriterionField, SignalCriterion, HostCriterionField,
  HostCriterion,
  CommonPbAge, CommonPb64, CommonPb74, CommonPb84, HgMonitorPosition, Pb204Position, Common204Error,
  ReadingCount, LargestTime, AblationEnd, SignalEndNote, NoGasBlankNote, KeptRowOffset,
};

struct AnalysisCellEntry {
  AnalysisCell id;
  std::string_view name;
  std::int32_t row;
  std::int32_t col;
  CellKind kind;
};

// clang-format off
inline constexpr std::array kAnalysisCells = [] {
  using enum AnalysisCell;
  using enum CellKind;
  return std::array{
      // The flags of the analysis: 1 while its statistics take the grand
      // average of all selected backgrounds instead of its own background
      // (0 or empty: its own); the share of filter material (0 to 1) that the
      // Pb ratio formulas read.
      AnalysisCellEntry{GrandAverageFlag, "GrandAverageFlag", 1, 2, Number},
      AnalysisCellEntry{FilterProportion, "FilterProportion", 2, 3, Number},
      // The smallest positive reading (the low value of the chart band), the
      // largest reading of all channels, and the row-2 value of the
      // internal-standard channel (1 without one); in the fractionation-factor
      // layout the same in row 3.
      AnalysisCellEntry{LowestReading, "LowestReading", 1, 3, Number},
      AnalysisCellEntry{LargestReading, "LargestReading", 1, 4, Number},
      AnalysisCellEntry{InternalStdSignal, "InternalStdSignal", 2, 4, Number},
      AnalysisCellEntry{InternalStdSignalLastHalf, "InternalStdSignalLastHalf", 3, 4, Number},
      // The interval cells, positions in readings (position k is the row
      // below the header row by k): the proposed (fixed-length) signal start,
      // the background, the personalised signal bounds and the bounds in use.
      AnalysisCellEntry{FixedSignalStart, "FixedSignalStart", 14, 2, Number},
      AnalysisCellEntry{BackgroundStart, "BackgroundStart", 14, 3, Number},
      AnalysisCellEntry{BackgroundEnd, "BackgroundEnd", 15, 3, Number},
      AnalysisCellEntry{PersonalSignalStart, "PersonalSignalStart", 16, 2, Number},
      AnalysisCellEntry{PersonalSignalEnd, "PersonalSignalEnd", 17, 2, Number},
      AnalysisCellEntry{SignalStart, "SignalStart", 16, 3, Number},
      AnalysisCellEntry{SignalEnd, "SignalEnd", 17, 3, Number},
      // The criteria by which the statistics select the background ("BgSig"
      // = 1), signal ("Sig" = 3) and host or first-half readings ("BgSig" =
      // the text "2"): field name above, value below.
      AnalysisCellEntry{BackgroundCriterionField, "BackgroundCriterionField", 14, 4, Text},
      AnalysisCellEntry{BackgroundCriterion, "BackgroundCriterion", 15, 4, Number},
      AnalysisCellEntry{SignalCriterionField, "SignalCriterionField", 16, 4, Text},
      AnalysisCellEntry{SignalCriterion, "SignalCriterion", 17, 4, Number},
      AnalysisCellEntry{HostCriterionField, "HostCriterionField", 14, 5, Text},
      AnalysisCellEntry{HostCriterion, "HostCriterion", 15, 5, Text},
      // The common-Pb correction: the model age (Ma), the common 206Pb/204Pb,
      // 207Pb/204Pb and 208Pb/204Pb, and the positions among the channels of
      // the Hg monitor and of 204Pb.
      AnalysisCellEntry{CommonPbAge, "CommonPbAge", 14, 6, Value},
      AnalysisCellEntry{CommonPb64, "CommonPb64", 15, 6, Value},
      AnalysisCellEntry{CommonPb74, "CommonPb74", 16, 6, Value},
      AnalysisCellEntry{CommonPb84, "CommonPb84", 17, 6, Value},
      AnalysisCellEntry{HgMonitorPosition, "HgMonitorPosition", 15, 8, Number},
      AnalysisCellEntry{Pb204Position, "Pb204Position", 17, 8, Number},
      AnalysisCellEntry{Common204Error, "Common204Error", 16, 8, Number},
      // The count of the readings and the largest time; the end of the
      // ablation (a position) and the notes of the proposal on the signal's
      // end and on an export without gas blank.
      AnalysisCellEntry{ReadingCount, "ReadingCount", 18, 1, Number},
      AnalysisCellEntry{LargestTime, "LargestTime", 18, 2, Number},
      AnalysisCellEntry{AblationEnd, "AblationEnd", 18, 3, Number},
      AnalysisCellEntry{SignalEndNote, "SignalEndNote", 18, 4, Text},
      AnalysisCellEntry{NoGasBlankNote, "NoGasBlankNote", 19, 4, Text},
      // The distance from a reading to the kept value of a reading the peak
      // filter removed (its caption "KeptRowOffset" in the label column).
      AnalysisCellEntry{KeptRowOffset, "KeptRowOffset", 13, 2, Number},
  };
}();
// clang-format on

namespace detail {
constexpr std::size_t analysisCellIndex(AnalysisCell id) {
  for (std::size_t i = 0; i < kAnalysisCells.size(); ++i)
    if (kAnalysisCells[i].id == id) return i;
  return kAnalysisCells.size();
}
constexpr bool analysisMapComplete() {
  for (std::size_t k = 0; k <= static_cast<std::size_t>(AnalysisCell::KeptRowOffset); ++k)
    if (analysisCellIndex(static_cast<AnalysisCell>(k)) == kAnalysisCells.size()) return false;
  return kAnalysisCells.size() == static_cast<std::size_t>(AnalysisCell::KeptRowOffset) + 1;
}
constexpr bool analysisCellsDistinct() {
  for (std::size_t i = 0; i < kAnalysisCells.size(); ++i)
    for (std::size_t j = i + 1; j < kAnalysisCells.size(); ++j)
      if (kAnalysisCells[i].row == kAnalysisCells[j].row && kAnalysisCells[i].col == kAnalysisCells[j].col)
        return false;
  return true;
}
}  // namespace detail
static_assert(detail::analysisMapComplete(), "kAnalysisCells lists every AnalysisCell once");
static_assert(detail::analysisCellsDistinct(), "two entries of kAnalysisCells name the same cell");

constexpr const AnalysisCellEntry& analysisCell(AnalysisCell id) {
  return kAnalysisCells[detail::analysisCellIndex(id)];
}
constexpr std::int32_t rowOf(AnalysisCell id) { return analysisCell(id).row; }
constexpr std::int32_t colOf(AnalysisCell id) { return analysisCell(id).col; }

// The header block that the template holds and the copy loop gives every
// analysis sheet: rows 1 to 20.
inline constexpr std::int32_t kAnalysisHeaderLastRow = 20;

// Where the template looks for the first reading below the header block: the
// smallest time of the time column in rows 21 to 100, its row found in rows
// 21 to 3000.
namespace first_reading_search {
inline constexpr std::int32_t kFirstRow = kAnalysisHeaderLastRow + 1;
inline constexpr std::int32_t kLastTimeRow = 100;
inline constexpr std::int32_t kLastRow = 3000;
}  // namespace first_reading_search

// The columns of an analysis sheet: A the chart band (and the captions of the
// statistics rows), B and C the reading flags (background or host, signal),
// D the time in seconds, the measured channels from E.
namespace analysis_sheet_columns {
inline constexpr std::int32_t kBand = 1;         // A: chart band; host or first-half interval rows
inline constexpr std::int32_t kLabel = 1;        // A: the captions of the statistics rows
inline constexpr std::int32_t kBackgroundFlag = 2;  // B: 1 on background rows (2 on host rows)
inline constexpr std::int32_t kSignalFlag = 3;   // C: 3 on signal rows
inline constexpr std::int32_t kTime = 4;         // D: the reading's time (s)
inline constexpr std::int32_t kFirstChannel = 5; // E: channel k in column kFirstChannel - 1 + k
// The marks of the flag columns: kBackgroundMark in B on a background reading,
// kSignalMark in C on a signal reading.
inline constexpr double kBackgroundMark = 1, kSignalMark = 3;
}  // namespace analysis_sheet_columns

// The statistics rows of an analysis sheet: one row per quantity, one column
// per channel (from E). The inclusion and fractionation-factor layouts keep
// their background deviation and count in rows 19 and 20.
namespace statistics_rows {
inline constexpr std::int32_t kBackgroundMean = 1;  // "Bg Ave(cps)"
inline constexpr std::int32_t kSignal = 2;          // "Sig-Bg(cps)" (host, first half)
inline constexpr std::int32_t kSecond = 3;          // mixed, last half
inline constexpr std::int32_t kBackgroundSigma = 4; // "Bg 1 sigma"
inline constexpr std::int32_t kBackgroundStd = 5;   // "BgSTD" (fractionation factor)
inline constexpr std::int32_t kBackgroundNum = 6;   // "BgNum" (mixed / first-half 1 sigma)
inline constexpr std::int32_t kSignalSigma = 7;     // "Sig 1 sigma" (host / last-half 1 sigma)
inline constexpr std::int32_t kSignalStd = 8;       // "SigSTD"
inline constexpr std::int32_t kSignalNum = 9;       // "SigNum"
inline constexpr std::int32_t kBackgroundPeaks = 10;  // "BGPeaks", threshold label in B
inline constexpr std::int32_t kSignalPeaks = 11;      // "SigPeaks", threshold label in B
inline constexpr std::int32_t kSignalFilterTimes = 12;  // "SigFilterTimes"
inline constexpr std::int32_t kCommonPbSigma = 13;  // U-Th-Pb ratio columns: the 1 sigma the common-Pb correction adds
inline constexpr std::int32_t kMaxSignalLabel = 14;   // "MaxSignal" (label of the fixed signal start)
inline constexpr std::int32_t kSignalStartLabel = 16; // "SigStart"
inline constexpr std::int32_t kSignalEndLabel = 17;   // "SigEnd"
inline constexpr std::int32_t kOwnBackgroundStd = 19;  // "BgSTD" of the inclusion and fractionation-factor layouts
inline constexpr std::int32_t kOwnBackgroundNum = 20;  // "BgNum" of the same
}  // namespace statistics_rows

// The column of the integration band (the chart band of the signal chart):
// rows 1 and 2 the lower and upper bound of the plot scale, which the band
// takes on the background and signal readings.
namespace band_rows {
inline constexpr std::int32_t kPlotLowerRow = 1;
inline constexpr std::int32_t kPlotUpperRow = 2;
}  // namespace band_rows
// Row 1 of the column of the analyte's fractionation factor in use: a method
// typed there takes the place of the run's.
namespace factor_rows {
inline constexpr std::int32_t kMethodRow = 1;
}  // namespace factor_rows

// The interval rows above the header row H: the start (H - 2) and the end
// (H - 1) of each window as sheet rows; column A the host or first half, B
// the background, C the signal in use.
constexpr std::int32_t intervalStartRow(std::int32_t headerRow) { return headerRow - 2; }
constexpr std::int32_t intervalEndRow(std::int32_t headerRow) { return headerRow - 1; }

// A cell of the analysis sheet whose place follows the run's geometry.
struct AnalysisPlace {
  std::int32_t row;
  std::int32_t col;
};
// The switch of the interference correction of isotope-ratio runs: "NoInterferenceCor"
// or empty, in row H - 1 of the interference-corrected column 4n + E + 5 (moved
// right with the isotope block in runs of few channels), which its formulas test.
AnalysisPlace noInterferenceCorrectionCell(std::int32_t headerRow, std::int32_t n, std::int32_t E, std::int32_t ff);

// The cell's R1C1 address, as a formula on the analysis sheet writes it: "R14C3".
std::string r1c1(AnalysisCell id);
// The cell's A1 address: "C14".
std::string a1(AnalysisCell id);
// A reference from another sheet to the cell of the analysis sheet `sheetName`,
// the name quoted: "'LA25001'!R14C3".
std::string ref(std::string_view sheetName, AnalysisCell id);
// The same with the sheet's name already quoted (or an expression that names
// it, as quotedSheet gives it).
std::string quotedRef(std::string_view quotedSheetName, AnalysisCell id);
// A row of the statistics table in the column of the formula ("R2C"), and the
// same from another sheet ("'LA25001'!R2C").
std::string statisticsRowRef(std::int32_t row);
std::string statisticsRowRef(std::string_view quotedSheetName, std::int32_t row);

// The cell on an analysis sheet: its value, the text it shows, its formula
// (R1C1), whether it holds one; writing a value or a formula (R1C1).
sheet::Value readCell(sheet::Sheet& s, AnalysisCell id);
std::string readText(sheet::Sheet& s, AnalysisCell id);
std::string readFormula(const sheet::Sheet& s, AnalysisCell id);
bool holdsFormula(const sheet::Sheet& s, AnalysisCell id);
void writeCell(sheet::Sheet& s, AnalysisCell id, const sheet::Value& v);
void writeFormula(sheet::Sheet& s, AnalysisCell id, std::string_view r1c1Formula);

}  // namespace peltrix::frame
