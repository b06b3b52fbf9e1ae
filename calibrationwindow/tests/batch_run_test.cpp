// The calibration window in whole laser runs of generated batches, driven by
// UI scripts through the program's windows: the analyst's choices change
// "Report" as the internal-standardisation equation says (computed here from
// the raw files over the same intervals), internal-standard normalisation and
// normalisation to the total with a normalising element recover the truth, a
// duplicate isotope deleted in the window stops biasing the total, and a saved
// result comes back with its choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "app/tests/run_fixture.h"
#include "results/element_contents.h"
#include "results/reference_check.h"
#include "calibration/raw_sheets.h"
#include "calibrationwindow/califigure.h"
#include "frame/cell_map.h"
#include "frame/program_hooks.h"
#include "frame/run_notes.h"
#include "navigation/navigation.h"
#include "signalwindow/choose_integral.h"
#include "tests/support/drift_oracle.h"
#include "tests/support/run_fixture.h"
#include "shell/admin.h"

namespace peltrix::testing {
namespace {

using sheet::Value;

double median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

class CalibrationRun : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    installWindows();
  }
  void TearDown() override {
    installWindows();
    RunTest::TearDown();
  }
  void installWindows() {
    navigation::resetNavigationHooks();
    signalwindow::InstallSignalSelectionWindow();
    calibrationwindow::InstallCalibrationWindow();
    for (app::LaserRunStep& s : app::laserRunSteps())
      if (s.name == "DrawSignalSelectionPlots") s.call = [] { navigation::DrawSignalSelectionPlots(); };
  }
  void restart() {
    restartProgram();
    installWindows();
  }

  // The run of the batch in the raw-data folder, ending in the calibration window.
  void runToCalibrationWindow(const std::string& sampleType = "Silicate", const std::string& qc = "BCR-2G",
                              const std::string& answers = "", const std::string& make = "Agilent") {
    save("CEV", "English");
    ASSERT_EQ(start(), -1);
    std::string choices = laserRunChoices();
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"pick PeltrixM.SampleType Silicate",
                                                                       "pick PeltrixM.SampleType " + sampleType},
                                   {"set PeltrixM.ICPQCEle BCR-2G", "set PeltrixM.ICPQCEle " + qc},
                                   {"pick PeltrixM.DataForm Agilent", "pick PeltrixM.DataForm \"" + make + "\""}})
      choices.replace(choices.find(from), from.size(), to);
    ASSERT_EQ(script(choices + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n" + answers +
                     "menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"),
              -1);
    N = run().AnalysisNum;
    n = run().IsotopeNum;
    ASSERT_EQ(N, static_cast<int>(batch.analyses.size()));
    ASSERT_EQ(n, static_cast<int>(batch.channels.size()));
  }
  int channel(const std::string& element, int mass) const {
    for (int k = 0; k < n; ++k)
      if (batch.channels[k].element == element && batch.channels[k].mass == mass) return k;
    return -1;
  }
  std::string label(int k) const { return batch.channels[k].label(); }

  // "cell" lines typing each analysis' true content of channel k in wt%.
  std::string typeContents(int k, const std::function<bool(const samplegen::AnalysisTruth&)>& which) {
    std::string lines;
    for (int a = 1; a <= N; ++a) {
      const auto& t = batch.analyses[a - 1];
      if (!which(t)) continue;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.6g", t.content[k] / 10000);
      typed[a] = std::stod(buf);
      lines += "cell Information!H" + std::to_string(100 + a) + " " + buf + "\n";
    }
    return lines;
  }

  double content(int a, int k) {
    return sheetOf("ElementSummary").value(static_cast<int>(variantNumber(run().SummaryValueRow)) + a - 1, 5 + k).number();
  }
  double lod(int a, int k) {
    return sheetOf("ElementSummary").value(static_cast<int>(variantNumber(run().SummaryLODRow)) + a - 1, 5 + k).number();
  }
  // The content in µg/g, also where block 1 holds a major element as oxide wt%.
  double elementContent(int a, int k) {
    sheet::Sheet& es = sheetOf("ElementSummary");
    const double v = content(a, k);
    return es.text(8, 5 + k) == "Trace" ? v : v * 10000 / es.value(9, 5 + k).number();
  }

  // Per analysis that is no calibration standard of the generator's and has no
  // spike on the channel s: the median relative deviation from the truth over
  // the channels above 10 times their detection limit (channel s left out).
  // With a role, only the analyses of that role; with a floor, only the
  // channels whose true content reaches it (µg/g).
  std::map<int, double> medianDeviations(int s, const std::set<int>& skip = {}, const std::string& role = "",
                                         double floor = 0) {
    std::map<int, double> out;
    const std::set<int> spiked = spikedChannel(s);
    for (int a = 1; a <= N; ++a) {
      const auto& t = batch.analyses[a - 1];
      if (t.role == "ExternalStandard" || spiked.count(a) || (!role.empty() && t.role != role)) continue;
      std::vector<double> dev;
      for (int k = 0; k < n; ++k) {
        if (k == s || skip.count(k)) continue;
        const double c = elementContent(a, k);
        if (!(content(a, k) > 10 * lod(a, k)) || t.content[k] <= 0 || t.content[k] < floor) continue;
        dev.push_back(c / t.content[k] - 1);
      }
      out[a] = median(dev);
    }
    return out;
  }

  // The analyses whose channel k carries a count spike inside the signal
  // interval (no peak filter runs here).
  std::set<int> spikedChannel(int k) {
    const int H = run().HeaderRow;
    std::set<int> out;
    for (int a = 1; a <= N; ++a) {
      const std::string name = run().AnalysisTable(a).name;
      sheet::Sheet& s = sheetOf(name.c_str());
      const auto raw = readRawReadings(raw_ / (name + ".D") / (name + ".csv"));
      const int s1 = static_cast<int>(s.value(H - 2, 3).number()), s2 = static_cast<int>(s.value(H - 1, 3).number());
      std::vector<double> v;
      for (int r = s1; r <= s2 && r - H - 1 < static_cast<int>(raw.size()); ++r) v.push_back(raw[r - H - 1][k + 1]);
      if (!v.empty() && *std::max_element(v.begin(), v.end()) > 3 * median(v)) out.insert(a);
    }
    return out;
  }

  samplegen::Batch batch;
  std::map<int, double> typed;  // analysis -> typed internal-standard content (wt%)
  int N = 0, n = 0;
};

// The internal-standardisation equation from the raw files, over the intervals
// of the analysis sheets: net rates over the internal standard's net rate,
// drift factors from the QC glass (none for the channels in noDrift), the
// content-weighted sensitivity over the standard analyses in use with their
// reference values from "R.V.", and each analysis' internal-standard content.
struct Equation {
  std::vector<std::vector<double>> corrected;  // [analysis][channel]
  std::vector<double> S;                       // sensitivity per channel
};

TEST_F(CalibrationRun, TheAnalystsChoicesChangeReportAsTheEquationSays) {
  batch = generate(30);
  runToCalibrationWindow();
  ui::Window& w = calibrationwindow::CaliFigure();
  const int ca = channel("Ca", 43), la = channel("La", 139), si = channel("Si", 29);
  ASSERT_GE(ca, 0);
  // The standards as the bookkeeping found them: every reference glass of the list.
  auto& standards = w.get<ui::ComboBox>("Standards");
  std::string gse;
  std::set<std::string> materials;
  for (int i = 0; i < standards.listCount(); ++i) {
    const std::string e = standards.list(i);
    materials.insert(e.substr(e.find('_') + 1));
    if (e.ends_with("_GSE-1G") && gse.empty()) gse = e;
  }
  ASSERT_FALSE(gse.empty());
  EXPECT_TRUE(materials.count("NIST-610") && materials.count("BCR-2G"));
  sheet::Sheet& report = sheetOf("Report");
  int unknown = 0;
  for (int a = 1; a <= N && !unknown; ++a)
    if (batch.analyses[a - 1].role == "Unknown") unknown = a;
  const double laBefore = report.value(4 + unknown, 5 + la).number();

  // GSE-1G out for every element, no drift correction for La, Ca as the
  // internal standard with the unknowns' contents typed, ISN.
  ASSERT_EQ(script("pick CaliFigure.Standards \"" + gse + "\"\n"
                   "click CaliFigure.DeleteoneEallS\n"
                   "set CaliFigure.DelAllEle 1\n"
                   "click CaliFigure.ConfirmEleC\n"
                   "pick CaliFigure.ElementName " + label(la) + "\n"
                   "click CaliFigure.TDCor\n"
                   "check CaliFigure.TDCor 0\n"
                   "pick CaliFigure.ElementName " + label(ca) + "\n"
                   "click CaliFigure.ChooseNIS\n" +
                   typeContents(ca, [](const auto& t) { return t.role == "Unknown"; }) +
                   "answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
                   "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n"
                   "check CaliFigure.ESISData.Checked 1\n"),
            -1);
  EXPECT_EQ(sheetOf("Information").text(16, 5), "IS Data");
  EXPECT_EQ(sheetOf("ElementSummary").text(10, 4), "ESIS");
  EXPECT_EQ(sheetOf("Information").text(50, 2), label(ca));
  const double laAfter = report.value(4 + unknown, 5 + la).number();
  EXPECT_GT(std::abs(laAfter / laBefore - 1), 0.01);

  // The equation, computed here.
  RunState& rs = run();
  const int H = rs.HeaderRow;
  const int F0 = rs.FirstDataRow;
  std::vector<std::vector<double>> I(N + 1, std::vector<double>(n, 0));
  // Each net rate's relative noise: its counts and the scatter of its
  // readings about the window's trend.
  std::vector<std::vector<double>> noise(N + 1, std::vector<double>(n, 0));
  for (int a = 1; a <= N; ++a) {
    const std::string name = rs.AnalysisTable(a).name;
    sheet::Sheet& s = sheetOf(name.c_str());
    const auto raw = readRawReadings(raw_ / (name + ".D") / (name + ".csv"));
    const int b1 = static_cast<int>(s.value(H - 2, 2).number()), b2 = static_cast<int>(s.value(H - 1, 2).number());
    const int s1 = static_cast<int>(s.value(H - 2, 3).number()), s2 = static_cast<int>(s.value(H - 1, 3).number());
    std::vector<double> net(n);
    for (int k = 0; k < n; ++k) {
      const peltrix::testing::WindowValue v = peltrix::testing::windowValue(raw, H, F0, b1, b2, s1, s2, k + 1);
      net[k] = v.net;
      noise[a][k] = v.noise;
    }
    for (int k = 0; k < n; ++k) I[a][k] = net[k] / net[ca];
  }
  std::vector<int> qc;
  for (int a = 1; a <= N; ++a)
    if (batch.analyses[a - 1].sample == "BCR-2G") qc.push_back(a);
  ASSERT_GE(qc.size(), 2u);
  // The drift lines run along the acquisition times the raw files carry.
  std::vector<double> acquired(N + 1);
  for (int a = 1; a <= N; ++a) acquired[a] = peltrix::testing::clockDays(batch.analyses[a - 1].acquired);
  std::vector<std::vector<double>> corr = I;
  int setAside = 0;
  for (int k = 0; k < n; ++k) {
    if (k == la) continue;  // no drift correction
    std::vector<double> rate(N + 1), relative(N + 1);
    for (int a = 1; a <= N; ++a) rate[a] = I[a][k], relative[a] = noise[a][k];
    for (int a : qc) setAside += relative[a] > 0.05;
    const std::vector<double> coef = driftCoefficients(N, qc, rate, relative, acquired);
    for (int a = 1; a <= N; ++a) corr[a][k] = I[a][k] * coef[a];
  }
  EXPECT_GT(setAside, 0);  // the sample batch's QC holds such values (Ni, Cs, Eu)
  // Reference values by material, as "R.V." holds them (µg/g).
  std::map<std::string, std::vector<Value>> ref;
  sheet::Sheet& rv = sheetOf("R.V.");
  for (int r = 2; r <= 50; ++r) {
    const std::string m = rv.text(r, 3);
    if (m.empty() || ref.count(m)) continue;
    for (int k = 0; k < n; ++k) ref[m].push_back(rv.value(r, 5 + k));
  }
  std::vector<double> S(n, 0);
  for (int k = 0; k < n; ++k) {
    std::vector<std::pair<double, double>> pairs;  // given, obtained
    for (int a = 1; a <= N; ++a) {
      const std::string m = batch.analyses[a - 1].sample;
      if (!materials.count(m) || m == "GSE-1G" || !ref.count(m)) continue;
      const Value& rk = ref[m][k];
      if (!rk.isNumber() || rk.number() == 0 || corr[a][k] == 0) continue;
      pairs.push_back({rk.number() / ref[m][ca].number(), corr[a][k]});
    }
    double sumG = 0;
    for (const auto& p : pairs) sumG += p.first;
    for (const auto& p : pairs) S[k] += p.first / sumG * p.first / p.second;
  }
  int compared = 0;
  for (int a = 1; a <= N; ++a) {
    const auto& t = batch.analyses[a - 1];
    double cis = 0;
    if (typed.count(a))
      cis = typed[a] * 10000;
    else if (ref.count(t.sample))
      cis = ref[t.sample][ca].number() / 10000 * 10000;
    if (cis == 0) continue;
    for (int k = 0; k < n; ++k) {
      if (corr[a][k] == 0 || S[k] == 0) continue;
      const double want = S[k] * corr[a][k] * cis / (corr[a][ca] * S[ca]);
      EXPECT_NEAR(elementContent(a, k), want, 1e-9 * want) << t.name << " " << label(k);
      ++compared;
    }
  }
  EXPECT_GT(compared, N * n / 2);
  // "Report" shows the contents of block 1.
  EXPECT_DOUBLE_EQ(report.value(4 + unknown, 5 + si).number(), content(unknown, si));
  EXPECT_DOUBLE_EQ(laAfter, content(unknown, la));
}

// A session whose QC glass was measured only at its start: the analyses after
// it take its factor, their drift beyond it not corrected. The run opens the
// window without a box (the notes of the run name the analyses outside the QC
// analyses, the save names them in a notice); a reopened result's window says
// so once when it opens (which elements, which span). Its "All" box switches
// the drift correction of every element at once. (The plain batches of the
// other tests, QC through the session, reopen without it: a box their scripts
// do not answer would fail them.)
TEST_F(CalibrationRun, QCAnalysesAtTheStartAreSaidAndAllSwitchesEveryElementsDrift) {
  samplegen::Options o;
  o.analyses = 30;
  o.outDir = raw_;
  o.qcAtStart = true;
  batch = samplegen::generateBatch(o);
  runToCalibrationWindow();
  for (const auto& b : ui::app().headless().shown())
    EXPECT_EQ(b.request.prompt.find("span analyses"), std::string::npos) << b.request.prompt;
  std::string noted;
  for (const std::string& note : frame::runNotes()) noted += note + "\n";
  EXPECT_NE(noted.find("Analyses outside the QC analyses (LA25003 to LA25005): LA25001 and LA25002 before them, "
                       "analyses 6 to 30 (LA25006 to LA25030) after them"),
            std::string::npos)
      << noted;
  const std::string noisy = noted;
  ASSERT_EQ(script("menu CaliFigure Report > SaveCalData\n"), -1);
  const fs::path file = laserOut() / (run().RunName + "_DataSummary.xlsx");
  ASSERT_TRUE(fs::exists(file));
  restart();
  save("CEV", "English");
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 \"" +
                   file.filename().string() + "\"\nclick ChangeCalibratedData.Command1\nwait ChooseIntegral\n"
                   "answer OK\nmenu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"),
            -1);
  int notices = 0;
  std::string text;
  for (const auto& b : ui::app().headless().shown())
    if (b.request.prompt.find("span analyses") != std::string::npos) ++notices, text = b.request.prompt;
  ASSERT_EQ(notices, 1);
  // BCR-2G is analyses 3 to 5 of 30: some 4 minutes of the session's 58.
  EXPECT_NE(text.find("span analyses 3 to 5 of 30 (7 % of the session's time)"), std::string::npos) << text;
  for (const char* element : {"Si29", "Zn66", "Fe57", "La139"})
    EXPECT_NE(text.find(element), std::string::npos) << element << ": " << text;

  sheet::Sheet& calc = *run().ExcelBook->sheet("Calculation");
  const int flags = static_cast<int>(variantNumber(run().CalcDriftRow)) + 1;
  const auto allOff = [&] {
    for (int c = 5; c <= n + 4; ++c)
      if (calc.value(flags, c) != Value("NoQC")) return false;
    return true;
  };
  const auto allOn = [&] {
    for (int c = 5; c <= n + 4; ++c)
      if (!calc.value(flags, c).isEmpty()) return false;
    return true;
  };
  // Every element's drift corrected at first, but an element the run named as
  // too noisy in the QC glass (its flag as the window sets it, "NoQC").
  for (int c = 5; c <= n + 4; ++c) {
    const std::string ch = calc.text(1, c) + calc.text(2, c);
    EXPECT_EQ(calc.value(flags, c) == Value("NoQC"), noisy.find(ch + ": drift not corrected") != std::string::npos)
        << ch;
  }
  // "All" ticked gives every element the shown element's switch, on.
  ASSERT_EQ(script("check CaliFigure.TDCor 1\nclick CaliFigure.TDCorAll\nclick CaliFigure.TDCorAll\n"), -1);
  ASSERT_TRUE(allOn());
  // Off for the element shown, then "All": off for every element.
  ASSERT_EQ(script("click CaliFigure.TDCor\n"), -1);
  EXPECT_FALSE(allOn());
  EXPECT_FALSE(allOff());
  ASSERT_EQ(script("click CaliFigure.TDCorAll\n"), -1);
  EXPECT_TRUE(allOff());
  // With "All" ticked the switch turns every element's correction on again.
  ASSERT_EQ(script("click CaliFigure.TDCor\n"), -1);
  EXPECT_TRUE(allOn());
}

TEST_F(CalibrationRun, InternalStandardNormalisationRecoversTheTruth) {
  batch = generate(30);
  runToCalibrationWindow();
  const int is = channel("Si", 29);
  ASSERT_EQ(script("pick CaliFigure.ElementName " + label(is) + "\n"
                   "click CaliFigure.ChooseNIS\n" +
                   typeContents(is, [](const auto&) { return true; }) +
                   "answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
                   "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n"),
            -1);
  const auto deviations = medianDeviations(is);
  EXPECT_GE(deviations.size(), 15u);
  for (const auto& [a, dev] : deviations) {
    SCOPED_TRACE(batch.analyses[a - 1].name + " " + batch.analyses[a - 1].sample);
    EXPECT_LT(std::abs(dev), 0.02);
  }
}

TEST_F(CalibrationRun, NormalisationToTheTotalWithANormalisingElement) {
  batch = generate(30);
  runToCalibrationWindow();
  const int si = channel("Si", 29);
  // Without a normalising element the glasses' different ablation yields bias
  // the sensitivities: the contents are off by several per cent.
  const auto without = medianDeviations(si);
  ASSERT_EQ(script("pick CaliFigure.ElementName " + label(si) + "\nclick CaliFigure.ChooseNIS\n"
                   "check CaliFigure.ChooseNIS.Caption \"Selecting normalizing element/" + label(si) + "\"\n"),
            -1);
  const auto with = medianDeviations(si);
  double worstWithout = 0;
  for (const auto& [a, dev] : without) worstWithout = std::max(worstWithout, std::abs(dev));
  EXPECT_GT(worstWithout, 0.03);
  EXPECT_GE(with.size(), 15u);
  for (const auto& [a, dev] : with) {
    SCOPED_TRACE(batch.analyses[a - 1].name + " " + batch.analyses[a - 1].sample);
    EXPECT_LT(std::abs(dev), 0.02);
  }
}

// "Delete isotope" takes an isotope out of the calibration and out of the
// total of 100 %: its contents, uncertainties and detection limits are empty
// in every analysis, under the reason in the unit row of each block, never 0;
// every other content of an analysis moves by the share the deleted compounds
// held of its clean total (N / (N - SrO - BaO), N the total it is normalised
// to). "Add isotope" gives "Report" and "ElementSummary" back cell for cell.
TEST_F(CalibrationRun, DeletedIsotopesAreEmptyWithTheirReasonAndComeBackWhole) {
  batch = generate(14);
  runToCalibrationWindow();
  const int sr = channel("Sr", 88), ba = channel("Ba", 137);
  ASSERT_GE(sr, 0);
  ASSERT_GE(ba, 0);
  ASSERT_EQ(script("pick CaliFigure.ElementName Si29\nclick CaliFigure.ChooseNIS\n"), -1);
  using Cells = std::map<std::pair<int, int>, Value>;
  const auto cellsOf = [&](const char* name) {
    sheet::Sheet& s = sheetOf(name);
    Cells out;
    const sheet::CellRect used = s.usedRange();
    for (int r = 1; r <= used.row2; ++r)
      for (int c = 1; c <= used.col2; ++c) out[{r, c}] = s.value(r, c);
    return out;
  };
  const Cells cleanReport = cellsOf("Report"), cleanSummary = cellsOf("ElementSummary");
  sheet::Sheet& report = sheetOf("Report");
  sheet::Sheet& es = sheetOf("ElementSummary");
  const int B = N + 4;  // the rows of a block of "Report": title, channel, unit, the analyses
  // The share of an analysis' clean total that a channel's compound holds (wt%).
  const auto compound = [&](int a, int k) {
    const double v = cleanReport.at({4 + a, 5 + k}).number();
    return es.text(8, 5 + k) == "Trace" ? v * es.value(9, 5 + k).number() / 10000 : v;
  };
  const auto expectDeleted = [&](const std::vector<int>& deleted) {
    for (const int k : deleted)
      for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(report.text(4 + b * B, 5 + k), results::kDeletedFromCalibration) << label(k) << " block " << b;
        for (int a = 1; a <= N; ++a) {
          const Value v = report.value(4 + a + b * B, 5 + k);
          EXPECT_TRUE(v.isText() && v.text().empty()) << label(k) << " block " << b << " analysis " << a;
        }
      }
    // The others scaled by the analysis' factor, the deleted compounds out of its total.
    int compared = 0;
    for (int a = 1; a <= N; ++a) {
      const double total = sheetOf("Information").value(frame::analysisRow(a), frame::analysis_columns::kNormalizedTo).number();
      double out = 0;
      for (const int k : deleted) out += compound(a, k);
      const double factor = total / (total - out);
      ASSERT_GT(out, 0);
      for (int k = 0; k < n; ++k) {
        if (std::find(deleted.begin(), deleted.end(), k) != deleted.end()) continue;
        const Value was = cleanReport.at({4 + a, 5 + k}), now = report.value(4 + a, 5 + k);
        if (!was.isNumber() || was.number() == 0) continue;
        ASSERT_TRUE(now.isNumber()) << batch.analyses[a - 1].name << " " << label(k);
        EXPECT_NEAR(now.number() / was.number(), factor, 1e-9) << batch.analyses[a - 1].name << " " << label(k);
        ++compared;
      }
    }
    EXPECT_GT(compared, N * (n - 2) / 2);
  };
  ASSERT_EQ(script("pick CaliFigure.ElementName " + label(sr) + "\nmenu CaliFigure TRAAnalysis > DeleteEle\n"
                   "check CaliFigure.DeleteEle.Caption \"Add isotope\"\n"),
            -1);
  expectDeleted({sr});
  ASSERT_EQ(script("pick CaliFigure.ElementName " + label(ba) + "\nmenu CaliFigure TRAAnalysis > DeleteEle\n"), -1);
  expectDeleted({sr, ba});
  // Added back in the other order: everything as it was.
  ASSERT_EQ(script("menu CaliFigure TRAAnalysis > DeleteEle\npick CaliFigure.ElementName " + label(sr) +
                   "\nmenu CaliFigure TRAAnalysis > DeleteEle\ncheck CaliFigure.DeleteEle.Caption \"Delete isotope\"\n"),
            -1);
  for (const auto& [sheetName, clean] : {std::pair<const char*, const Cells*>{"Report", &cleanReport},
                                         {"ElementSummary", &cleanSummary}}) {
    const Cells now = cellsOf(sheetName);
    EXPECT_EQ(now.size(), clean->size()) << sheetName;
    int differing = 0;
    for (const auto& [at, v] : *clean)
      if (!(now.count(at) && now.at(at) == v) && ++differing <= 5)
        ADD_FAILURE() << sheetName << " R" << at.first << "C" << at.second << ": " << variantText(v) << " -> "
                      << (now.count(at) ? variantText(now.at(at)) : std::string("(none)"));
    EXPECT_EQ(differing, 0) << sheetName;
  }
}

TEST_F(CalibrationRun, ASavedResultComesBackWithItsChoices) {
  batch = generate(14);
  runToCalibrationWindow();
  const int ca = channel("Ca", 43);
  ASSERT_EQ(script("pick CaliFigure.ElementName " + label(ca) + "\nclick CaliFigure.ChooseNIS\n" +
                   typeContents(ca, [](const auto& t) { return t.role == "Unknown"; }) +
                   "answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
                   "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n"
                   "cell Information!H103 7.5\n"
                   "menu CaliFigure Report > SaveCalData\n"),
            -1);
  const fs::path file = laserOut() / (run().RunName + "_DataSummary.xlsx");
  ASSERT_TRUE(fs::exists(file));
  // A drift-only result of the same workbook.
  {
    sheet::Application spare;
    sheet::Workbook& wb = sheet::openWorkbook(spare, file.string());
    wb.sheet("Information")->setValue(16, 6, Value("TDCorr"));
    sheet::saveWorkbook(wb, (laserOut() / "Drift_DataSummary.xlsx").string());
  }

  // The laser result: the signal selection window, then the calibration window
  // with the stored strategy, element and contents.
  restart();
  save("CEV", "English");
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 \"" +
                   file.filename().string() + "\"\nclick ChangeCalibratedData.Command1\nwait ChooseIntegral\n"
                   "menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"
                   "check CaliFigure.ESISData.Checked 1\ncheck CaliFigure.AYCFData.Checked 0\n"
                   "check CaliFigure.ChooseNIS 1\n"
                   "answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
                   "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n"),
            -1);
  EXPECT_EQ(sheetOf("Information").value(103, 8), Value(7.5));
  EXPECT_EQ(sheetOf("Information").text(16, 9), std::to_string(batch.analyses.size()));
  EXPECT_FALSE(signalwindow::ChooseIntegral().visible());

  // The drift-only result: the calibration window itself; F16 keeps its marker.
  restart();
  save("CEV", "English");
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 Drift_DataSummary.xlsx\n"
                   "click ChangeCalibratedData.Command1\nwait CaliFigure\n"
                   "check CaliFigure.ESISData.Checked 1\n"
                   // The QC's content typed above is not its own: every element of it comes out
                   // far from its values by one factor, which the internal standard's content explains.
                   "default OK \"BCR-2G (QC), every element reads about\"\n"
                   // ... and its contents add up to more than the whole sample.
                   "default OK \"Contents beyond the whole sample\"\n"
                   "default OK \"Some elements of QC (LA25003, \"\n"
                   // ... each of its analyses too.
                   "default OK \"each analysis by itself\"\n"
                   "answer Yes \"Do you want to save the results? \"\nclose CaliFigure\n"),
            0);
  sheet::Application reader;
  sheet::Workbook& saved = sheet::openWorkbook(reader, (laserOut() / "Drift_DataSummary.xlsx").string());
  EXPECT_EQ(saved.sheet("Information")->text(16, 6), "TDCorr");
  EXPECT_EQ(saved.sheet("Information")->value(103, 8), Value(7.5));
  EXPECT_EQ(saved.sheet("CaliFigure")->visibility(), sheet::Visibility::VeryHidden);
  // The Report names it once for every element, with the factor found / reference and its cause: of its two
  // analyses, the one with the content typed reads 7.5 wt% over BCR-2G's 50460 µg/g of Ca in every element.
  sheet::Sheet& report = *saved.sheet("Report");
  int heading = 0;
  for (int r = 1; r <= report.usedRange().row2 && heading == 0; ++r)
    if (report.text(r, 2) == results::ReferenceCheckHeading()) heading = r;
  ASSERT_GT(heading, 0);
  bool named = false;
  for (int r = heading + 1; r <= report.usedRange().row2; ++r) {
    EXPECT_NE(report.text(r, 3), "Ca43") << "the element the factor explains, listed by itself";
    if (report.text(r, 2) == "BCR-2G (QC)" && report.text(r, 3) == "every element") {
      named = true;
      EXPECT_NEAR(report.value(r, 6).number(), (75000.0 / 50460 + 1) / 2, 0.03);
      EXPECT_NE(report.text(r, 7).find("the internal standard Ca43 does not fit BCR-2G: its content given in "
                                       "\"Information\" (column H) reads 7.5 wt%"),
                std::string::npos)
          << report.text(r, 7);
    }
  }
  EXPECT_TRUE(named);
}


// Deleting the raw-data sheets in administrator mode: the values of
// "Calculation" stay what they were, a later internal standard still
// renormalises every block, no formula reads a deleted sheet, the run keeps
// its name, and only the analysis sheets go.
TEST_F(CalibrationRun, DeletingTheRawDataSheets) {
  using namespace std::chrono;
  shell::SetAdminDateSource([] { return 2026y / March / 5d; });
  batch = generate(12);
  save("CEV", "English");
  shell::SaveAdminCode("qrs2024");
  runToCalibrationWindow();
  const int si = channel("Si", 29), ca = channel("Ca", 43);
  ASSERT_EQ(script("pick CaliFigure.ElementName " + label(si) + "\nclick CaliFigure.ChooseNIS\n"), -1);
  RunState& rs = run();
  const std::string runName = rs.RunName;
  sheet::Sheet& calc = sheetOf("Calculation");
  const int BO = N + 4;
  // A value of a block; NaN where the cell holds no number.
  const auto block = [&](int k, int a, int c) {
    const Value v = calc.value(4 + k * BO + a - 1, 5 + c);
    return v.isNumber() ? v.number() : NAN;
  };
  std::vector<std::vector<std::vector<double>>> before(3, std::vector<std::vector<double>>(N + 1, std::vector<double>(n)));
  for (int k = 0; k < 3; ++k)
    for (int a = 1; a <= N; ++a)
      for (int c = 0; c < n; ++c) before[k][a][c] = block(k, a, c);
  std::vector<double> contents;
  for (int a = 1; a <= N; ++a) contents.push_back(content(a, 20));
  // A name of the list that is one of the workbook's own sheets is never deleted.
  sheetOf("Information").setValue(101 + N, 1, Value("Report"));

  // Administrator mode with the level-one code, then the item; No changes nothing.
  ASSERT_EQ(script("menu CaliFigure Help > Admin\n"
                   "set ConfirmAdminstrator.AdminPassword qrs20245\n"
                   "click ConfirmAdminstrator.ConfirmPassword\n"
                   "check CaliFigure.Deletesheets.Visible 1\n"
                   "answer No \"Do you want to delete the rawdata sheets?\"\n"
                   "menu CaliFigure TRAAnalysis > Deletesheets\n"),
            -1);
  ASSERT_NE(rs.ExcelBook->sheet(batch.analyses[0].name), nullptr);
  ASSERT_EQ(script("answer Yes \"Do you want to delete the rawdata sheets?\"\n"
                   "answer Yes\n"
                   "menu CaliFigure TRAAnalysis > Deletesheets\n"),
            -1);
  const auto& last = ui::app().headless().shown().back().request.prompt;
  EXPECT_NE(last.find("These 12 analysis sheets will be deleted"), std::string::npos) << last;
  EXPECT_NE(last.find(batch.analyses[0].name), std::string::npos);
  for (const auto& t : batch.analyses) EXPECT_EQ(rs.ExcelBook->sheet(t.name), nullptr) << t.name;
  for (const char* core : {"Information", "Calculation", "R.V.", "Calibration", "Report", "ElementSummary",
                           "SignalSelection", "ForFigure", "Figures", "CaliFigure"})
    EXPECT_NE(rs.ExcelBook->sheet(core), nullptr) << core;
  EXPECT_EQ(sheetOf("Information").text(17, 5), runName);
  EXPECT_EQ(sheetOf("Information").text(17, 8), "DELRaw");
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "Report");
  for (const char* bar : {"BKStart", "BKEnd", "SignalStart", "SignalEnd", "InteTime", "SHElement"})
    EXPECT_FALSE(signalwindow::ChooseIntegral().control(bar).enabled()) << bar;

  // The values and contents stay.
  for (int k = 0; k < 3; ++k)
    for (int a = 1; a <= N; ++a)
      for (int c = 0; c < n; ++c)
        if (std::isnan(before[k][a][c]))
          EXPECT_TRUE(std::isnan(block(k, a, c)));
        else
          EXPECT_NEAR(block(k, a, c), before[k][a][c], 1e-12 * std::abs(before[k][a][c]));
  for (int a = 1; a <= N; ++a) EXPECT_NEAR(content(a, 20), contents[a - 1], 1e-9 * std::abs(contents[a - 1]));
  // No formula of any sheet reads a deleted one.
  for (int i = 0; i < rs.ExcelBook->sheetCount(); ++i) {
    sheet::Sheet& s = rs.ExcelBook->sheetAt(i);
    const sheet::CellRect u = s.usedRange();
    for (int r = u.row1; r <= u.row2 && u.rows() > 0; ++r)
      for (int c = u.col1; c <= u.col2; ++c) {
        if (!s.hasFormula(r, c)) continue;
        const std::string f = s.formula(r, c);
        for (const auto& t : batch.analyses)
          ASSERT_EQ(f.find(t.name + "!"), std::string::npos) << s.name() << " R" << r << "C" << c << " " << f;
        ASSERT_EQ(f.find("#REF!"), std::string::npos) << s.name() << " R" << r << "C" << c << " " << f;
      }
  }

  // Another internal standard renormalises every block by its signal ratio.
  ASSERT_EQ(script("click CaliFigure.ChooseNIS\npick CaliFigure.ElementName " + label(ca) +
                   "\nclick CaliFigure.ChooseNIS\n"),
            -1);
  for (int k = 0; k < 3; ++k)
    for (int a = 1; a <= N; ++a)
      for (int c = 0; c < n; ++c) {
        const double want = before[k][a][c] / before[0][a][ca];
        if (std::isfinite(want)) {
          EXPECT_NEAR(block(k, a, c), want, 1e-12 * std::abs(want)) << k << " " << a << " " << c;
        }
      }

  // A second use finds nothing to delete and says so.
  ASSERT_EQ(script("answer Yes \"Do you want to delete the rawdata sheets?\"\n"
                   "answer OK \"There are no raw-data sheets to delete: they were deleted before.\"\n"
                   "menu CaliFigure TRAAnalysis > Deletesheets\n"),
            -1);
  shell::SetAdminDateSource(nullptr);
}

// The roads of the calibration window that once saved a wrong number without a
// word: each row drives a run of a generated batch to the window, takes the
// road and checks that the result is right or the window says why not.
TEST_F(CalibrationRun, NoSilentWrongResultOnTheCalibrationRoad) {
  using namespace std::chrono;
  struct Case {
    const char* name;
    std::function<void()> road;
  };
  const auto lastBox = [] { return ui::app().headless().shown().back().request.prompt; };
  const auto standards = [this](bool withRef) {
    std::set<int> out;
    for (int a = 1; a <= N; ++a)
      if ((batch.analyses[a - 1].role == "Unknown") != withRef) out.insert(a);
    return out;
  };
  const std::vector<Case> cases = {
      {"internal-standard normalisation refused while analyses lack a content",
       [&] {
         batch = generate(14);
         runToCalibrationWindow();
         const int ca = channel("Ca", 43);
         ASSERT_EQ(script("pick CaliFigure.ElementName " + label(ca) + "\nclick CaliFigure.ChooseNIS\n"
                          "answer OK\nmenu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n"
                          "check CaliFigure.ESISData.Checked 0\ncheck CaliFigure.AYCFData.Checked 1\n"
                          "check CaliFigure.ChooseNIS.Caption \"Selecting normalizing element/" + label(ca) + "\"\n"),
                   -1);
         const std::string box = lastBox();
         EXPECT_NE(box.find("\"Information\", column H"), std::string::npos) << box;
         for (int a : standards(false)) {
           EXPECT_NE(box.find(batch.analyses[a - 1].name), std::string::npos) << box;
           EXPECT_NE(box.find("row " + std::to_string(100 + a)), std::string::npos) << box;
         }
         EXPECT_EQ(sheetOf("Information").text(16, 5), "MCF Data");
         EXPECT_EQ(sheetOf("ElementSummary").text(10, 4), "AYCF");
         EXPECT_EQ(frame::spreadsheetView().activeSheet, "Information");
         // With the contents typed the strategy applies.
         ASSERT_EQ(script(typeContents(ca, [](const auto& t) { return t.role == "Unknown"; }) +
                          "answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
                          "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n"
                          "check CaliFigure.ESISData.Checked 1\n"),
                   -1);
         EXPECT_EQ(sheetOf("Information").text(16, 5), "IS Data");
         for (int a : standards(false)) EXPECT_GT(content(a, channel("La", 139)), 0) << a;
       }},
      {"the strategy menu's mark shows the strategy in force",
       [&] {
         batch = generate(7);
         runToCalibrationWindow();
         ASSERT_EQ(script("answer OK \"Please Choose Internal Standard Element!\"\n"
                          "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n"
                          "check CaliFigure.ESISData.Checked 0\ncheck CaliFigure.AYCFData.Checked 1\n"
                          "pick CaliFigure.ElementName " + label(channel("Si", 29)) + "\nclick CaliFigure.ChooseNIS\n"
                          "check CaliFigure.AYCFData.Checked 1\n"),
                   -1);
         EXPECT_EQ(sheetOf("Information").text(16, 5), "MCF Data");
         EXPECT_EQ(run().CalibrationStrategy, CalibrationStrategy::AllComponents);
       }},
      {"the total of a carbonate counts calcium once, and the Report says which isotope",
       [&] {
         samplegen::Options o;
         o.analyses = 30;
         o.outDir = raw_;
         o.kind = samplegen::Kind::Carbonate;
         batch = samplegen::generateBatch(o);
         runToCalibrationWindow("Carbonate", "NIST-612");
         const int ca43 = channel("Ca", 43), ca44 = channel("Ca", 44);
         ASSERT_GE(ca44, 0);
         ASSERT_EQ(script("menu CaliFigure ModelComponent > Carbonate\n"
                          "pick CaliFigure.ElementName " + label(ca43) + "\nclick CaliFigure.ChooseNIS\n"),
                   -1);
         const auto once = medianDeviations(ca43, {ca44}, "Unknown", 1.0);
         EXPECT_GE(once.size(), 10u);
         // (A carbonate spot's eleven or so trace elements at a few counts per
         // reading: each spot within 2.5 %.)
         for (const auto& [a, dev] : once) EXPECT_LT(std::abs(dev), 0.025) << batch.analyses[a - 1].name;
         sheet::Sheet& report = sheetOf("Report");
         int row = 0;
         for (int r = 1; r <= report.usedRange().row2 && !row; ++r)
           if (report.text(r, 1) == "In the total (one isotope per element)") row = r;
         ASSERT_GT(row, 0);
         EXPECT_EQ(report.text(row, 5 + ca43), "yes");
         EXPECT_EQ(report.text(row, 5 + ca44), "no");
         // The analyst keeps 44Ca instead: it takes 43Ca's place in the total.
         ASSERT_EQ(script("pick CaliFigure.ElementName " + label(ca43) + "\nmenu CaliFigure TRAAnalysis > DeleteEle\n"),
                   -1);
         EXPECT_EQ(report.text(row, 5 + ca43), "no");
         EXPECT_EQ(report.text(row, 5 + ca44), "yes");
       }},
      {"the grand-average background boxes of an element run, which pools no background",
       [&] {
         batch = generate(7);
         runToCalibrationWindow();
         ASSERT_EQ(script("menu CaliFigure TRAAnalysis > ShowChooseInte\nwait ChooseIntegral\n"
                          "check ChooseIntegral.GrandAveBK.Enabled 0\ncheck ChooseIntegral.AllSamABG.Enabled 0\n"),
                   -1);
       }},
      {"an analysis picked after the raw-data sheets are gone",
       [&] {
         shell::SetAdminDateSource([] { return 2026y / March / 5d; });
         batch = generate(7);
         save("CEV", "English");
         shell::SaveAdminCode("qrs2024");
         runToCalibrationWindow();
         ASSERT_EQ(script("menu CaliFigure Help > Admin\nset ConfirmAdminstrator.AdminPassword qrs20245\n"
                          "click ConfirmAdminstrator.ConfirmPassword\n"
                          "answer Yes \"Do you want to delete the rawdata sheets?\"\nanswer Yes\n"
                          "menu CaliFigure TRAAnalysis > Deletesheets\n"
                          "menu CaliFigure TRAAnalysis > ShowChooseInte\nwait ChooseIntegral\n"
                          "check ChooseIntegral.Analyses.Enabled 0\ncheck ChooseIntegral.ChangPage.Enabled 0\n"),
                   -1);
         shell::SetAdminDateSource(nullptr);
         // Reached in code all the same, the pick shows no signal and fails nothing.
         ui::Window& w = signalwindow::ChooseIntegral();
         w.get<ui::ComboBox>("Analyses").setListIndex(2);
         EXPECT_NO_THROW(navigation::SelectAnalysis(w));
       }},
      {"contents beyond the QC analyses, negative or below detection are marked in the Report",
       [&] {
         batch = generate(14);
         runToCalibrationWindow();
         std::vector<int> qc;
         for (int a = 1; a <= N; ++a)
           if (batch.analyses[a - 1].sample == "BCR-2G") qc.push_back(a);
         ASSERT_GE(qc.size(), 2u);
         ASSERT_GT(qc.front(), 1);
         ASSERT_LT(qc.back(), N);
         sheet::Sheet& report = sheetOf("Report");
         for (int a = 1; a <= N; ++a) {
           const bool outside = a < qc.front() || a > qc.back();
           EXPECT_EQ(report.text(4 + a, 4).find("(outside the QCs)") != std::string::npos, outside)
               << batch.analyses[a - 1].name << " \"" << report.text(4 + a, 4) << "\"";
         }
         // Every content cell lies under the marks of negative and of below-detection values.
         int marks = 0;
         for (const auto& cf : report.decor().conditionalFormats)
           if (cf.type == sheet::CfType::Expression && !cf.ranges.empty() &&
               cf.ranges[0] == (sheet::CellRect{5, 5, 4 + N, 4 + n}))
             ++marks;
         EXPECT_EQ(marks, 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    c.road();
  }
}

// Every road through the strategy boxes after internal-standard normalisation
// with typed contents ends in a strategy that computes, or in a message: the
// saved result's strategy cells agree with the box, and no analysis is saved
// with contents of 0 and a detection limit of 0. An analysis whose content is
// emptied in the sheet shows #N/A, marked in the Report.
TEST_F(CalibrationRun, EveryRoadThroughTheStrategyBoxesComputesOrSaysSo) {
  struct Road {
    const char* name;
    std::function<std::string(int firstUnknown)> lines;  // after ISN with the unknowns' Ca43 typed
    bool ticked;                                          // the box at the end
    const char* tag;                                      // the strategy in force
    const char* says;                                     // part of the last message ("" none)
    bool firstUnknownMarked;
  };
  const std::vector<Road> roads = {
      {"the box cleared and ticked again, Yes to replacing the typed contents",
       [](int) { return "answer OK\nclick CaliFigure.ChooseNIS\nanswer Yes\nclick CaliFigure.ChooseNIS\n"; }, true,
       "MCF Data", "normalised to the analysis total again", false},
      {"a typed content emptied in the sheet",
       [](int a) { return "cell Information!H" + std::to_string(100 + a) + " \"\"\n"; }, true, "IS Data", "", true},
      {"the box cleared while internal-standard normalisation is in force",
       [](int) { return "answer OK\nclick CaliFigure.ChooseNIS\n"; }, false, "MCF Data",
       "internal-standard normalisation has no element now", false},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    restart();
    typed.clear();
    for (const auto& e : fs::directory_iterator(laserOut())) fs::remove(e.path());  // the road before's result
    batch = generate(14);
    runToCalibrationWindow();
    const int ca = channel("Ca", 43);
    const auto unknown = [](const samplegen::AnalysisTruth& t) { return t.role == "Unknown"; };
    int first = 0;
    for (int a = 1; a <= N && !first; ++a)
      if (unknown(batch.analyses[a - 1])) first = a;
    const std::size_t boxesBefore = ui::app().headless().shown().size();
    ASSERT_EQ(script("pick CaliFigure.ElementName " + label(ca) + "\nclick CaliFigure.ChooseNIS\n" +
                     typeContents(ca, unknown) +
                     "answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
                     "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n" + road.lines(first) +
                     "check CaliFigure.ChooseNIS " + (road.ticked ? "1" : "0") + "\n" +
                     "check CaliFigure.ESISData.Checked " + (road.tag == std::string("IS Data") ? "1" : "0") +
                     "\nmenu CaliFigure Report > SaveCalData\n"),
              -1);
    const auto& shown = ui::app().headless().shown();
    bool said = false;
    for (std::size_t i = boxesBefore; i < shown.size(); ++i)
      said = said || (*road.says && shown[i].request.prompt.find(road.says) != std::string::npos);
    EXPECT_EQ(said, *road.says != '\0');

    sheet::Application reader;
    sheet::Workbook& saved =
        sheet::openWorkbook(reader, (laserOut() / (run().RunName + "_DataSummary.xlsx")).string());
    sheet::Sheet& info = *saved.sheet("Information");
    sheet::Sheet& report = *saved.sheet("Report");
    EXPECT_EQ(info.text(16, 5), road.tag);
    EXPECT_EQ(saved.sheet("ElementSummary")->text(10, 4), road.tag == std::string("IS Data") ? "ESIS" : "AYCF");
    EXPECT_EQ(info.text(50, 2), road.ticked ? label(ca) : "");
    const int BO = N + 4;
    for (int a = 1; a <= N; ++a) {
      SCOPED_TRACE(batch.analyses[a - 1].name);
      const bool marked = road.firstUnknownMarked && a == first;
      EXPECT_EQ(report.text(4 + a, 4).find("(no internal-standard content)") != std::string::npos, marked)
          << report.text(4 + a, 4);
      int positive = 0, errors = 0, detectable = 0;
      for (int k = 0; k < n; ++k) {
        const Value c = report.value(4 + a, 5 + k), lod = report.value(4 + a + 2 * BO, 5 + k);
        positive += c.isNumber() && c.number() > 0;
        errors += c.isError() && lod.isError();
        detectable += lod.isNumber() && lod.number() > 0;
      }
      if (marked) {
        EXPECT_EQ(errors, n);
      } else {
        EXPECT_GT(positive, n / 2);
        EXPECT_GT(detectable, n / 2);
      }
    }
  }
}

// Administrator mode with the built-in code: "Show CALIBRATION sheet" brings
// the whole sheet within the analyst's reach, so that the fit model "Normal"
// is typed where the calibration reads it (the intercepts then follow), and
// saved. "Show LASTREPORT sheet" has no sheet to show in a laser run.
TEST_F(CalibrationRun, AdministratorModeReachesTheFitModelOfTheCalibrationSheet) {
  using namespace std::chrono;
  shell::SetAdminDateSource([] { return 2026y / March / 5d; });
  batch = generate(14);
  runToCalibrationWindow();
  const int model = static_cast<int>(variantNumber(run().CaliObtainedOffsetRow));
  const int intercept = static_cast<int>(variantNumber(run().CaliInterceptRow));
  sheet::Sheet& cal = sheetOf("Calibration");
  ASSERT_EQ(cal.text(model, 1), "I0");
  const auto intercepts = [&] {
    int nonzero = 0;
    for (int k = 0; k < n; ++k) nonzero += cal.value(intercept, 5 + k).isNumber() && cal.value(intercept, 5 + k).number() != 0;
    return nonzero;
  };
  EXPECT_EQ(intercepts(), 0);
  const std::string cell = "cell Calibration!A" + std::to_string(model) + " Normal\n";
  EXPECT_EQ(script("check CaliFigure.SHLRSheet.Enabled 0\n"), -1);
  EXPECT_EQ(script(cell), 2);  // the sheet is hidden
  ASSERT_EQ(script("menu CaliFigure Help > Admin\n"
                   "set ConfirmAdminstrator.AdminPassword abc12345\n"
                   "click ConfirmAdminstrator.ConfirmPassword\n"
                   "check CaliFigure.Admin.Checked 1\n"
                   "menu CaliFigure DisplayREECalRep > SHCiSheet\n" + cell +
                   "menu CaliFigure DisplayREECalRep > SHCiSheet\n"
                   "menu CaliFigure Report > SaveCalData\n"),
            -1);
  shell::SetAdminDateSource(nullptr);
  EXPECT_GT(intercepts(), n / 2);
  sheet::Application reader;
  sheet::Workbook& saved =
      sheet::openWorkbook(reader, (laserOut() / (run().RunName + "_DataSummary.xlsx")).string());
  EXPECT_EQ(saved.sheet("Calibration")->text(model, 1), "Normal");
  EXPECT_EQ(saved.sheet("Calibration")->visibility(), sheet::Visibility::VeryHidden);
}

// An element run of a Neptune calibrates as every element run: the window
// opens with "MRMC-AYC Calibration" and the normalising box free, and the
// analyst's normalising element is saved with the result.
TEST_F(CalibrationRun, ANeptuneElementRunNormalisesAsEveryElementRun) {
  batch = generate(12);
  for (const auto& t : batch.analyses)
    fs::copy_file(raw_ / (t.name + ".D") / (t.name + ".csv"), raw_ / (t.name + ".exp"));
  runToCalibrationWindow("Silicate", "BCR-2G", "", "Neptune");
  ASSERT_EQ(script("check CaliFigure.AYCFData.Checked 1\ncheck CaliFigure.ChooseNIS.Enabled 1\n"
                   "pick CaliFigure.ElementName " + label(channel("Si", 29)) + "\nclick CaliFigure.ChooseNIS\n"
                   "check CaliFigure.ChooseNIS 1\nmenu CaliFigure Report > SaveCalData\n"),
            -1);
  sheet::Application reader;
  sheet::Workbook& saved =
      sheet::openWorkbook(reader, (laserOut() / (run().RunName + "_DataSummary.xlsx")).string());
  EXPECT_EQ(saved.sheet("Information")->text(16, 5), "MCF Data");
  EXPECT_EQ(saved.sheet("ElementSummary")->text(10, 4), "AYCF");
  EXPECT_EQ(saved.sheet("Information")->text(50, 2), label(channel("Si", 29)));
}

// The script's "cell" types as the workbook window takes typing, and only
// where the analyst can reach the cell.
TEST_F(CalibrationRun, TypingIntoTheWorkbookAsItsWindowTakesIt) {
  batch = generate(7);
  runToCalibrationWindow();
  sheet::Sheet& info = sheetOf("Information");
  ASSERT_EQ(script("cell Information!H103 7.25\ncell Information!M103 =1+1\ncell Information!M104 \"\"\n"), -1);
  EXPECT_EQ(info.value(103, 8), Value(7.25));
  EXPECT_EQ(info.value(103, 9), Value(72500.0));  // its dependent cell
  EXPECT_EQ(info.value(103, 13), Value("=1+1"));  // a formula is not typed in
  EXPECT_TRUE(info.value(104, 13).isEmpty());
  const std::pair<std::string, std::string> refused[] = {
      {"cell Calculation!E4 1", "the sheet \"Calculation\" is hidden"},
      {"cell Information!E16 \"IS Data\"", "lies outside the part of the sheet \"Information\""},
      {"cell Nowhere!A1 1", "has no sheet \"Nowhere\""},
  };
  for (const auto& [line, why] : refused) {
    EXPECT_EQ(script(line + "\n"), 2) << line;
    ASSERT_FALSE(ui::app().headless().failures().empty());
    EXPECT_NE(ui::app().headless().failures().back().find(why), std::string::npos)
        << ui::app().headless().failures().back();
  }
  EXPECT_EQ(info.text(16, 5), "MCF Data");
}

// The two result windows of a laser run take turns, each with its sheet.
TEST_F(CalibrationRun, TheTwoResultWindowsTakeTurns) {
  batch = generate(7);
  runToCalibrationWindow();
  ui::Window& signal = signalwindow::ChooseIntegral();
  ui::Window& cali = calibrationwindow::CaliFigure();
  const auto vis = [](const char* s) { return sheetOf(s).visibility(); };
  EXPECT_FALSE(signal.visible());
  EXPECT_TRUE(cali.visible());
  EXPECT_TRUE(signal.menu("ShowCaliFigure").checked());
  EXPECT_EQ(vis("SignalSelection"), sheet::Visibility::VeryHidden);
  EXPECT_EQ(vis("CaliFigure"), sheet::Visibility::Visible);
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "CaliFigure");
  const int la = channel("La", 139);
  ASSERT_EQ(script("pick CaliFigure.ElementName " + label(la) + "\nmenu CaliFigure TRAAnalysis > ShowChooseInte\n"
                   "wait ChooseIntegral\n"),
            -1);
  EXPECT_FALSE(cali.visible());
  EXPECT_EQ(signal.get<ui::ComboBox>("ElementList").listIndex(), la);
  EXPECT_EQ(vis("SignalSelection"), sheet::Visibility::Visible);
  EXPECT_EQ(vis("CaliFigure"), sheet::Visibility::VeryHidden);
  EXPECT_EQ(frame::spreadsheetView().activeSheet, "SignalSelection");
  ASSERT_EQ(script("menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"
                   "check CaliFigure.ElementName " + label(la) + "\n"),
            -1);
  EXPECT_EQ(sheetOf("CaliFigure").text(1, 1), "Calibration Figure of " + label(la));
}

}  // namespace
}  // namespace peltrix::testing
