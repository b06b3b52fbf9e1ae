// The options for all analyses: fixed or personalised integration, the
// integrating-time label, the delay, the fixed background end and the
// grand-average background.
#include <gtest/gtest.h>

#include "signalwindow/tests/signal_fixture.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

class Options : public SignalFixture {
 protected:
  ui::Window& openRun(bool fixed, std::vector<int> readings = {}) {
    RunShape shape;
    shape.fixedIntegration = fixed;
    shape.readings = std::move(readings);
    build(shape);
    return open();
  }
  std::string label(ui::Window& w) { return w.get<ui::Label>("CheckTime").caption(); }
};

// The label: the fixed length in seconds and readings, or the chosen signal
// window; the value already applied raises nothing.
TEST_F(Options, IntegratingTimeLabel) {
  ui::Window& w = openRun(true, {600, 600});
  ASSERT_EQ(run().TotalTime, 60.0);
  bar(w, "InteTime").setValue(40);
  EXPECT_EQ(label(w), "Integrating time: 40s (400)");
  EXPECT_EQ(info().value(82, 5), Value(40));
  EXPECT_EQ(run().FixedIntegrationTime, 40);
  // Set by code to the value it already applied: no write, no note.
  info().setValue(82, 5, Value(7));
  bar(w, "InteTime").setValue(40);
  EXPECT_EQ(info().value(82, 5), Value(7));
  EXPECT_TRUE(boxes().shown().empty());
}

TEST_F(Options, IntegratingTimeLabelOfAPersonalisedWindow) {
  ui::Window& p = openRun(false, {600, 600});
  // Personalised: the bars at 100 and 300 of 600 readings over 60 s.
  bar(p, "SignalEnd").setValue(300);
  bar(p, "SignalStart").setValue(100);
  EXPECT_EQ(label(p), "Integrating time: 20s (200)");
}

// Each interval bar says where it stands, in seconds and readings, as it
// moves: 600 readings over 60 s, so reading 100 stands at 10.0 s.
TEST_F(Options, EveryIntervalBarShowsItsTimeAndReading) {
  ui::Window& p = openRun(false, {600, 600});
  bar(p, "SignalEnd").setValue(300);
  bar(p, "SignalStart").setValue(100);
  bar(p, "BKEnd").setValue(55);
  bar(p, "BKStart").setValue(7);
  const auto at = [&](const char* label) { return p.get<ui::Label>(label).caption(); };
  EXPECT_EQ(at("SignalStartAt"), "10.0s (100)");
  EXPECT_EQ(at("SignalEndAt"), "30.0s (300)");
  EXPECT_EQ(at("BKEndAt"), "5.5s (55)");
  EXPECT_EQ(at("BKStartAt"), "0.7s (7)");
}

// Switching between fixed and personalised integration.
TEST_F(Options, FixedAndPersonalisedIntervals) {
  ui::Window& w = openRun(true);
  ui::MenuItem& menu = w.menu("FixedInteTime");
  ASSERT_TRUE(menu.checked());
  EXPECT_FALSE(w.control("SignalEnd").enabled());
  EXPECT_TRUE(w.control("InteTime").enabled());

  // No leaves the menu, the cell and the controls as they were.
  boxes().queueAnswer(ui::MsgNo, std::string("Using personalized integrate time?"));
  menu.choose();
  EXPECT_TRUE(menu.checked());
  EXPECT_EQ(info().value(82, 3), Value("Yes"));
  EXPECT_FALSE(w.control("SignalEnd").enabled());

  // Yes with the first analysis' personalised start empty: every analysis
  // takes its effective bounds as its personalised bounds.
  for (int i = 1; i <= 3; ++i) sheetNamed(("A" + std::to_string(i)).c_str()).setValue(16, 2, Value());
  sheetNamed("A1").setValue(14, 2, Value(42));
  sheetNamed("A2").setValue(14, 2, Value(45));
  boxes().queueAnswer(ui::MsgYes, std::string("Using personalized integrate time?"));
  menu.choose();
  EXPECT_FALSE(menu.checked());
  EXPECT_EQ(info().value(82, 3), Value(""));
  EXPECT_TRUE(w.control("SignalEnd").enabled());
  EXPECT_FALSE(w.control("InteTime").enabled());
  EXPECT_TRUE(w.control("CheckTime").enabled());
  EXPECT_EQ(sheetNamed("A1").value(16, 2), Value(42));
  EXPECT_EQ(sheetNamed("A1").value(17, 2), Value(92));  // 42 + 5 s at 10 readings per second
  EXPECT_EQ(sheetNamed("A2").value(16, 2), Value(45));
  EXPECT_EQ(sheetNamed("A2").value(17, 2), Value(95));

  // Back to fixed: "Yes" again, SignalEnd off, the bar at E82.
  info().setValue(82, 5, Value(12));
  boxes().queueAnswer(ui::MsgYes, std::string("Using fixed integrate time?"));
  menu.choose();
  EXPECT_TRUE(menu.checked());
  EXPECT_EQ(info().value(82, 3), Value("Yes"));
  EXPECT_FALSE(w.control("SignalEnd").enabled());
  EXPECT_EQ(bar(w, "InteTime").value(), 12);

  // To personalised once more: the first analysis' B16 holds its start, so no analysis is touched.
  sheetNamed("A2").setValue(16, 2, Value(60));
  boxes().queueAnswer(ui::MsgYes, std::string("Using personalized integrate time?"));
  menu.choose();
  EXPECT_EQ(sheetNamed("A2").value(16, 2), Value(60));
}

// The fixed background end: "Information" H82 holds the end position (a
// reading number) that C15 of every analysis reads; the box shows it in
// seconds and never moves it by showing it.
TEST_F(Options, FixedBackgroundEnd) {
  ui::Window& w = openRun(false);
  run().ReadingRate = 10;
  bar(w, "BKStart").setValue(1);
  ASSERT_EQ(bar(w, "BKEnd").value(), 20);
  auto& box = w.get<ui::CheckBox>("FixedBKG");
  box.setChecked(true);
  EXPECT_EQ(info().value(82, 8), Value(20));
  EXPECT_EQ(w.get<ui::TextBox>("FixedBGL").text(), "2");
  EXPECT_FALSE(w.control("BKEnd").enabled());
  EXPECT_TRUE(w.control("BackgroundLength").visible());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(sheetNamed(("A" + std::to_string(i)).c_str()).value(15, 3), Value(20));

  // A new end in seconds: 1.2 s at 10 readings per second ends at reading 12
  // in every analysis; the bar shows it.
  w.get<ui::TextBox>("FixedBGL").userSet("1.2");
  EXPECT_EQ(info().value(82, 8), Value(12));
  EXPECT_EQ(sheetNamed("A3").value(15, 3), Value(12));
  EXPECT_EQ(bar(w, "BKEnd").value(), 12);

  // Ticked again and again: the end stays where it is.
  for (int k = 0; k < 3; ++k) {
    box.setChecked(false);
    EXPECT_EQ(info().value(82, 8), Value());
    EXPECT_EQ(sheetNamed("A1").value(15, 3), Value(20));  // each analysis' own end again
    EXPECT_TRUE(w.control("BKEnd").enabled());
    info().setValue(82, 8, Value(12));
    box.setChecked(true);
    EXPECT_EQ(info().value(82, 8), Value(12));
  }

  // A text that is no number is refused; the end stays.
  boxes().queueAnswer(ui::MsgYes, std::string("Please input number?"));
  w.get<ui::TextBox>("FixedBGL").userSet("abc");
  EXPECT_EQ(info().value(82, 8), Value(12));
  EXPECT_EQ(w.get<ui::TextBox>("FixedBGL").text(), "");
  // An empty box asks the same; nothing changes.
  boxes().queueAnswer(ui::MsgNo, std::string("Please input number?"));
  w.get<ui::TextBox>("FixedBGL").userSet("1");
  EXPECT_EQ(info().value(82, 8), Value(10));
  w.get<ui::TextBox>("FixedBGL").userSet("");
  EXPECT_EQ(info().value(82, 8), Value(10));

  // 10 s at 9.5 readings per second: reading 95.
  run().ReadingRate = 9.5;
  w.get<ui::TextBox>("FixedBGL").userSet("10");
  EXPECT_EQ(info().value(82, 8), Value(95));
}

TEST_F(Options, GrandAverageBackground) {
  ui::Window& w = openRun(false);
  w.get<ui::CheckBox>("AllSamABG").setChecked(true);
  EXPECT_EQ(info().value(82, 11), Value("AllSamABG"));
  EXPECT_TRUE(w.get<ui::CheckBox>("GrandAveBK").checked());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(sheetNamed(("A" + std::to_string(i)).c_str()).value(1, 2), Value(1));
  // The switch shows the new analysis' own flag.
  w.get<ui::ComboBox>("Analyses").setListIndex(1);
  EXPECT_TRUE(w.get<ui::CheckBox>("GrandAveBK").checked());
  w.get<ui::CheckBox>("GrandAveBK").setChecked(false);
  EXPECT_EQ(sheetNamed("A2").value(1, 2), Value());
  EXPECT_EQ(sheetNamed("A1").value(1, 2), Value(1));

  w.get<ui::CheckBox>("AllSamABG").setChecked(false);
  EXPECT_EQ(info().value(82, 11), Value());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(sheetNamed(("A" + std::to_string(i)).c_str()).value(1, 2), Value(0));
}

TEST_F(Options, DelayTime) {
  ui::Window& w = openRun(true);
  info().setFormula(82, 4, "=Int(RC5*0.02)+5");
  ASSERT_EQ(info().text(82, 4), "5");
  w.get<ui::TextBox>("DelayTime").userSet("5");
  EXPECT_TRUE(info().hasFormula(82, 4));
  w.get<ui::TextBox>("DelayTime").userSet("3");
  EXPECT_FALSE(info().hasFormula(82, 4));
  EXPECT_EQ(info().value(82, 4), Value(3));
}

}  // namespace
}  // namespace peltrix::testing
