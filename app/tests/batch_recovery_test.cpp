// Large batches through the program's own run: generated batches of 300, 400,
// 450 and 500 analyses (the limit of a run) go through `Peltrix --script` with the
// demo's script (calibration window, 29Si as normalising element, saved on
// closing), and the saved result recovers the generator's truth as the
// 30-analysis batch does: the same median of measured / true content within
// 1 %, the same share of values within 10 % of the truth within a tenth of it.
// Any message box the script does not expect (a QC warning, a failed step)
// fails the run. The 500-analysis result keeps every analysis in each block of
// "Report" (contents, uncertainties, detection limits), and its figures read
// the normalised data below them. Slow (about a minute): labelled "slow".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "frame/summary_cells.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/program_files.h"
#include "tests/support/shared_work.h"
#include "tools/samplegen/batch_generator.h"
#include "tools/samplegen/laser_truth.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

struct Recovery {
  int exitCode = -1;
  int analyses = 0;  // the result's ("Information" C5)
  double median = 0;
  int within = 0, values = 0;
  std::string summary;
  double share() const { return values > 0 ? static_cast<double>(within) / values : 0; }
};

class BatchRecovery : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("peltrix_recovery_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    installPrograms(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // A generated batch of n analyses (seed 1) run and saved by the program,
  // then its result read back once: summarised against its truth (as
  // peltrix-demo-summary summarises it) and handed to `inspect` where given.
  Recovery runBatch(int n, const std::function<void(sheet::Workbook&)>& inspect = {}) {
    Recovery r;
    const fs::path batch = dir_ / ("batch" + std::to_string(n));
    const fs::path results = dir_ / "results" / "laser";
    fs::remove_all(results);
    fs::create_directories(results);
    fs::create_directories(dir_ / "results" / "solution");
    samplegen::Options o;
    o.analyses = n;
    o.outDir = batch;
    samplegen::generateBatch(o);
    std::string script = readAll(fs::path(PELTRIX_SOURCE_DIR) / "scripts" / "demo.ui");
    for (std::size_t at; (at = script.find("@BATCH@")) != std::string::npos;) script.replace(at, 7, batch.string());
    const fs::path err = dir_ / "stderr.txt";
    r.exitCode = runPeltrixScript(dir_, "demo.ui", script);
    if (r.exitCode != 0) {
      r.summary = readAll(err);
      return r;
    }
    fs::path result;
    for (const auto& e : fs::directory_iterator(results)) result = e.path();
    try {
      sheet::Application app;
      sheet::Workbook& wb = sheet::openWorkbook(app, result.string());
      const lasersummary::Recovery recovery =
          lasersummary::unknownRecoveries(wb, lasersummary::readTruth((batch / "truth.csv").string()));
      r.analyses = static_cast<int>(wb.sheet("Information")->value(5, 3).number());
      const std::vector<double> all = recovery.all();
      r.median = lasersummary::median(all);
      r.within = lasersummary::withinTenPercent(all);
      r.values = static_cast<int>(all.size());
      char said[128];
      std::snprintf(said, sizeof said, ": %d analyses, %zu unknowns with contents: median %.3f, %d of %d within 10 %%",
                    r.analyses, recovery.analyses.size(), r.median, r.within, r.values);
      r.summary = result.string() + said;
      if (recovery.analyses.empty()) r.exitCode = -3;
      if (inspect) inspect(wb);
    } catch (const std::exception& e) {
      r.exitCode = -2;
      r.summary = result.string() + ": " + e.what();
    }
    fs::remove_all(batch);
    return r;
  }

  // The 30-analysis batch's recovery, run once for the processes of every
  // test case together (tests/support/shared_work.h).
  Recovery reference() {
    const fs::path own = dir_;
    const fs::path shared = sharedWork("recovery_30", [this](const fs::path& folder) {
      dir_ = folder;
      installPrograms(dir_);
      const Recovery r = runBatch(30);
      std::ofstream out(folder / "recovery.txt", std::ios::binary);
      char numbers[128];
      std::snprintf(numbers, sizeof numbers, "%d %d %.17g %d %d\n", r.exitCode, r.analyses, r.median, r.within,
                    r.values);
      out << numbers << r.summary;
    });
    dir_ = own;
    Recovery r;
    const std::string text = readAll(shared / "recovery.txt");
    const std::size_t eol = text.find('\n');
    if (eol == std::string::npos ||
        std::sscanf(text.c_str(), "%d %d %lf %d %d", &r.exitCode, &r.analyses, &r.median, &r.within, &r.values) != 5) {
      r.exitCode = -4;
      r.summary = "the shared 30-analysis run left no recovery in " + shared.string();
      return r;
    }
    r.summary = text.substr(eol + 1);
    return r;
  }

  // The batch of n analyses recovers the truth as the 30-analysis batch does
  // (its result handed to `inspect` where given).
  void recoversLikeThirty(int n, const std::function<void(sheet::Workbook&)>& inspect = {}) {
    const Recovery ref = reference();
    ASSERT_EQ(ref.exitCode, 0) << ref.summary;
    EXPECT_NEAR(ref.median, 1.0, 0.02) << ref.summary;
    EXPECT_GE(ref.share(), 0.9) << ref.summary;
    const Recovery big = runBatch(n, inspect);
    ASSERT_EQ(big.exitCode, 0) << big.summary;
    EXPECT_EQ(big.analyses, n) << big.summary;
    EXPECT_LE(std::abs(big.median - ref.median), 0.01 * ref.median)
        << n << " analyses: median " << big.median << ", 30 analyses: " << ref.median;
    EXPECT_LE(std::abs(big.share() - ref.share()), 0.1 * ref.share())
        << n << " analyses: " << big.within << " of " << big.values << " within 10 %, 30 analyses: " << ref.within
        << " of " << ref.values;
  }

  fs::path dir_;
};

TEST_F(BatchRecovery, ThreeHundredAnalysesRecoverLikeThirty) { recoversLikeThirty(300); }

// Every block of "Report" holds the last of 500 analyses with its numbers, and
// the REE patterns read the normalised data, which stand below the blocks.
TEST_F(BatchRecovery, FiveHundredAnalysesRecoverLikeThirty) {
  const int N = 500;
  bool read = false;
  recoversLikeThirty(N, [&](sheet::Workbook& wb) {
    read = true;
    sheet::Sheet& report = *wb.sheet("Report");
    const int n = static_cast<int>(wb.sheet("Information")->value(3, 3).number());  // the channels
    ASSERT_GT(n, 14);
    const char* titles[] = {"Contents (100% total)", "Uncertainty (1 Sigma)", "Detection Limit"};
    for (int b = 0; b < 3; ++b) {
      SCOPED_TRACE(titles[b]);
      const int top = b * (N + 4), last = top + 4 + N;
      EXPECT_EQ(report.text(top + 2, 2), titles[b]);
      EXPECT_EQ(report.value(last, 1), sheet::Value(double(N)));
      EXPECT_EQ(report.text(last, 2), "LA25500");
      for (int c = 5; c <= n + 4; ++c)
        EXPECT_TRUE(report.value(last, c).isNumber()) << report.text(2, c) << ": " << report.text(last, c);
    }
    // The normalised data for the figures below the last result row.
    const std::optional<frame::FigureDataRows> at = frame::findFigureDataRows(report);
    ASSERT_TRUE(at);
    EXPECT_GT(at->index, 3 * (N + 4));
    EXPECT_EQ(report.usedRange(sheet::CellRect{3 * (N + 4) + 1, 1, at->index - 1, 200}).row2 + 2, at->index)
        << "the block stands from the second row after the last result row";
    const int row = at->analysisRow(N);
    EXPECT_EQ(report.text(row, 2), "LA25500");
    EXPECT_EQ(report.text(at->header, 5), "La");
    int la = 5;
    while (la <= n + 4 && report.text(2, la) != "La") ++la;
    ASSERT_LE(la, n + 4);
    EXPECT_NEAR(report.value(row, 5).number(),
                report.value(4 + N, la).number() / report.value(at->normalizing, 5).number(), 1e-9 * report.value(row, 5).number());
    // The last REE pattern chart shows analysis 500 from those rows.
    const auto& charts = wb.sheet("Figures")->decor().charts;
    ASSERT_EQ(charts.size(), std::size_t(N / 10));
    const sheet::ChartSeries& s = charts.back().series.back();
    EXPECT_EQ(sheet::chartTextShown(wb, nullptr, s.name).rfind("LA25500 ", 0), 0u) << s.name.ref;
    const std::vector<sheet::Value> shown = sheet::chartReferenceValues(wb, nullptr, s.y.ref);
    ASSERT_EQ(shown.size(), 14u) << s.y.ref;
    EXPECT_EQ(shown[0], report.value(row, 5)) << "La of analysis 500";
    EXPECT_EQ(sheet::chartReferenceValues(wb, nullptr, s.x.ref)[0], sheet::Value("La"));
  });
  EXPECT_TRUE(read) << "the 500-analysis result was not read back";
}

// The batches whose QC analyses once drew a "Some elements of QC (...) could be
// wrong!" box (a detector spike taken for the onset of a QC's signal).
TEST_F(BatchRecovery, FourHundredAnalysesRecoverLikeThirty) { recoversLikeThirty(400); }
TEST_F(BatchRecovery, FourHundredFiftyAnalysesRecoverLikeThirty) { recoversLikeThirty(450); }

}  // namespace
}  // namespace peltrix::testing
