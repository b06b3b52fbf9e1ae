// The laboratory's files of PersonalizedSetting as the report reads them: the
// shipped defaults, short files that leave earlier values, the older files
// in the Chinese code page, the cover lines and the prices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "common/run_state.h"
#include "reports/run_bridge.h"

namespace peltrix::testing {
namespace {

namespace fs = std::filesystem;

// Each case gets a fresh folder with an empty PersonalizedSetting inside it, and the run state's
// AppFolder points there, so a case sees only the files it writes itself.
class ReportSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run at the same time apart, and
    // the removal clears anything an earlier process with the same id left behind.
    dir_ = fs::temp_directory_path() / ("peltrix_report_settings_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "PersonalizedSetting");
    run().AppFolder = dir_.string();
  }
  void TearDown() override {
    fs::remove_all(dir_);
  }
  void write(const char* name, const std::string& bytes) {
    // The bytes are written in binary mode, so the CRLF endings and GBK bytes that a case writes
    // reach the readers unchanged.
    std::ofstream(dir_ / "PersonalizedSetting" / name, std::ios::binary) << bytes;
  }
  void useShippedFiles() {
    // Points AppFolder at the source tree, so the committed PersonalizedSetting files are read
    // instead of the case's own folder.
    run().AppFolder = std::string(PELTRIX_SOURCE_DIR);
  }
  fs::path dir_;
};

TEST_F(ReportSettings, TheShippedDefaults) {
  useShippedFiles();
  reports::ReadLaboratoryTexts();
  reports::ReadUnreportedElements();
  EXPECT_FALSE(run().LabInfo1.empty());
  EXPECT_FALSE(run().LabInfo9.empty());
  EXPECT_TRUE(run().UnReportedEle(1).empty()) << "every element is reported";
  const std::vector<std::string> cover = reports::ReadCoverLines(programFolder());
  // The shipped cover file gives twenty lines, and the checks below index them from zero.
  ASSERT_EQ(cover.size(), 20u);
  // The lines that the cover completes: reference materials, duplicates, preparation, instrument.
  EXPECT_NE(cover[3].find("Reference materials"), std::string::npos);
  EXPECT_NE(cover[6].find("Duplicate"), std::string::npos);
  EXPECT_NE(cover[8].find("Sample preparation"), std::string::npos);
  EXPECT_NE(cover[17].find("Instrument"), std::string::npos);
  const reports::ChargingPrices p = reports::ReadChargingPrices(programFolder());
  EXPECT_EQ(p.solution, 500);
  EXPECT_EQ(p.laser, 120);
  EXPECT_EQ(p.problem, "");
  EXPECT_EQ(reports::ReadLaboratoryFile(programFolder(), "AnalyzedRecordFileName.txt").at(0), "AnalysisRecord");
}

// Five lines fill LabInfo1 to LabInfo5 and five elements fill slots 1 to 5. LabInfo6 and slot 7
// keep the values set before the read, and after the file is deleted a second read still leaves
// LabInfo1 at "A".
TEST_F(ReportSettings, ShortAndMissingFilesLeaveEarlierValues) {
  run().LabInfo6 = "kept";
  run().UnReportedEle(7) = "kept";
  write("LaboratoryInformation.txt", "A\r\nB\r\nC\r\nD\r\nE\r\n");
  write("UnReportedEle.txt", "Li7\nBe9\nB11\nSc45\nIn115\n");
  reports::ReadLaboratoryTexts();
  reports::ReadUnreportedElements();
  EXPECT_EQ(run().LabInfo5, "E");
  EXPECT_EQ(run().LabInfo6, "kept");
  EXPECT_EQ(run().UnReportedEle(5), "In115");
  EXPECT_EQ(run().UnReportedEle(7), "kept");
  fs::remove(dir_ / "PersonalizedSetting" / "LaboratoryInformation.txt");
  reports::ReadLaboratoryTexts();
  EXPECT_EQ(run().LabInfo1, "A");
}

TEST_F(ReportSettings, OlderFilesInTheChineseCodePage) {
  // "中国科学院" and "地球化学研究所" in GBK.
  write("LaboratoryInformation.txt",
        "\xD6\xD0\xB9\xFA\xBF\xC6\xD1\xA7\xD4\xBA\r\n\xB5\xD8\xC7\xF2\xBB\xAF\xD1\xA7\xD1\xD0\xBE\xBF\xCB\xF9\r\n");
  reports::ReadLaboratoryTexts();
  // The GBK bytes come back as UTF-8 strings, split at the CRLF endings.
  EXPECT_EQ(run().LabInfo1, "中国科学院");
  EXPECT_EQ(run().LabInfo2, "地球化学研究所");
}

TEST_F(ReportSettings, CoverLines) {
  // The first line holds the count. A count of 60 gives only 50 lines, a count of 3 with one line
  // present pads to 3 with empty lines, and a first line with no count or a missing file gives no
  // lines at all.
  std::string sixty = "60\n";
  for (int i = 1; i <= 60; ++i) sixty += "line " + std::to_string(i) + "\n";
  write("SamplePreparation.txt", sixty);
  const auto lines = reports::ReadCoverLines(programFolder());
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_EQ(lines.back(), "line 50");
  write("SamplePreparation.txt", "3 lines follow\nfirst\n");
  EXPECT_EQ(reports::ReadCoverLines(programFolder()), (std::vector<std::string>{"first", "", ""}));
  write("SamplePreparation.txt", "none\nfirst\n");
  EXPECT_TRUE(reports::ReadCoverLines(programFolder()).empty());
  fs::remove(dir_ / "PersonalizedSetting" / "SamplePreparation.txt");
  EXPECT_TRUE(reports::ReadCoverLines(programFolder()).empty());
}

TEST_F(ReportSettings, Prices) {
  EXPECT_EQ(reports::ReadChargingPrices(programFolder()).solution, 500) << "no file: the defaults";
  write("ChargingPrices.txt", "  650.5   per solution sample\n-3\n");
  const reports::ChargingPrices p = reports::ReadChargingPrices(programFolder());
  EXPECT_EQ(p.solution, 650.5);
  EXPECT_EQ(p.laser, 120);
  EXPECT_EQ(p.problem, "line 2 (\"-3\") is not the price per laser sample");
}

}  // namespace
}  // namespace peltrix::testing
