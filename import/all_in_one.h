// One export file for all analyses of a laser batch (Varian always, Thermo X2
// with "AiOS"): the file is read once into the working table "Temp2" and each
// analysis's block is cut from its top into the analysis's sheet.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/talk.h"
#include "import/laser_import.h"
#include "import/material_names.h"

namespace peltrix {

class AllInOneSplit {
 public:
  // The batch's analyses in list order (names and sample names), the list
  // prefix the file is named after, the title of the split's messages, the
  // run's talk (common/talk.h) and the run's reference-material matcher
  // (built when a sample name is checked).
  AllInOneSplit(std::vector<std::string> names, std::vector<std::string> samples, std::string prefix,
                std::string messageTitle, Talk& talk, std::function<import::MaterialMatcher()> materials = {});

  // Reads the file into "Temp2", counts the channels (labels of row 3 from
  // column C) and returns the start value of the longest reading count from
  // `dataRowCount`, the count so far. With no labels it shows "Please change
  // your datafile name to be <prefix>" and ends the run. The blocks' readings
  // are checked as those of a raw file of one analysis: times that do not
  // increase end the run; readings that cannot be used as they stand (a value
  // that is no number, "500.00-" too, a missing value) are named, file and
  // line, in the question of such readings: Yes leaves them out of their
  // blocks (a value alone, its cell emptied, where the run leaves values out
  // alone: valuesAlone), No ends the run.
  std::optional<int> prepare(const std::filesystem::path& file, std::optional<int> dataRowCount);
  // Whether a value that cannot be used is left out alone, the reading's other
  // channels kept (RawFileLimits::valuesAlone; true unless set), or with its line.
  void setValuesAlone(bool alone) { valuesAlone_ = alone; }
  int channelCount() const { return channels_; }

  // The Varian block of analysis i (from "Temp2" row 1, columns B onward) to
  // D21 of the sheet; the rows of the block leave "Temp2". Returns the block's
  // reading count.
  int varianBlock(int i, sheet::Sheet& target);

  // The Thermo X2 block of analysis i (from "Temp2" row 1, columns A onward,
  // readings renumbered) to D25 of the sheet, rows 25 and 26 exchanged; the
  // sample name is checked against the list. A file with a time column
  // ("Reading,Time,<labels>") gives its times to column D and its channels
  // from E, its block up to its last reading. Returns the block's reading count.
  int thermoX2Block(int i, sheet::Sheet& target);

  const ValueGrid& temp2() const { return temp2_; }
  void setTemp2(ValueGrid g);                     // tests
  void setChannelCount(int n) { channels_ = n; }  // tests

 private:
  const std::string& name(int i) const;
  [[noreturn]] void stop(const std::string& message) const;
  // Rows r1..r2 of "Temp2" removed, with their marks; the readings left out among them.
  void deleteRows(int r1, int r2);
  int leftOutAmong(int r1, int r2) const;

  std::vector<std::string> names_, samples_;
  std::string prefix_, title_;
  Talk& talk_;
  std::function<import::MaterialMatcher()> makeMaterials_;
  ValueGrid temp2_;
  // The rows of "Temp2" that are readings left out (the analyst's Yes to the
  // question of readings that cannot be used): no block takes them.
  std::vector<bool> leftOut_;
  std::string fileName_;
  int channels_ = 0;
  bool timeColumn_ = false;  // column B holds the time of each reading
  bool valuesAlone_ = true;
  std::unique_ptr<import::MaterialMatcher> materials_;  // the run's, for the sample-name check
};

std::string channelLabelsMissingMessage(std::string_view prefix);
std::string allInOneFileMissingMessage(const std::filesystem::path& file);
std::string blockNotFoundMessage(std::string_view analysisName, std::string_view fileName);
std::string sampleNameMismatchMessage(std::string_view sample, std::string_view analysisName);

}  // namespace peltrix
