// The interval bars: overlap rules, restores, cascades, the fixed mode, the
// host bars, the STD box and the step boxes, replayed as a table.
#include <functional>

#include "signalwindow/tests/signal_fixture.h"

namespace peltrix::testing {
namespace {

// The four bar positions read back from the window, then the four cells of sheet "A1" (C14, C15,
// B16, B17) that must hold the same positions afterwards; a refused move shows up as both halves
// keeping their starting values.
struct Expect {
  int bkS, bkE, sigS, sigE;
  int c14, c15, b16, b17;  // values the sheet shows afterwards
};

// One row of the table: the run to build, an edit of the sheets made before the window opens, the
// user action on the open window, the expected end state and optional extra checks; PrintTo makes
// the test output show the row's name.
struct BarCase {
  friend void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  RunShape shape;
  std::function<void(sheet::Sheet& a1, sheet::Sheet& info)> before;  // before the window opens
  std::function<void(ui::Window& w, sheet::Sheet& a1)> act;
  Expect expect;
  std::function<void(ui::Window& w, sheet::Sheet& a1)> more;  // further checks
};

// A run of three analyses of equal length, 600 readings by default, long enough for intervals far
// past the default ones; only the integration mode and the sample type vary.
RunShape longRun(bool fixed = false, const char* sample = "Silicate", int readings = 600) {
  RunShape s;
  s.readings = {readings, readings, readings};
  s.fixedIntegration = fixed;
  s.sampleType = sample;
  return s;
}

void setBar(ui::Window& w, const char* name, int v) { w.get<ui::ScrollBar>(name).setValue(v); }
// Rewrites the intervals of sheet "A1": C14 the background start, C15 a formula that takes
// Information R82C8 when it is filled and bkE otherwise, the signal start in both B14 and B16, and
// the end in B17.
void intervals(sheet::Sheet& a, int bkS, int bkE, int sigS, int sigE) {
  a.setValue(14, 3, Value(bkS));
  a.setFormula(15, 3, "=if('Information'!R82C8=\"\"," + std::to_string(bkE) + ",'Information'!R82C8)");
  a.setValue(14, 2, Value(sigS));
  a.setValue(16, 2, Value(sigS));
  a.setValue(17, 2, Value(sigE));
}
// The host interval is stored in column A just above kHeader as kHeader plus the reading, so the
// bar value 100 appears in the sheet as kHeader + 100.
void host(sheet::Sheet& a, int s, int e) {
  a.setValue(kHeader - 2, 1, Value(kHeader + s));
  a.setValue(kHeader - 1, 1, Value(kHeader + e));
}

// The hook for rows that build the run unchanged.
const auto none = [](sheet::Sheet&, sheet::Sheet&) {};

class Bars : public SignalFixture, public ::testing::WithParamInterface<BarCase> {};

// The sheets are edited before open() so that the window's load reads them, and the act then runs
// on the loaded window; the shared checks below hold for every row.
TEST_P(Bars, EdgeCase) {
  const BarCase& c = GetParam();
  build(c.shape);
  sheet::Sheet& a1 = sheetNamed("A1");
  c.before(a1, info());
  ui::Window& w = open();
  c.act(w, a1);
  const Expect& e = c.expect;
  EXPECT_EQ(bar(w, "BKStart").value(), e.bkS);
  EXPECT_EQ(bar(w, "BKEnd").value(), e.bkE);
  EXPECT_EQ(bar(w, "SignalStart").value(), e.sigS);
  EXPECT_EQ(bar(w, "SignalEnd").value(), e.sigE);
  EXPECT_EQ(a1.value(14, 3), Value(e.c14));
  EXPECT_EQ(a1.value(15, 3), Value(e.c15));
  EXPECT_EQ(a1.value(16, 2), Value(e.b16));
  EXPECT_EQ(a1.value(17, 2), Value(e.b17));
  EXPECT_FALSE(w.get<ui::CheckBox>("ChangeAnalysis").checked());
  // Spreadsheet calculation must be automatic again after every action, whether it was refused or
  // accepted.
  EXPECT_EQ(excel->calculation(), sheet::CalcMode::Automatic);
  // Rows without further checks leave the std::function empty.
  if (c.more) c.more(w, a1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Bars,
    ::testing::Values(
        BarCase{"BKEndAcceptedWritesItsFormula", RunShape{}, none,
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "BKEnd", 30); }, {5, 30, 40, 90, 5, 30, 40, 90},
                [](ui::Window& w, sheet::Sheet& a) {
                  // The accepted end is written back as a formula with the new end as its
                  // fallback, so a fixed background end filled into Information later still takes
                  // over.
                  EXPECT_EQ(a.formula(15, 3), "=IF(Information!R82C8=\"\",30,Information!R82C8)");
                  // The end is kept per analysis: the second analysis still shows its own 20, and
                  // the first gets its 30 back.
                  w.get<ui::ComboBox>("Analyses").setListIndex(1);
                  EXPECT_EQ(w.get<ui::ScrollBar>("BKEnd").value(), 20);
                  w.get<ui::ComboBox>("Analyses").setListIndex(0);
                  EXPECT_EQ(w.get<ui::ScrollBar>("BKEnd").value(), 30);
                }},
        BarCase{"FixedBackgroundReloadsBKEndAfterASignalStart", RunShape{},
                [](sheet::Sheet&, sheet::Sheet& info) { info.setValue(82, 8, Value(30)); },
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "SignalStart", 45); }, {5, 30, 45, 90, 5, 30, 45, 90}},
        BarCase{"BKStartBeforeTheSignalWithTheBackgroundAfterItCascades", longRun(),
                [](sheet::Sheet& a, sheet::Sheet&) { intervals(a, 95, 150, 40, 90); },
                // BKEnd jumps to 20 s of readings + 1 = 201; its own rule then puts
                // the background start 5 readings after the signal end.
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "BKStart", 10); }, {95, 201, 40, 90, 95, 201, 40, 90}},
        BarCase{"BKStartInsideTheSignalIsRestored", RunShape{}, none,
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "BKStart", 50); }, {5, 20, 40, 90, 5, 20, 40, 90}},
        BarCase{"BKEndFarBeyondTheSignalMovesTheStartAfterIt", RunShape{}, none,
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "BKEnd", 100); }, {95, 100, 40, 90, 95, 100, 40, 90}},
        BarCase{"BKEndFarBeyondTheSignalWithHostBarsIsRefused", longRun(false, "Inclusion"),
                [](sheet::Sheet& a, sheet::Sheet&) { host(a, 300, 400); },
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "BKEnd", 100); }, {5, 20, 40, 90, 5, 20, 40, 90}},
        BarCase{"BKEndJustBeyondTheSignalEnclosesIt", RunShape{}, none,
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "BKEnd", 93); }, {5, 93, 40, 90, 5, 93, 40, 90}},
        // The rejected start goes back to the analysis' own start (B16), not to
        // the stale fixed start of B14, and B16 keeps the analyst's start.
        BarCase{"SignalStartBeyondTheEndReturnsToTheOwnStart", RunShape{},
                [](sheet::Sheet& a, sheet::Sheet&) { a.setValue(14, 2, Value(35)); },
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "SignalStart", 90); }, {5, 20, 40, 90, 5, 20, 40, 90},
                [](ui::Window&, sheet::Sheet& a) { EXPECT_EQ(a.value(14, 2), Value(35)); }},
        BarCase{"SignalStartTouchingTheBackgroundIsAccepted", RunShape{}, none,
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "SignalStart", 20); }, {5, 20, 20, 90, 5, 20, 20, 90}},
        BarCase{"SignalStartOverlappingOneReadingIsRefused", RunShape{}, none,
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "SignalStart", 19); }, {5, 20, 40, 90, 5, 20, 40, 90}},
        BarCase{"SignalEndEnclosingTheBackgroundIsAccepted", RunShape{},
                [](sheet::Sheet& a, sheet::Sheet&) { intervals(a, 50, 60, 10, 40); },
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "SignalEnd", 70); }, {50, 60, 10, 70, 50, 60, 10, 70}},
        BarCase{"SignalEndInsideTheBackgroundIsRefused", RunShape{},
                [](sheet::Sheet& a, sheet::Sheet&) { intervals(a, 50, 60, 10, 40); },
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "SignalEnd", 55); }, {50, 60, 10, 40, 50, 60, 10, 40}},
        BarCase{"FixedModeSignalStartWritesTheFixedWindow", longRun(true),
                [](sheet::Sheet& a, sheet::Sheet&) {
                  // A fixed integration time of 40 s; at 10 readings a second (20 s gives 200
                  // readings in the cascade row), the start 100 writes B17 = 100 + 400 = 500,
                  // while the end bar keeps 90.
                  a.setValue(17, 2, Value(550));
                  run().FixedIntegrationTime = 40;
                },
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "SignalStart", 100); }, {5, 20, 100, 90, 5, 20, 100, 500},
                [](ui::Window&, sheet::Sheet& a) { EXPECT_EQ(a.value(14, 2), Value(100)); }},
        BarCase{"FixedModeSameStartTakesTheEndBar", longRun(true),
                [](sheet::Sheet& a, sheet::Sheet&) {
                  // The same set-up as the previous row, but B14 already equals the new start, so
                  // B17 gets the end bar's 90 rather than the 500 of the fixed window.
                  a.setValue(17, 2, Value(550));
                  run().FixedIntegrationTime = 40;
                },
                [](ui::Window& w, sheet::Sheet& a) {
                  a.setValue(14, 2, Value(100));
                  setBar(w, "SignalStart", 100);
                },
                {5, 20, 100, 90, 5, 20, 100, 90}},
        BarCase{"HostStartTooCloseToTheBackgroundIsRefused", longRun(false, "Inclusion"),
                [](sheet::Sheet& a, sheet::Sheet&) { host(a, 100, 150); },
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "HostStart", 21); }, {5, 20, 40, 90, 5, 20, 40, 90},
                [](ui::Window& w, sheet::Sheet& a) {
                  // 21 is one reading after the background end 20, so the host start is refused:
                  // the bar returns to 100 and column A keeps kHeader + 100; 22, two readings
                  // after, is accepted in the next row.
                  EXPECT_EQ(w.get<ui::ScrollBar>("HostStart").value(), 100);
                  EXPECT_EQ(a.value(kHeader - 2, 1), Value(kHeader + 100));
                  w.get<ui::ScrollBar>("HostStart").setValue(91);  // within 2 rows of the signal
                  EXPECT_EQ(w.get<ui::ScrollBar>("HostStart").value(), 100);
                }},
        BarCase{"HostIntervalsEnclosingTheSignalAreCut", longRun(false, "Inclusion"),
                [](sheet::Sheet& a, sheet::Sheet&) { host(a, 100, 150); },
                [](ui::Window& w, sheet::Sheet&) { setBar(w, "HostStart", 22); }, {5, 20, 40, 90, 5, 20, 40, 90},
                [](ui::Window& w, sheet::Sheet& a) {
                  // The start stays, the end is cut 2 readings before the signal start.
                  EXPECT_EQ(w.get<ui::ScrollBar>("HostEnd").value(), 38);
                  EXPECT_EQ(a.value(kHeader - 2, 1), Value(kHeader + 22));
                  EXPECT_EQ(a.value(kHeader - 1, 1), Value(kHeader + 38));
                  // Now the end is moved beyond the signal: the start follows 2 after the signal end.
                  w.get<ui::ScrollBar>("HostEnd").setValue(150);
                  EXPECT_EQ(w.get<ui::ScrollBar>("HostStart").value(), 92);
                  EXPECT_EQ(a.value(kHeader - 2, 1), Value(kHeader + 92));
                  EXPECT_EQ(a.value(kHeader - 1, 1), Value(kHeader + 150));
                }},
        BarCase{"CheckSTDTurnsTheSignalIntoTheHost", longRun(false, "Inclusion", 400),
                [](sheet::Sheet& a, sheet::Sheet&) {
                  // 400 readings, a signal from 120 to 300 and a host stub of two readings at the
                  // start.
                  intervals(a, 5, 20, 120, 300);
                  host(a, 1, 2);
                },
                [](ui::Window& w, sheet::Sheet&) { w.get<ui::CheckBox>("CheckSTD").setChecked(true); },
                {5, 20, 395, 398, 5, 20, 395, 398},
                [](ui::Window& w, sheet::Sheet& a) {
                  // Ticking CheckSTD hands the old signal, 120 to 300, to the host bars and to
                  // column A, while the signal bars and B16/B17 move to 395 and 398, near the end
                  // of the 400 readings.
                  EXPECT_EQ(w.get<ui::ScrollBar>("HostStart").value(), 120);
                  EXPECT_EQ(w.get<ui::ScrollBar>("HostEnd").value(), 300);
                  EXPECT_EQ(a.value(kHeader - 2, 1), Value(kHeader + 120));
                  EXPECT_EQ(a.value(kHeader - 1, 1), Value(kHeader + 300));
                }},
        BarCase{"StepBoxes", RunShape{}, none,
                [](ui::Window& w, sheet::Sheet&) {
                  // Text1 sets the step of the background bars and Text3 that of the signal bars;
                  // "7.5 s" gives 8, and an empty box leaves the step as it was.
                  w.get<ui::TextBox>("Text1").setText("10");
                  w.get<ui::TextBox>("Text3").setText("7.5 s");
                  w.get<ui::TextBox>("Text3").setText("");  // no step: keeps 8
                },
                {5, 20, 40, 90, 5, 20, 40, 90},
                [](ui::Window& w, sheet::Sheet&) {
                  EXPECT_EQ(w.get<ui::ScrollBar>("BKStart").largeChange(), 10);
                  EXPECT_EQ(w.get<ui::ScrollBar>("BKEnd").largeChange(), 10);
                  EXPECT_EQ(w.get<ui::ScrollBar>("SignalStart").largeChange(), 8);
                  EXPECT_EQ(w.get<ui::ScrollBar>("SignalEnd").largeChange(), 8);
                }},
        BarCase{"ChangeInterTestsThePersonalisedStart", longRun(true),
                [](sheet::Sheet& a, sheet::Sheet&) { a.setValue(17, 2, Value(550)); },
                [](ui::Window&, sheet::Sheet& a) {
                  // Fixed mode, with B14 changed behind the window and C14 set to 8; ChangeInter
                  // reloads the background start from C14, so BKStart and C14 both end at 8.
                  a.setValue(14, 2, Value(70));  // the fixed start changed elsewhere; B16 still 40
                  a.setValue(14, 3, Value(8));
                  signalwindow::ChangeInter();
                },
                // B16 equals the bar, so the start stays; B17 differs, so the end
                // is loaded from C17 and written back by its own handler.
                {8, 20, 40, 120, 8, 20, 40, 120}}),
    [](const auto& info) { return std::string(info.param.name); });

// The refresh after an interval change follows the calculation type.
class ResultRefresh : public SignalFixture, public ::testing::WithParamInterface<peltrix::ProDataType> {};
// Two types are compared: an element-content run with no isotope system, and an Sr isotope-ratio
// run.
INSTANTIATE_TEST_SUITE_P(SignalFixture, ResultRefresh, ::testing::Values(ProDataType::LaserElementContent, ProDataType::SrIsoRatio));

TEST_P(ResultRefresh, FollowsTheCalculationType) {
  peltrix::ProDataType type = GetParam();
  RunShape shape;
  shape.type = type;
  shape.system = type == ProDataType::SrIsoRatio ? "Sr" : "";
  build(shape);
  // Information row 52, column 4 is filled with "S1" for both types, so the two runs differ only
  // in type and system.
  info().setValue(52, 4, Value("S1"));
  int ff = 0, cr = 0;
  navigation::navigationHooks().ChangeFractionationFactor = [&] { ++ff; };
  navigation::navigationHooks().InterferenceCorrectionCR = [&] { ++cr; };
  ui::Window& w = open();
  // The counters are reset after open(), so calls made while the window loads are not counted;
  // only the SignalEnd move to 95 is.
  ff = cr = 0;
  bar(w, "SignalEnd").setValue(95);
  SCOPED_TRACE(kindText(type));
  // An Sr run refreshes its results once through both the fractionation-factor hook and the
  // interference hook; an element-content run calls neither.
  EXPECT_EQ(ff, shape.system.empty() ? 0 : 1);
  EXPECT_EQ(cr, shape.system.empty() ? 0 : 1);
}

}  // namespace
}  // namespace peltrix::testing
