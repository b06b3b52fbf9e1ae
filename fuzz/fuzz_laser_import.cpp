// The laser raw-data importers: the input (after a first byte that chooses
// the make and the answer to "No data ... continue?") is the raw file of the
// batch's one analysis, imported as the run imports it: Agilent (folder
// <name>.D), Thermo iCAP Q / Qtegra, Neptune (header fix), Nu Plasma ".run"
// and Hf ".csv" (converted first), and the one-file batches of Varian and
// Thermo X2.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "fuzz/run_fixture.h"
#include "import/laser_import.h"
#include "import/nu_plasma.h"
#include "ui/program.h"

namespace {

struct Make {
  const char* make;
  const char* ext;
  const char* proDataType;
  bool allInOne;
};

constexpr Make kMakes[] = {
    {"Agilent", ".csv", "LaserElementContent", false},
    {"iCAP Q", ".csv", "LaserElementContent", false},
    {"Neptune", ".exp", "LaserIsotopeRatio", false},
    {"Nu Plasma", ".run", "LaserIsotopeAge", false},
    {"Nu Plasma", ".csv", "HfIsoRatio", false},
    {"Varian", ".prn", "LaserElementContent", true},
    {"Thermo X2", ".csv", "LaserElementContent", true},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix;
  namespace fs = std::filesystem;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint8_t choice = fuzz::takeByte(in);
  const Make& m = kMakes[choice % std::size(kMakes)];
  fuzz::FuzzRun fr({"Information", "Report", "Calculation", "R.V."}, (choice & 0x80) ? kAnswerNo : kAnswerYes);
  const fs::path folder = fuzz::scratchFolder() / "raw";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string prefix = "AB12";
  const std::string name = m.allInOne ? prefix : prefix + "001";
  fs::path file = folder / (name + m.ext);
  if (std::string_view(m.make) == "Agilent") {
    fs::create_directories(folder / (name + ".D"));
    file = folder / (name + ".D") / (name + m.ext);
  }
  fuzz::writeInput("raw_input", in);
  fs::copy_file(fuzz::scratchFolder() / "raw_input", file);
  if (std::string_view(m.make) == "Nu Plasma") {
    // The laboratory's channel labels of ".run" exports.
    fs::create_directories(fuzz::scratchFolder() / "PersonalizedSetting");
    fuzz::writeInput("PersonalizedSetting/AnalyzedElementUThPb.txt", "4\nPb206\nPb207\nTh232\nU238\n");
  }

  RunState& rs = run();
  rs.RawDataFolder = sheet::Value(folder.string());
  rs.InstrumentMake = sheet::Value(m.make);
  rs.FilePrefix = sheet::Value(prefix);
  rs.RawDataExt = m.ext;
  rs.ProDataType = m.proDataType;
  rs.CalcCode = sheet::Value("EC");
  rs.AllInOneS = sheet::Value(m.allInOne ? 1 : 0);
  rs.AnalysisNum = sheet::Value(1);
  rs.AnalysisTable(1).name = sheet::Value(prefix + "001");
  rs.AnalysisTable(1).sample = sheet::Value("SRM 610");
  rs.AnalysisTable(1).ordinal = sheet::Value(1);
  try {
    FormatNuPlasmaData();
    LoadAnalyses();
  } catch (const ui::ProgramEnd&) {
  } catch (const std::exception& e) {
    fuzz::noteRefusal(e);
  }
  return 0;
}
