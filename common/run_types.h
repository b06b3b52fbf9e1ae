// The value types of the run record that the steps take as values without
// reaching the record (common/run_state.h includes this header): the text kinds
// (the data kind, the isotope system, the calculation type, the calibration
// strategy, an analysis' standard kind, the sample type, the instrument make)
// and the run's limits.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/variant.h"

namespace peltrix {

// The most channels a run takes (entries of `IsotopeTable`).
inline constexpr int kMaxChannels = 200;

// ---- The text kinds of the run state ------------------------------------------
// Members that hold one of a fixed set of texts hold it as one of these kinds;
// the texts themselves stand in the cells of "Information", the settings and
// the messages exactly as below, and kindText/kindNamed/kindFrom/kindCell are the
// one place that turns the one into the other: the program compares kinds,
// never their texts. None is the empty text (nothing chosen yet).

// The data kind of the run ("Information" C16).
enum class DataKind { None, Laser, Solution };  // "", "LaserData", "SolutionData"
// The element of the isotope system ("Information" G16, the element box of the main setting window).
enum class IsotopeSystem { None, Li, Sr, Nd, Hf, Os, Pb };  // "", "Li", "Sr", "Nd", "Hf", "Os", "Pb"

// The calculation type of the run ("Information" D16, the first line of
// CommonParameters\ProDataType.txt).
enum class ProDataType {
  None,                 // ""
  LaserElementContent,  // "LaserElementContent": element contents of a laser run
  LaserIsotopeAge,      // "LaserIsotopeAge": U-Th-Pb ages beside the element contents
  CalFractFactor,       // "CalFractFactor": fractionation factors
  LiIsoRatio,           // "LiIsoRatio": the isotope ratios of a system, "<element>IsoRatio"
  SrIsoRatio,           // "SrIsoRatio"
  NdIsoRatio,           // "NdIsoRatio"
  HfIsoRatio,           // "HfIsoRatio"
  OsIsoRatio,           // "OsIsoRatio"
  PbIsoRatio,           // "PbIsoRatio"
  Concentration,        // "Concentration": a solution run
  CountsInterStandard,  // "CountsInterStandard": a solution run by internal standard
  CountsMEleStand,      // "CountsMEleStand": a solution run by a multi-element standard
};
// The isotope-ratio type of a system ("SrIsoRatio" for Sr; None for None).
ProDataType isoRatioType(IsotopeSystem system);
// The system whose isotope ratios a type calculates (None for a type of no system's ratios).
IsotopeSystem isoRatioSystem(ProDataType type);
// Whether `type` is the isotope-ratio type of `system` (never for the system None).
inline bool isIsoRatioTypeOf(ProDataType type, IsotopeSystem system) {
  return system != IsotopeSystem::None && isoRatioSystem(type) == system;
}

// How the element contents are calibrated ("Information" E16, the tag of the strategy).
enum class CalibrationStrategy {
  None,              // ""
  AllComponents,     // "MCF Data": against the reference materials, normalised to the analysis total
  InternalStandard,  // "IS Data": against the reference materials by an internal-standard element
  Simple,            // "SEC Data": simply, without normalising or internal standard
};

// What an analysis of a reference material is a standard of (`AnalysisEntry::standardKind`,
// the mark of its row in the analysis list of "Information").
enum class StandardKind {
  None,     // "": a sample, or a reference material the run does not calibrate with
  Element,  // "EleSTD": a reference material of the element contents
  Isotope,  // "IsoSTD": a reference material of the isotope ratios
};
// The standard kind a mark of the analysis list names, exactly: the marks of
// the other states ("Ready", ...), a sample's name and an empty cell name none.
StandardKind markedStandardKind(std::string_view mark);

// How the isotope ratios of a run stand on its isotope standard: the mark
// written beside the standard's analyses that the calibration uses
// ("ElementSummary"), as the number of its enumerator.
enum class StandardMark {
  Uncalibrated = 0,  // neither drift-corrected nor calibrated on the standard
  Calibrated = 1,    // "std": drift-corrected and calibrated on the standard
  DriftOnly = 2,     // "QCS": drift-corrected on the standard, a QC of the run
};
// The mark as its cell holds it: its number, an empty cell for none.
inline Variant standardMarkCell(std::optional<StandardMark> mark) {
  return mark ? Variant(static_cast<double>(*mark)) : Variant();
}

// The scale of the count-rate axis of the signal charts, by the spreadsheet's codes.
enum class AxisScale { Linear = -4132, Logarithmic = -4133 };

// The text of a kind ("" for None).
std::string_view kindText(DataKind k);
std::string_view kindText(IsotopeSystem k);
std::string_view kindText(ProDataType k);
std::string_view kindText(CalibrationStrategy k);
std::string_view kindText(StandardKind k);

// The kind whose text is exactly `text` ("" is None), none for any other text.
template <class Kind>
std::optional<Kind> kindNamed(std::string_view text);

// The kind a value read from outside the program names (a cell of a saved
// workbook, a list or settings file): an empty value is None; any other value
// that names no kind is bad input, an InputFailure that names `source` (the
// file and the place) and the text.
template <class Kind>
Kind kindFrom(const Variant& value, const std::string& source);

// The value of a kind in a cell: empty for None, else its text.
template <class Kind>
Variant kindCell(Kind k) {
  return k == Kind::None ? Variant() : Variant(std::string(kindText(k)));
}

// A text of the analyst's or of a file kept as it stands, and the kind the
// program tells apart by it, exactly by the text, letter case included: every
// other text is of the kind Other, the empty text of the kind's first
// enumerator (None where the kind has one). The text is what cells, settings,
// messages and file names carry.
template <class Kind>
class OpenKind {
 public:
  OpenKind() = default;
  explicit OpenKind(std::string text);
  // A cell's value: its text as "&" prints it (empty for an empty cell).
  static OpenKind fromCell(const Variant& value) { return OpenKind(variantText(value)); }
  const std::string& text() const noexcept { return text_; }
  Kind kind() const noexcept { return kind_; }
  bool is(Kind k) const noexcept { return kind_ == k; }
  // The value in a cell: empty for the empty text, else the text.
  Variant cell() const { return text_.empty() ? Variant() : Variant(text_); }
  bool operator==(const OpenKind& o) const noexcept { return text_ == o.text_; }
  bool operator==(Kind k) const noexcept { return kind_ == k; }

  // The inclusion layout of the windows and sheets: "Inclusion" or "Precipitation particle".
  bool inclusionLayout() const noexcept
    requires requires { Kind::Inclusion; }
  {
    return is(Kind::Inclusion) || is(Kind::PrecipitationParticle);
  }

 private:
  std::string text_;
  Kind kind_{};
};

// The sample type ("Information" C10): the sample type box takes any text; a
// laboratory's reference-value table knows its own matrices by name.
enum class SampleKind {
  Other,
  Carbonate,              // "Carbonate"
  Sulfide,                // "Sulfide"
  Metal,                  // "Metal"
  Fluoride,               // "Fluoride"
  Inclusion,              // "Inclusion"
  PrecipitationParticle,  // "Precipitation particle"
};
using SampleType = OpenKind<SampleKind>;

// The instrument make, which is also the dialect of its raw data ("Information"
// C19, the instrument box of the main setting window, the lines of
// CommonParameters\ICPMSInstrument.txt): a laboratory may list a make of its
// own, of the kind Other (one file per analysis; no solution export of its own).
enum class MakeKind {
  None,             // ""
  Other,            // any other text
  Agilent,          // "Agilent"
  Attom,            // "Attom"
  Elan,             // "Elan"
  NuPlasma,         // "Nu Plasma"
  ThermoX2,         // "Thermo X2"
  ThermoXSeriesII,  // "Thermo X Series II"
  ICapQ,            // "iCAP Q"
  Optimass,         // "Optimass"
  Neptune,          // "Neptune"
  Varian,           // "Varian"
  POEMS3,           // "POEMS3"
};
using InstrumentMake = OpenKind<MakeKind>;

// ---- The standards tables ------------------------------------------------------

// A standards table: for each reference material s of the run, the entries
// of its analyses j in list order, entry (s, j) a struct of named fields.
// Materials and analyses count from 1 as the run numbers them; index 0 of
// either stays an empty entry. The run sets the bounds from what it holds; an
// entry beyond them throws std::out_of_range like the fixed arrays.
template <typename Entry>
class StandardTable {
 public:
  StandardTable(std::size_t materials, std::size_t analyses) { resize(materials, analyses); }
  // New bounds; every entry is emptied. The entries are made when one is first written: a
  // run's tables (100 materials by 100 analyses at the start, about a megabyte) are
  // replaced by the tables of the standards it holds before most runs write one.
  void resize(std::size_t materials, std::size_t analyses) {
    materials_ = materials;
    analyses_ = analyses;
    entries_.clear();
  }
  std::size_t materials() const { return materials_; }  // the last material index
  std::size_t analyses() const { return analyses_; }    // the last analysis index of a material
  Entry& operator()(std::size_t s, std::size_t j) {
    const std::size_t i = index(s, j);
    if (entries_.empty()) entries_.assign((materials_ + 1) * (analyses_ + 1), Entry{});
    return entries_[i];
  }
  const Entry& operator()(std::size_t s, std::size_t j) const {
    const std::size_t i = index(s, j);
    if (entries_.empty()) {
      static const Entry none{};
      return none;
    }
    return entries_[i];
  }
  void clear() { entries_.clear(); }

 private:
  std::size_t index(std::size_t s, std::size_t j) const {
    if (s > materials_ || j > analyses_) throw std::out_of_range("standards table entry beyond its bound");
    return s * (analyses_ + 1) + j;
  }
  std::size_t materials_ = 0, analyses_ = 0;
  std::vector<Entry> entries_;  // empty while no entry was written: all empty
};

// What a reference material of the run's table is a standard of (its cell in
// "R.V." column A, as the laboratory's table or the isotope table writes it).
enum class MaterialKind {
  Other,    // any other value, or none
  Element,  // "Element", in any letter case
  Isotope,  // "Isotope", in any letter case
};
// The kind the cell names.
MaterialKind materialKindOf(const Variant& cell);

// A reference material of the run's technique (entry k of `RefMaterialTable`).
struct RefMaterialEntry {
  MaterialKind kind = MaterialKind::Other;
  std::string name;             // its name as analysis lists write it
  std::string alternativeName;  // its name in the reference-value table
};

// An analysis of an element reference material (entry (k, j) of `EleStdTable`).
// An entry not filled (and the blank's missing analysis) keeps its rows empty.
struct EleStdEntry {
  std::string name;                // the material's name as the analysis list writes it
  std::optional<int> analysis;     // the analysis number n: its row of "Information" is 100 + n
  std::string label;               // the analysis label beside the name in the list
  std::optional<int> calcRow;      // its row in the drift-corrected block of "Calculation"
  int count = 0;                   // the material's number of analyses
  int refValueRow = 0;             // the material's row of the reference values in "R.V.", 0 while none
};

// An analysis of an isotope reference material (entry (s, j) of `IsoStdTable`).
// An entry not filled keeps its numbers empty, and so do the cells written from it.
struct IsoStdEntry {
  std::string name;                 // the material's name as the analysis list writes it
  std::optional<int> analysis;      // the analysis number n: its row of "Information" is 100 + n
  Variant label;                    // the analysis label beside the name in the list
  std::optional<int> calcRow;       // its row in the drift-corrected block of "Calculation"
  std::optional<int> count;         // the material's number of analyses
  int refValueRow = 0;              // the material's row of the reference values in "R.V.", 0 while none
  bool used = false;                // the analysis takes part in the external calibration
  std::optional<int> firstBlockRow; // n + 3: its row in the first block of "Calculation"
};

// An analysis of the external-standard calibration (entry of `IsoStdAnalysisIndex`).
struct IsoStdAnalysisEntry {
  int analysis = 0;  // the analysis number
  int calcRow = 0;   // its row of the calibration block in "Calculation"
};

// A table file of `CommonParameters` and the cell of "R.V." it is imported at (entry k of `ParameterFileTable`).
struct ParameterFileEntry {
  std::string file;
  std::string targetCell;
  int headerLine = 1;  // the table's line that names its columns
};

}  // namespace peltrix
