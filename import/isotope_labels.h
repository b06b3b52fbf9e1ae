// Channel labels (Li7, Sr(88), 238U, ...) split into element symbol and mass
// number, kept in the run state's IsotopeTable and written as the two channel
// header rows of "Calculation".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/variant.h"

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

// Reads the channel labels of the run (laser runs: the first analysis sheet,
// row HeaderRow; solution runs: "Calculation" row 1), fills IsotopeTable
// columns 1 to 3 and writes symbols and masses into "Calculation" rows 1 and 2
// from column E; laser runs repeat the two rows from column IsotopeNum + 7, and
// laser runs of the make "Optimass" take row 1 from MeaElementMass.csv.
// Every failing statement is skipped. Masses that the table does not list
// are named in one message.
void NormalizeIsotopeLabels();

// The message naming the masses ("133 (Cs133)", ...) that MeaElementMass.csv
// does not list.
std::string missingMassesMessage(const std::vector<std::string>& masses);

}  // namespace peltrix
