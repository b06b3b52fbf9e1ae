// The one moving-deviation rule of the interval proposal (interval_rule.h),
// computed apart from the sheet, gives exactly what the spreadsheet gives for
// the rule's five work columns written as formulas: the same background end, onset and signal
// length, and the same trace to the last bit, on every analysis of generated
// batches of each kind and with the quirks of real exports, and on readings
// with text, gaps and an error.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/detail.h"
#include "analysis/tests/analysis_fixture.h"
#include "common/failure.h"
#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "import/laser_import.h"
#include "sheet/operations.h"
#include "sheet/worksheet_function.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;
namespace wf = sheet::worksheet_function;
using namespace analysis;

// The oracle: the rule's work formulas written down the spare columns c0 to
// c0 + 4 of the sheet and read back (then cleared), as the proposal wrote them.
detail::SheetRule ruleInTheSpreadsheet(sheet::Sheet& s, int c0) {
  const frame::RunGeometry g = frame::runGeometry();
  const int S = g.S, F0 = g.F0, last = F0 + S - 1;
  const std::string sF0 = std::to_string(F0), sLast = std::to_string(last);
  const auto write = [&](int r1, int c, int r2, const std::string& f) { s.cells(r1, c, r2, c).setFormula(f); };
  const auto fn = [](const Value& v) {
    if (!v.isNumber()) throw RunFailure("worksheet function failed");
    return v.number();
  };
  const auto matchFlag = [&](int a, int b) {
    return static_cast<int>(fn(wf::match(1, s.cells(std::min(a, b), c0 + 1, std::max(a, b), c0 + 1), 0)));
  };
  const auto stdevWindow = [](const std::string& to) { return "STDEV(RC[-2]:R[" + to + "]C[-2])"; };
  const int w1 = S <= 100 ? 5 : 7;
  const int w2 = S <= 100 ? 7 : 9;
  detail::SheetRule out;
  const std::string average = "=Average(RC5:RC" + std::to_string(g.n + 4) + ")";
  write(F0, c0, last, average);
  for (int r = F0; r <= last; ++r) {
    const Value v = s.value(r, c0);
    out.trace.push_back(v.isNumber() ? v.number() : std::nan(""));
  }
  write(F0, c0 + 1, last, "=IF(RC[1]=MAX(R" + sF0 + "C[1]:R" + sLast + "C[1]),1,0)");
  std::string w = stdevWindow(std::to_string(w1));
  write(F0, c0 + 2, last, "=IF(ISERROR(" + w + ")=TRUE,0," + w + ")");
  out.bgEnd = matchFlag(F0, last) - 3;
  w = stdevWindow(std::to_string(-w2));
  write(F0, c0 + 2, last, "=IF(ISERROR(" + w + ")=TRUE,0," + w + ")");
  out.onset = matchFlag(F0, last);
  const double level = std::round(fn(wf::average(s.cells(std::min(F0, F0 + out.bgEnd), c0,
                                                          std::max(F0, F0 + out.bgEnd), c0))) * 1e4) / 1e4;
  write(F0, c0, last, average + "+" + numberText(level));
  w = stdevWindow(std::to_string(w2));
  write(F0, c0 + 2, last,
        "=IF(ISERROR(" + w + ")=TRUE,0," + w + "/AVERAGE(RC[-2]:R[" + std::to_string(w2) + "]C[-2]))");
  const int s10 = out.onset + F0 + 10;
  write(std::min(s10, last), c0 + 1, std::max(s10, last),
        "=IF(RC[1]=MAX(R" + std::to_string(s10) + "C[1]:R" + sLast + "C[1]),1,0)");
  out.signalLength = matchFlag(out.onset + F0 - 1, last) - (2 * S) / 100;
  return out;
}

class IntervalColumns : public AnalysisFixture {
 protected:
  void SetUp() override {
    AnalysisFixture::SetUp();
    tmp = freshScratchFolder("interval_columns");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(tmp, ec);
    AnalysisFixture::TearDown();
  }

  // The batch imported, its template built.
  void importBatch(samplegen::Options opts) {
    opts.outDir = tmp / "batch";
    fs::remove_all(opts.outDir);
    samplegen::generateBatch(opts);
    RunState& rs = peltrix::run();
    useGeneratedBatchFiles(opts.outDir);
    rs.InstrumentMake =
        InstrumentMake(opts.layout == samplegen::Layout::Qtegra ? "iCAP Q" : "Agilent");
    setType(ProDataType::LaserElementContent);
    rs.CalcCode = "EC";
    rs.DataKind = DataKind::Laser;
    LoadAnalysisList();
    LoadAnalyses();
    BuildAnalysisSheetTemplate();
  }

  // Both ways on one sheet: the same positions, the same trace, or both fail.
  void expectSameRule(sheet::Sheet& s) {
    SCOPED_TRACE(s.name());
    RunState& rs = peltrix::run();
    const int F0 = rs.FirstDataRow;
    int S = 0;
    while (s.value(F0 + S, 4).isNumber()) ++S;
    rs.SliceNum = S;
    rs.LastDataRow = F0 + S - 1;
    const frame::RunGeometry g = frame::runGeometry();
    const int c0 = g.D + g.ff + 14;
    bool directFailed = false, sheetFailed = false;
    detail::SheetRule direct, spreadsheet;
    try {
      direct = detail::movingDeviationRuleOnSheet(s, frame::runGeometry());
    } catch (const RunFailure&) {
      directFailed = true;
    }
    try {
      spreadsheet = ruleInTheSpreadsheet(s, c0);
    } catch (const RunFailure&) {
      sheetFailed = true;
    }
    sheet::clear(s.cells(19, c0, std::max(19, F0 + S), c0 + 4));
    ASSERT_EQ(directFailed, sheetFailed);
    ++compared;
    if (sheetFailed) return;
    EXPECT_EQ(direct.bgEnd, spreadsheet.bgEnd);
    EXPECT_EQ(direct.onset, spreadsheet.onset);
    EXPECT_EQ(direct.signalLength, spreadsheet.signalLength);
    ASSERT_EQ(direct.trace.size(), spreadsheet.trace.size());
    for (std::size_t k = 0; k < direct.trace.size(); ++k)
      ASSERT_EQ(std::memcmp(&direct.trace[k], &spreadsheet.trace[k], sizeof(double)) == 0 ||
                    (std::isnan(direct.trace[k]) && std::isnan(spreadsheet.trace[k])),
                true)
          << "reading " << k + 1 << ": " << direct.trace[k] << " / " << spreadsheet.trace[k];
  }
  void expectSameRuleOnEverySheet() {
    RunState& rs = peltrix::run();
    for (int i = 1; i <= rs.AnalysisNum; ++i)
      expectSameRule(sheetNamed(rs.AnalysisTable(i).name));
  }

  fs::path tmp;
  int compared = 0;
};

struct QuirkCase {
  const char* what;
  samplegen::Options o;
};
std::vector<QuirkCase> everyKindAndQuirk() {
  std::vector<QuirkCase> cases;
  const auto add = [&](const char* what, auto set) {
    samplegen::Options o;
    o.analyses = 16;
    set(o);
    cases.push_back({what, o});
  };
  add("plain", [](samplegen::Options&) {});
  add("spikes", [](samplegen::Options& o) { o.spikes = true; });
  add("pre-ablation shot", [](samplegen::Options& o) { o.preAblationShot = true; });
  add("short ablations", [](samplegen::Options& o) { o.ablationMin = 10, o.ablationMax = 20; });
  add("iCAP Q export", [](samplegen::Options& o) { o.layout = samplegen::Layout::Qtegra; });
  add("U-Pb with glass spots", [](samplegen::Options& o) { o.kind = samplegen::Kind::UPb, o.glassSpots = 3; });
  add("Hf", [](samplegen::Options& o) { o.kind = samplegen::Kind::Hf; });
  add("carbonate", [](samplegen::Options& o) { o.kind = samplegen::Kind::Carbonate; });
  add("melt inclusions", [](samplegen::Options& o) { o.kind = samplegen::Kind::Inclusion; });
  add("a long analysis", [](samplegen::Options& o) { o.longAnalysis = 5, o.longReadings = 4000; });
  add("seed 7", [](samplegen::Options& o) { o.seed = 7; });
  return cases;
}
class GeneratedBatches : public IntervalColumns, public ::testing::WithParamInterface<QuirkCase> {};
INSTANTIATE_TEST_SUITE_P(IntervalColumns, GeneratedBatches, ::testing::ValuesIn(everyKindAndQuirk()));

TEST_P(GeneratedBatches, OfEveryKindAndQuirk) {
  const QuirkCase& c = GetParam();
  SCOPED_TRACE(c.what);
  importBatch(c.o);
  expectSameRuleOnEverySheet();
  EXPECT_GE(compared, 16);
}

// Readings of 60 rows (the short windows) with text among them, a reading
// without any number, an error and an empty row: the errors travel as the
// formulas carry them, and a failing read fails both ways.
TEST_F(IntervalColumns, ShortReadingsWithTextGapsAndErrors) {
  setType(ProDataType::LaserElementContent);
  const Readings r = stepSignal(60, 25, 4);
  sheet::Sheet& s = addAnalysis(1, "A001", r);
  BuildAnalysisSheetTemplate();
  const int F0 = num(peltrix::run().FirstDataRow);
  expectSameRule(s);
  s.setValue(F0 + 3, 6, Value("n/a"));                 // text among the numbers of a reading
  for (int c = 5; c <= 8; ++c) s.setValue(F0 + 40, c, Value("-"));  // a reading without any number
  expectSameRule(s);
  s.setValue(F0 + 5, 5, Value(sheet::ErrorCode::Div0));  // an error in the gas blank
  expectSameRule(s);
  s.setValue(F0 + 5, 5, Value(120.0));
  s.setValue(F0 + 50, 7, Value(sheet::ErrorCode::NA));    // an error in the signal
  expectSameRule(s);
  EXPECT_EQ(compared, 4);
}

}  // namespace
}  // namespace peltrix::testing
