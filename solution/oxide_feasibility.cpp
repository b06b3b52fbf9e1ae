#include "solution/oxide_feasibility.h"

#include <stdexcept>
#include <vector>

#include "common/talk.h"
#include "common/text_file.h"
#include "common/variant.h"
#include "import/solution_unify.h"
#include "sheet/workbook.h"
#include "solution/oxide_correction.h"
#include "solution/solution_run.h"
#include "ui/failure.h"

namespace peltrix::solution {

namespace {

namespace fs = std::filesystem;

// A stop of the run, which ends the check.
struct RunStops : ui::StatementFailure {
  using ui::StatementFailure::StatementFailure;
};

// The run's talk without a window: what it says kept (the last message says
// why a run stops), every question answered Yes (the run goes on as far as it
// can), a stop the end of the check.
class CheckTalk final : public Talk {
 public:
  void notice(const std::string& text, MsgStyle, const std::string&) override { said = text; }
  int ask(const std::string&, MsgStyle, const std::string&) override { return kAnswerYes; }
  void inform(const std::string&, const std::string&) override {}  // no reason of a stop
  std::string said;

 protected:
  void finish(RunEnd) override { throw RunStops(said); }
};

// The batch prefix of an export: the first characters of its name, as many as
// line 2 of DataFileNameSetting.txt says (none without the file).
std::string batchPrefix(const fs::path& file, const ProgramFolder& folder) {
  std::error_code ec;
  const fs::path setting = folder.personalizedSettingFile("DataFileNameSetting.txt");
  if (!fs::is_regular_file(setting, ec)) return {};
  const std::vector<std::string> lines = readTextLines(setting);
  const long length = lines.size() >= 2 ? roundHalfEven(leadingNumber(lines[1])) : 0;
  return firstChars(file.filename().string(), length);
}

}  // namespace

std::string WhyOxideCorrectionCannotRun(const fs::path& file, const std::string& make, const ProgramFolder& folder) {
  sheet::Application app;
  sheet::Workbook& book = app.addWorkbook();
  sheet::Sheet& calc = book.addSheet("Calculation");
  book.addSheet("Information");
  CheckTalk talk;
  import::SolutionExportInputs in;
  in.app = &app;
  in.book = &book;
  in.rawFolder = file.parent_path().string();
  in.fileName = file.filename().string();
  in.filePrefix = batchPrefix(file, folder);
  in.make = InstrumentMake(make);
  in.oxideCorrection = true;
  in.talk = &talk;
  in.programFolder = folder;
  import::SolutionExportResult unified;
  std::vector<std::string> names;
  std::string stopped;
  const bool read = ui::handleFailure(
      [&] {
        unified = import::unifySolutionExport(in);
        names = ReadMixedStandardList(folder.personalizedSettingFile("MixedMultiEleSTD.txt"), "", talk).names;
      },
      [&](const std::exception& stop) { stopped = stop.what(); });
  if (!read) return "a run stops on it (" + stopped + ")";
  if (unified.oxideCorrectionOff) return "it holds no count rates (CPS) of the elements, which the correction works on";
  for (long long a = 1; a <= unified.analyses; ++a)
    if (NamesMixedStandard(calc, a, names)) return {};
  return "none of its analyses is a mixed standard of " +
         folder.personalizedSettingFile("MixedMultiEleSTD.txt").string() +
         ", on which the correction is calibrated";
}

}  // namespace peltrix::solution
