// The analysis switch as the window runs it: what follows the new analysis,
// an analysis without readings, and the guard and calculation mode after a
// failing switch.
#include "signalwindow/tests/signal_fixture.h"

namespace peltrix::testing {
namespace {

TEST_F(SignalFixture, SwitchRefreshesTheWindowFromTheNewAnalysis) {
  RunShape shape;
  shape.readings = {200, 300, 0};
  shape.online = 1;
  build(shape);
  info().setValue(102, 13, Value("drift?"));
  info().setValue(102, 3, Value("Ready"));
  sheetNamed("A2").setValue(9, 5, Value(57));  // signal readings of the chosen element
  sheetNamed("A2").setValue(1, 2, Value(1));   // grand-average background
  sheetNamed("A2").setValue(16, 2, Value(60));
  sheetNamed("A2").setValue(17, 2, Value(250));
  ui::Window& w = open();
  auto& list = w.get<ui::ComboBox>("Analyses");

  list.setListIndex(1);
  EXPECT_EQ(run().ActiveSampNum, 2);
  EXPECT_EQ(info().value(80, 3), Value(2));
  EXPECT_EQ(info().value(80, 4), Value("A2"));
  EXPECT_EQ(w.caption(), "Signal Selection - S2");
  EXPECT_EQ(bar(w, "ChangPage").value(), 4);
  EXPECT_FALSE(w.control("LoadOneNewData").enabled());
  EXPECT_EQ(w.get<ui::TextBox>("Comments").text(), "drift?");
  EXPECT_EQ(w.get<ui::Label>("SHEleName").caption(), "Ch1(57)");
  EXPECT_TRUE(w.get<ui::CheckBox>("GrandAveBK").checked());
  EXPECT_EQ(run().SliceNum, 300);
  EXPECT_EQ(run().TotalTime, 30.0);
  EXPECT_EQ(bar(w, "SignalEnd").max(), 300);
  EXPECT_EQ(bar(w, "SignalStart").value(), 60);
  EXPECT_EQ(bar(w, "SignalEnd").value(), 250);
  // Loading the bars wrote nothing back into the sheet.
  EXPECT_EQ(sheetNamed("A2").value(14, 3), Value(5));
  EXPECT_EQ(sheetNamed("A2").value(17, 2), Value(250));

  // An analysis without readings: the four bars show 1, the limits stay.
  list.setListIndex(2);
  EXPECT_EQ(run().SliceNum, 0);
  for (const char* name : {"BKStart", "BKEnd", "SignalStart", "SignalEnd"}) EXPECT_EQ(bar(w, name).value(), 1) << name;
  EXPECT_EQ(bar(w, "SignalEnd").max(), 300);
  EXPECT_TRUE(w.control("LoadOneNewData").enabled());
  EXPECT_EQ(w.get<ui::TextBox>("Comments").text(), "Please write note here!");
  EXPECT_EQ(w.get<ui::Label>("SHEleName").caption(), "Ch1");
  EXPECT_FALSE(w.get<ui::CheckBox>("ChangeAnalysis").checked());
  EXPECT_EQ(excel->calculation(), sheet::CalcMode::Automatic);
}

TEST_F(SignalFixture, IsotopeRatioSwitchShowsTheMainRatioOrError) {
  RunShape shape;
  shape.type = ProDataType::SrIsoRatio;
  shape.system = "Sr";
  build(shape);
  sheetNamed("Report").setValue(4, 5, Value(0.7051234));
  sheetNamed("Report").setFormula(5, 5, "=1/0");
  int ff = 0;
  navigation::navigationHooks().ChangeFractionationFactor = [&] { ++ff; };
  ui::Window& w = open();
  auto& list = w.get<ui::ComboBox>("Analyses");
  list.setListIndex(1);
  EXPECT_EQ(w.get<ui::TextBox>("Concordance").text(), "0.705123");
  list.setListIndex(2);
  EXPECT_EQ(w.get<ui::TextBox>("Concordance").text(), "Error");
  EXPECT_EQ(ff, 3);  // the set-up's switch and the two above
}

// A failing step of the switch leaves neither the guard ticked nor the
// calculation manual: the bars keep working afterwards.
TEST_F(SignalFixture, FailedSwitchRestoresGuardAndCalculation) {
  RunShape shape;
  shape.type = ProDataType::LaserIsotopeAge;
  build(shape);
  bool fail = false;
  navigation::navigationHooks().RescaleSignalCharts = [&] {
    if (fail) throw std::runtime_error("chart rescaling failed");
  };
  ui::Window& w = open();
  fail = true;
  EXPECT_THROW(w.get<ui::ComboBox>("Analyses").setListIndex(1), std::runtime_error);
  EXPECT_FALSE(w.get<ui::CheckBox>("ChangeAnalysis").checked());
  EXPECT_EQ(excel->calculation(), sheet::CalcMode::Automatic);
  // The switch got as far as the new analysis; its bars still write.
  fail = false;
  bar(w, "BKEnd").setValue(25);
  EXPECT_EQ(sheetNamed("A2").value(15, 3), Value(25));
}

TEST_F(SignalFixture, MissingAnalysisSheetFailsTheSwitchCleanly) {
  build(RunShape{});
  ui::Window& w = open();
  book->removeSheet(sheetNamed("A3"));
  boxes().queueAnswer(ui::MsgOK, std::string("The workbook has no analysis sheet \"A3\": its signal cannot be shown."));
  EXPECT_NO_THROW(w.get<ui::ComboBox>("Analyses").setListIndex(2));
  EXPECT_EQ(boxes().shown().size(), 1u);
  EXPECT_FALSE(w.get<ui::CheckBox>("ChangeAnalysis").checked());
  EXPECT_EQ(excel->calculation(), sheet::CalcMode::Automatic);
}

TEST_F(SignalFixture, IntegrationTimeBarRestoresCalculationAfterAFailure) {
  RunShape shape;
  shape.fixedIntegration = true;
  build(shape);
  ui::Window& w = open();
  book->removeSheet(sheetNamed("Information"));
  EXPECT_THROW(bar(w, "InteTime").setValue(12), std::runtime_error);
  EXPECT_EQ(excel->calculation(), sheet::CalcMode::Automatic);
}

TEST_F(SignalFixture, ShortIntegrationTimeIsWarnedAndApplied) {
  RunShape shape;
  shape.fixedIntegration = true;
  build(shape);
  ui::Window& w = open();
  boxes().queueAnswer(ui::MsgOK, std::string("The time is too short!"));
  bar(w, "InteTime").setValue(8);
  EXPECT_EQ(info().value(82, 5), Value(8));
  EXPECT_EQ(run().FixedIntegrationTime, 8);
  EXPECT_EQ(w.get<ui::Label>("CheckTime").caption(), "Integrating time: 8s (80)");
  EXPECT_EQ(boxes().shown().at(0).request.title, "Peltrix");  // the program's title, not MsgTitle
}

}  // namespace
}  // namespace peltrix::testing
