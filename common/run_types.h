// The value types of the run record that the steps take as values without
// reaching the record (common/run_state.h includes this header): the text kinds
// (the data kind, the isotope system, the sample type, the instrument make)
// and the run's limits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/variant.h"

namespace peltrix {

// The most channels a run takes (entries of `IsotopeTable`).
inline constexpr int kMaxChannels = 200;

// ---- The text kinds of the run state ------------------------------------------
// Members that hold one of a fixed set of texts hold it as one of these kinds;
// the texts themselves stand in the cells of "Information", the settings and
// the messages exactly as below, and kindText/kindNamed are the one place that
// turns the one into the other. None is the empty text (nothing chosen yet).

// The data kind of the run ("Information" C16).
enum class DataKind { None, Laser, Solution };  // "", "LaserData", "SolutionData"
// The element of the isotope system ("Information" G16, the element box of the main setting window).
enum class IsotopeSystem { None, Li, Sr, Nd, Hf, Os, Pb };  // "", "Li", "Sr", "Nd", "Hf", "Os", "Pb"
// The text of a kind ("" for None).
std::string_view kindText(DataKind k);
std::string_view kindText(IsotopeSystem k);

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

}  // namespace peltrix
