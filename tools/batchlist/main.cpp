// peltrix-batch-list LIST PREFIX [MATERIAL]: the analyses of a laser batch's
// analysis list as the run reads them, one a line: the data-file name, a tab,
// the sample name. With MATERIAL only the analyses of that reference material,
// in any spelling of CommonParameters/ReferenceMaterialAliases.csv in the
// program folder this program lies in (scripts/batch.sh names the isotope
// standard of a run only where the batch holds it). Exit code 0; 2 when the
// list cannot be read (said on standard error).
//
// peltrix-batch-list --needs: the channels each isotope system's run cannot go
// without, as the run's own stops take them (analysis/isotope_needs.h), a line
// a system: its name, then a tab before each need, its isotopes as "Yb 173"
// and a choice joined by "|" ("Yb 171|Yb 172"). scripts/batch.sh refuses a
// batch that does not fit the system by them before its run.
#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "analysis/isotope_needs.h"
#include "common/paths.h"
#include "import/analysis_list.h"
#include "import/laser_import.h"
#include "import/material_names.h"
#include "ui/help_option.h"
#include "ui/process.h"

namespace {

// "Yb 173" of "173Yb": element and mass number, as scripts/batch.sh keys a channel.
std::string keyOf(const std::string& isotope) {
  std::size_t digits = 0;
  while (digits < isotope.size() && std::isdigit(static_cast<unsigned char>(isotope[digits]))) ++digits;
  return isotope.substr(digits) + " " + isotope.substr(0, digits);
}

void printNeeds() {
  using peltrix::ProDataType;
  const std::pair<const char*, ProDataType> systems[] = {
      {"Hf", ProDataType::HfIsoRatio}, {"Sr", ProDataType::SrIsoRatio}, {"Nd", ProDataType::NdIsoRatio},
      {"Os", ProDataType::OsIsoRatio}, {"Pb", ProDataType::PbIsoRatio}, {"Li", ProDataType::LiIsoRatio}};
  for (const auto& [name, type] : systems) {
    std::string line = name;
    for (const peltrix::analysis::ChannelNeed& need : peltrix::analysis::ChannelsTheRunNeeds(type)) {
      line += '\t';
      for (std::size_t k = 0; k < need.size(); ++k) line += (k == 0 ? "" : "|") + keyOf(need[k]);
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage =
      "usage: peltrix-batch-list LIST PREFIX [MATERIAL]\n"
      "  the analyses of the analysis list LIST whose data-file names begin with PREFIX, one a line: the data-file\n"
      "  name, a tab, the sample name; with MATERIAL those of that reference material (in any spelling of\n"
      "  CommonParameters/ReferenceMaterialAliases.csv beside the program)\n"
      "usage: peltrix-batch-list --needs\n"
      "  the channels each isotope system's run cannot go without, a line a system: its name, then a tab before\n"
      "  each need (\"Yb 173\"; a choice \"Yb 171|Yb 172\")\n";
  if (peltrix::ui::printedHelp(argc, argv, usage)) return 0;
  if (argc == 2 && std::string(argv[1]) == "--needs") {
    printNeeds();
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fputs(usage, stderr);
    return 2;
  }
  using namespace peltrix;
  try {
    // The materials the aliases file spells, and the one asked for: a spelling
    // of either names it, as the run's list and its chosen standard name it.
    const std::vector<std::vector<std::string>> aliases =
        import::MaterialMatcher::readAliases(ProgramFolder{ui::appFolder()});
    std::vector<std::vector<std::string>> names;
    for (const std::vector<std::string>& line : aliases)
      if (!line.empty()) names.push_back({line.front()});
    if (argc == 4) names.push_back({argv[3]});
    const import::MaterialMatcher materials = import::MaterialMatcher::withAliases(names, aliases);
    const std::string material = argc == 4 ? materials.canonical(argv[3]) : "";
    std::vector<sheet::CellRect> merges;
    const ListReading reading =
        readAnalysisEntries(readListSheetTexts(argv[1], kListRows, kListCols, nullptr, &merges), argv[2], false,
                            materials, merges);
    if (reading.status != ListReading::Status::Ok) {
      std::fprintf(stderr, "peltrix-batch-list: %s: %s\n", argv[1], listFailureMessage(argv[2]).c_str());
      return 2;
    }
    for (const ListEntry& e : reading.entries)
      if (material.empty() || materials.sameMaterial(e.sample, material))
        std::printf("%s\t%s\n", e.name.c_str(), e.sample.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "peltrix-batch-list: %s cannot be read: %s\n", argv[1], e.what());
    return 2;
  }
  return 0;
}
