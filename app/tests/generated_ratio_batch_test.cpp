// Sr, Pb, Li, Nd and Os batches of the sample generator driven through the
// whole laser run and the isotope settings window by UI scripts, the result
// saved and read back: the ratios of the unknowns come out within their noise
// of the generator's truth on the default road and on the roads the window
// offers, a ratio that the run cannot correct is marked raw in "Report", and
// no option empties a result.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "app/tests/run_fixture.h"
#include "frame/cell_map.h"
#include "sheet/io/files.h"

namespace peltrix::testing {
namespace {


// One analysis of "Report" as the saved result holds it.
struct ReportRow {
  std::string comment;
  std::vector<double> value, sigma;  // per ratio column, NaN where the cell holds no number
  double delta = NAN, deltaSigma = NAN;  // Li: δ7Li and its uncertainty
};

struct SavedReport {
  std::vector<std::string> ratio, mark;  // rows 1 and 2 over the value column of each ratio
  std::string deltaMark;
  std::vector<ReportRow> rows;           // analysis i at index i - 1
};

double numberOrNaN(const sheet::Value& v) { return v.isNumber() ? v.number() : NAN; }

class GeneratedRatioBatch : public RunTest {
 protected:
  void generate(samplegen::Kind kind, samplegen::Options o = {}) {
    o.analyses = 30;
    o.outDir = raw_;
    o.kind = kind;
    batch_ = samplegen::generateBatch(o);
  }
  // The main setting window's choices of an isotope-ratio run of the element,
  // with the standard as isotope QC, to the signal selection window.
  int run(const std::string& element, const std::string& standard, const std::string& answers = "") {
    if (start() != -1) return -2;
    return script("menu WelcomeF MainFun > CalRawData\n"
                  "pick PeltrixM.DataForm Agilent\n"
                  "click PeltrixM.IsotopicRatio\n"
                  "pick PeltrixM.IsoRatioN " + element + "\n"
                  "set PeltrixM.Dir1 \"" + raw_.string() + "\"\n"
                  "pick PeltrixM.File1 LA25_List.xlsx\n"
                  "set PeltrixM.ICPQCIso \"" + standard + "\"\n" + answers +
                  "click PeltrixM.DataCalibration\nwait ChooseIntegral\n");
  }
  // Lines run in the isotope settings window, opened from the signal selection window.
  int inSettings(const std::string& lines) {
    return script("menu ChooseIntegral mainmenu > IsoRSetting\nwait IsotopeCorCal\n" + lines + "close IsotopeCorCal\n");
  }
  // The result saved and its "Report" read back from the file.
  SavedReport saved() {
    SavedReport out;
    EXPECT_EQ(script("save\n"), -1);
    const fs::path file = laserOut() / (peltrix::run().RunName + "_DataSummary.xlsx");
    EXPECT_TRUE(fs::exists(file)) << file;
    sheet::Application app;
    sheet::Workbook& book = sheet::openWorkbook(app, file.string());
    app.calculateFull();
    sheet::Sheet& report = *book.sheet("Report");
    const int E = peltrix::run().RatioNum;
    for (int k = 1; k <= E; ++k) {
      out.ratio.push_back(report.text(1, 3 + 2 * k));
      out.mark.push_back(report.text(2, 3 + 2 * k));
    }
    out.deltaMark = report.text(2, 15);
    for (std::size_t a = 1; a <= batch_.analyses.size(); ++a) {
      ReportRow row;
      const int r = static_cast<int>(a) + 2;
      row.comment = report.text(r, 4);
      for (int k = 1; k <= E; ++k) {
        row.value.push_back(numberOrNaN(report.value(r, 3 + 2 * k)));
        row.sigma.push_back(numberOrNaN(report.value(r, 4 + 2 * k)));
      }
      if (peltrix::run().ProDataType == ProDataType::LiIsoRatio) {
        row.delta = numberOrNaN(report.value(r, 15));
        row.deltaSigma = numberOrNaN(report.value(r, 16));
      }
      out.rows.push_back(row);
    }
    return out;
  }

  // Every analysis that is no isotope standard (and, with standards, those too)
  // within z of its saved 1σ from the truth, with that 1σ below relSigma of the
  // value and the offset below `bound` (relative); prints the offsets per
  // material (ppm), the figures of the road.
  void expectWithinNoise(const SavedReport& r, const std::string& road, const std::string& quantity, double z,
                         double relSigma, double bound = 1, bool standards = false) {
    std::size_t k = 0;
    while (k < r.ratio.size() && r.ratio[k] != quantity) ++k;
    ASSERT_LT(k, r.ratio.size()) << quantity << " is no ratio column of Report";
    std::map<std::string, std::vector<double>> offsets;
    for (std::size_t a = 0; a < r.rows.size(); ++a) {
      const samplegen::AnalysisTruth& t = batch_.analyses[a];
      if (t.role == "ExternalStandard" && !standards) continue;
      SCOPED_TRACE(road + ": " + t.name + " " + t.sample + " " + quantity);
      const double v = r.rows[a].value[k], s = r.rows[a].sigma[k], truth = t.ratio(quantity);
      ASSERT_FALSE(std::isnan(v)) << "no saved value";
      if (truth == 0) {
        // A material without the interfering element: its share reads about 0.
        EXPECT_LT(std::fabs(v), 1e-4);
        continue;
      }
      ASSERT_FALSE(std::isnan(s)) << "no saved uncertainty";
      EXPECT_LT(s / v, relSigma);
      EXPECT_LE(std::fabs(v - truth), z * s + 1e-12) << v << " for " << truth << " (1s " << s << ")";
      EXPECT_LT(std::fabs(v / truth - 1), bound);
      offsets[t.sample].push_back((v / truth - 1) * 1e6);
    }
    for (const auto& [material, list] : offsets) {
      double sum = 0, most = 0;
      for (double x : list) {
        sum += x;
        most = std::max(most, std::fabs(x));
      }
      std::cout << road << " | " << material << " | " << quantity << " | mean " << std::lround(sum / list.size())
                << " ppm | max " << std::lround(most) << " ppm | " << list.size() << " analyses\n";
    }
  }

  samplegen::Batch batch_;
};

const std::vector<std::string> kPbRatios = {"207Pb/206Pb", "208Pb/206Pb", "206Pb/204Pb", "207Pb/204Pb", "208Pb/204Pb"};

// Pb: NIST SRM 981 of the batch carries the reference values of all five
// ratios, so the run calibrates them on it from the start; the raw ratios lie
// 0.8 % (207Pb/206Pb) to 3 % (208Pb/204Pb) off.
TEST_F(GeneratedRatioBatch, PbCalibratedOnSrm981ByDefault) {
  generate(samplegen::Kind::Pb);
  ASSERT_EQ(run("Pb", "NIST SRM 981"), -1);
  const SavedReport r = saved();
  EXPECT_EQ(r.ratio, kPbRatios);
  for (const std::string& m : r.mark) EXPECT_EQ(m, "");
  for (const std::string& q : kPbRatios) expectWithinNoise(r, "Pb default", q, 5, 5e-4, 1, true);
  // The analyses of the standard are marked as the external standard.
  EXPECT_EQ(r.rows[0].comment, "ExtCalStd");
}

// The calibration states of the settings window, one after the other: without
// "Time-drift correction" the measured ratios (marked raw, none empty); drift
// correction only, relative to the first standard analysis (still raw); both
// boxes: calibrated on SRM 981 again.
TEST_F(GeneratedRatioBatch, PbCalibrationStatesNeverEmptyAResult) {
  generate(samplegen::Kind::Pb);
  ASSERT_EQ(run("Pb", "NIST SRM 981"), -1);
  ASSERT_EQ(inSettings("check IsotopeCorCal.TimeDriftCorr 1\ncheck IsotopeCorCal.ExternalCalibration 1\n"
                       "click IsotopeCorCal.TimeDriftCorr\n"),
            -1);
  SavedReport r = saved();
  for (const std::string& m : r.mark) EXPECT_EQ(m, "raw");
  for (const ReportRow& row : r.rows)
    for (double v : row.value) EXPECT_FALSE(std::isnan(v));
  // Raw: 207Pb/206Pb of an unknown lies its mass bias, about 0.8 %, above the truth.
  EXPECT_GT(r.rows[2].value[0] / batch_.analyses[2].ratio("207Pb/206Pb"), 1.005);

  ASSERT_EQ(inSettings("click IsotopeCorCal.TimeDriftCorr\n"), -1);
  r = saved();
  for (const std::string& m : r.mark) EXPECT_EQ(m, "raw");
  EXPECT_EQ(r.rows[0].comment, "QCStd");

  ASSERT_EQ(inSettings("click IsotopeCorCal.ExternalCalibration\n"), -1);
  r = saved();
  for (const std::string& m : r.mark) EXPECT_EQ(m, "");
  for (const std::string& q : kPbRatios) expectWithinNoise(r, "Pb drift + external", q, 5, 5e-4);
}

// Taking analyses of the standard out ("Cancel") keeps the calibration on the
// rest; with every one of them out there is nothing to calibrate against: the
// measured ratios stay, marked raw, and none is empty.
TEST_F(GeneratedRatioBatch, PbStandardAnalysesTakenOut) {
  generate(samplegen::Kind::Pb);
  ASSERT_EQ(run("Pb", "NIST SRM 981"), -1);
  std::vector<std::string> standards;
  for (const auto& a : batch_.analyses)
    if (a.sample == "NIST SRM 981") standards.push_back(a.name);
  ASSERT_EQ(inSettings("pick IsotopeCorCal.StandardList " + standards[2] + "\nclick IsotopeCorCal.DeleteStd\n"), -1);
  SavedReport r = saved();
  for (const std::string& q : kPbRatios) expectWithinNoise(r, "Pb one standard analysis out", q, 5, 5e-4);

  // Down to one analysis of the standard the run says so (every ratio then rests on that spot).
  std::string all = "default OK \"calibrates this run with one of its " + std::to_string(standards.size()) +
                    " analyses\"\n";
  for (const std::string& s : standards) all += "pick IsotopeCorCal.StandardList " + s + "\nclick IsotopeCorCal.DeleteStd\n";
  ASSERT_EQ(inSettings(all), -1);
  bool said = false;
  for (const auto& m : ui::app().headless().shown())
    said = said || m.request.prompt.find("calibrates this run with one of its") != std::string::npos;
  EXPECT_TRUE(said);
  r = saved();
  for (const std::string& m : r.mark) EXPECT_EQ(m, "raw");
  for (const ReportRow& row : r.rows)
    for (double v : row.value) EXPECT_FALSE(std::isnan(v));
}

// A Pb batch without SRM 981: nothing to correct the mass bias with. The run
// says so once, with what the analyst can do, and saves the ratios marked raw.
TEST_F(GeneratedRatioBatch, PbWithoutItsStandardSavesMarkedRawRatios) {
  samplegen::Options o;
  o.withoutIsotopeStandard = true;
  generate(samplegen::Kind::Pb, o);
  ASSERT_EQ(run("Pb", "NIST SRM 981",
                "answer Yes \"The selected standard (NIST SRM 981) for isotopic ratio correction was not found! Would "
                "you like to continue?\"\n"
                "answer OK \"The Pb isotope ratios 207Pb/206Pb, 208Pb/206Pb, 206Pb/204Pb, 207Pb/204Pb and "
                "208Pb/204Pb are saved raw, not corrected for mass bias: the run has no analysis of an isotope "
                "standard of PbIsotopeRatios.csv (NIST SRM 981 chosen). The Report marks them \\\"raw\\\". To correct "
                "them, measure an isotope standard of PbIsotopeRatios.csv in the batch (NIST SRM 981 for Pb, L-SVEC "
                "for Li), choose it in \\\"Isotope ratio setting\\\" of the signal selection window and tick "
                "\\\"Time-drift correction\\\" and \\\"External calibration\\\".\"\n"),
            -1);
  const SavedReport r = saved();
  for (const std::string& m : r.mark) EXPECT_EQ(m, "raw");
  for (std::size_t a = 0; a < r.rows.size(); ++a) {
    SCOPED_TRACE(batch_.analyses[a].name);
    for (std::size_t k = 0; k < kPbRatios.size(); ++k) {
      const double truth = batch_.analyses[a].ratio(kPbRatios[k]);
      // Raw ratios carry the session's mass bias (heavy over light up by 0.7 % per mass unit and more).
      EXPECT_GT(r.rows[a].value[k] / truth, 1.005);
      EXPECT_LT(r.rows[a].value[k] / truth, 1.06);
    }
  }
}

// Li: L-SVEC brackets every five analyses; the run calibrates 7Li/6Li on it
// from the start, and δ7Li is formed against L-SVEC's 12.1729 from the
// calibrated ratio: L-SVEC itself reads 0 ‰, IRMM-016 and the unknowns their
// δ7Li within the noise, where the raw ratio lies about 330 ‰ high.
TEST_F(GeneratedRatioBatch, LiDelta7LiBracketedOnLsvec) {
  generate(samplegen::Kind::Li);
  ASSERT_EQ(run("Li", "L-SVEC"), -1);
  const SavedReport r = saved();
  ASSERT_EQ(r.ratio, std::vector<std::string>{"7Li/6Li"});
  EXPECT_EQ(r.mark[0], "");
  EXPECT_EQ(r.deltaMark, "");
  expectWithinNoise(r, "Li default", "7Li/6Li", 5, 3e-4, 1, true);
  std::map<std::string, std::vector<double>> deltas;
  for (std::size_t a = 0; a < r.rows.size(); ++a) {
    const auto& t = batch_.analyses[a];
    SCOPED_TRACE(t.name + " " + t.sample);
    const double want = t.ratio("d7Li permil");
    ASSERT_FALSE(std::isnan(r.rows[a].delta));
    EXPECT_LT(r.rows[a].deltaSigma, 0.5);
    EXPECT_LE(std::fabs(r.rows[a].delta - want), 5 * r.rows[a].deltaSigma);
    deltas[t.sample].push_back(r.rows[a].delta);
  }
  for (const auto& [material, list] : deltas) {
    double sum = 0;
    for (double d : list) sum += d;
    std::cout << "Li default | " << material << " | d7Li mean " << sum / list.size() << " permil | "
              << list.size() << " analyses\n";
  }
  double lsvec = 0;
  for (double d : deltas["L-SVEC"]) lsvec += d;
  EXPECT_LT(std::fabs(lsvec / deltas["L-SVEC"].size()), 0.1);
}

// Li without L-SVEC: 7Li/6Li and δ7Li are saved raw and marked so; the run says why.
TEST_F(GeneratedRatioBatch, LiWithoutLsvecSavesMarkedRawRatios) {
  samplegen::Options o;
  o.withoutIsotopeStandard = true;
  generate(samplegen::Kind::Li, o);
  ASSERT_EQ(run("Li", "L-SVEC",
                "answer Yes \"The selected standard (L-SVEC) for isotopic ratio correction was not found! Would you "
                "like to continue?\"\n"
                "answer OK\n"),
            -1);
  bool said = false;
  for (const std::string& m : shownPrompts()) said = said || m.find("The Li isotope ratios 7Li/6Li are saved raw") == 0;
  EXPECT_TRUE(said);
  const SavedReport r = saved();
  EXPECT_EQ(r.mark[0], "raw");
  EXPECT_EQ(r.deltaMark, "raw");
  for (const ReportRow& row : r.rows) EXPECT_GT(row.delta, 250);  // the mass bias, not the sample
}

// Sr: with no Rb-bearing reference material in the run the 87Rb on 87Sr is
// taken off with the natural 87Rb/85Rb and the Sr mass bias, so PLAG-2
// (85Rb/86Sr 0.02) and the Rb-rich LAB-RbSr (0.5) read their truth, where the
// 87Rb left on mass 87 put them 1.1 % and 27 % high.
TEST_F(GeneratedRatioBatch, SrRbCorrectedWithTheNaturalRatioByDefault) {
  generate(samplegen::Kind::Sr);
  ASSERT_EQ(run("Sr", "NIST SRM 987"), -1);
  sheet::Workbook& book = *peltrix::run().ExcelBook;
  // "Information": no interference material, no error value; the standard's mean factors.
  EXPECT_EQ(variantText(frame::readCell(book, frame::CellId::InterfStdName)), "");
  EXPECT_FALSE(frame::readCell(book, frame::CellId::InterfRefValue).isError());
  EXPECT_TRUE(frame::readCell(book, frame::CellId::FFStdMean1).isNumber());
  const SavedReport r = saved();
  EXPECT_EQ(r.ratio, (std::vector<std::string>{"87Sr/86Sr", "84Sr/86Sr", "85Rb/86Sr"}));
  expectWithinNoise(r, "Sr default", "87Sr/86Sr", 5, 3e-4, 1, true);
  expectWithinNoise(r, "Sr default", "84Sr/86Sr", 5, 3e-3, 1, true);
  expectWithinNoise(r, "Sr default", "85Rb/86Sr", 5, 3e-3, 1, true);
}

// The Rb ratio calibrated on a laboratory's own Rb-bearing reference
// material: LAB-RbSr added to SrIsotopeRatios.csv (its 87Sr/86Sr and 85Rb/86Sr)
// and to IsotopeStandard.txt is offered in the settings window's list, and
// "Calculated using RM" with "Ratio" takes 87Rb/85Rb from its analyses, by
// linear fit or average; "FF" takes the Rb factor from it.
TEST_F(GeneratedRatioBatch, SrRbRatioFromTheLaboratorysOwnMaterial) {
  generate(samplegen::Kind::Sr);
  const samplegen::AnalysisTruth* lab = nullptr;
  for (const auto& a : batch_.analyses)
    if (a.sample == "LAB-RbSr") lab = &a;
  ASSERT_NE(lab, nullptr);
  {
    std::ofstream table(program_ / "CommonParameters" / "SrIsotopeRatios.csv", std::ios::app);
    table << "Sr,LAB-RbSr,LAB-RbSr_Ref,reference value," << lab->ratio("87Sr/86Sr") << ",," << lab->ratio("85Rb/86Sr")
          << "\nSr,LAB-RbSr,LAB-RbSr_1s,1s,0.00001,,\n";
  }
  {
    const fs::path list = program_ / "PersonalizedSetting" / "IsotopeStandard.txt";
    std::ifstream in(list);
    int count = 0;
    in >> count;
    std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writeFile(list, std::to_string(count + 1) + rest + "LAB-RbSr\n");
  }
  ASSERT_EQ(run("Sr", "NIST SRM 987"), -1);
  sheet::Workbook& book = *peltrix::run().ExcelBook;
  const int n = peltrix::run().IsotopeNum, E = peltrix::run().RatioNum, F = peltrix::run().FFNum;
  const int calibrated = 4 * n + E + F + 1;  // "Calculation": the Rb ratio of each analysis
  // Chosen in the list, the material replaces the recorded one (none) for the interference.
  ASSERT_EQ(inSettings("pick IsotopeCorCal.IsoStdList LAB-RbSr\n"
                       "answer Yes \"Replacing  with LAB-RbSr for correcting interference?\"\n"
                       "click IsotopeCorCal.LinearFit2\n"),
            -1);
  EXPECT_EQ(variantText(frame::readCell(book, frame::CellId::InterfStdName)), "LAB-RbSr");
  const double natural = peltrix::run().Rb87Rb85Ref;
  sheet::Sheet& calc = *book.sheet("Calculation");
  for (std::size_t a = 1; a <= batch_.analyses.size(); ++a)
    EXPECT_NEAR(calc.value(static_cast<int>(a) + 3, calibrated).number() / natural, 1.0, 5e-4) << a;
  SavedReport r = saved();
  expectWithinNoise(r, "Sr Rb ratio of LAB-RbSr by linear fit", "87Sr/86Sr", 5, 3e-4);

  ASSERT_EQ(inSettings("click IsotopeCorCal.Average2\n"), -1);
  r = saved();
  expectWithinNoise(r, "Sr Rb ratio of LAB-RbSr by average", "87Sr/86Sr", 5, 3e-4);
  // The Rb factor follows the session's drift of the mass bias: by linear fit.
  ASSERT_EQ(inSettings("click IsotopeCorCal.LinearFit2\nclick IsotopeCorCal.RorFF\n"), -1);
  EXPECT_EQ(variantText(frame::readCell(book, frame::CellId::InterfMethod)), "CF");
  r = saved();
  expectWithinNoise(r, "Sr Rb factor of LAB-RbSr by linear fit", "87Sr/86Sr", 5, 3e-4);
}

// "Ignore 87Rb interferences on 87Sr" for one analysis of PLAG-2: its
// 87Sr/86Sr keeps the 87Rb (1.1 % high) and "Report" says so beside it; the
// other analyses keep the correction.
TEST_F(GeneratedRatioBatch, SrIgnoredInterferenceIsMarked) {
  generate(samplegen::Kind::Sr);
  ASSERT_EQ(run("Sr", "NIST SRM 987"), -1);
  std::size_t plag = 0;
  while (batch_.analyses[plag].sample != "PLAG-2") ++plag;
  ASSERT_EQ(script("pick ChooseIntegral.Analyses " + batch_.analyses[plag].name + "\n"), -1);
  ASSERT_EQ(inSettings("click IsotopeCorCal.NoInterferenceCorr\n"), -1);
  const SavedReport r = saved();
  EXPECT_GT(r.rows[plag].value[0] / batch_.analyses[plag].ratio("87Sr/86Sr"), 1.008);
  EXPECT_NE(r.rows[plag].comment.find("87Rb not subtracted"), std::string::npos) << r.rows[plag].comment;
  for (std::size_t a = 0; a < r.rows.size(); ++a) {
    if (a == plag) continue;
    EXPECT_EQ(r.rows[a].comment.find("not subtracted"), std::string::npos) << a;
    EXPECT_NEAR(r.rows[a].value[0] / batch_.analyses[a].ratio("87Sr/86Sr"), 1.0, 3e-4) << a;
  }
}

// The settings-window roads of the Sr, Nd and Os runs: none empties a
// result. Sr and Os take the interfering element's 87Rb/85Rb or 187Re/185Re as
// the natural ratio with the analyte's factor by default, so that PLAG-2 and
// LAB-RbSr (85Rb/86Sr 0.02 and 0.5) and the Re-rich CP-3 read their truth
// where the interference left on the shared mass put them 1.1 %, 27 % and
// 7 times high; Nd takes 144Sm off 144Nd with the Sm factor of each reading.
struct Road {
  const char* name;
  samplegen::Kind kind;
  std::string lines;  // in the settings window
  double bound;       // relative offset every ratio of an unknown stays below
  bool withinNoise;   // within 5 σ as well
};
std::ostream& operator<<(std::ostream& o, const Road& r) { return o << r.name; }

// The run of a system: element, standard and the ratios checked, each with
// the largest relative 1σ of an analysis and the factor on the road's bound.
struct SystemRun {
  samplegen::Kind kind;
  const char* element;
  const char* standard;
  std::vector<std::tuple<std::string, double, double>> ratios;
};
const SystemRun& systemRun(samplegen::Kind kind) {
  static const std::vector<SystemRun> runs = {
      {samplegen::Kind::Sr, "Sr", "NIST SRM 987", {{"87Sr/86Sr", 3e-4, 1}}},
      {samplegen::Kind::Nd, "Nd", "JNdi-1", {{"143Nd/144Nd", 3e-4, 1}, {"147Sm/144Nd", 3e-3, 10}, {"145Nd/144Nd", 3e-4, 1}}},
      {samplegen::Kind::Os, "Os", "DROsS", {{"187Os/188Os", 5e-3, 1}, {"187Re/187Os", 5e-3, 1}}},
  };
  for (const SystemRun& r : runs)
    if (r.kind == kind) return r;
  throw std::logic_error("no such run");
}

// A road's name as a test's name.
std::string roadName(const std::string& name) {
  std::string n;
  for (char c : name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return n;
}

class Roads : public GeneratedRatioBatch, public ::testing::WithParamInterface<Road> {};

TEST_P(Roads, EveryUnknownRead) {
  const Road& road = GetParam();
  const SystemRun& system = systemRun(road.kind);
  generate(road.kind);
  ASSERT_EQ(run(system.element, system.standard), -1);
  if (!road.lines.empty()) { ASSERT_EQ(inSettings(road.lines), -1); }
  const SavedReport r = saved();
  for (const auto& [ratio, relSigma, boundFactor] : system.ratios)
    expectWithinNoise(r, road.name, ratio, road.withinNoise ? 5 : 1e9, relSigma, boundFactor * road.bound);
}

INSTANTIATE_TEST_SUITE_P(
    Window, Roads,
    ::testing::Values(
        Road{"Sr average factor", samplegen::Kind::Sr, "click IsotopeCorCal.CorrAveFF\n", 3e-4, true},
        Road{"Sr factor of SRM 987 by linear fit", samplegen::Kind::Sr,
             "click IsotopeCorCal.ApplyFFofSTD\nclick IsotopeCorCal.LinearFit1\n", 3e-4, true},
        // The mass bias drifts across the session: the standard's average
        // misses the unknowns by up to the drift (0.15 in f, 0.17 %).
        Road{"Sr factor of SRM 987 by average", samplegen::Kind::Sr,
             "click IsotopeCorCal.ApplyFFofSTD\nclick IsotopeCorCal.Average1\n", 2e-3, false},
        Road{"Sr drift + external", samplegen::Kind::Sr,
             "click IsotopeCorCal.TimeDriftCorr\nclick IsotopeCorCal.ExternalCalibration\n", 3e-4, true},
        // A Rb factor typed for the whole session (the session's mean): off by
        // up to 0.08 in f on the Rb of LAB-RbSr, 0.05 % at its 27 % of mass 87.
        // SRM 987 has no Rb: the window says so before the factor is typed.
        Road{"Sr typed Rb factor", samplegen::Kind::Sr,
             "answer OK\nclick IsotopeCorCal.MeasuredbySTD\nset IsotopeCorCal.InputFF -1.975\n", 8e-4, false},
        // SRM 987 has no Rb: the window says so, and the Sr factor stays the Rb factor.
        Road{"Sr Rb factor of SRM 987 (no Rb)", samplegen::Kind::Sr, "answer OK\nclick IsotopeCorCal.MeasuredbySTD\n",
             3e-4, true},
        Road{"Sr Rb ratio of SRM 987 (no Rb)", samplegen::Kind::Sr,
             "answer Yes\nanswer OK\nclick IsotopeCorCal.RorFF\nanswer OK\nclick IsotopeCorCal.RorFR\n", 3e-4, true},
        Road{"Nd default", samplegen::Kind::Nd, "", 3e-4, true},
        Road{"Nd average factor", samplegen::Kind::Nd, "click IsotopeCorCal.CorrAveFF\n", 3e-4, true},
        Road{"Nd factor of JNdi-1 by linear fit", samplegen::Kind::Nd,
             "click IsotopeCorCal.ApplyFFofSTD\nclick IsotopeCorCal.LinearFit1\n", 3e-4, true},
        Road{"Nd drift + external", samplegen::Kind::Nd,
             "click IsotopeCorCal.TimeDriftCorr\nclick IsotopeCorCal.ExternalCalibration\n", 3e-4, true},
        // JNdi-1 has no Sm: the window says so; the Nd factor stands in for Sm.
        Road{"Nd Sm factor of JNdi-1 (no Sm)", samplegen::Kind::Nd, "answer OK\nclick IsotopeCorCal.MeasuredbySTD\n", 3e-4,
             true},
        // A Sm factor typed for the session (its mean): off by up to 0.06 on
        // the 4 % of mass 144 that is 144Sm in AP-2.
        Road{"Nd typed Sm factor", samplegen::Kind::Nd,
             "answer OK\nclick IsotopeCorCal.MeasuredbySTD\nset IsotopeCorCal.InputFF -1.76\n", 5e-4, false},
        Road{"Os default", samplegen::Kind::Os, "", 5e-3, true},
        Road{"Os average factor", samplegen::Kind::Os, "click IsotopeCorCal.CorrAveFF\n", 5e-3, true},
        Road{"Os drift + external", samplegen::Kind::Os,
             "click IsotopeCorCal.TimeDriftCorr\nclick IsotopeCorCal.ExternalCalibration\n", 5e-3, true},
        // DROsS has no Re: the window says so; the natural ratio and the Os factor stay.
        Road{"Os Re ratio of DROsS (no Re)", samplegen::Kind::Os,
             "pick IsotopeCorCal.IsoStdList DROsS\nanswer Yes\nanswer OK\nclick IsotopeCorCal.LinearFit2\n", 5e-3, true}),
    [](const ::testing::TestParamInfo<Road>& i) { return roadName(i.param.name); });

}  // namespace
}  // namespace peltrix::testing
