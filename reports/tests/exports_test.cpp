// The intensity export on a small "Calculation": the blocks as values without
// the internal standard, the labels, the internal standard back afterwards,
// the file said where it went; a failed save is told, leaves no workbook open
// and the program going on.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "reports/exports.h"
#include "sheet/io/files.h"
#include "sheet/workbook.h"
#include "tests/support/scripted_talk.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

class IntensityExport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("peltrix_exports_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    book_ = &app_.addWorkbook("run.xlsx");
    sheet::Sheet& info = book_->addSheet("Information");
    info.setValue(50, 2, Variant("Si29"));
    info.setValue(49, 2, Variant(7.0));
    sheet::Sheet& calc = book_->addSheet("Calculation");
    // Three blocks of N + 4 = 6 rows from row 3; the count rates divided by an
    // internal-standard factor that is 1 while B50 is empty.
    for (int k = 0; k < 3; ++k) {
      const int top = 3 + 6 * k;
      calc.setValue(top, 1, Variant(k == 0 ? "Signal intersity of the sample (normalized)" : "block"));
      for (int i = 1; i <= 2; ++i) {
        calc.setValue(top + i, 1, Variant(i));
        calc.setValue(top + i, 2, Variant("LA2500" + std::to_string(i)));
        calc.setValue(top + i, 3, Variant(i == 1 ? "NIST-610" : "HK12"));
        calc.setValue(top + i, 4, Variant(0.5));
        calc.setValue(top + i, 6, Variant(1000.0 * (k + 1) + i));
        calc.setFormula(top + i, 5, "=RC6/IF(Information!R50C2=\"\",1,4)");
      }
    }
    in_.spreadsheet = &app_;
    in_.calculation = book_;
    in_.analyses = 2;
    in_.blocks = 3;
    in_.runName = "2025-03-12_LA25";
    in_.saveFolder = dir_;
    in_.savedMessage = "The export was saved as %1";
    in_.title = "Information";
    in_.talk = &talk_;
  }
  void TearDown() override {
    while (app_.workbookCount() > 0) app_.closeWorkbook(app_.workbookAt(0));
    fs::remove_all(dir_);
  }
  sheet::Application app_;
  sheet::Workbook* book_ = nullptr;
  ScriptedTalk talk_;
  reports::ExportInputs in_;
  fs::path dir_;
};

TEST_F(IntensityExport, BlocksAsValuesWithoutTheInternalStandard) {
  sheet::Sheet& calc = *book_->sheet("Calculation");
  EXPECT_EQ(calc.value(4, 5), Variant(1001.0 / 4));
  const fs::path file = reports::ExportSignalIntensity(in_);
  ASSERT_EQ(file, dir_ / "2025-03-12_LA25_Intensity.xlsx");
  EXPECT_EQ(app_.workbookCount(), 1u);
  // Where the export went, in a word that asks for nothing.
  ASSERT_EQ(talk_.said.size(), 1u);
  EXPECT_TRUE(talk_.said[0].inform);
  EXPECT_EQ(talk_.said[0].text, "The export was saved as " + file.string());
  EXPECT_EQ(talk_.said[0].title, "Information");
  // The calculation workbook keeps its internal standard.
  EXPECT_EQ(book_->sheet("Information")->value(50, 2), Variant("Si29"));
  EXPECT_EQ(book_->sheet("Information")->value(49, 2), Variant(7.0));
  EXPECT_EQ(calc.value(4, 5), Variant(1001.0 / 4));
  sheet::Application other;
  sheet::Sheet& out = sheet::openWorkbook(other, file.string()).sheetAt(0);
  EXPECT_EQ(out.text(3, 2), "Signal intensity");
  EXPECT_EQ(out.text(9, 2), "1 sigma");
  EXPECT_EQ(out.text(15, 2), "Blank");
  EXPECT_TRUE(out.value(3, 1).isEmpty());
  EXPECT_FALSE(out.hasFormula(4, 5));
  for (int r : {4, 5, 10, 11, 16, 17}) {
    EXPECT_EQ(out.value(r, 5), calc.value(r, 6)) << "row " << r << ": the count rate, not normalised";
    EXPECT_TRUE(out.value(r, 4).isEmpty());
    EXPECT_EQ(out.value(r, 3), calc.value(r, 3));
  }
  EXPECT_TRUE(out.value(21, 5).isEmpty()) << "three blocks only";
}

TEST_F(IntensityExport, AFailedSaveIsToldAndTheProgramGoesOn) {
  in_.saveFolder = dir_ / "missing";
  in_.reopenedFolder = dir_ / "also missing";
  EXPECT_TRUE(reports::ExportSignalIntensity(in_).empty());
  ASSERT_EQ(talk_.said.size(), 1u);
  EXPECT_FALSE(talk_.said[0].question);
  EXPECT_FALSE(talk_.said[0].inform);
  EXPECT_EQ(talk_.said[0].style, MsgStyle::OKWarning);
  EXPECT_NE(talk_.said[0].text.find("The signal intensities could not be exported: "), std::string::npos);
  EXPECT_NE(talk_.said[0].text.find("also missing"), std::string::npos) << "both folders were tried";
  EXPECT_EQ(app_.workbookCount(), 1u) << "the export's workbook is closed";
  EXPECT_EQ(book_->sheet("Information")->value(50, 2), Variant("Si29"));
  EXPECT_TRUE(fs::is_empty(dir_));
  // The run's name would leave the folder: refused the same way.
  in_.saveFolder = dir_;
  in_.runName = "../up";
  EXPECT_TRUE(reports::ExportSignalIntensity(in_).empty());
  EXPECT_TRUE(fs::is_empty(dir_));
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "up_Intensity.xlsx"));
}

}  // namespace
}  // namespace peltrix::testing
