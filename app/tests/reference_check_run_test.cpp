// The reference check of a saved result through the program's windows, on
// generated batches: what it names and the cause it gives. Every element of a
// glass off by one factor is the normalisation's (glasses of a carbonate
// session normalised to 100 % as carbonates: the factor their reference values
// give), and so is that of a glass-only session without its Si and Na;
// one element off is its own (named with the analysis' interval); an isotope
// deleted from the calibration is not held against its values; and a standard
// off the line of the other standards is named however close to its reference
// values it reads, while real standard-to-standard scatter names nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "app/tests/run_fixture.h"
#include "frame/cell_map.h"
#include "tools/samplegen/solution_batch.h"

namespace peltrix::testing {
namespace {

// The notices of a save that pass by their text.
const std::string kCheckNotices =
    "default OK \"each analysis by itself\"\ndefault OK \"could be wrong!\"\ndefault OK \"from their reference values\"\n"
    "default OK \"other standards give\"\ndefault OK \"Standards that do not fit the calibration\"\n"
    "default OK \"Contents beyond the whole sample\"\n";

constexpr const char* kEachAnalysisByItself = "each analysis by itself";
constexpr const char* kOffTheOthersLine = "Standards lie off the line the other standards give";

class ReferenceCheckRun : public RunTest {
 protected:
  // A batch of its own (a folder of raw_ named `name`: the same seed writes
  // the same file names and times).
  samplegen::Batch generateAs(const std::string& name, samplegen::Options o) {
    o.outDir = raw_ / name;
    folder_ = o.outDir;
    return samplegen::generateBatch(o);
  }
  // A laser run of the batch last generated, normalised to the analysis total
  // with the channel `normalising`, `inWindow` done in the calibration window, saved.
  void laserRunSaved(const std::string& qc, const std::string& normalising, const std::string& inWindow = "",
                     const std::string& sampleType = "Silicate", const std::string& answers = "") {
    std::string choices = laserRunChoices();
    choices.replace(choices.find("ICPQCEle BCR-2G"), 15, "ICPQCEle " + qc);
    choices.replace(choices.find("SampleType Silicate"), 19, "SampleType " + sampleType);
    const std::string dir = "Dir1 \"" + raw_.string() + "\"";
    choices.replace(choices.find(dir), dir.size(), "Dir1 \"" + folder_.string() + "\"");
    ASSERT_EQ(start(), -1);
    ASSERT_EQ(script(choices + kCheckNotices + answers + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
                               "menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"
                               "check CaliFigure.AYCFData.Checked 1\npick CaliFigure.ElementName " + normalising +
                     "\nclick CaliFigure.ChooseNIS\n" + inWindow +
                     "answer Yes \"Do you want to save the results? \"\nclose CaliFigure\n"),
              0);
  }
  // A solution run of a generated export of `make`, saved.
  void solutionRunSaved(samplegen::SolutionMake make) {
    samplegen::SolutionOptions o;
    o.make = make;
    o.outDir = raw_ / samplegen::solutionMakeName(make);
    const samplegen::SolutionBatch batch = samplegen::generateSolutionBatch(o);
    const std::string file = batch.exportPath.filename().string();
    ASSERT_EQ(start(), -1);
    ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm \"" + batch.instrumentMake +
                     "\"\nclick PeltrixM.SolutionEle\nclick PeltrixM.OxideCor\nset PeltrixM.Dir1 \"" +
                     o.outDir.string() + "\"\nanswer OK \"Please confirm that the samples in " + file +
                     " are correctly displayed by TIME! \"\ndefault OK \"no space in your data file name\"\npick "
                     "PeltrixM.File1 " + file + "\nclick PeltrixM.DataCalibration\nwait CaliFigure\n" + kCheckNotices +
                     "answer Yes \"Do you want to save the results? \"\nclose CaliFigure\n"),
              0);
  }

  // Multiplies the reference value of `element` of `material` (its line of
  // `technique`) in the program's InternationalMaterials_RCV.csv by `factor`;
  // with no element given, every trace value (below 1 % of the material) of
  // the technique's materials (of `material`, where given) by a factor each
  // that `scatter` draws.
  void scaleReferenceValues(const std::string& technique, const std::string& material, const std::string& element,
                            double factor, const std::function<double()>& scatter = {}) {
    const fs::path table = program_ / "CommonParameters" / "InternationalMaterials_RCV.csv";
    std::istringstream in(readAll(table));
    std::vector<std::vector<std::string>> lines;
    for (std::string l; std::getline(in, l);) {
      std::vector<std::string> fields;
      std::stringstream ss(l);
      for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
      if (!l.empty() && l.back() == ',') fields.emplace_back();
      lines.push_back(fields);
    }
    int changed = 0;
    for (std::size_t n = 1; n < lines.size(); ++n) {
      auto& f = lines[n];
      if (f.size() < 7 || f[1] != technique || (!material.empty() && f[4] != material)) continue;
      for (std::size_t k = 6; k < f.size(); ++k) {
        if (f[k].empty() || !(element.empty() ? std::stod(f[k]) < 1e4 : lines[0][k] == element)) continue;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6g", std::stod(f[k]) * (scatter ? scatter() : factor));
        f[k] = buf;
        ++changed;
      }
    }
    ASSERT_GT(changed, 0) << technique << " " << material << " " << element;
    std::string out;
    for (const auto& f : lines) {
      for (std::size_t k = 0; k < f.size(); ++k) out += (k ? "," : "") + f[k];
      out += "\n";
    }
    writeFile(table, out);
  }

  // The notice whose text holds `part` ("" where none was shown).
  std::string notice(const std::string& part) const {
    for (const std::string& p : shownPrompts())
      if (p.find(part) != std::string::npos) return p;
    return "";
  }
  // The notes under the saved "Report" and the comments of "Information", one text.
  std::string notesAndComments(const fs::path& result) const {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, result.string());
    std::string all;
    for (const char* name : {"Report", "Information"})
      if (sheet::Sheet* s = wb.sheet(name)) {
        const int last = s->usedRange().row2;  // a walk of every column: once, not at every row
        for (int r = 1; r <= last; ++r)
          for (int c : {1, frame::analysis_columns::kComment})
            if (const std::string t = s->text(r, c); !t.empty()) all += t + "\n";
      }
    return all;
  }
  fs::path laserResult() const { return laserOut() / (run().RunName + "_DataSummary.xlsx"); }

  fs::path folder_;
};

// The line of the notice that begins with `start` ("" for none).
std::string lineOf(const std::string& text, const std::string& start) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l.rfind(start, 0) == 0) return l;
  return "";
}

// The number after `before` in a text.
double numberAfter(const std::string& text, const std::string& before) {
  const std::size_t at = text.find(before);
  return at == std::string::npos ? NAN : std::atof(text.c_str() + at + before.size());
}

// The glasses of a carbonate session normalised to 100 % as carbonates: every
// element of each reads one factor off, which its reference values explain
// (their elements, as the carbonates of the matrix, make up its inverse), and
// the normalisation is named once for each analysis, never its interval.
TEST_F(ReferenceCheckRun, GlassesNormalisedToTheTotalOfACarbonateNameTheNormalisation) {
  samplegen::Options o;
  o.analyses = 16;
  o.kind = samplegen::Kind::Carbonate;
  const samplegen::Batch batch = generateAs("carbonate", o);
  laserRunSaved("NIST-612", "Ca43", "", "Carbonate");
  const std::string off = notice(kEachAnalysisByItself);
  ASSERT_FALSE(off.empty());
  // Each glass analysis once with its factor; the notice says the cause at a
  // glass' first analysis and refers to it after, the notes of "Report" at each.
  const std::string notes = notesAndComments(laserResult());
  std::map<std::string, std::string> first;  // the first analysis of each glass
  for (const samplegen::AnalysisTruth& a : batch.analyses) {
    if (a.role == "Unknown") continue;
    SCOPED_TRACE(a.name + " " + a.sample);
    const std::string line = lineOf(off, a.name + " (" + a.sample + ", ");
    ASSERT_FALSE(line.empty()) << off;
    const std::string note = lineOf(notes, a.name + " (" + a.sample + ", ");
    EXPECT_NEAR(numberAfter(line, "every element reads about ") * numberAfter(note, "make up ") / 100, 1, 0.03)
        << line << "\n" << note;
    const auto [material, isFirst] = first.emplace(a.sample, a.name);
    if (!isFirst) {
      EXPECT_NE(line.find("Likely cause: as for " + material->second + "."), std::string::npos) << line;
    }
    EXPECT_NE(note.find("the normalisation to the analysis total (100 %) does not fit " + a.sample +
                        ": the elements measured make up "),
              std::string::npos)
        << note;
    EXPECT_NE(note.find("choose internal standardisation"), std::string::npos) << note;
    EXPECT_NE(note.find("such as Ca43 ("), std::string::npos) << note;  // the run's normalising element
  }
  EXPECT_EQ(first.size(), 3u);  // NIST-610, NIST-612 and BCR-2G
  // Once for the whole analysis, not once per element: an element listed by
  // itself is off the factor its analysis' other elements read.
  std::istringstream each(off);
  for (std::string l; std::getline(each, l);) {
    if (l.find(" times its reference value ") == std::string::npos || l.find("every element") != std::string::npos)
      continue;
    EXPECT_NE(l.find(" its other elements read;"), std::string::npos) << l;
  }
  // The QC's notice names the same cause, not its interval.
  const std::string qc = notice("Some elements of QC (");
  EXPECT_NE(qc.find("Every element reads about "), std::string::npos) << qc;
  EXPECT_NE(qc.find("the normalisation to the analysis total (100 %) does not fit NIST-612"), std::string::npos) << qc;
  EXPECT_EQ(qc.find("Please check the integration interval"), std::string::npos) << qc;
  // The Report keeps one line for each glass with its factor and cause.
  sheet::Application app;
  sheet::Workbook& saved = sheet::openWorkbook(app, laserResult().string());
  sheet::Sheet& report = *saved.sheet("Report");
  int lines = 0;
  for (int r = 1; r <= report.usedRange().row2; ++r)
    if (report.text(r, 3) == "every element") {
      ++lines;
      EXPECT_NE(report.text(r, 7).find("the normalisation to the analysis total"), std::string::npos);
    }
  EXPECT_EQ(lines, 3);
}

// A glass-only session (no Si, no Na) normalised to 100 % as a silicate: its
// contents stand over the majors it measures, under a heading and with a note
// that name Na and Si; they read high by the share of each glass that its
// Na2O and SiO2 hold, which the reference check names as the normalisation's,
// each glass by its factor (as the note's share of the elements measured
// gives it), never a content of 0 or an interval to check.
TEST_F(ReferenceCheckRun, AGlassOnlySessionNormalisedToTheTotalNamesTheMajorsItLacks) {
  samplegen::Options o;
  o.analyses = 12;
  o.glassOnly = true;
  const samplegen::Batch batch = generateAs("glass", o);
  laserRunSaved("NIST-612", "Ca43", "", "Silicate");
  EXPECT_EQ(notice("Element contents are not calibrated"), "");
  const std::string caveat = "normalised to 100 % without Na, Si, which the run does not measure: the contents read "
                             "high by those elements' share of the sample";
  {
    sheet::Application app;
    sheet::Workbook& saved = sheet::openWorkbook(app, laserResult().string());
    app.calculateFull();
    EXPECT_EQ(saved.sheet("Report")->text(2, 2), "Contents (100% total): " + caveat);
  }
  const std::string notes = notesAndComments(laserResult());
  EXPECT_NE(notes.find("Element contents " + caveat + "."), std::string::npos) << notes;
  const std::string off = notice(kEachAnalysisByItself);
  ASSERT_FALSE(off.empty());
  EXPECT_EQ(off.find(" reads 0 "), std::string::npos) << off;
  EXPECT_EQ(off.find("Please check the integration interval"), std::string::npos) << off;
  int glasses = 0;
  for (const samplegen::AnalysisTruth& a : batch.analyses) {
    SCOPED_TRACE(a.name + " " + a.sample);
    const std::string line = lineOf(off, a.name + " (" + a.sample + ", ");
    ASSERT_FALSE(line.empty()) << off;
    const std::string note = lineOf(notes, a.name + " (" + a.sample + ", ");
    EXPECT_NE(note.find("the normalisation to the analysis total (100 %) does not fit " + a.sample), std::string::npos)
        << note;
    EXPECT_NEAR(numberAfter(line, "every element reads about ") * numberAfter(note, "make up ") / 100, 1, 0.03)
        << line << "\n" << note;
    ++glasses;
  }
  EXPECT_EQ(glasses, 12);
}

// One element of one glass off (at half its content): named alone, with the
// analysis' interval as the saved workbook holds it, beside a factor its other
// elements share (a glass of a carbonate session normalised to 100 %) or none
// (a glass session).
struct OneElementOff {
  const char* name;
  samplegen::Kind kind;
  const char* sampleType;
  const char* qc;
  const char* normalising;
  int analysis;         // its element at half its material's content
  const char* element;  // one whose calibration the glass weighs little in (content-weighted)
  bool shared;          // every element of the glass off by one factor
};
class OneElementOffAGlass : public ReferenceCheckRun, public ::testing::WithParamInterface<OneElementOff> {};

TEST_P(OneElementOffAGlass, IsNamedWithItsInterval) {
  const OneElementOff& c = GetParam();
  samplegen::Options o;
  o.analyses = 12;
  o.kind = c.kind;
  o.offElement = c.element;
  o.offAnalysis = c.analysis;
  o.offFactor = 0.5;
  const samplegen::Batch batch = generateAs(c.name, o);
  laserRunSaved(c.qc, c.normalising, "", c.sampleType);
  const samplegen::AnalysisTruth& a = batch.analyses[static_cast<std::size_t>(c.analysis - 1)];
  std::string channel;
  for (const samplegen::Channel& ch : batch.channels)
    if (ch.element == c.element) channel = ch.label();
  const std::string line = lineOf(notice(kEachAnalysisByItself), channel + ": " + a.name + " (" + a.sample + ", ");
  ASSERT_FALSE(line.empty()) << notice(kEachAnalysisByItself);
  // Half the factor its other elements read, or half its reference value.
  const std::regex half(c.shared ? R"(, (0\.[0-9]+) times the [0-9.]+ its other elements read)"
                                    : R"(, (0\.[0-9]+) times its reference value)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, half)) << line;
  EXPECT_NEAR(std::stod(m[1]), 0.5, 0.05) << line;
  sheet::Application app;
  sheet::Sheet& info = *sheet::openWorkbook(app, laserResult().string()).sheet("Information");
  const int row = frame::analysisRow(c.analysis);
  const std::string interval = "Likely cause: its interval (signal readings " +
                               info.text(row, frame::analysis_columns::kIntervals + 3) + " to " +
                               info.text(row, frame::analysis_columns::kIntervals + 4) + ", ";
  EXPECT_NE(line.find(interval), std::string::npos) << line << "\n" << interval;
  EXPECT_NE(line.find("an interference on " + channel + " or the reference value of " + c.element + " in " + a.sample),
            std::string::npos)
      << line;
}

INSTANTIATE_TEST_SUITE_P(Sessions, OneElementOffAGlass,
                         ::testing::Values(OneElementOff{"GlassOfACarbonateSession", samplegen::Kind::Carbonate,
                                                         "Carbonate", "NIST-612", "Ca43", 7, "Pb", true},
                                           OneElementOff{"GlassOfAGlassSession", samplegen::Kind::ElementContent,
                                                         "Silicate", "BCR-2G", "Si29", 7, "Sr", false}),
                         [](const ::testing::TestParamInfo<OneElementOff>& i) { return std::string(i.param.name); });

// "Delete isotope" takes the isotope out of the calibration and the total: its
// content reads 0, which is no content to hold against its reference value.
TEST_F(ReferenceCheckRun, AnIsotopeDeletedFromTheCalibrationIsNotHeldAgainstItsValues) {
  samplegen::Options o;
  o.analyses = 12;
  generateAs("deleted", o);
  laserRunSaved("BCR-2G", "Si29", "pick CaliFigure.ElementName Fe57\nmenu CaliFigure TRAAnalysis > DeleteEle\n");
  for (const std::string& p : shownPrompts()) {
    EXPECT_EQ(p.find("Fe57:"), std::string::npos) << p;
    EXPECT_EQ(p.find(" 0 times"), std::string::npos) << p;
  }
  const std::string saved = notesAndComments(laserResult());
  EXPECT_EQ(saved.find("Fe57 0 times"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Fe57: "), std::string::npos) << saved;
}

// A calibrant's reference value typed some per cent off: off the line of the
// other standards by more than their scatter allows and more than 5 %, it is
// named with its element and ratio (in the notice, the notes of "Report" and
// its comment) while its contents stay within 20 % of its values; a few per
// cent are real scatter, and so is every trace value of every standard a few
// per cent off: nothing is named.
struct CalibrantValue {
  const char* name;
  double factor;  // BHVO-2G's Sr
  bool scatterEveryTrace;
  bool named;
};
class ACalibrantValue : public ReferenceCheckRun, public ::testing::WithParamInterface<CalibrantValue> {};

TEST_P(ACalibrantValue, OffTheLineOfTheOtherStandardsIsNamedUnderTheTolerance) {
  const CalibrantValue& c = GetParam();
  if (c.scatterEveryTrace) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> few(0.95, 1.05);
    scaleReferenceValues("Laser", "", "", 1, [&] { return few(rng); });
  } else {
    scaleReferenceValues("Laser", "BHVO-2G", "Sr", c.factor);
  }
  const samplegen::Batch batch = generateAs(c.name, {});
  laserRunSaved("BCR-2G", "Si29");
  const std::string off = notice(kOffTheOthersLine);
  if (!c.named) {
    EXPECT_EQ(off, "");
    EXPECT_EQ(notice(kEachAnalysisByItself), "");
    return;
  }
  const samplegen::AnalysisTruth* bhvo = nullptr;
  for (const auto& a : batch.analyses)
    if (a.sample == "BHVO-2G") bhvo = &a;
  ASSERT_NE(bhvo, nullptr);
  const std::string line = lineOf(off, "Sr88: " + bhvo->name + " (BHVO-2G, calibrant) lies off the line the other "
                                       "standards give: its sensitivity ");
  ASSERT_FALSE(line.empty()) << off;
  EXPECT_NEAR(numberAfter(line, "its sensitivity ") * c.factor, 1, 0.02) << line;
  EXPECT_NE(line.find("Likely cause: the reference value of Sr in BHVO-2G"), std::string::npos) << line;
  // Nothing else: one line, and the 20 % rule names nothing.
  EXPECT_EQ(std::count(off.begin(), off.end(), '\n'), 2) << off;
  EXPECT_EQ(notice(kEachAnalysisByItself).find("Analyses of reference materials lie more than"), std::string::npos);
  const std::string saved = notesAndComments(laserResult());
  EXPECT_NE(saved.find(line), std::string::npos) << saved;
  EXPECT_NE(saved.find("Off the other standards' line: Sr88 " + line.substr(line.find("its sensitivity ") + 16, 4)),
            std::string::npos)
      << saved;
}

INSTANTIATE_TEST_SUITE_P(Values, ACalibrantValue,
                         ::testing::Values(CalibrantValue{"TypedOnePointOneFiveTimes", 1.15, false, true},
                                           CalibrantValue{"TypedZeroPointEightSevenTimes", 0.87, false, true},
                                           CalibrantValue{"TypedOnePointZeroThreeTimes", 1.03, false, false},
                                           CalibrantValue{"EveryTraceValueAFewPerCentOff", 1, true, false}),
                         [](const ::testing::TestParamInfo<CalibrantValue>& i) { return std::string(i.param.name); });

// A solution run calibrated on the rock standards BCR-2G, BHVO-2G and GSD-1G:
// BCR-2G's Sr typed 1.3 times reads 0.85 times (within 20 %) and moves every
// unknown's Sr; it is named off the others' line at 1 / 1.3. The clean export
// of every make names nothing.
TEST_F(ReferenceCheckRun, ASolutionStandardOffTheLineOfTheOthersIsNamedAndCleanMakesNameNothing) {
  scaleReferenceValues("Solution", "BCR-2G", "Sr", 1.3);
  solutionRunSaved(samplegen::SolutionMake::Agilent);
  const std::string off = notice(kOffTheOthersLine);
  const std::string line = lineOf(off, "Sr88: analysis ");
  ASSERT_FALSE(line.empty()) << off;
  EXPECT_NE(line.find(" (BCR-2G, calibrant) lies off the line the other standards give: its sensitivity "),
            std::string::npos)
      << line;
  EXPECT_NEAR(numberAfter(line, "its sensitivity ") * 1.3, 1, 0.01) << line;
  EXPECT_NE(line.find("(BHVO-2G and GSD-1G, scattering by"), std::string::npos) << line;
  EXPECT_EQ(notice(kEachAnalysisByItself), "") << "BCR-2G reads within 20 % of its values";
  const std::string saved = notesAndComments(dir_ / "SOL" / "S2501_CalibratedData.xlsx");
  EXPECT_NE(saved.find("Off the other standards' line: Sr88 0.7"), std::string::npos) << saved;

  fs::copy_file(fs::path(PELTRIX_SOURCE_DIR) / "CommonParameters" / "InternationalMaterials_RCV.csv",
                program_ / "CommonParameters" / "InternationalMaterials_RCV.csv", fs::copy_options::overwrite_existing);
  for (const samplegen::SolutionMake make :
       {samplegen::SolutionMake::Agilent, samplegen::SolutionMake::AgilentChinese,
        samplegen::SolutionMake::ThermoXSeriesII, samplegen::SolutionMake::Varian, samplegen::SolutionMake::Optimass,
        samplegen::SolutionMake::Elan}) {
    SCOPED_TRACE(samplegen::solutionMakeName(make));
    restartProgram();
    fs::remove_all(dir_ / "SOL");
    fs::create_directories(dir_ / "SOL");
    solutionRunSaved(make);
    EXPECT_EQ(notice(kOffTheOthersLine), "");
    EXPECT_EQ(notice(kEachAnalysisByItself), "");
  }
}

}  // namespace
}  // namespace peltrix::testing
