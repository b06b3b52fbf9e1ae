#include "frame/isotope_init.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure.h"
#include "common/parameter_files.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "common/text_file.h"
#include "frame/cell_map.h"
#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix::frame {

namespace {

std::string firstItem(const Array1<std::string, 50>& list) { return list[1]; }

}  // namespace

void CalcTypeWindow::SaveProDataTypeFile() {
  ignoreFailure(
      [] { writeTextLines(commonParameterFile("ProDataType.txt"), {std::string(kindText(run().ProDataType))}); });
}

void IstopeRatioInit(CalcTypeWindow& w) {
  RunState& rs = run();
  rs.IsotopeSystem = kindNamed<IsotopeSystem>(w.isoRatioElementText()).value_or(IsotopeSystem::None);
  rs.DataKind = DataKind::Laser;
  rs.ExportBlockNum = 3;

  const CalcOption option = w.chosenOption();
  const std::string element = w.isoRatioElementText();
  eachIgnoringFailure({
      [&] {
        switch (option) {
          case CalcOption::TRAElementContent:
            rs.CalcCode = "EC";
            rs.ProDataType = ProDataType::LaserElementContent;
            w.setQCEleText(firstItem(rs.QCElementList));
            w.setQCEleEnabled(true);
            w.setQCIsoText("");
            w.setQCIsoEnabled(false);
            rs.ExportBlockNum = 3;
            break;
          case CalcOption::CalculateFractFactor:
            rs.CalcCode = "FF";
            rs.ProDataType = ProDataType::CalFractFactor;
            w.setQCEleEnabled(true);
            w.setQCIsoEnabled(false);
            rs.ExportBlockNum = 6;
            break;
          case CalcOption::UPbAgeEleCont:
            rs.CalcCode = "UPb";
            rs.ProDataType = ProDataType::LaserIsotopeAge;
            rs.IsotopeRatioFile = "PbIsotopeRatios";
            w.setSampleTypeText("Zircon");
            w.setQCEleText(firstItem(rs.QCElementList));
            w.setQCEleEnabled(true);
            w.setQCIsoText(firstItem(rs.IsotopeStandardList));
            w.setQCIsoEnabled(true);
            rs.ExportBlockNum = 3;
            break;
          case CalcOption::TRAIsotopeRatio: {
            rs.CalcCode = element;
            // An element that names no isotope system chooses no calculation type.
            rs.ProDataType = isoRatioType(rs.IsotopeSystem);
            rs.IsotopeRatioFile = element + "IsotopeRatios";
            using enum IsotopeSystem;
            const peltrix::IsotopeSystem system = rs.IsotopeSystem;
            if (system == Li || system == Sr || system == Pb) {
              w.setQCEleText("");
              w.setQCIsoText(firstItem(rs.IsotopeStandardList));
            } else if (system == Nd || system == Hf || system == Os) {
              if (system == Hf) w.setSampleTypeText("Zircon");
              if (system == Os) w.setSampleTypeText("Sulfide");
              w.setQCEleText("");
              w.setQCEleEnabled(false);
              w.setQCIsoText(firstItem(rs.IsotopeStandardList));
              w.setQCIsoEnabled(true);
            }
            rs.ExportBlockNum = 3;
            break;
          }
          case CalcOption::None:
            rs.ExportBlockNum = 3;
            break;
        }
      },
      [&] { w.disableSolutionOptions(); },
      [&] { w.saveProDataType(); },
  });
}

const InterferenceSystem* interferenceSystem(peltrix::ProDataType type) {
  static const std::vector<InterferenceSystem> systems = {
      {.type = ProDataType::SrIsoRatio,
       .interfering = {"Rb"},
       .isobars = {"87Sr", "87Rb"},
       .ratioColumns = {"87Sr/86Sr", "84Sr/86Sr", "85Rb/86Sr"}},
      {.type = ProDataType::NdIsoRatio,
       .interfering = {"Sm"},
       .isobars = {"144Nd", "144Sm"},
       .ratioColumns = {"143Nd/144Nd", "147Sm/144Nd", "145Nd/144Nd"}},
      {.type = ProDataType::HfIsoRatio,
       .interfering = {"Yb", "Lu"},
       .isobars = {"176Hf", "176Yb", "176Lu"},
       .ratioColumns = {"176Hf/177Hf", "176Lu/177Hf", "176Yb/177Hf"}},
      {.type = ProDataType::OsIsoRatio,
       .interfering = {"Re"},
       .isobars = {"187Os", "187Re"},
       .ratioColumns = {"187Os/188Os", "187Re/187Os"}},
  };
  for (const InterferenceSystem& s : systems)
    if (s.type == type) return &s;
  return nullptr;
}

namespace {

// The constants of one calculation type. The ratio counts, FFNum, the axis
// scale, the scroll threshold, the band factor and the plot factors are set
// for every type (to these defaults unless given); a member with no value
// here keeps the value it has. A type that corrects an interference takes its
// interfering elements, isobars, isobar count and count of ratio columns from
// its interferenceSystem(); systemColumns names the ratio count that count
// goes to.
struct TypeConstants {
  peltrix::ProDataType type = ProDataType::None;
  int pb = 0, hfNd = 0, li = 0, sr = 0, spare = 0, os = 0;  // ratio columns of each system
  int RunState::* systemColumns = nullptr;
  int ff = 0;
  AxisScale countAxisScale = AxisScale::Linear;
  int scrollThreshold = 10;
  int intBandFactor = 1;
  double plotLow = 0.9, plotHigh = 1.1;
  std::optional<int> plotRatioNum = {};
  std::optional<StandardMark> isoStdMark = {};
  std::optional<int> isobarNum = {};
  std::optional<double> uncertaintyScale = {};
  // Elements 1, 2, ... of RatioName.
  std::vector<std::string_view> ratios = {};
};

const std::vector<TypeConstants>& typeConstants() {
  static const std::vector<TypeConstants> table = {
      {.type = ProDataType::LaserElementContent, .intBandFactor = 2, .isoStdMark = StandardMark::DriftOnly},
      {.type = ProDataType::LaserIsotopeAge,
       .pb = 5,
       .countAxisScale = AxisScale::Logarithmic,
       .scrollThreshold = 30,
       .intBandFactor = 2,
       .plotRatioNum = 5,
       .isoStdMark = StandardMark::Calibrated},
      {.type = ProDataType::LiIsoRatio,
       .li = 1,
       .plotLow = 0.95,
       .plotHigh = 1.05,
       .plotRatioNum = 1,
       .isoStdMark = StandardMark::Calibrated,
       .isobarNum = 1,
       .uncertaintyScale = 100,
       .ratios = {"7Li/6Li"}},
      {.type = ProDataType::SrIsoRatio,
       .systemColumns = &RunState::SrRatioNum,
       .ff = 2,
       .plotLow = 0.995,
       .plotHigh = 1.005,
       .plotRatioNum = 1,
       .isoStdMark = StandardMark::Uncalibrated,
       .uncertaintyScale = 10000,
       .ratios = {"87Sr/86Sr"}},
      {.type = ProDataType::NdIsoRatio,
       .systemColumns = &RunState::HfNdRatioNum,
       .ff = 2,
       .plotLow = 0.995,
       .plotHigh = 1.005,
       .plotRatioNum = 1,
       .isoStdMark = StandardMark::Uncalibrated,
       .uncertaintyScale = 1000000,
       .ratios = {"143Nd/144Nd"}},
      {.type = ProDataType::HfIsoRatio,
       .systemColumns = &RunState::HfNdRatioNum,
       .ff = 2,
       .plotLow = 0.995,
       .plotHigh = 1.005,
       .plotRatioNum = 1,
       .isoStdMark = StandardMark::Uncalibrated,
       .uncertaintyScale = 1000000,
       .ratios = {"176Hf/177Hf", "176Yb/177Hf", "176Lu/177Hf"}},
      {.type = ProDataType::OsIsoRatio,
       .systemColumns = &RunState::OsRatioNum,
       .ff = 2,
       .plotLow = 0.99,
       .plotHigh = 1.05,
       .plotRatioNum = 1,
       .isoStdMark = StandardMark::Uncalibrated,
       .uncertaintyScale = 1000,
       .ratios = {"187Os/188Os"}},
      {.type = ProDataType::PbIsoRatio, .pb = 5, .ff = 1, .plotRatioNum = 5, .isobarNum = 2, .ratios = {"207Pb/206Pb"}},
  };
  return table;
}

}  // namespace

void IstopeRatioParameterInit() {
  RunState& rs = run();
  static const TypeConstants kOtherType{};
  const TypeConstants* c = &kOtherType;
  for (const TypeConstants& t : typeConstants())
    if (t.type == rs.ProDataType) c = &t;

  rs.PbRatioNum = c->pb;
  rs.HfNdRatioNum = c->hfNd;
  rs.LiRatioNum = c->li;
  rs.SrRatioNum = c->sr;
  rs.SpareRatioNum = c->spare;
  rs.OsRatioNum = c->os;
  rs.FFNum = c->ff;
  rs.CountAxisScale = c->countAxisScale;
  rs.ScrollThreshold = static_cast<int>(c->scrollThreshold);
  rs.IntBandFactor = static_cast<int>(c->intBandFactor);
  rs.PlotLowFactor = c->plotLow;
  rs.PlotHighFactor = c->plotHigh;
  if (c->plotRatioNum) rs.PlotRatioNum = *c->plotRatioNum;
  if (c->isoStdMark) rs.IsoStdMark = *c->isoStdMark;
  if (c->isobarNum) rs.IsobarNum = static_cast<int>(*c->isobarNum);
  if (c->uncertaintyScale) rs.StandardUncertaintyScale = *c->uncertaintyScale;
  if (const InterferenceSystem* s = interferenceSystem(rs.ProDataType)) {
    if (c->systemColumns != nullptr) rs.*(c->systemColumns) = static_cast<int>(s->ratioColumns.size());
    rs.IsobarNum = static_cast<int>(s->isobars.size());
    for (std::size_t i = 0; i < s->interfering.size(); ++i) rs.InterfElement[i + 1] = std::string(s->interfering[i]);
    for (std::size_t i = 0; i < s->isobars.size(); ++i) rs.IsobarIsotope[i + 1] = std::string(s->isobars[i]);
  }
  for (std::size_t i = 0; i < c->ratios.size(); ++i) rs.RatioName[i + 1] = c->ratios[i];

  rs.RatioNum = rs.PbRatioNum + rs.HfNdRatioNum + rs.LiRatioNum + rs.SrRatioNum + rs.SpareRatioNum + rs.OsRatioNum;
  rs.RatioCountsSet = true;
}

bool isotopeRatioType() {
  const RunState& rs = run();
  return isIsoRatioTypeOf(rs.ProDataType, rs.IsotopeSystem);
}

namespace {

// One entry of an interference file: name line, label line, value line.
struct EntryTarget {
  double* doubleMember = nullptr;    // double-precision member
  Single* singleMember = nullptr;    // single-precision member
  bool keepLabel = false;            // the label line is the caption itself
};

std::string formatFixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void loadInterferenceFile(std::string_view fileName, const std::vector<EntryTarget>& entries,
                          int decimals) {
  RunState& rs = run();
  const std::filesystem::path file = commonParameterFile(fileName);
  if (!std::filesystem::exists(file)) throw ParameterFileError(file, 0, "is missing");
  std::vector<std::string> lines;
  ui::handleFailure([&] { lines = readTextLines(file); },
                    [&](const std::exception& e) {
                      throw ParameterFileError(file, 0, std::string("cannot be read (") + e.what() + ")");
                    });
  // Entry k: its ratio's name (line 3k - 2), the source (3k - 1), the value (3k).
  std::size_t next = 0;
  auto readLine = [&](const std::string& what) -> const std::string& {
    if (next >= lines.size())
      throw ParameterFileError(file, static_cast<int>(next + 1),
                               "is missing: the file ends after line " + std::to_string(lines.size()) +
                                   ", and line " + std::to_string(next + 1) + " should hold " + what);
    return lines[next++];
  };
  for (std::size_t k = 1; k <= entries.size(); ++k) {
    const EntryTarget& e = entries[k - 1];
    rs.InterfCorrText(k).name = readLine("the name of ratio " + std::to_string(k));
    const std::string name = rs.InterfCorrText(k).name;
    rs.InterfCorrText(k).caption = readLine("the source of " + name);
    const std::string& valueLine = readLine("the value of " + name);
    if (const std::string problem = leadingNumberProblem(valueLine); !problem.empty())
      throw ParameterFileError(file, static_cast<int>(next), problem + ": it should hold the value of " + name);
    double value = leadingNumber(valueLine);
    if (e.singleMember != nullptr) {
      *e.singleMember = static_cast<Single>(value);
      value = static_cast<double>(*e.singleMember);
    } else {
      *e.doubleMember = value;
    }
    if (!e.keepLabel)
      rs.InterfCorrText(k).caption =
          rs.InterfCorrText(k).name + " = " + formatFixed(value, decimals) + " " + rs.InterfCorrText(k).caption;
  }
}

}  // namespace

void LoadRbSrInterference() {
  RunState& rs = run();
  loadInterferenceFile("InterferenceCorrRbSrIsoRatio.txt",
                       {{nullptr, &rs.Sr88Sr86Ref}, {&rs.Rb87Rb85Ref, nullptr}}, 6);
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook");
  sheet::Sheet* info = rs.ExcelBook->sheet("Information");
  if (info == nullptr) throw ui::StatementFailure("no sheet Information");
  writeCell(*info, CellId::InterfFitMode, 3);
}

void LoadSmNdInterference() {
  RunState& rs = run();
  loadInterferenceFile("InterferenceCorrSmNdIsoRatio.txt",
                       {{&rs.Nd146Nd144Ref, nullptr}, {nullptr, &rs.Sm147Sm149Ref}, {&rs.Sm144Sm149Ref, nullptr}},
                       6);
}

void LoadLuYbHfInterference() {
  RunState& rs = run();
  loadInterferenceFile("InterferenceCorrLuYbHfIsoRatio.txt",
                       {{&rs.Hf179Hf177Ref, nullptr},
                        {&rs.Lu176Lu175Ref, nullptr},
                        {&rs.Yb176Yb173Ref, nullptr},
                        {&rs.Yb172Yb171Ref, nullptr},
                        {&rs.Yb173Yb171Ref, nullptr},
                        {nullptr, &rs.Yb173Yb172Ref, true}},
                       5);
}

void LoadReOsInterference() {
  RunState& rs = run();
  loadInterferenceFile("InterferenceCorrReOsIsoRatio.txt",
                       {{&rs.Os189Os188Ref, nullptr}, {&rs.Re187Re185Ref, nullptr}}, 6);
}

}  // namespace peltrix::frame
