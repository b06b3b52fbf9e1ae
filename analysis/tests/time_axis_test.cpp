// The time column of every analysis before anything is computed: a file whose
// time cannot be seconds as the batch's others are (minutes, milliseconds,
// times that do not start with the acquisition or do not increase, an
// acquisition shorter than the whole seconds the integration takes, a step
// longer than a laser acquisition's) stops the run naming it, the cause and
// its likely unit; a long or a cut acquisition of the batch's own step passes.
// Each limit on both sides, its cases taken from its row.
#include <gtest/gtest.h>

#include <functional>

#include "analysis/reading_limits.h"
#include "analysis/tests/analysis_fixture.h"
#include "common/thresholds.h"
#include "tests/support/scripted_talk.h"

namespace peltrix::testing {
namespace {

class TimeAxes : public AnalysisFixture {};

TEST_F(TimeAxes, TimesThatCannotBeSecondsStopTheRunNamingTheFileAndTheCause) {
  struct Case {
    const char* what;
    std::function<Readings(int)> analysis;  // the readings of analysis i (1 to 6)
    std::vector<std::string> says;          // empty: the run goes on
  };
  const auto plain = [](int) { return stepSignal(250, 60); };
  const auto third = [](std::function<Readings()> odd) {
    return [odd](int i) { return i == 3 ? odd() : stepSignal(250, 60); };
  };
  // The third analysis read every `step` seconds, the others every 0.3 s; every analysis every `step` s.
  const auto thirdEvery = [third](double step) {
    return third([step] { return stepSignal(250, 60, 3, 100, 5000, step, step); });
  };
  const auto everyOneEvery = [](double step) {
    return [step](int) { return stepSignal(250, 60, 3, 100, 5000, step, step); };
  };
  // The limits (common/thresholds.h), each on both sides: a file's step and its
  // time a reading kTimeAxisFactor times the batch's, a step of
  // kLongestReadingStep, an acquisition of kShortestAcquisition.
  const double factor = thresholds::kTimeAxisFactor.value, longest = thresholds::kLongestReadingStep.value,
               shortest = thresholds::kShortestAcquisition.value;
  const std::string longestText = thresholds::thresholdNumber(thresholds::kLongestReadingStep),
                    shortestText = thresholds::thresholdNumber(thresholds::kShortestAcquisition);
  // The third analysis' times from t0 that make its last time over its 250 readings `perReading`.
  const auto thirdOver = [third](double perReading) {
    return third([perReading] { return stepSignal(250, 60, 3, 100, 5000, 0.3, 250 * perReading - 249 * 0.3); });
  };
  const Case cases[] = {
      {"seconds throughout", plain, {}},
      {"a long acquisition", third([] { return stepSignal(2500, 60); }), {}},
      {"an acquisition cut short", third([] { return stepSignal(40, 60); }), {}},
      {"readings every 1.2 s", third([] { return stepSignal(250, 60, 3, 100, 5000, 1.2, 1.2); }), {}},
      {"one analysis in minutes", third([] { return stepSignal(250, 60, 3, 100, 5000, 0.005, 0.005); }),
       {"A3: 250 readings at times from 0.005 to 1.25, one every 0.005, 60 times shorter than the step of the "
        "batch's analyses (a reading every 0.3 s): its time in another unit (minutes?)"}},
      {"one analysis in milliseconds", third([] { return stepSignal(250, 60, 3, 100, 5000, 300, 300); }),
       {"A3: 250 readings", "1000 times longer than the step", "its time in another unit (milliseconds?)"}},
      // The batch's step 0.3 s: a file's step 4.9 times longer or shorter passes, 5.1 times stops.
      {"a step kTimeAxisFactor - 0.1 times longer", thirdEvery(0.3 * (factor - 0.1)), {}},
      {"a step kTimeAxisFactor + 0.1 times longer", thirdEvery(0.3 * (factor + 0.1)),
       {"A3: 250 readings", " times longer than the step of the batch's analyses (a reading every 0.3 s): its "
        "time in another unit (milliseconds?)"}},
      {"a step kTimeAxisFactor - 0.1 times shorter", thirdEvery(0.3 / (factor - 0.1)), {}},
      {"a step kTimeAxisFactor + 0.1 times shorter", thirdEvery(0.3 / (factor + 0.1)),
       {"A3: 250 readings", " times shorter than the step of the batch's analyses (a reading every 0.3 s): its "
        "time in another unit (minutes?)"}},
      {"a step 5.1 times longer", thirdEvery(0.3 * 5.1), {"A3: 250 readings", "5.1 times longer than the step"}},
      {"every analysis in milliseconds", everyOneEvery(300),
       {"A1: 250 readings at times from 300 to 7.5e+04, one every 300: 300 s from one reading to the next, where a "
        "laser acquisition reads every 10 s or faster: its time in another unit (milliseconds?)",
        "A6: 250 readings"}},
      // Every analysis read every 9.9 s passes, every 10.1 s stops (a laser acquisition reads every 10 s or faster).
      {"every analysis every kLongestReadingStep - 0.1 s", everyOneEvery(longest - 0.1), {}},
      {"every analysis every kLongestReadingStep + 0.1 s", everyOneEvery(longest + 0.1),
       {"A1: 250 readings", "A6: 250 readings", " s from one reading to the next, where a laser acquisition reads every " +
                                                    longestText + " s or faster", "(milliseconds?)"}},
      {"every analysis in minutes", [](int) { return stepSignal(250, 60, 3, 100, 5000, 0.005, 0.005); },
       {"A1: 250 readings", "A6: 250 readings",
        ": an acquisition of 1.25 s, where the integration takes whole seconds (at least 2 s)"}},
      // The batch's analyses over 0.3 s a reading (their last time over their
      // readings): a file over 4.9 times that passes, 5.1 times stops.
      {"times over kTimeAxisFactor - 0.1 times a reading's", thirdOver(0.3 * (factor - 0.1)), {}},
      {"times over kTimeAxisFactor + 0.1 times a reading's", thirdOver(0.3 * (factor + 0.1)),
       {"A3: 250 readings", " s over its readings, ", " times longer a reading than the batch's analyses (0.3 s a "
                                                       "reading)"}},
      {"times over 5.1 times a reading's", third([] { return stepSignal(250, 60, 3, 100, 5000, 0.3, 307.8); }),
       {"A3: 250 readings at times from 307.8 to 382.5, one every 0.3: 382.5 s over its readings, 5.1 times longer a "
        "reading than the batch's analyses (0.3 s a reading)"}},
      // Every analysis over 2.1 s passes, over 1.9 s stops (the integration takes whole seconds, at least 2).
      {"every analysis over kShortestAcquisition + 0.1 s", everyOneEvery((shortest + 0.1) / 250), {}},
      {"every analysis over kShortestAcquisition - 0.1 s", everyOneEvery((shortest - 0.1) / 250),
       {"A1: 250 readings", "A6: 250 readings",
        " s, where the integration takes whole seconds (at least " + shortestText + " s)"}},
      {"times from the session's start", third([] { return stepSignal(250, 60, 3, 100, 5000, 0.3, 3600); }),
       {"A3: 250 readings at times from 3600 to 3675, one every 0.3: 3675 s over its readings",
        "its times do not start with the acquisition, or jump"}},
      {"times that stand still", third([] { return stepSignal(250, 60, 3, 100, 5000, 0, 0.3); }),
       {"A3: 250 readings", ": its times do not increase from one reading to the next"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startRun();
    openRunWorkbook("Book" + std::string(c.what), {"Information"});
    analysis::TimeAxisInputs in;
    for (int i = 1; i <= 6; ++i) {
      in.analyses.push_back("A" + std::to_string(i));
      addAnalysis(i, in.analyses.back(), c.analysis(i));
    }
    in.messageTitle = "Information";
    ScriptedTalk talk;
    in.talk = &talk;
    if (c.says.empty()) {
      EXPECT_NO_THROW(analysis::checkTimeAxes(*book, in));
      EXPECT_TRUE(talk.said.empty());
      continue;
    }
    try {
      analysis::checkTimeAxes(*book, in);
      ADD_FAILURE() << "the run went on";
    } catch (const ScriptedTalk::Stopped& s) {
      EXPECT_EQ(s.how, RunEnd::Program);
    }
    ASSERT_EQ(talk.said.size(), 1u);
    EXPECT_FALSE(talk.said[0].question);
    EXPECT_EQ(talk.said[0].style, MsgStyle::OKWarning);
    EXPECT_EQ(talk.said[0].title, "Information");
    const std::string& said = talk.said[0].text;
    EXPECT_EQ(said.rfind("The time column of these raw files cannot be seconds, as the run reads it:", 0), 0u) << said;
    for (const std::string& part : c.says) EXPECT_NE(said.find(part), std::string::npos) << part << "\n" << said;
    EXPECT_NE(said.find("Please export these analyses with their time in seconds. The calculation stops."),
              std::string::npos);
    if (std::string(c.what).rfind("every analysis", 0) != 0) {
      EXPECT_EQ(said.find("A2:"), std::string::npos) << said;
    }
  }
}

}  // namespace
}  // namespace peltrix::testing
