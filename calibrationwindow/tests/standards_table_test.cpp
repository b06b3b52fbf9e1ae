// The results of the standards of a solution run: the mean of each reference
// material's analyses, its reference value and the relative error, six lines
// a page; a reference of 0 or no number shows no relative error; the count of
// standard analyses stays the calibration's. And the units of a solution
// element with and without oxide coefficients.
#include "calibrationwindow/tests/window_fixture.h"

namespace peltrix::calibrationwindow::testing {
namespace {

struct Material {
  std::string name;
  std::vector<double> analyses;  // calibrated La contents
  Value reference;
};

class StandardsTable : public CaliWindowTest {
 protected:
  // The results block of "Calibration" as the solution report fills it (Report
  // rows from row 4), with the chart mirror over every row.
  void resultsBlock(const std::vector<Material>& list) {
    sheet::Sheet& cal = S("Calibration");
    const int first = static_cast<int>(row(run().CaliStdResultRow)) + 3;
    int r = first, analyses = 0;
    for (const Material& m : list) {
      for (double v : m.analyses) {
        cal.setValue(r, 2, Value(m.name + "-" + std::to_string(r)));
        cal.setValue(r, 3, Value(m.name));
        cal.setValue(r++, 7, Value(v));
        ++analyses;
      }
      cal.setValue(r, 2, Value("Ref"));
      cal.setValue(r, 3, Value(m.name));
      cal.setValue(r++, 7, m.reference);
    }
    cal.cells(first, 81, r + 2, 81).setFormula("=IF(INDEX(RC5:RC80,R28C81)<>\"\",INDEX(RC5:RC80,R28C81),0)");
    run().StdNum = static_cast<int>(list.size());
    run().StdAnalysisNum = analyses;
  }
  std::vector<std::string> line(int j) {
    const std::string n = std::to_string(j);
    return {C<ui::Label>(("Stand" + n).c_str()).caption(), C<ui::TextBox>(("S" + n + "CV").c_str()).text(),
            C<ui::TextBox>(("S" + n + "Ref").c_str()).text(), C<ui::TextBox>(("S" + n + "RE").c_str()).text()};
  }
  bool lineShown(int j) { return C<ui::TextBox>(("S" + std::to_string(j) + "CV").c_str()).visible(); }
  int height() { return CaliFigure().geometry().height; }
};

TEST_F(StandardsTable, LaserRunsHaveNoTable) {
  buildLaser();
  open();
  const int h = height();
  ShowResultsofStandards();
  EXPECT_EQ(height(), h);
  EXPECT_FALSE(C<ui::Label>("MSCLabel6").visible());
  EXPECT_EQ(M("ShowStandResult").caption(), "Show results of standards");
  EXPECT_FALSE(M("ShowStandResult").visible());
}

TEST_F(StandardsTable, MeansErrorsAndPages) {
  buildSolution();
  resultsBlock({{"A", {9, 10, 11}, Value(10.0)},
                {"B", {10, 10, 13}, Value(10.0)},
                {"C", {5}, Value(0.0)},
                {"D", {5, 7}, Value("n.d.")},
                {"E", {}, Value(4.0)},
                {"F", {2}, Value(2.0)},
                {"G", {3, 3}, Value(4.0)}});
  open();
  pickElement("La139");
  EXPECT_EQ(height(), kHeightWithoutResults);
  M("ShowStandResult").choose();
  EXPECT_EQ(height(), kHeightWithResults);
  EXPECT_EQ(M("ShowStandResult").caption(), "Hide results of standards");
  EXPECT_EQ(C<ui::Frame>("ShowElement").caption(), S("Calibration").text(28, 7));
  EXPECT_EQ(line(1), (std::vector<std::string>{"A", "10.000", "10.000", "0.00"}));
  EXPECT_EQ(line(2), (std::vector<std::string>{"B", "11.000", "10.000", "10.00"}));
  // No relative error for a reference of 0 or one that is no number.
  EXPECT_EQ(line(3), (std::vector<std::string>{"C", "5.000", "0.000", "-"}));
  EXPECT_EQ(line(4), (std::vector<std::string>{"D", "6.000", "n.d.", "-"}));
  EXPECT_EQ(line(5), (std::vector<std::string>{"E", "0.000", "4.000", "-100.00"}));
  EXPECT_FALSE(C<ui::CommandButton>("ShowUp5").enabled());
  EXPECT_TRUE(C<ui::CommandButton>("ShowDown5").enabled());

  C<ui::CommandButton>("ShowDown5").userClick();
  EXPECT_EQ(line(1), (std::vector<std::string>{"G", "3.000", "4.000", "-25.00"}));
  for (int j = 2; j <= 6; ++j) EXPECT_FALSE(lineShown(j)) << j;
  EXPECT_TRUE(C<ui::CommandButton>("ShowUp5").enabled());
  EXPECT_FALSE(C<ui::CommandButton>("ShowDown5").enabled());

  // Hidden and shown again: page 0.
  C<ui::Label>("MSCLabel6").userClick();
  EXPECT_EQ(height(), kHeightWithoutResults);
  C<ui::Label>("MSCLabel6").userClick();
  EXPECT_EQ(line(1)[0], "A");
  EXPECT_TRUE(lineShown(6));
}

TEST_F(StandardsTable, FewMaterialsAndTheCalibrationsCount) {
  buildSolution(ProDataType::CountsMEleStand);
  resultsBlock({{"A", {9, 11}, Value(10.0)}, {"B", {1}, Value(2.0)}});
  const int counted = run().CaliStdAnalysisNum;
  S("Information").setValue(18, 5, Value(99));  // a template cell nothing writes
  open();
  pickElement("La139");
  C<ui::Label>("MSCLabel6").userClick();
  EXPECT_EQ(run().CaliStdAnalysisNum, counted);
  EXPECT_EQ(line(2)[0], "B");
  EXPECT_FALSE(lineShown(3));
  EXPECT_FALSE(C<ui::CommandButton>("ShowUp5").enabled());
  EXPECT_FALSE(C<ui::CommandButton>("ShowDown5").enabled());
}

TEST_F(StandardsTable, OxideCorrectedUnits) {
  buildSolution();
  S("R.V.").setValue(226, 5, Value("Ca"));  // Ca has oxide coefficients
  S("Calculation").setValue(6, 3, Value("MEleSTD"));  // a mixed standard calibrated the correction
  open();
  answer(ui::MsgOK, "Oxide interference could be corrected for this element!");
  pickElement("Ca43");
  EXPECT_EQ(C<ui::ComboBox>("EleUnit").text(), "Concentration");
  C<ui::CheckBox>("CorrOxideAll").userClick();
  pickElement("Si29");
  pickElement("Ca43");
  EXPECT_EQ(C<ui::ComboBox>("EleUnit").text(), "OxideCorCon");
  EXPECT_EQ(S("Calibration").text(24, 6), "OxideCorCon");
  EXPECT_EQ(S("Calculation").text(3, 6), "OxideCorCon");
  EXPECT_TRUE(C<ui::CheckBox>("ChooseNIS").enabled());

  // An element without coefficients keeps the unit it had.
  pickElement("La139");
  auto& unit = C<ui::ComboBox>("EleUnit");
  answer(ui::MsgOK,
         "Oxide interference correction could NOT be made for this element! Please select \"Concentration or "
         "Counts\".");
  unit.pick(unit.findItem("OxideCorCon"));
  EXPECT_EQ(unit.text(), "Concentration");
  EXPECT_EQ(S("Calculation").text(3, 7), "Concentration");
  EXPECT_EQ(S("Calibration").text(24, 7), "");
  unit.pick(unit.findItem("Counts"));
  EXPECT_EQ(S("Calculation").text(3, 7), "Counts");
  EXPECT_EQ(S("Calibration").text(25, 7), "(Counts) ");
}

// A run whose oxide correction had no mixed standard to calibrate on (none of
// its analyses is marked "MEleSTD") has no oxide-corrected content to offer:
// no note, "Corr oxideinterfer of all" changes nothing, and the unit is refused.
TEST_F(StandardsTable, NoOxideCorrectedUnitsWithoutAMixedStandard) {
  buildSolution();
  S("R.V.").setValue(226, 5, Value("Ca"));
  open();
  pickElement("Ca43");
  C<ui::CheckBox>("CorrOxideAll").userClick();
  pickElement("Si29");
  pickElement("Ca43");
  for (const std::string& box : boxes()) EXPECT_EQ(box.find("Oxide interference could be corrected"), std::string::npos);
  EXPECT_EQ(C<ui::ComboBox>("EleUnit").text(), "Concentration");
  EXPECT_EQ(S("Calculation").text(3, 6), "Concentration");
  auto& unit = C<ui::ComboBox>("EleUnit");
  answer(ui::MsgOK,
         "Oxide interference correction could NOT be made for this element! Please select \"Concentration or "
         "Counts\".");
  unit.pick(unit.findItem("OxideCorCon"));
  EXPECT_EQ(S("Calculation").text(3, 6), "Concentration");
}

}  // namespace
}  // namespace peltrix::calibrationwindow::testing
