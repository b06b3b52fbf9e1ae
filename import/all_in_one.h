// One export file for all analyses of a laser batch (Varian always, Thermo X2
// with "AiOS"): the file is read once into the working table "Temp2" and each
// analysis's block is cut from its top into the analysis's sheet.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "import/laser_import.h"
#include "import/material_names.h"

namespace peltrix {

class AllInOneSplit {
 public:
  // Reads the file into "Temp2" and sets IsotopeNum (labels of row 3 from
  // column C) and the start value of DataRowCount. With no labels it shows
  // "Please change your datafile name to be <prefix>" and ends the run.
  void prepare(const std::filesystem::path& file);

  // The Varian block of analysis i (from "Temp2" row 1, columns B onward) to
  // D21 of the sheet; the rows of the block leave "Temp2".
  void varianBlock(int i, sheet::Sheet& target);

  // The Thermo X2 block of analysis i (from "Temp2" row 1, columns A onward,
  // readings renumbered) to D25 of the sheet, rows 25 and 26 exchanged; the
  // sample name is checked against the list. A file with a time column
  // ("Reading,Time,<labels>") gives its times to column D and its channels
  // from E, its block up to its last reading.
  void thermoX2Block(int i, sheet::Sheet& target);

  const ValueGrid& temp2() const { return temp2_; }
  void setTemp2(ValueGrid g) { temp2_ = std::move(g); }  // tests

 private:
  ValueGrid temp2_;
  std::string fileName_;
  bool timeColumn_ = false;  // column B holds the time of each reading
  std::unique_ptr<import::MaterialMatcher> materials_;  // the run's, for the sample-name check
};

std::string channelLabelsMissingMessage(std::string_view prefix);
std::string allInOneFileMissingMessage(const std::filesystem::path& file);
std::string blockNotFoundMessage(std::string_view analysisName, std::string_view fileName);
std::string sampleNameMismatchMessage(std::string_view sample, std::string_view analysisName);

}  // namespace peltrix
