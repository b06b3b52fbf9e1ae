// A calculation workbook with the sheets the import writes into, a fresh run
// state, message boxes answered from a queue, and a scratch folder.
#pragma once

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "import/run_bridge.h"
#include "tests/support/run_fixture.h"

namespace peltrix::testing {

namespace fs = std::filesystem;

class ImportFixture : public RunWorkbookTest {
 protected:
  void SetUp() override {
    startRun();
    openRunWorkbook("Book1", {"Information", "Report", "Calculation", "R.V."});
    tmp = freshScratchFolder("import");
    run().AppFolder = tmp.string();
    // The instrument's count-rate bound that every laser import reads.
    fs::create_directories(tmp / "CommonParameters");
    fs::copy_file(fs::path(PELTRIX_SOURCE_DIR) / "CommonParameters" / "CountRateLimit.txt",
                  tmp / "CommonParameters" / "CountRateLimit.txt");
    services().message = [this](const std::string&, MsgStyle, const std::string&) {
      if (answers.empty()) return kAnswerOK;
      const int a = answers.front();
      answers.pop_front();
      return a;
    };
  }
  void TearDown() override {
    RunWorkbookTest::TearDown();
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }

  static fs::path dataDir() { return fs::path(PELTRIX_SOURCE_DIR) / "import" / "tests" / "data"; }

  // Copies a fixture folder into the scratch folder (converted files go there).
  fs::path copyFixture(const std::string& sub) {
    const fs::path to = tmp / sub;
    fs::create_directories(to);
    fs::copy(dataDir() / sub, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return to;
  }

  static void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  // The run of an element-content laser import from `folder`: the instrument,
  // the file names, and the analyses of `list` (name, sample) in AnalysisTable.
  static void laserBatch(const fs::path& folder, const std::string& make, const std::string& prefix,
                         const std::string& ext, const std::vector<std::pair<std::string, std::string>>& list) {
    RunState& rs = run();
    rs.RawDataFolder = folder.string();
    rs.InstrumentMake = InstrumentMake(make);
    rs.FilePrefix = prefix;
    rs.RawDataExt = ext;
    rs.ProDataType = ProDataType::LaserElementContent;
    rs.CalcCode = "EC";
    rs.AnalysisNum = static_cast<int>(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) {
      rs.AnalysisTable(k + 1).name = list[k].first;
      rs.AnalysisTable(k + 1).sample = list[k].second;
    }
  }

  const std::vector<ShownMessage>& shown() const { return services().shownMessages; }
  // The one message shown so far is the Yes/No question `prompt`.
  void expectOneQuestion(const std::string& prompt) const {
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].style, MsgStyle::YesNoQuestion);
    EXPECT_EQ(shown()[0].prompt, prompt);
  }
  // A fresh run within one test (the workbook, the run state, the scratch folder).
  void restartRun() {
    TearDown();
    SetUp();
  }

  fs::path tmp;
  std::deque<int> answers;
};

}  // namespace peltrix::testing
