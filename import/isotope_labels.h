// Channel labels (Li7, Sr(88), 238U, ...) split into element symbol and mass
// number, kept in the run state's IsotopeTable and written as the two channel
// header rows of "Calculation".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"
#include "common/run_types.h"
#include "common/talk.h"
#include "common/thresholds.h"
#include "common/variant.h"

namespace peltrix::sheet {
class Workbook;
}

namespace peltrix {

// The form of every label of a run, chosen by the first label alone.
enum class LabelForm {
  MassOnly,  // the first label reads as a number: nothing is split
  A,         // symbol then mass: Li7, B 11
  B,         // symbol then mass in parentheses: Sr(88), U(238)
  C,         // mass then symbol: 7Li, 89  Y
};

LabelForm labelForm(const Variant& firstLabel);

struct SplitLabel {
  std::string label;   // the label as kept (form C: trimmed of blanks)
  std::string symbol;  // element symbol
  std::string mass;    // mass number as text
};

// Splits one label by the rule of the given form (not MassOnly).
SplitLabel splitIsotopeLabel(LabelForm form, std::string_view label);

// A triple-quadrupole (ICP-MS/MS) channel as MassHunter labels it: the
// isotope the first quadrupole passes, "->", the mass the second one passes
// ("Mg24 -> 24", "Ti47 -> 113", "Lu175 -> 257").
struct MsMsLabel {
  bool isMsMs = false;
  std::string isotope;  // "Ti47": what the element and mass are split from
  std::string product;  // "113"
};
MsMsLabel msmsLabel(std::string_view label);

// The name of each MS/MS channel in the run: its isotope ("Ca43") where the run
// measures that isotope on one channel, its whole label ("Lu175 -> 175",
// "Lu175 -> 257") where on more than one, so that no two channels share a
// name. `labels` are the run's channel labels; labels of another form keep
// their text.
std::vector<std::string> msmsChannelNames(const std::vector<std::string>& labels);

// What the channel labels take: the run's kind, its channels (n), the sheet
// and row the labels stand in (a laser run's first analysis, its header row;
// a solution run's "Calculation" row 1), the make, the labels the run holds
// (channel k at k - 1) and the title of the messages.
struct LabelInputs {
  bool solution = false;
  int channels = 0;
  std::string labelSheet;
  int headerRow = 0;
  InstrumentMake make;
  std::vector<Variant> labels;
  std::string messageTitle;
  Talk* talk = &noTalk();  // the run's messages, questions and end (common/talk.h)
  ProgramFolder programFolder;  // the element and mass tables lie in it
};
// A channel's label as the run keeps it, its element symbol and mass number.
struct ChannelLabel {
  Variant label;
  std::string symbol, mass;
};
// The first label read, and every channel where the labels split (none where
// they read as masses only).
struct LabelResult {
  std::optional<Variant> firstLabel;
  std::vector<ChannelLabel> channels;  // channel k at k - 1
  // The label of channel k after the step: split, else read, else as the run held it.
  Variant label(const LabelInputs& in, int k) const;
};
// Splits the channel labels into element symbols and masses ("Calculation"
// rows 1 and 2), copies the two header rows after the channels, and, for an
// Optimass, takes the elements from the laboratory's mass table.
LabelResult normalizeIsotopeLabels(sheet::Workbook* book, const LabelInputs& in);


// The message naming the masses ("133 (Cs133)", ...) that MeaElementMass.csv
// does not list.
std::string missingMassesMessage(const ProgramFolder& folder, const std::vector<std::string>& masses);

// How far an isotope's mass number may lie from its element's atomic weight
// (common/thresholds.h).
inline constexpr double kIsotopeMassSpan = thresholds::kIsotopeMassSpan.value;

// The channel labels (positions in `labels`, from 0) that name no element the
// tables know (the symbols of CommonParameters/ElementsName.csv of the program
// folder) with a mass
// number of one of its isotopes (within kIsotopeMassSpan of its atomic weight,
// the table's line "AtomicWeight"; an element without one takes any), split as
// the run splits them by the form of the first label: "Qq137", "Ba", "Rb58".
// Labels by mass only are split by no rule and none is named; so is none that
// `skip` passes over (the ratio columns a multi-collector writes).
std::vector<std::size_t> unknownChannelLabels(const ProgramFolder& folder, const std::vector<std::string>& labels,
                                              bool (*skip)(std::string_view) = nullptr);
// The element symbols of CommonParameters/ElementsName.csv of the program
// folder (line 1 from its third field) with the atomic weight of each (its line
// "AtomicWeight"; 0 where the field is empty); none where the table cannot be read.
struct ElementSymbols {
  std::vector<std::string> symbols;
  std::vector<double> weights;
};
ElementSymbols elementSymbols(const ProgramFolder& folder);
// The same, judged by tables read before (a reading thread reads no file of the run).
std::vector<std::size_t> unknownChannelLabels(const std::vector<std::string>& labels, const ElementSymbols& tables,
                                              bool (*skip)(std::string_view) = nullptr);

// The question about them: the labels, the file, what follows from each answer.
std::string unknownChannelQuestion(const std::string& file, const std::vector<std::string>& labels);

}  // namespace peltrix
