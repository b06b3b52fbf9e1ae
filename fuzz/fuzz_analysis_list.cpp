// The analysis-list reader: line 1 of the input is the file prefix, the next
// byte chooses the file kind (.csv or tab-delimited .txt) and the first-file
// option, the rest is the list. The list is read as the run reads it; a list
// it accepts names only analyses whose names can name a file and a sheet.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "common/variant.h"
#include "fuzz/run_fixture.h"
#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "ui/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string prefix = fuzz::takeLine(in);
  const std::uint8_t choice = fuzz::takeByte(in);
  const std::string file = (choice & 1) ? "list.txt" : "list.csv";
  fuzz::writeInput(file, in);
  fuzz::FuzzRun fr;
  RunState& rs = run();
  rs.RawDataFolder = fuzz::scratchFolder().string();
  rs.SelectedFileName = file;
  rs.FilePrefix = prefix;
  rs.UseFirstFileName = (choice & 2) != 0;
  rs.RefMaterialNum = 2;
  rs.RefMaterialTable(1).name = "SRM 610";
  rs.RefMaterialTable(1).alternativeName = "NIST610";
  rs.RefMaterialTable(2).name = "BCR-2G";
  rs.RefMaterialTable(2).alternativeName = "BCR2G";
  try {
    LoadAnalysisList();
    const int n = rs.AnalysisNum;
    if (n > kMaxAnalyses) __builtin_trap();
    for (int i = 1; i <= n; ++i)
      if (!isSafeAnalysisName(rs.AnalysisTable(i).name)) __builtin_trap();
  } catch (const ui::ProgramEnd&) {
  } catch (const ui::RunWithdrawn&) {
  } catch (const std::exception& e) {
    fuzz::noteRefusal(e);
  }
  return 0;
}
