// The parameter-file readers: the first byte chooses the file the input
// stands for (a counted list such as SampleType.txt, a text file read by the
// leading-number rule such as Setting.txt, an interference-correction file,
// or one of the reference-material tables); the others stay as shipped.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "common/counted_list_file.h"
#include "common/text_file.h"
#include "fuzz/run_fixture.h"
#include "import/reference_materials.h"
#include "import/run_bridge.h"
#include "frame/isotope_init.h"
#include "ui/program.h"

namespace {

namespace fs = std::filesystem;

const fs::path& shippedParameters() {
  static const fs::path dir = fs::path(PELTRIX_SOURCE_DIR) / "CommonParameters";
  return dir;
}

// CommonParameters/ of the program folder (the scratch folder), as shipped.
const fs::path& programParameters() {
  static const fs::path dir = [] {
    const fs::path to = peltrix::fuzz::scratchFolder() / "CommonParameters";
    fs::remove_all(to);
    fs::copy(shippedParameters(), to, fs::copy_options::recursive);
    return to;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint8_t choice = fuzz::takeByte(in);
  const fs::path& common = programParameters();
  fuzz::FuzzRun fr;
  std::string replaced;
  auto replace = [&](const char* name) {
    replaced = name;
    fuzz::writeInput(std::string("CommonParameters/") + name, in);
  };
  try {
    switch (choice % 10) {
      case 0: {
        replace("SampleType.txt");
        const CountedList l = readCountedList(common / "SampleType.txt", 50);
        if (l.items.size() > 50) __builtin_trap();
        break;
      }
      case 1: {
        // Text lines by the leading-number rule; a number printed reads back as itself.
        replace("Setting.txt");
        for (const std::string& line : readTextLines(common / "Setting.txt")) {
          const double d = leadingNumber(line);
          if (std::isfinite(d) && leadingNumber(printNumber(d)) != std::stod(printNumber(d))) __builtin_trap();
          (void)roundHalfEven(d);
        }
        break;
      }
      case 2: replace("InterferenceCorrRbSrIsoRatio.txt"); frame::LoadRbSrInterference(); break;
      case 3: replace("InterferenceCorrSmNdIsoRatio.txt"); frame::LoadSmNdInterference(); break;
      case 4: replace("InterferenceCorrLuYbHfIsoRatio.txt"); frame::LoadLuYbHfInterference(); break;
      case 5: replace("InterferenceCorrReOsIsoRatio.txt"); frame::LoadReOsInterference(); break;
      case 6: replace("ElementsName.csv"); import::LoadReferenceMaterials(); break;
      case 7: replace("NormalizedParameters.csv"); import::LoadReferenceMaterials(); break;
      case 8: replace("InternationalMaterials_RCV.csv"); import::LoadReferenceMaterials(); break;
      default: {
        replace("ICPMSInstrument.txt");
        (void)readCountedList(common / "ICPMSInstrument.txt", 50);
        break;
      }
    }
  } catch (const ui::ProgramEnd&) {
  } catch (const ui::RunWithdrawn&) {
  } catch (const std::exception& e) {
    fuzz::noteRefusal(e);
  }
  if (!replaced.empty()) {  // the shipped file back (or none) for the next input
    if (fs::exists(shippedParameters() / replaced))
      fs::copy_file(shippedParameters() / replaced, common / replaced, fs::copy_options::overwrite_existing);
    else
      fs::remove(common / replaced);
  }
  return 0;
}
