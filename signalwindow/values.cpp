// The per-analysis values of the signal selection window (comment, Fe ratio or
// sample age, normalisation total or reference-line age), the element choice,
// the background subtraction of one isotope, the deletion of the readings
// after the signal, the single-pulse summary sheet and the on-line loading of
// one analysis' data file.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>

#include "analysis/analysis_sheets.h"
#include "analysis/run_bridge.h"
#include "common/failure.h"
#include "common/parameter_files.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "common/variant.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/sheet_cells.h"
#include "frame/workbook_frame.h"
#include "import/analysis_list.h"
#include "import/laser_import.h"
#include "import/laser_raw_file.h"
#include "navigation/navigation.h"
#include "results/uthpb_ages.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/operations.h"
#include "sheet/workbook.h"
#include "sheet/worksheet_function.h"
#include "signalwindow/choose_integral.h"
#include "signalwindow/detail.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/start_state.h"

namespace fs = std::filesystem;

namespace peltrix::signalwindow {

using frame::AnalysisCell;
using navigation::calculationSheet;
using navigation::calculationWorkbook;
using ui::Window;
namespace ac = frame::analysis_columns;

namespace {



// The analysis switch and the set-up fill the boxes of the shown analysis
// with the guard box ticked: what they show is the stored value, which is
// never written back (a value shown with two decimals would otherwise
// replace the stored one).
bool showingAnalysis(Window& w) { return w.get<ui::CheckBox>("ChangeAnalysis").checked(); }

// ---------------------------------------------------------------- comment

void commentsChange(Window& w) {
  sheet::Sheet& info = calculationSheet("Information");
  const int n = activeAnalysis();
  auto& box = w.get<ui::TextBox>("Comments");
  const std::string text = box.text();
  const std::string placeholder = run().NotePlaceholderCaption;
  if (!text.empty() && variantText(info.value(frame::analysisRow(n), ac::kComment)) == text) return;
  if (text.empty()) {
    info.setValue(frame::analysisRow(n), ac::kComment, Variant());
    box.setText(placeholder);
    return;
  }
  if (text == placeholder) return;
  // Typed in front of or behind the placeholder: what was typed stays.
  if (text.size() > placeholder.size() && text.ends_with(placeholder)) {
    box.setText(text.substr(0, text.size() - placeholder.size()));
    return;
  }
  if (text.size() > placeholder.size() && text.starts_with(placeholder)) {
    box.setText(text.substr(placeholder.size()));
    return;
  }
  info.setValue(frame::analysisRow(n), ac::kComment, Variant(text));
}

// ---------------------------------------------------------------- Fe ratio, total

void fe3Change(Window& w) {
  if (showingAnalysis(w)) return;
  RunState& r = run();
  const double v = leadingNumber(w.get<ui::TextBox>("Fe3").text());
  const int n = activeAnalysis();
  // Kept in the sheet of the run's type, when the workbook has it.
  if (r.ProDataType == ProDataType::HfIsoRatio) {
    if (sheet::Sheet* report = navigation::findCalculationSheet("Report"))
      report->setValue(n + 2, 2 * r.RatioNum + 12, Variant(v));
  } else if (sheet::Sheet* info = navigation::findCalculationSheet("Information")) {
    info->setValue(frame::analysisRow(n), ac::kFeRatio, Variant(v));
  }
}

void totalMetalOxideChange(Window& w) {
  if (showingAnalysis(w)) return;
  RunState& r = run();
  calculationWorkbook();
  auto& box = w.get<ui::TextBox>("TotalMetalOxide");
  const std::string text = box.text();
  if (r.ProDataType == ProDataType::HfIsoRatio) {
    calculationSheet("Report").setValue(asInt(r.BlockOffset) + 4, 6, Variant(leadingNumber(text)));
    return;
  }
  sheet::Sheet& info = calculationSheet("Information");
  const int n = activeAnalysis();
  // While a number is being typed (nothing yet, a sign, a point) nothing is stored.
  if (text.empty() || text == "-" || text == "+" || text == "." || text == "-." || text == "+.") return;
  double v = 0;
  if (!wholeNumber(text, v)) {
    ui::msgBox("This value must be a number!", ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
    box.setText(variantText(info.value(frame::analysisRow(n), ac::kNormalizedTo)));
    return;
  }
  if (v > 100) {
    ui::msgBox("This value must be <= 100!", ui::MsgButtons::OK);
    box.setText("100");
    return;
  }
  info.setValue(frame::analysisRow(n), ac::kNormalizedTo, Variant(v));
}

// ---------------------------------------------------------------- element choice

void elementListClick(Window& w) {
  RunState& r = run();
  auto& list = w.get<ui::ComboBox>("ElementList");
  const std::string text = list.text();
  if (text.empty() || w.get<ui::ComboBox>("Analyses").listIndex() < 0 || text == "BulkSal") return;
  const int index = list.listIndex();
  r.ActiveEleCol = index + 5;
  const int col = index + 5;
  if (col > r.IsotopeNum + 4) return;
  const int H = r.HeaderRow, K = r.DataColNum + r.FFNum + 6;
  if (sheet::Sheet* ff = navigation::findCalculationSheet("ForFigure")) {
    ff->setValue(H - 1, K, Variant(text));
    const int last = H + r.SliceNum;
    if (last >= r.FirstDataRow)
      ff->cells(r.FirstDataRow, K, last, K)
          .setFormula("=INDEX(" + frame::colsR1C1(1, r.DataColNum + 4) + ",," + frame::rowR1C1(H) + ")");
    ff->setValue(H, K, Variant(col));
    navigation::FollowChartPages();
    // Ticked while the curve is drawn. The caption follows the state also
    // when the state stays as it was (no Click).
    auto& box = w.get<ui::CheckBox>("SHElement");
    box.setChecked(!variantIsBlank(ff->value(1, col)));
    box.setCaption(r.Captions[box.checked() ? Caption::Shown : Caption::Hidden]);
  }
  if (sheet::Sheet* s = findCurrentAnalysisSheet(w)) {
    const Variant peaks = s->value(11, col);
    auto& label = w.get<ui::Label>("SHEleName");
    if (!variantIsBlank(peaks) && !variantEquals(peaks, Variant(0)))
      label.setCaption(text + "(" + variantText(s->value(9, col)) + ")");
    else
      label.setCaption(text);
  }
  if (r.ProDataType == ProDataType::CalFractFactor) {
    navigation::setCalculationCell(frame::CellId::InternalStandard, Variant(text));
    navigation::setCalculationCell(frame::CellId::InternalStdIndex, Variant(index + 1));
  }
}

// ---------------------------------------------------------------- one isotope without background

// The column whose background the box took away, so that clearing the box
// gives back that isotope's background whichever element is chosen by then.
int& clearedBackgroundColumn() {
  static int column = 0;
  return column;
}
const ui::StartState clearedBackgroundAtStart(ui::Layer::Windows, [] { clearedBackgroundColumn() = 0; });

void rb85Click(Window& w) {
  RunState& r = run();
  const bool off = w.get<ui::CheckBox>("Rb85").checked();
  int col = 0;
  if (off) {
    col = w.get<ui::ComboBox>("ElementList").listIndex() + 5;
    clearedBackgroundColumn() = col;
  } else {
    col = clearedBackgroundColumn() != 0 ? clearedBackgroundColumn()
                                         : w.get<ui::ComboBox>("ElementList").listIndex() + 5;
    clearedBackgroundColumn() = 0;
  }
  if (col < 5) return;
  const int k = col - 4;
  for (int i = 1; i <= r.AnalysisNum; ++i) {
    sheet::Sheet& s = analysisSheet(i);
    if (off) {
      sheet::clear(s.cells(1, col, 1, col));
    } else {
      const int from = k > 4 ? 5 : k + 5;
      sheet::copy(s.cells(1, from, 1, from), s.cells(1, col, 1, col));
    }
  }
}

// ---------------------------------------------------------------- readings after the signal

void delRedundantDataClick(Window& w) {
  RunState& r = run();
  if (ui::msgBox("Do you really want to delete the redundant data? This operation cannot be recovered!",
                 ui::MsgButtons::YesNo, ui::MsgIcon::Question, r.MsgTitle) != ui::MsgYes)
    return;
  if (frame::spreadsheetView().activeSheet != "SignalSelection") return;
  const int H = r.HeaderRow;
  sheet::Sheet* s = findCurrentAnalysisSheet(w);
  if (s == nullptr) return;
  // The whole signal stays: the rows after its last reading go.
  const int from = asInt(s->value(frame::intervalEndRow(H), frame::analysis_sheet_columns::kSignalFlag)) + 1;
  if (from <= H) return;
  if (sheet::Sheet* ff = navigation::findCalculationSheet("ForFigure")) {
    const int to = H + r.DataRowCount.value_or(0) + 50;
    if (to >= from) sheet::clear(ff->range(std::to_string(from) + ":" + std::to_string(to)));
  }
  // On the analysis sheet only its own readings: the kept values of removed
  // peaks lie below them and stay.
  if (const int to = lastTimeRow(*s); to >= from) sheet::clear(s->range(std::to_string(from) + ":" + std::to_string(to)));
  // The sheet's count of its readings; anything but a number (or nothing) is
  // no count, and the count stays.
  if (const Variant count = readCell(*s, AnalysisCell::ReadingCount); count.isNumber() || count.isEmpty())
    r.SliceNum = static_cast<int>(variantNumber(count));
  std::vector<const char*> bars = {"BKStart", "BKEnd", "SignalStart", "SignalEnd"};
  if (r.SampleType.is(SampleKind::Inclusion)) {
    bars.push_back("HostStart");
    bars.push_back("HostEnd");
  }
  if (r.SliceNum >= -32768 && r.SliceNum <= 32767)  // more readings than a bar can hold: the bars stay
    for (const char* b : bars) w.get<ui::ScrollBar>(b).setMax(r.SliceNum);
  r.TotalTime = numberUnlessEmpty(readCell(*s, AnalysisCell::LargestTime));
  if (sheet::Sheet* selection = navigation::findCalculationSheet("SignalSelection")) {
    auto& charts = selection->decor().charts;
    for (int e : {1, 2}) {
      const int object = r.ChartObjectIndex(static_cast<std::size_t>(e));
      if (object >= 1 && object <= static_cast<int>(charts.size()))
        charts[static_cast<std::size_t>(object - 1)].xAxis.maximum.reset();
    }
  }
}

// ---------------------------------------------------------------- single-pulse summary

void exportSPDClick() {
  RunState& r = run();
  sheet::Sheet& sum = calculationSheet("SPDataSum");
  if (variantIsBlank(sum.value(frame::single_pulse_rows::kCountRow, 1))) {
    const int U = asInt(r.SummaryValueRow);
    sheet::Sheet& es = calculationSheet("ElementSummary");
    const sheet::CellRect used = es.usedRange();
    const int lastCol = std::max(used.col2, 1);
    sheet::PasteOptions values;
    values.type = sheet::PasteType::Values;
    namespace sp = frame::single_pulse_rows;
    sheet::pasteSpecial(es.cells(U - 3, 1, U - 1, lastCol), sum.cells(sp::kFirstHeaderRow, 1, sp::kLastHeaderRow, lastCol),
                        values);
    sum.setFormula(sp::kCountRow, 1, "=count(" + frame::rowsR1C1(sp::kFirstRow, sp::kLastRow) + ")");
    r.SPDataSumLastRow = sp::kFirstRow;
  } else {
    r.SPDataSumLastRow = static_cast<int>(frame::single_pulse_rows::kFirstRow +
                                          variantNumber(sum.value(frame::single_pulse_rows::kCountRow, 1)));
  }
  if (signalWindowLinks().showSinglePulseExport) signalWindowLinks().showSinglePulseExport();
}

// ---------------------------------------------------------------- on-line loading

// The raw file of an analysis in an on-line run; throws when the make has no
// path or the name would leave the raw-data folder.
fs::path onlineDataFile(const std::string& analysis) {
  RunState& r = run();
  if (!isSafeAnalysisName(analysis)) throw ui::InputFailure(analysis, "the analysis name is not a file name");
  const fs::path& folder = r.RawDataFolder;
  const InstrumentMake make = r.InstrumentMake;
  if (make == MakeKind::Agilent) return fileInFolder(fileInFolder(folder, analysis + ".D"), analysis + ".csv");
  if (make == MakeKind::Elan) return fileInFolder(folder, analysis + ".xl");
  throw ui::StatementFailure("no data file path for the make " + make.text());
}

// A file in the layout of the run's analysis sheets: the channel labels on
// the header row, a time and a number for every channel on the first reading row.
bool fitsTheRun(const ValueGrid& grid) {
  RunState& r = run();
  const int H = r.HeaderRow, F0 = r.FirstDataRow, n = r.IsotopeNum;
  const int header = H - 25, firstReading = F0 - 25;
  if (header < 0 || firstReading < 0 || static_cast<int>(grid.size()) <= firstReading) return false;
  const auto& labels = grid[static_cast<std::size_t>(header)];
  const auto& reading = grid[static_cast<std::size_t>(firstReading)];
  if (static_cast<int>(labels.size()) < n + 1 || static_cast<int>(reading.size()) < n + 1) return false;
  for (int c = 1; c <= n; ++c)
    if (variantIsBlank(labels[static_cast<std::size_t>(c)])) return false;
  for (int c = 0; c <= n; ++c)
    if (!reading[static_cast<std::size_t>(c)].isNumber()) return false;
  return true;
}

}  // namespace

std::vector<RawLineNote> unusableReadings(const ValueGrid& grid, double maxCountRate, bool valuesAlone) {
  RunState& r = run();
  const std::size_t header = static_cast<std::size_t>(r.HeaderRow - 25);
  const std::size_t n = static_cast<std::size_t>(r.IsotopeNum);
  const auto label = [&](std::size_t c) {
    return c < grid[header].size() ? variantText(grid[header][c]) : "column " + std::to_string(c + 1);
  };
  // The readings reach to the last line that begins with a time.
  std::size_t last = 0;
  for (std::size_t k = static_cast<std::size_t>(r.FirstDataRow - 25); k < grid.size(); ++k)
    if (!grid[k].empty() && grid[k][0].isNumber()) last = k;
  std::vector<RawLineNote> out;
  std::vector<std::size_t> readings;  // the lines of the readings kept (their values left out alone aside)
  std::vector<std::vector<bool>> alone;  // per reading kept, the channels whose values are left out alone
  for (std::size_t k = static_cast<std::size_t>(r.FirstDataRow - 25); k <= last; ++k) {
    const std::vector<Variant>& row = grid[k];
    if (row.empty()) continue;  // a blank line stays as it is
    const int line = static_cast<int>(k) + 1;
    std::string what;
    // A value that cannot be used: alone where the run leaves values out so, the
    // line's time and one value or more kept; else the line's first fault names it.
    std::vector<RawLineNote> values;
    bool whole = !row[0].isNumber();
    // A column's label is read for a value that is not a number or lies beyond the range only.
    for (std::size_t c = 0; c <= n; ++c) {
      static const Variant kMissing;
      const Variant& value = c < row.size() ? row[c] : kMissing;
      std::string fault;
      if (!value.isNumber())
        fault = readingValueFault(label(c), value);
      else if (c > 0 && !countRateFault({}, value.number(), maxCountRate).empty())
        fault = countRateFault(label(c), value.number(), maxCountRate);
      if (fault.empty()) continue;
      if (what.empty()) what = fault;
      whole = whole || c >= row.size();  // a value missing at the line's end: which one, the line does not show
      values.push_back({line, std::move(fault), c});
    }
    if (!what.empty() && (!valuesAlone || whole || values.size() == n)) {
      out.push_back({line, what});
      continue;
    }
    std::vector<bool> left(n + 1, false);
    for (RawLineNote& v : values) {
      left[v.field] = true;
      out.push_back(std::move(v));
    }
    readings.push_back(k);
    alone.push_back(std::move(left));
  }
  // Negative readings among positive ones, as the import names them.
  std::vector<std::size_t> channels;
  for (std::size_t c = 1; c <= n; ++c) channels.push_back(c);
  const auto value = [&](std::size_t i, std::size_t c) {
    return alone[i][c] ? std::numeric_limits<double>::quiet_NaN() : grid[readings[i]][c].number();
  };
  for (const DamagedNegative& d : damagedNegatives(readings.size(), channels, value, valuesAlone)) {
    const std::size_t k = readings[d.reading];
    out.push_back({static_cast<int>(k) + 1, negativeReadingFault(label(d.channel), grid[k][d.channel], d.level),
                   valuesAlone ? d.channel : 0});
  }
  std::stable_sort(out.begin(), out.end(), [](const RawLineNote& a, const RawLineNote& b) { return a.line < b.line; });
  return out;
}

namespace {

void loadOneNewDataClick(Window& w) {
  RunState& r = run();
  frame::SpreadsheetView& view = frame::spreadsheetView();
  const std::string A = w.get<ui::ComboBox>("Analyses").text();
  const int n = activeAnalysis();
  // The readings are bounded as the import bounds them; without the bound the
  // run stops as the import stops.
  double maxCountRate = 0;
  try {
    maxCountRate = countRateLimit(programFolder());
  } catch (const ParameterFileError& e) {
    StopRunForParameterFile(e, r.MsgTitle);
  }
  view.screenUpdating = false;
  sheet::Sheet* s = nullptr;
  ui::handleFailure(
      [&] {
        const fs::path file = onlineDataFile(A);
        TextImportSettings comma;
        comma.tab = false;
        comma.comma = true;
        ValueGrid grid = readDelimitedText(file, comma);
        s = &calculationSheet(A);
        s->setVisibility(sheet::Visibility::Visible);
        view.activeSheet = A;
        std::vector<RawLineNote> unusable;
        if (!fitsTheRun(grid)) {
          ui::msgBox("Datafile of " + A + " could be wrong!", ui::MsgButtons::OK, ui::MsgIcon::Exclamation, r.MsgTitle);
        } else if (unusable = unusableReadings(grid, maxCountRate, valuesLeftOutAlone(r.ProDataType));
                   !unusable.empty() && ui::msgBox(readingsLeftOutQuestion(file, unusable), ui::MsgButtons::YesNo,
                                                   ui::MsgIcon::Question, r.MsgTitle) != ui::MsgYes) {
          // No: the file is not loaded, and the button stays for it.
        } else {
          // Yes: the readings that cannot be used are left out (a value alone, its
          // cell empty, or its line); the others stand in consecutive rows.
          for (const RawLineNote& note : unusable)
            if (note.field > 0) grid[static_cast<std::size_t>(note.line - 1)][note.field] = Variant();
          for (auto it = unusable.rbegin(); it != unusable.rend(); ++it)
            if (it->field == 0) grid.erase(grid.begin() + (it->line - 1));
          placeGrid(*s, kRawFileFirstRow, frame::analysis_sheet_columns::kTime, grid);
          // A reference material keeps its mark "EleSTD" in the status cell: its
          // Fe2+/total Fe and the inclusion runs read it there.
          sheet::Sheet& info = calculationSheet("Information");
          const int row = frame::analysisRow(n);
          if (markedStandardKind(info.text(row, ac::kMarker)) != StandardKind::Element)
            info.setValue(row, ac::kMarker, Variant("Ready"));
          int first = n, last = n;
          analysis::CalculateAverageValues(first, last);
          if (r.ProDataType == ProDataType::LaserIsotopeAge) {
            sheet::Sheet& es = calculationSheet("ElementSummary");
            const int v = asInt(r.SummaryValueRow) + n - 1, u = asInt(r.SummaryUncertRow) + n - 1;
            const int d = r.DataColNum, iso = r.IsotopeNum;
            if (variantEquals(es.value(v, d + 5), Variant(1))) {
              const Variant ratio = es.value(v, iso + 5), sigma = es.value(u, iso + 5);
              es.setValue(v, d + 6, results::Pb76AgeCell(ratio));
              es.setValue(u, d + 6, results::Pb76AgeErrorCell(ratio, sigma));
            }
          }
        }
      },
      [&](const std::exception&) {
        ui::msgBox("No data was found for " + A + "!", ui::MsgButtons::OK, ui::MsgIcon::None, r.MsgTitle);
      });
  view.activeSheet = "SignalSelection";
  if (s == nullptr) s = navigation::findCalculationSheet(A);
  if (s != nullptr) s->setVisibility(sheet::Visibility::Hidden);
  // The analysis is shown afresh as at a switch: the bars take its limits and
  // positions under the guard, "ForFigure" and the charts follow, and the
  // button stays usable until the file of this analysis is in.
  navigation::SelectAnalysis(w);
  view.screenUpdating = true;
}

}  // namespace

double leadingNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const char* begin = text.c_str() + i;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(v)) return 0;
  // Hexadecimal, "inf" and "nan" are no numbers of the box.
  for (const char* p = begin; p < end; ++p)
    if (!(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == '-' || *p == '+' || *p == 'e' ||
          *p == 'E'))
      return 0;
  return v;
}

bool wholeNumber(const std::string& text, double& out) {
  std::size_t b = text.find_first_not_of(" \t");
  std::size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  const std::string t = text.substr(b, e - b + 1);
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

void attachValueHandlers(Window& w) {
  clearedBackgroundColumn() = 0;
  w.control("Comments").on(ui::Event::Change, [&w] { commentsChange(w); });
  w.control("Fe3").on(ui::Event::Change, [&w] { fe3Change(w); });
  w.control("TotalMetalOxide").on(ui::Event::Change, [&w] { totalMetalOxideChange(w); });
  w.control("ElementList").on(ui::Event::Click, [&w] { elementListClick(w); });
  w.control("Rb85").on(ui::Event::Click, [&w] { rb85Click(w); });
  w.menu("DelRedundantData").on([&w] { delRedundantDataClick(w); });
  w.menu("ExportSPD").on([] { exportSPDClick(); });
  w.control("LoadOneNewData").on(ui::Event::Click, [&w] { loadOneNewDataClick(w); });
}

}  // namespace peltrix::signalwindow
