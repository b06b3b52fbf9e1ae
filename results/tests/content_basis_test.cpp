// What the element contents stand on: the normalisation to the total on the
// major elements of the matrix that the run measures (the shipped classes;
// some of them: the contents stand with a caveat), internal-standard
// normalisation its element, the simple calibration nothing; without a basis
// every content, uncertainty, detection limit and mark is empty and the
// heading says why, and the strategy, element and matrix chosen later bring
// the contents back.
#include "results/content_basis.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "results/run_bridge.h"
#include "results/tests/results_fixture.h"

namespace peltrix::results {
namespace {

using namespace testing;

// The shipped table's majors of one matrix.
MatrixMajors shipped(const std::string& matrix) {
  const std::vector<MatrixMajors> all = ReadMatrixMajors(ProgramFolder{sourceDir()});
  const auto m = std::find_if(all.begin(), all.end(), [&](const MatrixMajors& x) { return x.matrix == matrix; });
  return m == all.end() ? MatrixMajors{} : *m;
}

// The normalisation to the total has no basis where the run measures none of
// the matrix's majors; where it measures some of them the contents stand with
// a caveat that names the majors not measured; where it measures all, nothing
// is said.
TEST(ContentBasis, NormalisationToTheTotalStandsOnTheMajorsTheRunMeasures) {
  EXPECT_EQ(shipped("Zircon").elements, (std::vector<std::string>{"Si", "Zr"}));
  EXPECT_EQ(shipped("Carbonate").elements, (std::vector<std::string>{"Mg", "Ca", "Mn", "Fe"}));
  const std::vector<std::string> silicateMajors = {"Na", "Mg", "Al", "Si", "P", "K", "Ca", "Ti", "Mn", "Fe"};
  EXPECT_EQ(shipped("Silicate").elements, silicateMajors);
  enum class Measured { None, Some, All };
  const struct {
    const char* matrix;
    std::vector<std::string> channels;
    Measured measured;
    const char* caveat;  // where some are measured: the caveat in full
  } cases[] = {
      {"Zircon", {"Hg", "Pb", "Pb", "Pb", "Pb", "Th", "U"}, Measured::None, ""},
      {"Zircon", {"Si", "Hg", "Pb", "Th", "U"}, Measured::Some,
       "normalised to 100 % without Zr, which the run does not measure: the contents read high by that element's share "
       "of the sample"},
      {"Zircon", {"Si", "Zr", "Pb", "U"}, Measured::All, ""},
      {"Carbonate", {"Li", "Sr", "Ba", "Pb"}, Measured::None, ""},
      {"Carbonate", {"Ca", "Ca", "Sr"}, Measured::Some,
       "normalised to 100 % without Mg, Mn, Fe, which the run does not measure: the contents read high by those "
       "elements' share of the sample"},
      {"Carbonate", {"Li", "Mg", "Ca", "Ca", "Mn", "Fe", "Sr"}, Measured::All, ""},
      {"Silicate", {"Li", "Sr", "Ba", "La", "U"}, Measured::None, ""},
      {"Silicate", {"Li", "Na", "Mg", "Al", "Si", "K", "Ca", "Ti", "Fe", "Sr"}, Measured::Some,
       "normalised to 100 % without P, Mn, which the run does not measure: the contents read high by those elements' "
       "share of the sample"},
      {"Silicate", {"Li", "Na", "Mg", "Al", "Si", "P", "K", "Ca", "Ti", "Mn", "Fe", "Sr"}, Measured::All, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.matrix) + " " + std::to_string(static_cast<int>(c.measured)) + " " + c.caveat);
    const MatrixMajors m = shipped(c.matrix);
    std::string majors;
    for (const std::string& e : m.elements) majors += (majors.empty() ? "" : ", ") + e;
    EXPECT_EQ(UnmeasuredMajorsReason(m, c.channels),
              c.measured == Measured::None ? "normalised to 100 %, they need the major elements of the sample (" +
                                                 std::string(c.matrix) + ": " + majors + "), and the run measures none of them"
                                           : "");
    EXPECT_EQ(UnmeasuredMajorsCaveat(m, c.channels), c.caveat);
  }
  // A matrix without majors in the table: nothing to measure, nothing said.
  EXPECT_EQ(UnmeasuredMajorsReason({"Metal", {}}, {"Au"}), "");
  EXPECT_EQ(UnmeasuredMajorsCaveat({"Metal", {}}, {"Au"}), "");
}

// A run on Na, Mg, Sr, Ba whose silicate has the majors Na and Mg, whose
// zircon has Si and Zr and whose carbonate Mg and Ca: the contents, their
// heading and their note follow the strategy, the element and the matrix in
// force.
TEST(ContentBasis, TheContentsFollowTheStrategyTheElementAndTheMatrix) {
  const int N = 8;
  calibratedRun(N, {"Na", "Mg", "Sr", "Ba"}, "Silicate", {"Na", "Mg"});
  frame::clearRunNotes();
  frame::channelMarks().push_back({4, 7, frame::ChannelMark::Kind::NoSignal, 0});  // Sr of analysis 4
  CalculateElementContents();
  const frame::RunGeometry g = frame::runGeometry();
  const std::vector<MatrixMajors> matrices = {
      {"Silicate", {"Na", "Mg"}}, {"Zircon", {"Si", "Zr"}}, {"Carbonate", {"Mg", "Ca"}}};
  WriteContentBasis(*run().ExcelBook, g, matrices);
  sheet::Sheet& es = sheetNamed("ElementSummary");
  sheet::Sheet& info = sheetNamed("Information");
  // Every content cell of the analyses: the factor and raw contents, the three blocks.
  const auto contents = [&] {
    std::vector<Variant> out;
    for (int a = 1; a <= N; ++a) {
      for (int c = 4; c <= 8; ++c) out.push_back(es.value(10 + a, c));
      for (const std::int32_t first : {g.summaryValueRow, g.summaryUncertRow, g.summaryLODRow})
        for (int c = 5; c <= 8; ++c) out.push_back(es.value(first + a - 1, c));
    }
    return out;
  };
  const auto empty = [](const std::vector<Variant>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const Variant& v) { return v == Variant(""); });
  };
  const auto numbers = [](const std::vector<Variant>& cells) {
    return std::count_if(cells.begin(), cells.end(), [](const Variant& v) { return v.isNumber(); });
  };
  const std::string title = "Contents not calibrated: ";
  const auto heading = [&] { return es.text(g.summaryValueRow - 3, 2); };

  // The silicate's majors measured: the contents stand, the Sr of analysis 4 marked.
  EXPECT_EQ(ContentsWithoutBasis(*run().ExcelBook), "");
  const std::vector<Variant> calibrated = contents();
  EXPECT_EQ(numbers(calibrated), static_cast<long>(N * 5 + N * 12 - 3));
  EXPECT_EQ(es.value(g.summaryValueRow + 3, 7), Variant("No signal"));
  EXPECT_EQ(heading(), "Contents (100% total)");
  EXPECT_EQ(ContentsWithoutBasisNote(*run().ExcelBook), "");
  EXPECT_EQ(ContentsCaveatNote(*run().ExcelBook), "");

  // A zircon: the normalisation to the total has no basis, everything is empty, the heading says why.
  info.setValue(10, 3, Variant("Zircon"));
  const std::string zircon = UnmeasuredMajorsReason(matrices[1], {"Na", "Mg", "Sr", "Ba"});
  EXPECT_EQ(ContentsWithoutBasis(*run().ExcelBook), zircon);
  EXPECT_TRUE(empty(contents()));
  EXPECT_EQ(heading(), title + zircon);
  EXPECT_EQ(ContentsWithoutBasisNote(*run().ExcelBook),
            "Element contents are not calibrated: " + zircon +
                ". Their columns are empty; the calibration window gives them an internal standard or a "
                "normalisation that fits.");
  // A matrix the table has no row of counts as a silicate.
  info.setValue(10, 3, Variant("Oxide"));
  EXPECT_EQ(contents(), calibrated);
  EXPECT_EQ(heading(), "Contents (100% total)");
  // A carbonate, of whose majors the run measures Mg alone: the contents stand,
  // the heading and the note say what the Ca not measured means.
  info.setValue(10, 3, Variant("Carbonate"));
  const std::string withoutCa = "normalised to 100 % without Ca, which the run does not measure: the contents read "
                                "high by that element's share of the sample";
  EXPECT_EQ(ContentsWithoutBasis(*run().ExcelBook), "");
  EXPECT_EQ(contents(), calibrated);
  EXPECT_EQ(heading(), "Contents (100% total): " + withoutCa);
  EXPECT_EQ(ContentsCaveatNote(*run().ExcelBook), "Element contents " + withoutCa + ".");
  // Calibrated simply, the carbonate's contents stand on no total: nothing to say.
  es.setValue(10, 4, Variant("SEC"));
  EXPECT_EQ(heading(), "Contents (ext. cal.)");
  EXPECT_EQ(ContentsCaveatNote(*run().ExcelBook), "");
  es.setValue(10, 4, Variant("AYCF"));

  // The simple calibration needs nothing; the internal standard its element.
  info.setValue(10, 3, Variant("Zircon"));
  es.setValue(10, 4, Variant("SEC"));
  EXPECT_EQ(ContentsWithoutBasis(*run().ExcelBook), "");
  EXPECT_EQ(numbers(contents()), numbers(calibrated));
  es.setValue(10, 4, Variant("ESIS"));
  EXPECT_EQ(ContentsWithoutBasis(*run().ExcelBook),
            "internal-standard normalisation without an internal-standard element");
  EXPECT_TRUE(empty(contents()));
  info.setValue(50, 2, Variant("Ba"));
  info.setValue(50, 3, 4.0);
  for (int a = 1; a <= N; ++a) info.setValue(100 + a, 8, 0.0450);
  EXPECT_EQ(ContentsWithoutBasis(*run().ExcelBook), "");
  EXPECT_EQ(numbers(contents()), numbers(calibrated));
  EXPECT_EQ(heading(), "Contents (int. std.)");
  frame::clearRunNotes();  // the mark too
}

}  // namespace
}  // namespace peltrix::results
