// Zircon U-Pb and Hf batches of the sample generator driven through the whole
// laser run (import, analysis sheets with the isotope blocks, drift step with
// the calibration against 91500, ratios and ages): the calibrated results
// recover the published values of the reference zircons measured as unknowns,
// and the ages in the workbook are those of the decay equations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "app/tests/run_fixture.h"
#include "sheet/chart.h"
#include "sheet/decor.h"
#include "tests/support/zircon_sessions.h"
#include "ui/headless.h"
#include "ui/model.h"

namespace peltrix::testing {
namespace {

// A published value of the reference-data folder: the first row whose fields
// keyCol1 and keyCol2 match, its value field as a number.
double published(const std::string& file, std::size_t keyCol1, const std::string& key1, std::size_t keyCol2,
                 const std::string& key2, std::size_t valueCol) {
  std::ifstream in(samplegen::defaultDataDir() / file);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string x;
    while (std::getline(ss, x, ',')) f.push_back(x);
    if (f.size() > valueCol && f[keyCol1] == key1 && f[keyCol2] == key2) return std::stod(f[valueCol]);
  }
  ADD_FAILURE() << "no " << key1 << " " << key2 << " in " << file;
  return NAN;
}


class GeneratedIsotopeBatch : public RunTest {
 protected:
  void generateKind(samplegen::Kind kind, int n = 30, samplegen::Options o = {}) {
    o.analyses = n;
    o.outDir = raw_;
    o.kind = kind;
    batch_ = samplegen::generateBatch(o);
  }
  // The main setting window's choices of the run, up to the signal selection window.
  int runChoices(const std::string& calcChoice, const std::string& answers = "") {
    if (start() != -1) return -2;
    return script("menu WelcomeF MainFun > CalRawData\n"
                  "pick PeltrixM.DataForm Agilent\n" +
                  calcChoice +
                  "set PeltrixM.Dir1 \"" + raw_.string() +
                  "\"\n"
                  "pick PeltrixM.File1 LA25_List.xlsx\n"
                  "set PeltrixM.ICPQCIso 91500\n"
                  + answers +
                  "click PeltrixM.DataCalibration\nwait ChooseIntegral\n");
  }
  // A U-Pb run of a zircon batch: the batch has no element reference material,
  // which the heading of its empty contents says (no notice: the run asks for
  // no contents; the two ratios the table gives no U-Pb standard are a note of
  // "Report", no notice either).
  int runUPb() { return runChoices("click PeltrixM.LaserIsoAge\n", ""); }
  samplegen::Batch batch_;
};

// U-Pb: 91500 brackets GJ-1 and Plešovice; the run calibrates every ratio on
// 91500's reference ratios inside the drift step; Pb/U rises down the hole.
// The program's own intervals on sessions as zircon laboratories run them: the
// plain batch (20 s of gas blank, 40 s ablations, washout); 30-s acquisitions
// with the laser on after 6 s of gas blank until the end, common Pb on every
// grain's surface in the first second; 0.5-s readings with the laser on 26 s
// in, 50-s ablations that open at up to three times their level and one
// reading of twice its 238U within each; ablations of 20 to 60 s in one batch.
struct UPbSessionCase {
  const char* what;
  void (*set)(samplegen::Options&);
  double covered;  // the least share of its ablation a signal window covers
};
const UPbSessionCase kUPbSessions[] = {
    {"plain", [](samplegen::Options&) {}, 0.8},
    {"30-s acquisitions, surface Pb",
     [](samplegen::Options& o) {
       o.gasBlank = 6;
       o.ablationMin = o.ablationMax = 24;
       o.washout = 0;
       o.surfacePb = true;
     },
     0.8},
    {"0.5-s readings, 50-s ablations opening high, a spike", halfSecondZirconSession, 0.8},
    {"20-60 s ablations",
     [](samplegen::Options& o) {
       o.ablationMin = 20;
       o.ablationMax = 60;
     },
     0.5},
};
class UPbSession : public GeneratedIsotopeBatch, public ::testing::WithParamInterface<UPbSessionCase> {};

TEST_P(UPbSession, AgesOfGJ1AndPlesoviceAgainst91500) {
  const UPbSessionCase& c = GetParam();
  SCOPED_TRACE(c.what);
  samplegen::Options session;
  c.set(session);
  generateKind(samplegen::Kind::UPb, 30, session);
  // Zircon batches carry no element reference material, so no element QC is
  // asked for; the heading of the empty contents says that they cannot be
  // calibrated, without a notice.
  ASSERT_EQ(runUPb(), -1);
  ASSERT_EQ(run().ProDataType, ProDataType::LaserIsotopeAge);
  sheet::Sheet& es = sheetOf("ElementSummary");
  const int V = static_cast<int>(variantNumber(run().SummaryValueRow));
  const int N = run().AnalysisNum;
  const int n = run().IsotopeNum;
  const int D = run().DataColNum;
  ASSERT_EQ(N, static_cast<int>(batch_.analyses.size()));
  EXPECT_EQ(es.text(V - 3, 2), "Contents not calibrated: no element reference material was analysed in this run");
  for (int c = 5; c <= n + 4; ++c) EXPECT_EQ(es.text(V, c), "") << es.text(V - 3, c);
  // Ratio columns n+5.., age columns D+6.. (207Pb/206Pb, 207Pb/235U, 206Pb/238U), concordance D+11.
  ASSERT_EQ(es.text(V - 3, n + 6), "207Pb/235U");
  ASSERT_EQ(es.text(V - 3, n + 7), "206Pb/238U");
  ASSERT_EQ(es.text(V - 3, D + 6), "207Pb/206Pb");
  ASSERT_EQ(es.text(V - 3, D + 8), "206Pb/238U");
  ASSERT_EQ(es.text(V - 2, D + 11), "Concordance");

  const double l238 = published("isotope-constants.csv", 0, "decay constant", 1, "lambda 238U", 2);
  const double l235 = published("isotope-constants.csv", 0, "decay constant", 1, "lambda 235U", 2);
  std::map<std::string, std::vector<double>> age68, age76, ratio76;
  int unknowns = 0;
  for (int a = 1; a <= N; ++a) {
    const auto& t = batch_.analyses[a - 1];
    SCOPED_TRACE(t.name + " " + t.sample);
    const int row = V + a - 1;
    ASSERT_TRUE(es.value(row, n + 6).isNumber());
    ASSERT_TRUE(es.value(row, n + 7).isNumber());
    const double r75 = es.value(row, n + 6).number(), r68 = es.value(row, n + 7).number();
    const double t75 = es.value(row, D + 7).number(), t68 = es.value(row, D + 8).number();
    // The ages are those of the decay equations for the calibrated ratios.
    EXPECT_NEAR(t68 / (std::log1p(r68) / l238 / 1e6), 1.0, 1e-9);
    EXPECT_NEAR(t75 / (std::log1p(r75) / l235 / 1e6), 1.0, 1e-9);
    if (t.role != "Unknown") continue;
    ++unknowns;
    age68[t.sample].push_back(t68);
    age76[t.sample].push_back(es.value(row, D + 6).number());
    ratio76[t.sample].push_back(es.value(row, n + 5).number() / t.ratio("207Pb/206Pb"));
    // Concordance of 206Pb/238U and 207Pb/235U ages: every spot 98 % or better.
    const std::string conc = es.text(row, D + 11);
    ASSERT_FALSE(conc.empty());
    EXPECT_GE(std::stoi(conc), 98) << conc;
    // Each spot's 206Pb/238U age within 1.5 % of the truth.
    EXPECT_NEAR(t68 / t.ratio("206Pb/238U age Ma"), 1.0, 0.015);
  }
  EXPECT_GE(unknowns, 20);
  // Means within 0.5 % of the published ages: Plešovice's 206Pb/238U age;
  // GJ-1's 207Pb/206Pb age (the data folder has no 206Pb/238U age of GJ-1;
  // the generator makes it concordant at that age, checked as well).
  const double ples = published("zircon-upb-standards.csv", 0, "Plesovice", 1, "206Pb/238U age Ma", 2);
  const double gj1 = published("zircon-upb-standards.csv", 0, "GJ-1", 1, "207Pb/206Pb age Ma", 2);
  const double ples68 = mean(age68["Plesovice"]), gj168 = mean(age68["GJ-1"]), gj176 = mean(age76["GJ-1"]);
  std::cout << "Plesovice 206Pb/238U age " << ples68 << " Ma (published " << ples << ")\n"
            << "GJ-1 207Pb/206Pb age " << gj176 << " Ma (published " << gj1 << "), 206Pb/238U age " << gj168
            << " Ma (concordant truth " << gj1 << ")\n";
  EXPECT_NEAR(ples68 / ples, 1.0, 0.005);
  EXPECT_NEAR(gj176 / gj1, 1.0, 0.005);
  EXPECT_NEAR(gj168 / gj1, 1.0, 0.005);
  // 207Pb/206Pb of both within 1 % of the truth.
  for (const char* m : {"GJ-1", "Plesovice"}) EXPECT_NEAR(mean(ratio76[m]), 1.0, 0.01) << m << " 207Pb/206Pb";

  // Every background in the gas blank with ten readings or more, every
  // signal inside its ablation.
  const int H = run().HeaderRow;
  for (int a = 1; a <= N; ++a) {
    const auto& t = batch_.analyses[a - 1];
    SCOPED_TRACE(t.name);
    sheet::Sheet& s = sheetOf(t.name.c_str());
    const auto timeAt = [&](double position) { return s.value(H + static_cast<int>(position), 4).number(); };
    const double bg1 = s.value(14, 3).number(), bg2 = s.value(15, 3).number();
    const double sg1 = s.value(16, 3).number(), sg2 = s.value(17, 3).number();
    EXPECT_GE(timeAt(bg1), t.timeline.gasBlankStart);
    EXPECT_LT(timeAt(bg2), t.timeline.cleanBlankEnd());
    EXPECT_GE(bg2 - bg1 + 1, 10);
    EXPECT_GT(timeAt(sg1), t.timeline.ablationStart);
    EXPECT_LE(timeAt(sg2), t.timeline.ablationEnd + 0.5 * (timeAt(2) - timeAt(1)));  // half a reading
    // The window covers most of the ablation (with ablations of 20 to 60 s,
    // the batch's length, and at least half of it), not its first seconds.
    EXPECT_GT(timeAt(sg2) - timeAt(sg1), c.covered * (t.timeline.ablationEnd - t.timeline.ablationStart));
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, UPbSession, ::testing::ValuesIn(kUPbSessions));

// Carbonate U-Pb against a primary calcite that the laboratory adds to the
// isotope reference table with its 206Pb/238U alone (the line written here from
// the generator's truth, as no published value of a calcite is in the data
// folder): the primary takes part as the isotope standard, the 206Pb/238U
// ratios and ages of every analysis are computed in "ElementSummary" and
// "Report", and the run says what it cannot do and why: the ratios the table
// has no value for stay empty, and the primary carries common Pb (each of its
// analyses named), so that the calibration is one of total Pb until each
// analysis is corrected.
TEST_F(GeneratedIsotopeBatch, CarbonateUPbAgainstAPrimaryOfTheIsotopeTable) {
  generateKind(samplegen::Kind::CarbonateUPb, 14);
  const samplegen::AnalysisTruth* primary = nullptr;
  for (const auto& a : batch_.analyses)
    if (a.role == "ExternalStandard" && primary == nullptr) primary = &a;
  ASSERT_NE(primary, nullptr);
  {
    std::ofstream table(program_ / "CommonParameters" / "PbIsotopeRatios.csv", std::ios::app);
    char r68[32];
    std::snprintf(r68, sizeof r68, "%.6g", primary->ratio("206Pb/238U"));
    table << "U-Pb," << primary->sample << "," << primary->sample << "_Ref,reference value,,," << r68 << ",,\n";
  }
  const std::string name = primary->sample;
  // The element QC as the analysis list names the glass ("NIST 612", the
  // reference table's "NIST-612"): its two analyses count, and no question
  // about too few QC analyses stops the run.
  std::string glass;
  for (const auto& a : batch_.analyses)
    if (a.role == "QC") glass = a.sample;
  ASSERT_FALSE(glass.empty());
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Agilent\nclick PeltrixM.LaserIsoAge\n"
                   "set PeltrixM.Dir1 \"" + raw_.string() + "\"\npick PeltrixM.File1 LA25_List.xlsx\n"
                   "set PeltrixM.ICPQCIso " + name + "\nset PeltrixM.ICPQCEle \"" + glass + "\"\n"
                   "answer OK\nanswer OK\n"
                   "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"),
            -1);
  std::vector<std::string> shown;
  for (const auto& m : ui::app().headless().shown()) shown.push_back(m.request.prompt);
  const auto said = [&](const std::string& begin) {
    for (const std::string& p : shown)
      if (p.rfind(begin, 0) == 0) return p;
    return std::string();
  };
  // 207Pb/206Pb, a ratio of one element, keeps the measured ratios (no
  // material of the batch has a reference value for it here), marked so.
  EXPECT_FALSE(said("The isotope reference table (PbIsotopeRatios.csv) has no reference value of " + name +
                    " for 207Pb/206Pb and 207Pb/235U. 207Pb/206Pb keeps the measured ratios (\"Raw ratio\" in the "
                    "Report). 207Pb/235U cannot be calibrated and its column stays empty.")
                   .empty());
  const std::string common = said("Isotopic reference material " + name + " carries common Pb: by their 204Pb, ");
  ASSERT_FALSE(common.empty()) << shown.size();
  int named = 0, analyses = 0;
  for (const auto& a : batch_.analyses) {
    const bool in = common.find(a.name) != std::string::npos;
    if (a.sample == name) ++analyses, named += in;
    else EXPECT_FALSE(in) << a.name << ": " << common;
  }
  EXPECT_GE(2 * named, analyses) << common;
  EXPECT_NE(common.find("correct each analysis of " + name + " (and each unknown) for common Pb"), std::string::npos);

  EXPECT_TRUE(said("The number of QC for element analysis is less than 2!").empty());

  RunState& rs = run();
  ASSERT_EQ(rs.ProDataType, ProDataType::LaserIsotopeAge);
  EXPECT_EQ(rs.QCIsotope.name, name);
  EXPECT_EQ(rs.QCElement.count, 2);
  sheet::Sheet& es = sheetOf("ElementSummary");
  sheet::Sheet& report = sheetOf("Report");
  const int V = static_cast<int>(variantNumber(rs.SummaryValueRow));
  const int n = rs.IsotopeNum, D = rs.DataColNum;
  ASSERT_EQ(es.text(V - 3, n + 7), "206Pb/238U");
  int reportCol = 0, col76 = 0;  // the 206Pb/238U and 207Pb/206Pb ratio columns of "Report" (labels in row 2, analysis a in row a + 4)
  for (int c = 1; c <= 60 && reportCol == 0; ++c) {
    if (report.text(2, c) == "206Pb/238U") reportCol = c;
    if (report.text(2, c) == "207Pb/206Pb" && col76 == 0) col76 = c;
  }
  ASSERT_GT(reportCol, 0);
  ASSERT_GT(col76, 0);
  EXPECT_EQ(report.text(3, col76), "Raw ratio");
  for (int a = 1; a <= rs.AnalysisNum; ++a) {
    const auto& t = batch_.analyses[a - 1];
    SCOPED_TRACE(t.name + " " + t.sample);
    if (t.role == "QC") continue;  // the glass
    EXPECT_TRUE(es.value(V + a - 1, n + 7).isNumber());
    EXPECT_GT(es.value(V + a - 1, n + 7).number(), 0);
    EXPECT_GT(es.value(V + a - 1, D + 8).number(), 0);  // its 206Pb/238U age
    EXPECT_TRUE(report.value(a + 4, reportCol).isNumber()) << report.text(a + 4, reportCol);
    EXPECT_TRUE(report.value(a + 4, col76).isNumber()) << report.text(a + 4, col76);
  }
}

// A large U-Pb session through the run and its save: no chart of the result
// passes the file format's series limit (the charts whose series grow with
// the analyses or the channels show a page of them), so the workbook saves.
TEST_F(GeneratedIsotopeBatch, AThreeHundredAnalysisUPbRunSaves) {
  generateKind(samplegen::Kind::UPb, 300);
  ASSERT_EQ(runUPb(), -1);
  ASSERT_EQ(run().AnalysisNum, 300);
  sheet::Workbook& book = *run().ExcelBook;
  int charts = 0;
  for (int i = 0; i < book.sheetCount(); ++i)
    for (const sheet::Chart& c : book.sheetAt(i).decor().charts) {
      ++charts;
      EXPECT_LE(c.series.size(), sheet::kMaxChartSeries) << book.sheetAt(i).name() << " " << c.name;
    }
  EXPECT_GE(charts, 3);
  ASSERT_EQ(script("save\n"), -1);
  const fs::path saved = laserOut() / (run().RunName + "_DataSummary.xlsx");
  ASSERT_TRUE(fs::exists(saved));
  sheet::Application other;
  sheet::Workbook& reread = sheet::openWorkbook(other, saved.string());
  EXPECT_EQ(reread.sheet("ElementSummary") != nullptr, true);
}

// The isotope reference-material table of a U-Pb run, every field of every
// entry, comes back when the saved result is reopened in a fresh program run:
// the reopening reads it from the saved workbook alone (the run state starts
// empty). The material's row in "R.V." is not kept and reads 0.
TEST_F(GeneratedIsotopeBatch, AReopenedUPbResultKeepsItsIsotopeStandardsTable) {
  generateKind(samplegen::Kind::UPb, 14);
  ASSERT_EQ(runUPb(), -1);
  const RunState& rs = run();
  const int standards = rs.IsoStdNum;
  const StandardTable<IsoStdEntry> before = rs.IsoStdTable;

  // Independent of the run: the batch's own analyses of each material, in
  // list order, are the table's entries of that material.
  std::map<std::string, std::vector<int>> measured;
  for (std::size_t a = 0; a < batch_.analyses.size(); ++a)
    measured[batch_.analyses[a].sample].push_back(static_cast<int>(a) + 1);
  ASSERT_GE(standards, 2);
  std::size_t filled = 0;
  for (std::size_t s = 1; s <= static_cast<std::size_t>(standards); ++s) {
    const std::string name = variantText(before(s, 1).name);
    SCOPED_TRACE(name);
    ASSERT_TRUE(measured.count(name));
    const std::vector<int>& list = measured[name];
    filled += list.size();
    ASSERT_EQ(before(s, 1).count, static_cast<int>(list.size()));
    for (std::size_t j = 1; j <= list.size(); ++j) {
      EXPECT_EQ(before(s, j).analysis, list[j - 1]) << "j " << j;
      EXPECT_EQ(before(s, j).firstBlockRow, list[j - 1] + 3) << "j " << j;
      EXPECT_EQ(variantText(before(s, j).label), batch_.analyses[list[j - 1] - 1].name) << "j " << j;
    }
  }
  // The materials have different numbers of analyses: the table has empty entries too.
  ASSERT_LT(filled, before.materials() * before.analyses());

  ASSERT_EQ(script("save\n"), -1);
  const fs::path file = laserOut() / (rs.RunName + "_DataSummary.xlsx");
  ASSERT_TRUE(fs::exists(file));
  restartProgram();
  ASSERT_EQ(run().IsoStdNum, 0);
  ASSERT_EQ(start(), -1);
  ASSERT_EQ(script("menu WelcomeF MainFun > ChangeCalData\npick ChangeCalibratedData.File1 \"" +
                   file.filename().string() + "\"\nclick ChangeCalibratedData.Command1\n"),
            -1);
  ASSERT_TRUE(ui::app().window("ChooseIntegral").visible());

  const RunState& re = run();
  EXPECT_EQ(re.IsoStdNum, standards);
  ASSERT_EQ(re.IsoStdTable.materials(), before.materials());
  ASSERT_EQ(re.IsoStdTable.analyses(), before.analyses());
  const auto text = [](const std::optional<int>& v) { return v ? std::to_string(*v) : std::string("(empty)"); };
  for (std::size_t s = 1; s <= before.materials(); ++s)
    for (std::size_t j = 1; j <= before.analyses(); ++j) {
      SCOPED_TRACE("entry (" + std::to_string(s) + ", " + std::to_string(j) + ")");
      const IsoStdEntry& want = before(s, j);
      const IsoStdEntry& got = re.IsoStdTable(s, j);
      // An entry the run left empty stays empty, a filled one keeps its text as it was.
      EXPECT_EQ(variantIsBlank(got.name), variantIsBlank(want.name));
      EXPECT_EQ(variantText(got.name), variantText(want.name));
      EXPECT_EQ(variantIsBlank(got.label), variantIsBlank(want.label));
      EXPECT_EQ(variantText(got.label), variantText(want.label));
      EXPECT_EQ(text(got.analysis), text(want.analysis));
      EXPECT_EQ(text(got.calcRow), text(want.calcRow));
      EXPECT_EQ(text(got.count), text(want.count));
      EXPECT_EQ(text(got.firstBlockRow), text(want.firstBlockRow));
      EXPECT_EQ(got.used, want.used);
      EXPECT_EQ(got.refValueRow, 0);
    }
}

// Hf: 91500 brackets GJ-1, Plešovice and Mud Tank. The run corrects 176Yb
// and 176Lu on mass 176 and the mass bias (exponential law, 179Hf/177Hf) per
// reading; the isotope settings window ("Time-drift correction", then
// "External calibration") calibrates the 176Hf/177Hf column on 91500.
TEST_F(GeneratedIsotopeBatch, HfRatiosOfGJ1PlesoviceAndMudTankAgainst91500) {
  generateKind(samplegen::Kind::Hf);
  ASSERT_EQ(runChoices("click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Hf\n", ""), -1);
  ASSERT_EQ(run().ProDataType, ProDataType::HfIsoRatio);
  RunState& rs = run();
  sheet::Sheet& calc = sheetOf("Calculation");
  sheet::Sheet& es = sheetOf("ElementSummary");
  const int V = static_cast<int>(variantNumber(rs.SummaryValueRow));
  const int N = rs.AnalysisNum;
  const int n = rs.IsotopeNum;
  const int R = rs.RatioNum;
  const int D = static_cast<int>(variantNumber(rs.CalcDriftRow));
  const int c176 = n + 5;
  ASSERT_EQ(N, static_cast<int>(batch_.analyses.size()));
  ASSERT_EQ(calc.text(D, c176), "176Hf/177Hf");
  ASSERT_EQ(es.text(V - 3, c176), "176Hf/177Hf");
  const double ref91500 = published("isotope-standards.csv", 1, "91500", 2, "176Hf/177Hf", 3);
  // With the run's default flags the reference is the first 91500 analysis' own ratio ("NoEs").
  ASSERT_DOUBLE_EQ(calc.value(D + 3, c176).number(), calc.value(4, c176).number());

  // What the generator put in and the run has to take out: on 91500 the raw
  // 176/177 intensity ratio lies more than 1 % above the true ratio (176Yb and
  // 176Lu), and the mass-bias factor of Hf is far from 0.
  int ch176 = 0, ch177 = 0;
  for (int k = 0; k < n; ++k) {
    if (batch_.channels[k].agilentLabel() == "176Hf") ch176 = k + 5;
    if (batch_.channels[k].agilentLabel() == "177Hf") ch177 = k + 5;
  }
  ASSERT_GT(ch176 * ch177, 0);
  EXPECT_GT(calc.value(4, ch176).number() / calc.value(4, ch177).number() / ref91500, 1.01);
  EXPECT_LT(sheetOf("LA25001").value(2, n + R + 5).number(), -1.0);  // f of 179Hf/177Hf

  // The calibration on 91500 for the 176Hf/177Hf column and its uncertainty,
  // chosen in the isotope settings window: no flag is cleared by hand.
  ASSERT_EQ(script("menu ChooseIntegral mainmenu > IsoRSetting\nwait IsotopeCorCal\n"
                   "check IsotopeCorCal.ExternalCalibration.Enabled 0\n"
                   "click IsotopeCorCal.TimeDriftCorr\nclick IsotopeCorCal.ExternalCalibration\n"
                   "check IsotopeCorCal.UsedExternalStandard \"91500 as QC/ExtSTD\"\n"),
            -1);
  for (int c : {c176, c176 + R})
    for (int r : {D + 1, D + 2}) EXPECT_EQ(calc.formula(r, c), "") << "R" << r << "C" << c;
  // The columns after the first ratio keep their run-start flags.
  EXPECT_EQ(calc.text(D + 1, c176 + 1), "NoQC");
  EXPECT_DOUBLE_EQ(calc.value(D + 3, c176).number(), ref91500);

  std::map<std::string, std::vector<double>> ratios;
  for (int a = 1; a <= N; ++a) {
    const auto& t = batch_.analyses[a - 1];
    SCOPED_TRACE(t.name + " " + t.sample);
    const Variant v = es.value(V + a - 1, c176);
    ASSERT_TRUE(v.isNumber()) << variantText(v);
    // Every spot within 150 ppm of the truth (its 1SE is about 40 ppm).
    EXPECT_NEAR(v.number() / t.ratio("176Hf/177Hf"), 1.0, 150e-6);
    // 176Lu/177Hf as the Hf columns form it, without an external standard (Yb,
    // Lu and Hf ionised alike): the truth within 1 % (it once read 5 % high,
    // the generator's Lu ionising better than Hf).
    const Variant lu = es.value(V + a - 1, c176 + 1);
    ASSERT_TRUE(lu.isNumber());
    EXPECT_NEAR(lu.number() / t.ratio("176Lu/177Hf"), 1.0, 0.01);
    if (t.role == "Unknown") ratios[t.sample].push_back(v.number());
  }
  // The means within 50 ppm of the published values.
  for (const char* material : {"GJ-1", "Plesovice", "Mud Tank"}) {
    SCOPED_TRACE(material);
    const double want = published("isotope-standards.csv", 1, material, 2, "176Hf/177Hf", 3);
    ASSERT_GE(ratios[material].size(), 5u);
    const double got = mean(ratios[material]);
    std::cout << material << " 176Hf/177Hf " << got << " (published " << want << ", "
              << (got / want - 1) * 1e6 << " ppm, " << ratios[material].size() << " spots)\n";
    EXPECT_NEAR(got / want, 1.0, 50e-6);
  }
}

}  // namespace
}  // namespace peltrix::testing
