// The laboratory's report settings: the texts of PersonalizedSetting read at
// every report, so that an edit takes effect at the next one. Each file is
// read line by line, in UTF-8 or, when it is not valid UTF-8, in the Chinese
// code page (GBK) of the laboratory's older files.
//
//   LaboratoryInformation.txt  lines 1 to 9 -> LabInfo1 ... LabInfo9
//   UnReportedEle.txt          lines 1 to 20 -> UnReportedEle(1 ... 20)
//   SamplePreparation.txt      line 1 the number N of cover lines, then the lines (at most 50)
//   ChargingPrices.txt         line 1 the price per solution sample, line 2 per laser sample
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"

namespace peltrix::reports {

// The lines of a file of the program folder's PersonalizedSetting, decoded; std::runtime_error
// when it cannot be read.
std::vector<std::string> ReadLaboratoryFile(const ProgramFolder& folder, std::string_view name);

// The lines of LaboratoryInformation.txt (LabInfo1 ... LabInfo9 take the
// first nine; reports/run_bridge.h keeps the others as they were), and of
// UnReportedEle.txt (UnReportedEle(1 ... 20)). A missing file gives no lines.
std::vector<std::string> LaboratoryTextLines(const ProgramFolder& folder);
std::vector<std::string> UnreportedElementLines(const ProgramFolder& folder);
// The cover lines of the solution cover: line 1's leading number N (0 when it
// holds none), then lines 2 to N + 1, at most 50, "" for lines the file lacks.
// A missing file gives no lines.
std::vector<std::string> ReadCoverLines(const ProgramFolder& folder);

// The unit prices of the charging notice.
struct ChargingPrices {
  double solution = 500;  // per solution sample
  double laser = 120;     // per laser sample
  std::string problem;    // why a default stands for a line of the file ("" when none)
};
inline constexpr double kDefaultSolutionPrice = 500;
inline constexpr double kDefaultLaserPrice = 120;
// The prices of ChargingPrices.txt; a missing file gives the defaults; a line
// that is not a price (a number not below 0) keeps its default and says so in
// `problem`.
ChargingPrices ReadChargingPrices(const ProgramFolder& folder);

}  // namespace peltrix::reports
