#include "import/run_bridge.h"

#include <string>
#include <utility>
#include <vector>

#include "common/run_state.h"
#include "import/analysis_list.h"
#include "import/laser_import.h"

namespace peltrix {

namespace import {

MaterialMatcher runMaterials() {
  const RunState& rs = run();
  std::vector<std::vector<std::string>> names;
  for (int k = 1; k <= rs.RefMaterialNum; ++k)
    names.push_back({variantText(rs.RefMaterialTable(k).name), variantText(rs.RefMaterialTable(k).alternativeName)});
  return MaterialMatcher::withAliases(std::move(names));
}

}  // namespace import

void LoadAnalysisList() {
  RunState& rs = run();
  rs.AnalysisNum = 0;
  AnalysisListInputs in;
  in.filePrefix = variantText(rs.FilePrefix);
  in.rawFolder = variantText(rs.RawDataFolder);
  in.listFile = variantText(rs.SelectedFileName);
  in.useFirstFileName = rs.UseFirstFileName;
  in.materials = import::runMaterials();
  in.messageTitle = rs.MsgTitle;
  const std::vector<ListEntry> entries = loadAnalysisList(in);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    rs.AnalysisTable(i).name = Variant(entries[k].name);
    rs.AnalysisTable(i).sample = Variant(entries[k].sample);
    rs.AnalysisTable(i).ordinal = Variant(i);
    rs.AnalysisNum = i;
  }
}

void LoadAnalyses() {
  RunState& rs = run();
  LaserImportInputs in;
  for (int i = 1; i <= rs.AnalysisNum; ++i)
    in.analyses.push_back({variantText(rs.AnalysisTable(i).name), rs.AnalysisTable(i).sample});
  in.make = rs.InstrumentMake;
  in.allInOne = variantNumber(rs.AllInOneS) == 1;
  in.filePrefix = variantText(rs.FilePrefix);
  in.rawFolder = variantText(rs.RawDataFolder);
  in.rawDataExt = rs.RawDataExt;
  in.useFirstFileName = rs.UseFirstFileName;
  in.onlineMode = rs.OnlineMode;
  in.proDataType = rs.ProDataType;
  in.listFile = variantText(rs.SelectedFileName);
  in.calcCode = variantText(rs.CalcCode);
  in.acquisitionYear = variantText(rs.AcquisitionYear);
  in.dataRowCount = rs.DataRowCount;
  in.messageTitle = rs.MsgTitle;
  in.materials = [] { return import::runMaterials(); };

  const LaserImportResult out = importLaserBatch(calculationBook(), in);

  // The run's tables hold the analyses kept, in their order, each under the
  // name the naming rules gave it.
  const int count = rs.AnalysisNum;
  std::vector<AnalysisEntry> listed;
  for (int i = 1; i <= count; ++i) listed.push_back(rs.AnalysisTable(i));
  const int kept = static_cast<int>(out.kept.size());
  for (int k = 1; k <= kept; ++k) {
    const LaserImportResult::Kept& e = out.kept[static_cast<std::size_t>(k - 1)];
    AnalysisEntry entry = listed[static_cast<std::size_t>(e.listed - 1)];
    if (e.name) entry.name = Variant(*e.name);
    if (k != e.listed) entry.ordinal = Variant(k);
    rs.AnalysisTable(k) = std::move(entry);
  }
  if (kept < count) {
    for (int j = kept + 1; j <= count; ++j) rs.AnalysisTable(j) = AnalysisEntry{};
    rs.AnalysisNum = kept;
  }
  rs.LoadedAnalysisCount = out.loadedAnalysisCount;
  if (out.isotopeNum) rs.IsotopeNum = *out.isotopeNum;
  if (out.sliceNum) rs.SliceNum = *out.sliceNum;
  if (out.templateSliceNum) rs.TemplateSliceNum = *out.templateSliceNum;
  rs.DataRowCount = out.dataRowCount;
  rs.CurrentDataPath = out.currentDataPath;
  if (out.fileYear) rs.AcquisitionYear = Variant(*out.fileYear);
  rs.RunName = Variant(out.runName);
}

}  // namespace peltrix
