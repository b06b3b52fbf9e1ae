#include "common/run_state.h"

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "sheet/workbook.h"
#include "ui/failure.h"

namespace peltrix {

namespace {
// The program's record, and the record run() returns now.
RunState*& current() {
  static RunState program;
  static RunState* state = &program;
  return state;
}
}  // namespace

RunState& run() { return *current(); }

FreshRunState::FreshRunState() : state_(std::make_unique<RunState>()), previous_(current()) {
  current() = state_.get();
}

FreshRunState::~FreshRunState() { current() = previous_; }

void resetRunState() { *current() = RunState{}; }

sheet::Workbook& calculationBook() {
  RunState& rs = run();
  if (rs.ExcelBook == nullptr) throw ui::StatementFailure("no calculation workbook is open");
  return *rs.ExcelBook;
}

sheet::Sheet& calculationSheet(std::string_view name) {
  sheet::Sheet* s = calculationBook().sheet(name);
  if (s == nullptr) throw ui::StatementFailure("the calculation workbook has no sheet \"" + std::string(name) + "\"");
  return *s;
}

// ---------------------------------------------------------------- the text kinds

namespace {

template <class Kind, std::size_t N>
using KindTable = std::array<std::pair<Kind, std::string_view>, N>;

constexpr KindTable<DataKind, 3> kDataKinds{{
    {DataKind::None, ""}, {DataKind::Laser, "LaserData"}, {DataKind::Solution, "SolutionData"}}};
constexpr KindTable<IsotopeSystem, 7> kIsotopeSystems{{{IsotopeSystem::None, ""},
                                                      {IsotopeSystem::Li, "Li"},
                                                      {IsotopeSystem::Sr, "Sr"},
                                                      {IsotopeSystem::Nd, "Nd"},
                                                      {IsotopeSystem::Hf, "Hf"},
                                                      {IsotopeSystem::Os, "Os"},
                                                      {IsotopeSystem::Pb, "Pb"}}};
constexpr KindTable<ProDataType, 13> kProDataTypes{{{ProDataType::None, ""},
                                                    {ProDataType::LaserElementContent, "LaserElementContent"},
                                                    {ProDataType::LaserIsotopeAge, "LaserIsotopeAge"},
                                                    {ProDataType::CalFractFactor, "CalFractFactor"},
                                                    {ProDataType::LiIsoRatio, "LiIsoRatio"},
                                                    {ProDataType::SrIsoRatio, "SrIsoRatio"},
                                                    {ProDataType::NdIsoRatio, "NdIsoRatio"},
                                                    {ProDataType::HfIsoRatio, "HfIsoRatio"},
                                                    {ProDataType::OsIsoRatio, "OsIsoRatio"},
                                                    {ProDataType::PbIsoRatio, "PbIsoRatio"},
                                                    {ProDataType::Concentration, "Concentration"},
                                                    {ProDataType::CountsInterStandard, "CountsInterStandard"},
                                                    {ProDataType::CountsMEleStand, "CountsMEleStand"}}};
constexpr KindTable<CalibrationStrategy, 4> kCalibrationStrategies{{{CalibrationStrategy::None, ""},
                                                                   {CalibrationStrategy::AllComponents, "MCF Data"},
                                                                   {CalibrationStrategy::InternalStandard, "IS Data"},
                                                                   {CalibrationStrategy::Simple, "SEC Data"}}};
constexpr KindTable<StandardKind, 3> kStandardKinds{
    {{StandardKind::None, ""}, {StandardKind::Element, "EleSTD"}, {StandardKind::Isotope, "IsoSTD"}}};
constexpr KindTable<MakeKind, 11> kInstrumentMakes{{{MakeKind::Agilent, "Agilent"},
                                                    {MakeKind::Attom, "Attom"},
                                                    {MakeKind::Elan, "Elan"},
                                                    {MakeKind::NuPlasma, "Nu Plasma"},
                                                    {MakeKind::ThermoX2, "Thermo X2"},
                                                    {MakeKind::ThermoXSeriesII, "Thermo X Series II"},
                                                    {MakeKind::ICapQ, "iCAP Q"},
                                                    {MakeKind::Optimass, "Optimass"},
                                                    {MakeKind::Neptune, "Neptune"},
                                                    {MakeKind::Varian, "Varian"},
                                                    {MakeKind::POEMS3, "POEMS3"}}};
constexpr KindTable<SampleKind, 6> kSampleKinds{{{SampleKind::Carbonate, "Carbonate"},
                                                 {SampleKind::Sulfide, "Sulfide"},
                                                 {SampleKind::Metal, "Metal"},
                                                 {SampleKind::Fluoride, "Fluoride"},
                                                 {SampleKind::Inclusion, "Inclusion"},
                                                 {SampleKind::PrecipitationParticle, "Precipitation particle"}}};

const auto& tableOf(DataKind) { return kDataKinds; }
const auto& tableOf(IsotopeSystem) { return kIsotopeSystems; }
const auto& tableOf(ProDataType) { return kProDataTypes; }
const auto& tableOf(CalibrationStrategy) { return kCalibrationStrategies; }
const auto& tableOf(StandardKind) { return kStandardKinds; }
const auto& tableOf(SampleKind) { return kSampleKinds; }
const auto& tableOf(MakeKind) { return kInstrumentMakes; }

// What a kind is called in a message about bad input.
const char* kindWhat(DataKind) { return "data kind (\"LaserData\" or \"SolutionData\")"; }
const char* kindWhat(IsotopeSystem) { return "element of an isotope system (Li, Sr, Nd, Hf, Os or Pb)"; }
const char* kindWhat(ProDataType) { return "calculation type"; }
const char* kindWhat(CalibrationStrategy) { return "calibration strategy (\"MCF Data\", \"IS Data\" or \"SEC Data\")"; }
const char* kindWhat(StandardKind) { return "standard kind (\"EleSTD\" or \"IsoSTD\")"; }

template <class Kind>
std::string_view textIn(Kind k) {
  for (const auto& [kind, text] : tableOf(k))
    if (kind == k) return text;
  throw std::logic_error("a kind without its text");
}

}  // namespace

std::string_view kindText(DataKind k) { return textIn(k); }
std::string_view kindText(IsotopeSystem k) { return textIn(k); }
std::string_view kindText(ProDataType k) { return textIn(k); }
std::string_view kindText(CalibrationStrategy k) { return textIn(k); }
std::string_view kindText(StandardKind k) { return textIn(k); }

namespace {
// The isotope-ratio type of each system.
constexpr std::array<std::pair<IsotopeSystem, ProDataType>, 6> kIsoRatioTypes{{{IsotopeSystem::Li, ProDataType::LiIsoRatio},
                                                                            {IsotopeSystem::Sr, ProDataType::SrIsoRatio},
                                                                            {IsotopeSystem::Nd, ProDataType::NdIsoRatio},
                                                                            {IsotopeSystem::Hf, ProDataType::HfIsoRatio},
                                                                            {IsotopeSystem::Os, ProDataType::OsIsoRatio},
                                                                            {IsotopeSystem::Pb, ProDataType::PbIsoRatio}}};
}  // namespace

ProDataType isoRatioType(IsotopeSystem system) {
  for (const auto& [s, t] : kIsoRatioTypes)
    if (s == system) return t;
  return ProDataType::None;
}

IsotopeSystem isoRatioSystem(ProDataType type) {
  for (const auto& [s, t] : kIsoRatioTypes)
    if (t == type) return s;
  return IsotopeSystem::None;
}

template <class Kind>
std::optional<Kind> kindNamed(std::string_view text) {
  for (const auto& [kind, name] : tableOf(Kind{}))
    if (name == text) return kind;
  return std::nullopt;
}

template <class Kind>
Kind kindFrom(const Variant& value, const std::string& source) {
  if (value.isEmpty()) return Kind::None;
  const std::string text = variantText(value);
  if (const std::optional<Kind> k = kindNamed<Kind>(text)) return *k;
  throw ui::InputFailure(source, source + " holds \"" + text + "\", which is no " + kindWhat(Kind{}) +
                                     " this program knows.");
}

template std::optional<DataKind> kindNamed<DataKind>(std::string_view);
template std::optional<IsotopeSystem> kindNamed<IsotopeSystem>(std::string_view);
template DataKind kindFrom<DataKind>(const Variant&, const std::string&);
template IsotopeSystem kindFrom<IsotopeSystem>(const Variant&, const std::string&);
template std::optional<ProDataType> kindNamed<ProDataType>(std::string_view);
template std::optional<CalibrationStrategy> kindNamed<CalibrationStrategy>(std::string_view);
template std::optional<StandardKind> kindNamed<StandardKind>(std::string_view);
template ProDataType kindFrom<ProDataType>(const Variant&, const std::string&);
template CalibrationStrategy kindFrom<CalibrationStrategy>(const Variant&, const std::string&);
template StandardKind kindFrom<StandardKind>(const Variant&, const std::string&);

StandardKind markedStandardKind(std::string_view mark) {
  return kindNamed<StandardKind>(mark).value_or(StandardKind::None);
}

MaterialKind materialKindOf(const Variant& cell) {
  if (variantEquals(cell, Variant("Element"))) return MaterialKind::Element;
  if (variantEquals(cell, Variant("Isotope"))) return MaterialKind::Isotope;
  return MaterialKind::Other;
}

template <class Kind>
OpenKind<Kind>::OpenKind(std::string text) : text_(std::move(text)) {
  if (text_.empty()) return;
  kind_ = Kind::Other;
  for (const auto& [kind, name] : tableOf(Kind{}))
    if (name == text_) kind_ = kind;
}

template class OpenKind<SampleKind>;
template class OpenKind<MakeKind>;

}  // namespace peltrix
