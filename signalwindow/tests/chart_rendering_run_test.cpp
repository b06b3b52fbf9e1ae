// LibreOffice draws the "SignalSelection" charts of a result saved through
// the window's menu "Save the calculated data": every series of the signal
// chart in its colour, and in an Hf run the ratio chart, the sequence plot and
// the age-εHf(t) plot beside it. With PELTRIX_UPDATE_DOCS=1 the renderings go
// to docs/.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <algorithm>

#include "app/tests/run_fixture.h"
#include "navigation/navigation.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "sheet/io/files.h"
#include "signalwindow/choose_integral.h"
#include "tests/support/child_process.h"
#include "tests/support/office_profile.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

class ChartRendering : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    if (!onPath("soffice")) GTEST_SKIP() << "soffice absent";
    if (!onPath("pdftoppm")) GTEST_SKIP() << "pdftoppm absent";
    navigation::resetNavigationHooks();
    signalwindow::InstallSignalSelectionWindow();
  }
  void TearDown() override {
    signalwindow::InstallSignalSelectionWindow();
    RunTest::TearDown();
  }

  // The saved result with only "SignalSelection" shown, as LibreOffice draws
  // its first page: the colour counts of the picture.
  std::map<std::int32_t, long> render(const fs::path& result, const std::string& picture) {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result.string());
    // (LibreOffice prints a hidden sheet that has a print area: theirs go.)
    for (int i = 0; i < wb.sheetCount(); ++i)
      if (wb.sheetAt(i).name() != "SignalSelection") {
        wb.sheetAt(i).setVisibility(sheet::Visibility::Hidden);
        wb.sheetAt(i).decor().pageSetup.printArea.reset();
      }
    // The charts two to a row, scaled to the width of a printed page (they
    // are laid out for a screen); their parts keep their proportions.
    // The test lays the charts out for a page itself: the sheet's own page set-up
    // (its print area over the charts as laid out for a screen) goes.
    wb.sheet("SignalSelection")->decor().pageSetup = sheet::PageSetup{};
    auto& charts = wb.sheet("SignalSelection")->decor().charts;
    double widest = 0;
    for (const sheet::Chart& c : charts) widest = std::max(widest, c.placement.width);
    const double columns = std::min<double>(2, static_cast<double>(charts.size()));
    const double f = std::min(1.0, 480.0 / (columns * widest));
    const auto scale = [f](std::optional<sheet::Placement>& p) {
      if (p) *p = sheet::Placement{p->left * f, p->top * f, p->width * f, p->height * f};
    };
    for (std::size_t i = 0; i < charts.size(); ++i) {
      sheet::Chart& c = charts[i];
      c.placement = sheet::Placement{static_cast<double>(i % 2) * widest * f,
                                     static_cast<double>(i / 2) * c.placement.height * f, c.placement.width * f,
                                     c.placement.height * f};
      scale(c.plotArea.placement);
      scale(c.chartArea.placement);
      scale(c.legend.placement);
      c.fontSize = std::max(5.0, c.fontSize * std::sqrt(f));
    }
    const fs::path work = dir_ / "render";
    fs::create_directories(work);
    const fs::path copy = work / "signal.xlsx";
    sheet::saveWorkbook(wb, copy.string(), sheet::FileFormat::Xlsx);
    // The picture for the docs (PELTRIX_UPDATE_DOCS=1) drawn only for them.
    const char* docs = std::getenv("PELTRIX_UPDATE_DOCS");
    const bool forDocs = docs && std::string(docs) == "1";
    const std::string cmd = "cd " + work.string() + " && " + peltrix::testing::officeCommand(work / "profile", 300) + " --convert-to pdf --outdir " + work.string() +
                            " " + copy.string() + " >/dev/null 2>&1" +
                            (forDocs ? " && pdftoppm -r 80 -f 1 -l 1 -png signal.pdf page >/dev/null 2>&1" : "") +
                            " && pdftoppm -r 110 -aa no -aaVector no -f 1 -l 1 signal.pdf raw >/dev/null 2>&1";
    EXPECT_EQ(runCommand(cmd), 0);
    std::map<std::int32_t, long> count;
    for (const auto& e : fs::directory_iterator(work)) {
      if (e.path().extension() == ".png" && forDocs)
        fs::copy_file(e.path(), fs::path(PELTRIX_SOURCE_DIR) / "docs" / (picture + ".png"),
                      fs::copy_options::overwrite_existing);
      if (e.path().extension() != ".ppm") continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::string magic;
      int w = 0, h = 0, maxval = 0;
      in >> magic >> w >> h >> maxval;
      in.get();
      std::string pixels(static_cast<std::size_t>(w) * h * 3, '\0');
      in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
      for (std::size_t p = 0; p + 2 < pixels.size(); p += 3)
        ++count[(static_cast<unsigned char>(pixels[p]) << 16) | (static_cast<unsigned char>(pixels[p + 1]) << 8) |
                static_cast<unsigned char>(pixels[p + 2])];
    }
    return count;
  }
};

TEST_F(ChartRendering, TheSignalChartOfASavedSessionWithEverySeries) {
  samplegen::Options o;
  o.analyses = 12;
  o.outDir = raw_;
  samplegen::generateBatch(o);
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script(laserRunChoices() + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
                   "menu ChooseIntegral SaveExport > SaveCalData\n"),
            -1);
  const fs::path result = laserOut() / (run().RunName + "_DataSummary.xlsx");
  ASSERT_TRUE(fs::exists(result));
  const auto count = render(result, "libreoffice-signalselection-session");
  long inked = 0;
  for (const auto& [rgb, n] : count)
    if (rgb != 0xFFFFFF) inked += n;
  EXPECT_GT(inked, 20000) << "the page is (nearly) blank";
  for (std::size_t i = 0; i < sheet::kSeriesPaletteSize; ++i)
    EXPECT_GE(count.count(sheet::seriesColor(i)) ? count.at(sheet::seriesColor(i)) : 0, 15) << "channel colour " << i;
  EXPECT_GE(count.count(0xFF0000) ? count.at(0xFF0000) : 0, 100) << "the interval curve";
  EXPECT_GE(count.count(0x0000FF) ? count.at(0x0000FF) : 0, 100) << "the chosen element's curve";
}

TEST_F(ChartRendering, AnHfRunDrawsTheSequenceAndEpsilonHfPlots) {
  samplegen::Options o;
  o.analyses = 20;
  o.kind = samplegen::Kind::Hf;
  o.outDir = raw_;
  samplegen::generateBatch(o);
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\n"
                   "click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Hf\n"
                   "set PeltrixM.Dir1 \"" + raw_.string() + "\"\npick PeltrixM.File1 LA25_List.xlsx\n"
                   "set PeltrixM.ICPQCIso 91500\n"
                   "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"),
            -1);
  ASSERT_EQ(run().ProDataType, ProDataType::HfIsoRatio);
  auto& charts = sheetOf("SignalSelection").decor().charts;
  ASSERT_EQ(charts.size(), 4u);
  EXPECT_EQ(run().ChartObjectIndex(5), 3);
  EXPECT_EQ(run().ChartObjectIndex(6), 4);
  // The sequence plot in front, as the menu brings it.
  ASSERT_EQ(script("menu ChooseIntegral ShowTF > AgeeHfPlot\n"), -1);
  EXPECT_GT(charts[3].placement.left, charts[2].placement.left + 900);
  // The next switch fits the sequence plot to the shown analysis.
  ASSERT_EQ(script("pick ChooseIntegral.Analyses \"" + run().AnalysisTable(5).name + "\"\n"), -1);
  const Value ratio = sheetOf("Report").value(7, 5);
  ASSERT_TRUE(ratio.isNumber());
  EXPECT_NEAR(*charts[2].yAxis.minimum, std::nearbyint(0.995 * ratio.number() * 1000) / 1000, 1e-12);
  ASSERT_EQ(script("menu ChooseIntegral ShowTF > AgeeHfPlot\nmenu ChooseIntegral SaveExport > SaveCalData\n"), -1);
  const fs::path result = laserOut() / (run().RunName + "_DataSummary.xlsx");
  ASSERT_TRUE(fs::exists(result));
  const auto count = render(result, "libreoffice-signalselection-hf");
  long inked = 0;
  for (const auto& [rgb, n] : count)
    if (rgb != 0xFFFFFF) inked += n;
  EXPECT_GT(inked, 10000) << "the page is (nearly) blank";
  EXPECT_GE(count.count(0xFF0000) ? count.at(0xFF0000) : 0, 100) << "the interval curves and the εHf(t) points";
  EXPECT_GE(count.count(0x0000FF) ? count.at(0x0000FF) : 0, 100) << "the reference lines and the sample sequence";
}

}  // namespace
}  // namespace peltrix::testing
