// The per-analysis values (comment, Fe ratio, total; the ages of Hf runs), the
// element choice, one isotope without background, the deletion of the
// readings after the signal and the single-pulse summary sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "import/laser_import.h"
#include "import/laser_raw_file.h"
#include "signalwindow/detail.h"
#include "signalwindow/tests/signal_fixture.h"
#include "tests/support/scratch_folder.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;
using sheet::Value;

class Values : public SignalFixture {
 protected:
  ui::Window& openRun(peltrix::ProDataType type = ProDataType::LaserElementContent, const std::string& system = "",
                      int channels = 3) {
    RunShape shape;
    shape.type = type;
    shape.system = system;
    shape.channels = channels;
    build(shape);
    return open();
  }
  ui::TextBox& box(ui::Window& w, const char* name) { return w.get<ui::TextBox>(name); }
};

TEST_F(Values, Comment) {
  ui::Window& w = openRun();
  auto& c = box(w, "Comments");
  ASSERT_EQ(c.text(), "Please write note here!");
  // A character typed in front of the placeholder: just that character is kept.
  c.userSet("xPlease write note here!");
  EXPECT_EQ(c.text(), "x");
  EXPECT_EQ(info().value(101, 13), Value("x"));
  c.userSet("Please write note here!y");
  EXPECT_EQ(c.text(), "y");
  c.userSet("zircon rim, 中文 note");
  EXPECT_EQ(info().value(101, 13), Value("zircon rim, 中文 note"));
  // Emptied: the cell is emptied and the placeholder comes back, never stored.
  c.userSet("");
  EXPECT_EQ(info().value(101, 13), Value());
  EXPECT_EQ(c.text(), "Please write note here!");
  // Switching shows each analysis' own note.
  c.userSet("first");
  w.get<ui::ComboBox>("Analyses").setListIndex(1);
  EXPECT_EQ(c.text(), "Please write note here!");
  c.userSet("second");
  w.get<ui::ComboBox>("Analyses").setListIndex(0);
  EXPECT_EQ(c.text(), "first");
  EXPECT_EQ(info().value(102, 13), Value("second"));
}

// Showing an analysis never rewrites its stored Fe ratio or total.
TEST_F(Values, FeRatioAndTotal) {
  ui::Window& w = openRun();
  info().setValue(102, 7, Value(0.3333333));
  info().setValue(102, 6, Value(98.25));
  w.get<ui::ComboBox>("Analyses").setListIndex(1);
  EXPECT_EQ(box(w, "Fe3").text(), "0.33");
  EXPECT_EQ(info().value(102, 7), Value(0.3333333));
  EXPECT_EQ(box(w, "TotalMetalOxide").text(), "98.25");
  EXPECT_EQ(info().value(102, 6), Value(98.25));

  box(w, "Fe3").userSet("0.3");
  EXPECT_EQ(info().value(102, 7), Value(0.3));
  box(w, "Fe3").userSet("abc");
  EXPECT_EQ(info().value(102, 7), Value(0.0));
  box(w, "Fe3").userSet(" 0.25x");
  EXPECT_EQ(info().value(102, 7), Value(0.25));

  box(w, "TotalMetalOxide").userSet("98");
  EXPECT_EQ(info().value(102, 6), Value(98.0));
  box(w, "TotalMetalOxide").userSet("100");
  EXPECT_EQ(info().value(102, 6), Value(100.0));
  boxes().queueAnswer(ui::MsgOK, std::string("This value must be <= 100!"));
  box(w, "TotalMetalOxide").userSet("100.5");
  EXPECT_EQ(info().value(102, 6), Value(100.0));
  EXPECT_EQ(box(w, "TotalMetalOxide").text(), "100");
  // Numbers only: a text is refused and the stored total stays.
  boxes().queueAnswer(ui::MsgOK, std::string("This value must be a number!"));
  box(w, "TotalMetalOxide").userSet("9x");
  EXPECT_EQ(info().value(102, 6), Value(100.0));
  EXPECT_EQ(box(w, "TotalMetalOxide").text(), "100");
  // While a number is being typed nothing is stored.
  box(w, "TotalMetalOxide").userSet("");
  EXPECT_EQ(info().value(102, 6), Value(100.0));
  EXPECT_EQ(boxes().shown().size(), 2u);
}

// Hf runs: the boxes carry the sample age and the age of the reference lines,
// into "Report".
TEST_F(Values, HfAges) {
  ui::Window& w = openRun(ProDataType::HfIsoRatio, "Hf");
  const int ratios = run().RatioNum;
  box(w, "Fe3").userSet("1850");
  EXPECT_EQ(sheetNamed("Report").value(3, 2 * ratios + 12), Value(1850.0));
  w.get<ui::ComboBox>("Analyses").setListIndex(2);
  box(w, "Fe3").userSet("420.5");
  EXPECT_EQ(sheetNamed("Report").value(5, 2 * ratios + 12), Value(420.5));
  box(w, "TotalMetalOxide").userSet("2500");
  EXPECT_EQ(sheetNamed("Report").value(3 + 4 + 4, 6), Value(2500.0));  // BlockOffset + 4
}

TEST_F(Values, ElementChoice) {
  ui::Window& w = openRun(ProDataType::SrIsoRatio, "Sr");
  run().Captions[Caption::Shown] = "Shown";
  run().Captions[Caption::Hidden] = "Hidden";
  auto& list = w.get<ui::ComboBox>("ElementList");
  w.get<ui::CheckBox>("SHElement").setChecked(true);
  sheetNamed("ForFigure").setValue(1, 6, Value(""));  // Ch2 hidden on the chart
  sheetNamed("A1").setValue(11, 6, Value(2));
  sheetNamed("A1").setFormula(9, 6, "=49");
  list.setListIndex(1);
  EXPECT_EQ(run().ActiveEleCol, 6);
  const int K = 3 + 1 + 0 + 6;  // DataColNum + FFNum + 6
  EXPECT_EQ(sheetNamed("ForFigure").value(kHeader - 1, K), Value("Ch2"));
  EXPECT_EQ(sheetNamed("ForFigure").value(kHeader, K), Value(6));
  EXPECT_EQ(sheetNamed("ForFigure").formula(kHeader + 1, K), "=INDEX(RC1:RC8,,R28C)");
  EXPECT_FALSE(w.get<ui::CheckBox>("SHElement").checked());
  EXPECT_EQ(w.get<ui::CheckBox>("SHElement").caption(), "Hidden");
  EXPECT_EQ(w.get<ui::Label>("SHEleName").caption(), "Ch2(49)");
  // The ratio entry only records its column.
  list.setListIndex(list.listCount() - 1);
  EXPECT_EQ(run().ActiveEleCol, 8);
  EXPECT_EQ(sheetNamed("ForFigure").value(kHeader, K), Value(6));
  EXPECT_EQ(w.get<ui::Label>("SHEleName").caption(), "Ch2(49)");
}

// Background subtraction off for one isotope in every analysis and back; the
// box gives back the isotope it took away, whichever is chosen by then.
TEST_F(Values, OneIsotopeWithoutBackground) {
  ui::Window& w = openRun(ProDataType::SrIsoRatio, "Sr", 6);
  for (int i = 1; i <= 3; ++i) {
    sheet::Sheet& s = sheetNamed(("A" + std::to_string(i)).c_str());
    s.cells(1, 5, 1, 10).setFormula("=R2C+" + std::to_string(i));
  }
  auto& list = w.get<ui::ComboBox>("ElementList");
  auto& rb = w.get<ui::CheckBox>("Rb85");
  list.setListIndex(2);  // the third isotope, column 7
  rb.setChecked(true);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(sheetNamed(("A" + std::to_string(i)).c_str()).value(1, 7).isEmpty());
  list.setListIndex(0);
  rb.setChecked(false);
  // Restored from the isotope to its right, column 8; column 5 untouched.
  EXPECT_EQ(sheetNamed("A2").formula(1, 7), "=R2C+2");
  EXPECT_FALSE(sheetNamed("A2").value(1, 5).isEmpty());
  // The fifth isotope and later ones from the first isotope's column.
  list.setListIndex(5);
  rb.setChecked(true);
  rb.setChecked(false);
  EXPECT_EQ(sheetNamed("A3").formula(1, 10), "=R2C+3");
}

TEST_F(Values, DeleteRedundantData) {
  ui::Window& w = openRun();
  sheet::Sheet& s = sheetNamed("A1");
  s.setValue(18, 1, Value(90));
  s.setValue(18, 2, Value(9.0));
  // No: nothing. Yes while another sheet is in front: nothing.
  boxes().queueAnswer(ui::MsgNo);
  w.menu("DelRedundantData").choose();
  frame::spreadsheetView().activeSheet = "Report";
  boxes().queueAnswer(ui::MsgYes);
  w.menu("DelRedundantData").choose();
  EXPECT_TRUE(s.value(kHeader + 150, 5).isNumber());
  // Yes on "SignalSelection": the readings after the signal's last (90) go.
  frame::spreadsheetView().activeSheet = "SignalSelection";
  sheetNamed("SignalSelection").decor().charts.resize(1);
  sheetNamed("SignalSelection").decor().charts[0].xAxis.maximum = 30.0;
  run().ChartObjectIndex(1) = 1;
  s.setValue(kHeader + 100 + 2000, 5, Value(123.0));  // a kept value stays
  boxes().queueAnswer(ui::MsgYes, std::string("Do you really want to delete the redundant data? This operation cannot be recovered!"));
  w.menu("DelRedundantData").choose();
  EXPECT_TRUE(s.value(kHeader + 90, 5).isNumber());
  EXPECT_TRUE(s.value(kHeader + 91, 5).isEmpty());
  EXPECT_TRUE(s.value(kHeader + 200, 4).isEmpty());
  EXPECT_EQ(s.value(kHeader + 100 + 2000, 5), Value(123.0));
  EXPECT_EQ(run().SliceNum, 90);
  EXPECT_EQ(run().TotalTime, 9.0);
  EXPECT_EQ(bar(w, "SignalEnd").max(), 90);
  EXPECT_FALSE(sheetNamed("SignalSelection").decor().charts[0].xAxis.maximum.has_value());
}

TEST_F(Values, SinglePulseSummary) {
  RunShape shape;
  shape.singlePulse = 1;
  build(shape);
  book->addSheet("SPDataSum");
  const int U = static_cast<int>(variantNumber(run().SummaryValueRow));
  sheet::Sheet& es = sheetNamed("ElementSummary");
  es.setValue(U - 3, 2, Value("Element"));
  es.setFormula(U - 1, 5, "=1+1");
  int shown = 0;
  signalwindow::signalWindowLinks().showSinglePulseExport = [&] { ++shown; };
  ui::Window& w = open();
  ASSERT_TRUE(w.menu("ExportSPD").visible());
  ASSERT_TRUE(w.menu("ExportSPD").enabled());
  w.menu("ExportSPD").choose();
  sheet::Sheet& sum = sheetNamed("SPDataSum");
  EXPECT_EQ(sum.value(2, 2), Value("Element"));
  EXPECT_EQ(sum.value(4, 5), Value(2));
  EXPECT_FALSE(sum.hasFormula(4, 5));
  EXPECT_EQ(sum.formula(1, 1), "=COUNT(R5C:R5000C)");
  EXPECT_EQ(run().SPDataSumLastRow, 5);
  EXPECT_EQ(shown, 1);
  // Two analyses saved: the next lands in row 8.
  sum.setValue(6, 1, Value(1));
  sum.setValue(7, 1, Value(2));
  w.menu("ExportSPD").choose();
  EXPECT_EQ(run().SPDataSumLastRow, 7);
  signalwindow::signalWindowLinks() = {};
}

// What the on-line loading finds of the readings of a raw file of two
// channels, its labels in the file's first line.
std::vector<RawLineNote> onlineReadingsOf(const fs::path& file, double maxCountRate) {
  FreshRunState fresh;
  run().HeaderRow = kRawFileFirstRow;
  run().FirstDataRow = kRawFileFirstRow + 1;
  run().IsotopeNum = 2;
  TextImportSettings comma;
  comma.tab = false;
  comma.comma = true;
  return signalwindow::unusableReadings(readDelimitedText(file, comma), maxCountRate, true);
}

// A count rate beyond the instrument's range is refused alike by the import
// of a batch and by the on-line loading of the same file, in the same words;
// a count rate at the bound, or just below it, is used by both, one just above
// it refused.
TEST(OnlineReadings, CountRatesAreBoundedAsTheImportBoundsThem) {
  const double limit = 1e10;
  const struct {
    const char* sr88;
    bool refused;
  } cases[] = {{"9900000000", false}, {"10000000000", false}, {"10100000000", true}, {"20000000000", true}};
  ScratchFolder tmp("peltrix-online");
  const std::filesystem::path file = tmp / "A01.csv";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sr88);
    std::ofstream(file) << "Time [Sec],Na23,Sr88\r\n0.3,100,200\r\n0.6,110," << c.sr88 << "\r\n0.9,120,220\r\n";
    RawFileLimits limits;
    limits.maxCountRate = limit;
    const LaserRawFile batch = readLaserRawFile(file, limits);

    const std::vector<RawLineNote> online = onlineReadingsOf(file, limit);

    ASSERT_EQ(batch.badReadings.size(), c.refused ? 1U : 0U);
    ASSERT_EQ(online.size(), batch.badReadings.size());
    if (c.refused) {
      EXPECT_EQ(online[0].line, 3);
      EXPECT_EQ(online[0].line, batch.badReadings[0].line);
      EXPECT_EQ(online[0].what, batch.badReadings[0].what);
      EXPECT_EQ(online[0].field, 2u);  // Sr88's value alone
      EXPECT_EQ(online[0].field, batch.badReadings[0].field);
      EXPECT_NE(online[0].what.find("beyond the instrument's range"), std::string::npos) << online[0].what;
    }
  }
}

// A reading with a minus put before it among positive ones is named alike by
// the import of a batch and by the on-line loading of the same file; the small
// negatives of readings at about zero are used by both.
TEST(OnlineReadings, NegativeReadingsAreJudgedAsTheImportJudgesThem) {
  ScratchFolder tmp("peltrix-online");
  const fs::path file = tmp / "A01.csv";
  std::ofstream out(file);
  out << "Time [Sec],Na23,Sr88\r\n";
  for (int k = 1; k <= 60; ++k)
    out << 0.3 * k << "," << (k == 7 ? "-4.5" : "0") << "," << (k == 40 ? -800000 + k : 800000 + k) << "\r\n";
  out.close();
  const LaserRawFile batch = readLaserRawFile(file);

  const std::vector<RawLineNote> online = onlineReadingsOf(file, 1e10);

  ASSERT_EQ(batch.badReadings.size(), 1U);
  ASSERT_EQ(online.size(), 1U);
  EXPECT_EQ(online[0].line, 41);
  EXPECT_EQ(online[0].line, batch.badReadings[0].line);
  EXPECT_EQ(online[0].what, batch.badReadings[0].what);
  EXPECT_EQ(online[0].field, 2u);  // Sr88's value alone
  EXPECT_EQ(online[0].field, batch.badReadings[0].field);
  EXPECT_NE(online[0].what.find("Sr88 reads -799960"), std::string::npos) << online[0].what;
}

}  // namespace
}  // namespace peltrix::testing
