#include "analysis/isotope_needs.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "analysis/isotope_columns.h"

namespace peltrix::analysis {

namespace {

// The mass number of an isotope as the blocks name it ("173Yb": 173).
int massOf(const std::string& isotope) {
  int mass = 0;
  for (char c : isotope) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    mass = mass * 10 + (c - '0');
  }
  return mass;
}

bool contains(const std::vector<std::string>& list, const std::string& x) {
  return std::find(list.begin(), list.end(), x) != list.end();
}

}  // namespace

std::vector<ChannelNeed> ChannelsTheRunNeeds(peltrix::ProDataType type) {
  std::vector<iso::NeedAlternatives> stops;
  if (type == ProDataType::PbIsoRatio) stops = iso::PbRatioNeeds();
  else if (type == ProDataType::LiIsoRatio) stops = iso::LiNeeds();
  else if (type == ProDataType::SrIsoRatio || type == ProDataType::NdIsoRatio || type == ProDataType::OsIsoRatio ||
           type == ProDataType::HfIsoRatio)
    stops = iso::SchemeNeeds(type);
  // The isotopes needed anyway: each of a need of one alternative of one isotope.
  std::vector<std::string> singles;
  for (const iso::NeedAlternatives& need : stops)
    if (need.size() == 1 && need.front().size() == 1 && !contains(singles, need.front().front()))
      singles.push_back(need.front().front());
  std::sort(singles.begin(), singles.end(),
            [](const std::string& a, const std::string& b) { return massOf(a) < massOf(b); });
  std::vector<ChannelNeed> out;
  for (const std::string& s : singles) out.push_back({s});
  for (const iso::NeedAlternatives& need : stops) {
    if (need.size() == 1 && need.front().size() == 1) continue;
    // Each alternative without the isotopes needed anyway; one left empty is met by them.
    std::vector<std::vector<std::string>> rest;
    bool met = false;
    for (const std::vector<std::string>& alternative : need) {
      std::vector<std::string> left;
      for (const std::string& isotope : alternative)
        if (!contains(singles, isotope)) left.push_back(isotope);
      met = met || left.empty();
      rest.push_back(left);
    }
    if (met) continue;
    // An alternative that holds another one asks more than that one: left out.
    std::vector<std::vector<std::string>> least;
    for (const std::vector<std::string>& a : rest) {
      const bool holdsAnother = std::any_of(rest.begin(), rest.end(), [&](const std::vector<std::string>& b) {
        return &b != &a && b.size() < a.size() &&
               std::all_of(b.begin(), b.end(), [&](const std::string& x) { return contains(a, x); });
      });
      if (!holdsAnother) least.push_back(a);
    }
    // One of the isotopes the alternatives have left. Where an alternative
    // still needs two of them, that is less than the block needs: the run's
    // own stop then says the rest.
    ChannelNeed choice;
    for (const std::vector<std::string>& left : least)
      for (const std::string& isotope : left)
        if (!contains(choice, isotope)) choice.push_back(isotope);
    if (std::find(out.begin(), out.end(), choice) == out.end()) out.push_back(choice);
  }
  return out;
}

}  // namespace peltrix::analysis
