// The solution-export unifier: the input (after a first byte that chooses
// the make and the file kind) is the batch result table of a solution run,
// pasted at A1 of "Calculation" and rearranged as the run does it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "fuzz/run_fixture.h"
#include "import/solution_unify.h"
#include "ui/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix;
  static const char* kMakes[] = {"Agilent", "Thermo X Series II", "Varian", "Optimass", "Elan", "POEMS3"};
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint8_t choice = fuzz::takeByte(in);
  fuzz::FuzzRun fr;
  const char* ext = (choice & 0x40) ? ".txt" : ".csv";
  const std::string file = std::string("export") + ext;
  fuzz::writeInput(file, in);
  RunState& rs = run();
  rs.RawDataFolder = sheet::Value(fuzz::scratchFolder().string());
  rs.SelectedFileName = sheet::Value(file);
  rs.InstrumentMake = sheet::Value(kMakes[(choice & 0x3F) % std::size(kMakes)]);
  rs.FilePrefix = sheet::Value((choice & 0x80) ? "AB12" : "");
  rs.RatioNum = 2;
  rs.OxideCorrOn = 1;
  try {
    UnifySolutionData();
  } catch (const ui::ProgramEnd&) {
  } catch (const std::exception& e) {
    fuzz::noteRefusal(e);
  }
  return 0;
}
