// Input that looks valid but is wrong, run through the program's windows as a
// laboratory's script runs it: every class of damage in a table of cases, each
// applied to a generated batch (the sample generator's damage options, or an
// edit of its files), each compared with the clean run of the same batch. A
// case ends in a message that names the cause and the place, or in the clean
// run's numbers; a number the damage moves is never saved without a mark.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/tests/run_fixture.h"
#include "calibration/standard_checks.h"
#include "calibrationwindow/califigure.h"
#include "frame/cell_map.h"
#include "frame/run_geometry.h"
#include "frame/run_notes.h"
#include "frame/summary_cells.h"
#include "results/internal_standard_checks.h"
#include "sheet/io/files.h"
#include "sheet/tests/xlsx_fixture.h"
#include "tests/support/child_process.h"
#include "tools/samplegen/solution_batch.h"

namespace peltrix::testing {
namespace {

using Numbers = std::map<std::pair<int, int>, double>;

// The numbers of a sheet of the open calculation, by row and column.
Numbers numbersOf(const char* sheetName) {
  Numbers out;
  sheet::Sheet* s = run().ExcelBook ? run().ExcelBook->sheet(sheetName) : nullptr;
  if (s == nullptr) return out;
  const sheet::CellRect u = s->usedRange();
  for (int r = 1; r <= u.row2; ++r)
    for (int c = 1; c <= u.col2; ++c)
      if (const sheet::Value v = s->value(r, c); v.isNumber()) out[{r, c}] = v.number();
  return out;
}

// The column of a channel ("Sr", "88") among the element columns of "Calculation".
int channelColumn(const std::string& symbol, const std::string& mass) {
  sheet::Sheet& calc = *run().ExcelBook->sheet("Calculation");
  for (int c = 5; c <= run().IsotopeNum + 4; ++c)
    if (calc.text(1, c) == symbol && calc.text(2, c) == mass) return c;
  return 0;
}

// The columns of an element in "Report": its result column and its columns of
// the normalised data for the figures (the spider diagram's Sr).
std::vector<int> elementColumns(const std::string& symbol, const std::string& mass) {
  std::vector<int> out = {channelColumn(symbol, mass)};
  sheet::Sheet& report = *run().ExcelBook->sheet("Report");
  const int header = frame::figureDataRows(report).header;
  for (int c = 5; c <= 108; ++c)
    if (report.text(header, c) == symbol) out.push_back(c);
  return out;
}

class DamagedInput : public RunTest {
 public:
  using RunTest::dir_, RunTest::program_, RunTest::raw_, RunTest::laserRunChoices, RunTest::start, RunTest::script;

  // Everything the program said: the message boxes and the failures.
  std::string said() const {
    std::string all = outside_;
    for (const auto& m : ui::app().headless().shown()) all += m.request.prompt + "\n";
    for (const auto& f : ui::app().headless().failures()) all += f + "\n";
    return all;
  }
  void expectSaid(const std::vector<std::string>& parts) const {
    const std::string text = said();
    for (const auto& p : parts) EXPECT_NE(text.find(p), std::string::npos) << "missing: " << p << "\nsaid:\n" << text;
  }
  std::string notesOfReport() const {
    std::string all;
    for (const auto& n : frame::runNotes()) all += n + "\n";
    return all;
  }

  // ---- laser batches
  samplegen::Options laserOptions(int n = 12) const {
    samplegen::Options o;
    o.analyses = n;
    o.outDir = raw_;
    return o;
  }
  fs::path dataFile(const samplegen::Options& o, int i) const {
    char name[16];
    std::snprintf(name, sizeof name, "LA25%03d", i);
    return samplegen::dataFilePath(o, name);
  }
  // The run up to the signal window, with the answers given before the run command.
  int laserRun(const std::string& answers = "", const std::string& make = "Agilent") {
    if (start() != -1) return -2;
    std::string choices = laserRunChoices();
    choices.replace(choices.find("Agilent"), 7, make);
    return script(choices + answers + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n");
  }
  // The sample name of list row `analysis` replaced.
  static void renameSample(const fs::path& list, int analysis, const std::string& sample) {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, list.string());
    wb.sheetAt(0).setValue(3 + analysis, 3, sheet::Value(sample));
    sheet::saveWorkbook(wb, list.string());
  }
  // The numbers of the clean run's "Report"; the program is started afresh after it.
  Numbers cleanLaserRun(const samplegen::Options& o) {
    samplegen::generateBatch(o);
    EXPECT_EQ(laserRun(), -1) << said();
    const Numbers clean = numbersOf("Report");
    EXPECT_FALSE(clean.empty());
    restartProgram();
    return clean;
  }

  // ---- solution batches
  samplegen::SolutionOptions solutionOptions(samplegen::SolutionMake make = samplegen::SolutionMake::Agilent) const {
    samplegen::SolutionOptions o;
    o.make = make;
    o.outDir = raw_;
    return o;
  }
  int solutionRun(const samplegen::SolutionOptions& o, const std::function<void(const fs::path&)>& damage,
                  const std::string& answers) {
    const auto batch = samplegen::generateSolutionBatch(o);
    if (damage) damage(batch.exportPath);
    const std::string file = batch.exportPath.filename().string();
    exportPath_ = batch.exportPath;
    if (start() != -1) return -2;
    return script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm \"" + batch.instrumentMake +
                  "\"\nclick PeltrixM.SolutionEle\nclick PeltrixM.OxideCor\nset PeltrixM.Dir1 \"" + raw_.string() +
                  "\"\nanswer OK \"Please confirm that the samples in " + file +
                  " are correctly displayed by TIME! \"\npick PeltrixM.File1 " + file + "\n" + answers +
                  "click PeltrixM.DataCalibration\nwait CaliFigure\n");
  }
  Numbers cleanSolutionRun(const samplegen::SolutionOptions& o) {
    EXPECT_EQ(solutionRun(o, {}, ""), -1) << said();
    const Numbers clean = numbersOf("Report");
    EXPECT_FALSE(clean.empty());
    restartProgram();
    fs::remove_all(raw_);
    fs::create_directories(raw_);
    return clean;
  }

  fs::path common(const char* name) const { return program_ / "CommonParameters" / name; }

  std::string outside_;
  fs::path exportPath_;
};

// Equal numbers in every column but those `except`; with `relative`, equal
// within that share.
void expectSameNumbers(const Numbers& clean, const Numbers& damaged, const std::vector<int>& except = {},
                       double relative = 0) {
  int compared = 0;
  for (const auto& [at, v] : clean) {
    if (std::find(except.begin(), except.end(), at.second) != except.end()) continue;
    auto it = damaged.find(at);
    ASSERT_NE(it, damaged.end()) << "row " << at.first << ", column " << at.second << " lost its number " << v;
    if (relative > 0)
      EXPECT_NEAR(it->second, v, std::abs(v) * relative) << "row " << at.first << ", column " << at.second;
    else
      EXPECT_EQ(it->second, v) << "row " << at.first << ", column " << at.second;
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

// ---- 1. Solution exports: values beyond the instrument's range, standards and QCs far off

TEST_F(DamagedInput, SolutionValuesBeyondTheRangeOrFarOffAreNamedAndKeptOut) {
  const auto base = solutionOptions();
  const Numbers clean = cleanSolutionRun(base);
  struct Case {
    const char* name;
    int analysis;             // 1-based analysis of the export (0: every analysis)
    std::optional<double> replaceBy;
    double scaleBy;
    std::string answers;
    int code;                 // the program's exit code (-1: it keeps running)
    std::vector<std::string> says;
    bool srCloseToClean;      // the run goes on: Sr of the unknowns within 1 % of the clean run
    const char* channel = "Sr88";
    bool countRate = false;   // the channel's count rate damaged (its concentration as exported)
  };
  // Analysis 4 is BHVO-2G (a calibration standard, measured again later), 9 a
  // QC solution, 6 an unknown.
  const std::vector<Case> cases = {
      {"StandardBeyondRange", 4, 1e300, 1, "answer No\n", 1,
       {"S2501_agilent.xlsx holds a value beyond the instrument's range", "line 8, analysis 4 (S2501004.d / BHVO-2G)",
        "Sr", "1E+300"},
       false},
      {"UnknownWrittenInTheWrongUnit", 6, std::nullopt, 1e5, "answer Yes\n", -1,
       {"line 10, analysis 6", "more than the whole sample"}, false},
      {"StandardWrittenInTheWrongUnit", 4, std::nullopt, 1000, "answer OK\n", -1,
       {"Standards that do not fit the calibration", "Sr88: BHVO-2G (analysis S2501004.d) reads",
        "left out of the calibration of Sr88"},
       true},
      {"QCWrittenInTheWrongUnit", 9, std::nullopt, 1000, "answer OK\n", -1,
       {"QC values far outside", "QC analysis 9", "Sr88 reads", "left out of the drift correction of Sr88"}, true},
      {"ChannelReadsZeroEverywhere", 0, 0.0, 1, "answer OK\n", -1,
       {"Sr88: no standard shows a signal", "cannot be calibrated"}, false},
      // Count rates beyond the detectors' largest (CountRateLimit.txt): 1000
      // times it in a standard's row; in an unknown's, left out, which the
      // calculation on concentrations does not read (the clean numbers).
      {"StandardCountRateBeyondTheDetector", 4, 1e13, 1, "answer No\n", 1,
       {"S2501_agilent.xlsx holds a value beyond the instrument's range", "line 8, analysis 4 (S2501004.d / BHVO-2G)",
        "88  Sr: 1E+13 cps", "A count rate above 1E+10 cps is beyond the largest the detectors report",
        "CommonParameters/CountRateLimit.txt"},
       false, "Sr88", true},
      {"UnknownCountRateBeyondTheDetector", 6, std::nullopt, 1e6, "answer Yes\n", -1,
       {"line 10, analysis 6 (S2501006.d / HK12), 88  Sr: ", " cps", "CountRateLimit.txt"}, false, "Sr88", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = base;
    o.damagedAnalysis = c.analysis;
    o.damagedChannel = c.channel;
    o.replaceBy = c.replaceBy;
    o.scaleBy = c.scaleBy;
    o.countRate = c.countRate;
    EXPECT_EQ(solutionRun(o, {}, c.answers), c.code) << said();
    expectSaid(c.says);
    if (c.code == -1) {
      const int sr = channelColumn("Sr", "88");
      ASSERT_GT(sr, 0);
      const Numbers damaged = numbersOf("Report");
      expectSameNumbers(clean, damaged, c.countRate ? std::vector<int>{} : elementColumns("Sr", "88"));
      // The damaged value is no number of the report, and Sr is noted.
      if (c.srCloseToClean) {
        // The damaged analysis shows its own value as exported; every other
        // analysis' Sr stays within 1 % of the clean run.
        int own = 0;
        for (const auto& [at, v] : clean)
          if (at.second == sr && damaged.count(at)) {
            const double ratio = damaged.at(at) / v;
            if (std::abs(ratio - c.scaleBy) < 0.01 * c.scaleBy)
              ++own;
            else
              EXPECT_NEAR(ratio, 1.0, 0.01) << "row " << at.first;
          }
        EXPECT_EQ(own, 1);
        EXPECT_NE(notesOfReport().find("Sr88"), std::string::npos);
        // The analysis says so in its comment too.
        const std::string comment = run().ExcelBook->sheet("Information")->text(frame::analysisRow(c.analysis),
                                                                                frame::analysis_columns::kComment);
        EXPECT_NE(comment.find("Left out of the"), std::string::npos) << comment;
        EXPECT_NE(comment.find("of Sr88"), std::string::npos) << comment;
      }
      if (c.analysis == 0) {
        // No Sr content anywhere, under the note "No signal"; never 0.
        sheet::Sheet& report = *run().ExcelBook->sheet("Report");
        EXPECT_EQ(report.text(3, sr), calibration::kNoSignalNote);
        for (const auto& [at, v] : damaged)
          // The analyses' rows (the reference rows keep their values; the
          // normalised-data block far below holds normalising values).
          if (at.second == sr && at.first >= 4 && at.first < 500 && report.text(at.first, 2) != "Ref")
            ADD_FAILURE() << "row " << at.first << " reads " << v;
      }
    }
    restartProgram();
    fs::remove_all(raw_);
    fs::create_directories(raw_);
  }
}

// ---- 2. A channel that cannot be calibrated

TEST_F(DamagedInput, DeadChannelIsEmptyAndMarkedAndADeadCalibrantIsLeftOut) {
  const auto base = laserOptions();
  const Numbers clean = cleanLaserRun(base);
  struct Case {
    const char* name;
    int analysis;  // 0: every analysis
    std::vector<std::string> says;
    bool empty;    // Sr has no content in any analysis
  };
  const std::vector<Case> cases = {
      {"EveryAnalysis", 0, {"Sr88: no standard shows a signal", "cannot be calibrated"}, true},
      {"OneCalibrant", 1,
       {"Sr88: no signal in LA25001", "a dead detector channel", "Sr88: NIST-610 (analysis LA25001) reads 0",
        "left out of the calibration of Sr88"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(raw_);
    auto o = base;
    o.deadChannel = "Sr88";
    o.deadChannelAnalysis = c.analysis;
    samplegen::generateBatch(o);
    // A dead calibrant channel: named as dead, and as left out of the calibration.
    EXPECT_EQ(laserRun(c.analysis == 0 ? "answer OK\n" : "answer OK\nanswer OK\n"), -1) << said();
    expectSaid(c.says);
    const int sr = channelColumn("Sr", "88");
    ASSERT_GT(sr, 0);
    // The contents are normalised to the analysis total, which the missing Sr
    // (about 0.05 % as SrO) shifts: every other element within 0.1 %.
    const Numbers damaged = numbersOf("Report");
    expectSameNumbers(clean, damaged, elementColumns("Sr", "88"), 1e-3);
    sheet::Sheet& es = *run().ExcelBook->sheet("ElementSummary");
    const frame::RunGeometry g = frame::runGeometry();
    if (c.empty) {
      // Contents, uncertainties and detection limits: empty, under "No signal"; never 0.
      for (const int first : {g.summaryValueRow, g.summaryUncertRow, g.summaryLODRow}) {
        EXPECT_EQ(es.text(first - 1, sr), calibration::kNoSignalNote);
        for (int r = first; r < first + g.N; ++r) EXPECT_TRUE(es.value(r, sr).isEmpty()) << "row " << r;
      }
    } else {
      // The other calibrants carry Sr: the unknowns keep a content, close to the clean run's.
      int kept = 0;
      for (int r = g.summaryValueRow; r < g.summaryValueRow + g.N; ++r)
        kept += es.value(r, sr).isNumber() && es.value(r, sr).number() > 0;
      EXPECT_GE(kept, g.N - 1);
      // The calibrant says so in its comment, which the Report shows beside its results.
      EXPECT_EQ(run().ExcelBook->sheet("Information")->text(frame::analysisRow(c.analysis),
                                                            frame::analysis_columns::kComment),
                "Left out of the calibration of Sr88");
    }
    restartProgram();
  }
}

// ---- 3. Reference-material names as laboratories write them

TEST_F(DamagedInput, ReferenceMaterialSpellingsGiveTheCleanNumbers) {
  const auto o = laserOptions();
  const Numbers clean = cleanLaserRun(o);
  // Analyses 1, 2, 11, 12 are NIST-610, 3 and 10 BCR-2G (the QC), 7 NIST-612.
  const std::vector<std::pair<int, std::string>> spellings = {
      {1, "NIST610 "}, {2, " NIST SRM 610"}, {11, "srm 610"}, {12, "NIST-610\xC2\xA0"},
      {3, "BCR-2G "}, {10, "bcr2g"}, {7, "SRM612"}};
  for (const auto& [analysis, name] : spellings) renameSample(o.outDir / "LA25_List.xlsx", analysis, name);
  // The QC standard typed in another spelling too.
  ASSERT_EQ(start(), -1);
  std::string choices = laserRunChoices();
  choices.replace(choices.find("set PeltrixM.ICPQCEle BCR-2G"), 28, "set PeltrixM.ICPQCEle \"bcr2g \"");
  ASSERT_EQ(script(choices + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"), -1) << said();
  // Nothing said, as the clean run says nothing.
  for (const auto& b : ui::app().headless().shown()) ADD_FAILURE() << b.request.prompt;
  expectSameNumbers(clean, numbersOf("Report"));
  EXPECT_EQ(run().QCElement.count, 2);
}

TEST_F(DamagedInput, NameThatLooksLikeAReferenceMaterialIsNoticedOnce) {
  auto o = laserOptions();
  samplegen::generateBatch(o);
  renameSample(o.outDir / "LA25_List.xlsx", 7, "NIST-601");
  renameSample(o.outDir / "LA25_List.xlsx", 4, "NIST-601");
  ASSERT_EQ(laserRun("answer OK\n"), -1) << said();
  const std::string text = said();
  expectSaid({"look like reference materials but match none", "\"NIST-601\" (row 7)"});
  EXPECT_EQ(text.find("(row 10)"), std::string::npos) << "listed once";
}

// ---- 4. Cuts the file's own shape shows, or that are flagged

TEST_F(DamagedInput, CutsAreRefusedOrFlagged) {
  {
    SCOPED_TRACE("ThermoCutAtABlockBoundary");
    auto o = solutionOptions(samplegen::SolutionMake::ThermoXSeriesII);
    ASSERT_EQ(solutionRun(o,
                          [](const fs::path& p) {
                            // The last analysis and the closing line gone: every line left is whole.
                            std::string text = readAll(p);
                            text.erase(text.rfind("Report end"));
                            const std::size_t lastValues = text.rfind("Conc. mean");
                            text.erase(text.rfind("\r\n", lastValues - 3) + 2);
                            writeFile(p, text);
                          },
                          "answer OK\n"),
              -1)
        << said();
    expectSaid({"S2501_thermo.txt has no closing \"Report end\" line", "may have been cut short"});
    EXPECT_NE(notesOfReport().find("Report end"), std::string::npos);
    // The note stands in "Report" under the results.
    sheet::Sheet& report = *run().ExcelBook->sheet("Report");
    bool noted = false;
    for (int r = 1; r <= report.usedRange().row2; ++r) noted = noted || report.text(r, 1) == "Notes";
    EXPECT_TRUE(noted);
    restartProgram();
    fs::remove_all(raw_);
    fs::create_directories(raw_);
  }
  {
    SCOPED_TRACE("VarianCutAtABlockBoundary");
    // Nothing in a Varian export shows its end: the last analysis' block gone
    // leaves a file as whole as any, which the notes of "Report" say.
    auto o = solutionOptions(samplegen::SolutionMake::Varian);
    ASSERT_EQ(solutionRun(o,
                          [](const fs::path& p) {
                            std::string text = readAll(p);
                            const std::size_t lastLine = text.rfind("\r\n", text.size() - 3) + 2;
                            const std::string name = text.substr(lastLine, text.find('\t', lastLine) - lastLine + 1);
                            std::size_t cut = lastLine;
                            while (cut > 0 && text.compare(text.rfind("\r\n", cut - 3) + 2, name.size(), name) == 0)
                              cut = text.rfind("\r\n", cut - 3) + 2;
                            writeFile(p, text.substr(0, cut));
                          },
                          ""),
              -1)
        << said();
    const std::string notes = notesOfReport();
    EXPECT_NE(notes.find("S2501_varian.txt shows nothing of its end"), std::string::npos) << notes;
    EXPECT_NE(notes.find("analyses were read, the last"), std::string::npos) << notes;
    sheet::Sheet& report = *run().ExcelBook->sheet("Report");
    bool noted = false;
    for (int r = 1; r <= report.usedRange().row2; ++r)
      noted = noted || report.text(r, 1).find("shows nothing of its end") != std::string::npos;
    EXPECT_TRUE(noted);
    restartProgram();
    fs::remove_all(raw_);
    fs::create_directories(raw_);
  }
  // A raw file cut at a line end, during its signal or inside its gas blank
  // (its first 60 lines), of each laser make that writes a file per analysis:
  // named, noted under the results of "Report", and marked in the analysis'
  // comment. Agilent, Neptune and Nu Plasma close their files with lines the
  // cut one lacks; Qtegra's show the cut in their length against the batch's.
  struct LaserCut {
    const char* name;
    samplegen::Layout layout;
    const char* make;  // as the main setting window lists it
    double gasBlank;   // s (0: the kind's own)
    double keep;       // the share of the file kept (0: its first 60 lines)
    std::string says;
  };
  const std::string shorter = "may have been cut short after a line end";
  const std::vector<LaserCut> laserCuts = {
      {"QtegraCutDuringItsSignal", samplegen::Layout::Qtegra, "iCAP Q", 0, 0.6, shorter},
      {"QtegraCutToSixtyLines", samplegen::Layout::Qtegra, "iCAP Q", 0, 0, "ends before any signal rises"},
      {"AgilentCutToSixtyLines", samplegen::Layout::Agilent, "Agilent", 0, 0, "without the closing \"Printed:\" line"},
      {"NeptuneCutToSixtyLines", samplegen::Layout::Neptune, "Neptune", 10, 0,
       "without the closing \"***\" summary lines"},
      {"NeptuneWithoutGasBlankCutDuringItsSignal", samplegen::Layout::Neptune, "Neptune", 0, 0.6,
       "without the closing \"***\" summary lines"},
      {"NuPlasmaCutToSixtyLines", samplegen::Layout::NuPlasma, "\"Nu Plasma\"", 15, 0,
       "without the closing \"End of data\" line"},
      {"NuPlasmaWithoutGasBlankCutDuringItsSignal", samplegen::Layout::NuPlasma, "\"Nu Plasma\"", 0, 0.6,
       "without the closing \"End of data\" line"},
  };
  for (const LaserCut& c : laserCuts) {
    SCOPED_TRACE(c.name);
    fs::remove_all(raw_);
    auto o = laserOptions();
    o.layout = c.layout;
    const bool multiCollector = c.layout == samplegen::Layout::Neptune || c.layout == samplegen::Layout::NuPlasma;
    if (multiCollector) o.kind = samplegen::Kind::Hf;
    o.gasBlank = c.gasBlank;
    samplegen::generateBatch(o);
    const fs::path f = dataFile(o, 5);
    const std::string text = readAll(f);
    std::size_t end = 0;
    if (c.keep > 0) {
      end = text.rfind('\n', static_cast<std::size_t>(static_cast<double>(text.size()) * c.keep)) + 1;
    } else {
      for (int line = 0; line < 60; ++line) end = text.find('\n', end) + 1;
    }
    writeFile(f, text.substr(0, end));
    if (multiCollector) {
      ASSERT_EQ(start(), -1);
      ASSERT_EQ(script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm " + std::string(c.make) +
                       "\nclick PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Hf\nset PeltrixM.Dir1 \"" +
                       raw_.string() + "\"\npick PeltrixM.File1 LA25_List.xlsx\nset PeltrixM.ICPQCIso 91500\n"
                       // Without a gas blank in any analysis, as the instrument exports it, a note of the run: no box.
                       "answer OK\n"
                       "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"),
                -1)
          << said();
    } else {
      ASSERT_EQ(laserRun("answer OK\n", c.make), -1) << said();
    }
    // A Nu Plasma export is read as the converted copy beside it ("Re" and its name).
    const fs::path read = c.layout == samplegen::Layout::NuPlasma ? f.parent_path() / ("Re" + f.filename().string()) : f;
    expectSaid({c.says, read.string()});
    EXPECT_NE(notesOfReport().find(read.string()), std::string::npos) << notesOfReport();
    EXPECT_NE(run().ExcelBook->sheet("Information")->text(frame::analysisRow(5), frame::analysis_columns::kComment).find(
                  "maybe cut short"),
              std::string::npos);
    restartProgram();
  }
}

// ---- 5. Reference tables checked as compositions and by their columns; 6. the Information template whole

TEST_F(DamagedInput, ParameterTablesThatCannotBeCompositionsOrAreCutStopTheRun) {
  const std::string rcv = readAll(common("InternationalMaterials_RCV.csv"));
  const std::string info = readAll(common("InformationSheet.csv"));
  const auto editRcv = [&](const std::string& from, const std::string& to, bool header) {
    std::string t = rcv;
    const std::size_t lineEnd = t.find('\n');
    const std::size_t at = header ? t.find(from) : t.find(from, lineEnd);
    EXPECT_TRUE(at != std::string::npos && (at < lineEnd) == header) << from;
    t.replace(at, from.size(), to);
    writeFile(common("InternationalMaterials_RCV.csv"), t);
  };
  struct Case {
    const char* name;
    std::function<void()> damage;
    std::vector<std::string> says;
    int code = 1;  // -1: the run goes on, with the clean run's numbers
  };
  const std::vector<Case> cases = {
      // A header name that names no element: its values would stand for none, and Sr read 0 ± 0.
      {"ElementNameWithATypo", [&] { editRcv(",Rb,Sr,Y,", ",Rb,Sf,Y,", true); },
       {"InternationalMaterials_RCV.csv cannot be used: line 1, field 37, reads \"Sf\", which is no element symbol "
        "or compound of the element table"}},
      // Spaces at the ends of a name: the element all the same.
      {"ElementNameWithASpace", [&] { editRcv(",Rb,Sr,Y,", ",Rb,Sr ,Y,", true); }, {}, -1},
      {"HeaderWithAColumnDeleted", [&] { editRcv(",Rb,Sr,Y,", ",Rb,Y,", true); },
       {"InternationalMaterials_RCV.csv cannot be used: line 2, field 77, holds \"1.69\" beyond the 76 columns its "
        "header (line 1) names"}},
      {"LineWithAValueDeleted", [&] { editRcv(",515.5,", ",", false); },  // Sr of NIST-610
       {"InternationalMaterials_RCV.csv cannot be used: line 18 holds 76 fields where its header (line 1) names 77 "
        "columns (from field 77 (U) on it has none)"}},
      {"StrontiumTimesAThousand",
       [&] {
         std::string t = rcv;
         t.replace(t.find(",515.5,"), 7, ",515500,");  // Sr of NIST-610
         writeFile(common("InternationalMaterials_RCV.csv"), t);
       },
       {"InternationalMaterials_RCV.csv cannot be used: line 18 (the material NIST-610) adds up to",
        "% as oxides, more than a composition holds (at most 105 %)"}},
      {"SodiumAsTheWholeGlass",
       [&] {
         std::string t = rcv;
         t.replace(t.find(",23960,"), 7, ",900000,");  // Na of BCR-2G
         writeFile(common("InternationalMaterials_RCV.csv"), t);
       },
       {"line 2 (the material BCR-2G) adds up to"}},
      {"ContentBelowAnyMeasurement",
       [&] {
         std::string t = rcv;
         t.replace(t.find(",515.5,"), 7, ",1e-300,");
         writeFile(common("InternationalMaterials_RCV.csv"), t);
       },
       {"line 18 (the material NIST-610), field 37 (Sr), reads \"1e-300\", below 0.000001 µg/g"}},
      {"InformationTemplateCutAtALineEnd",
       [&] {
         std::size_t at = 0;
         for (int line = 0; line < 79; ++line) at = info.find('\n', at) + 1;
         writeFile(common("InformationSheet.csv"), info.substr(0, at));
       },
       {"InformationSheet.csv cannot be used", "ends after line 79", "down to line 92"}},
  };
  const Numbers clean = cleanLaserRun(laserOptions(6));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(common("InternationalMaterials_RCV.csv"), rcv);
    writeFile(common("InformationSheet.csv"), info);
    c.damage();
    EXPECT_EQ(laserRun(c.code == 1 ? "answer OK\n" : ""), c.code) << said();
    expectSaid(c.says);
    if (c.code == -1) expectSameNumbers(clean, numbersOf("Report"));
    restartProgram();
  }
}

// ---- 7. Memory bounded by what a file can hold; 8. messages that name the cause

// The analysis list workbook edited in its first sheet and saved again.
void editList(const fs::path& list, const std::function<void(sheet::Sheet&)>& edit) {
  sheet::Application app;
  sheet::Workbook& wb = sheet::openWorkbook(app, list.string());
  edit(wb.sheetAt(0));
  sheet::saveWorkbook(wb, list.string());
}

TEST_F(DamagedInput, MessagesNameTheTrueCauseAndPlace) {
  struct Case {
    const char* name;
    std::function<int(DamagedInput&)> act;
    int code;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"RawLineWithAMillionValues",
       [](DamagedInput& t) {
         auto o = t.laserOptions(6);
         samplegen::generateBatch(o);
         std::string text = readAll(t.dataFile(o, 2));
         std::size_t at = text.find("Time [Sec]");
         for (int k = 0; k < 10; ++k) at = text.find('\n', at) + 1;
         const std::size_t end = text.find_first_of("\r\n", at);
         std::string extra;
         extra.reserve(2000000);
         for (int k = 0; k < 1000000; ++k) extra += ",1";
         text.insert(end, extra);
         writeFile(t.dataFile(o, 2), text);
         return t.laserRun("answer No\n");
       },
       1, {"LA25002.csv", "line 14", "more values than the 41 channel labels"}},
      {"RawFileWithMoreChannelsThanARunTakes",
       [](DamagedInput& t) {
         // 250 channels more on every line of the readings and on the line of labels.
         auto o = t.laserOptions(6);
         samplegen::generateBatch(o);
         std::string text = readAll(t.dataFile(o, 1)), wide;
         std::size_t at = 0;
         while (at < text.size()) {
           const std::size_t end = text.find('\n', at);
           std::string line = text.substr(at, end - at);
           const bool cr = !line.empty() && line.back() == '\r';
           if (cr) line.pop_back();
           const bool labels = line.rfind("Time [Sec]", 0) == 0, reading = !line.empty() && std::isdigit(line[0]);
           for (int k = 1; k <= 250 && (labels || reading); ++k) line += labels ? ",Zz" + std::to_string(k) : ",0";
           wide += line + (cr ? "\r\n" : "\n");
           at = end == std::string::npos ? text.size() : end + 1;
         }
         writeFile(t.dataFile(o, 1), wide);
         return t.laserRun("answer OK\n");
       },
       1, {"LA25001.csv holds 291 channel labels, more than a run takes (at most 200)"}},
      {"RawFileOfAQuarterMillionLabels",
       [](DamagedInput& t) {
         // 250,000 channel labels and 40 readings of them (70 MB): refused on its line of
         // labels, before a reading is held. The program run as a process of its own, whose
         // peak memory the kernel reports.
         auto o = t.laserOptions(6);
         samplegen::generateBatch(o);
         {
           std::ofstream f(t.dataFile(o, 1), std::ios::binary);
           std::string labels = "Time [Sec]", reading;
           for (int k = 1; k <= 250000; ++k) {
             labels += ",Zz" + std::to_string(k);
             reading += ",123.45";
           }
           f << "D:\\MassHunter\\Data\\LA25001.D\\LA25001.csv\nIntensity Vs Time,CPS\n" << labels << '\n';
           for (int r = 1; r <= 40; ++r) f << 0.3 * r << reading << '\n';
         }
         writeFile(t.dir_ / "run.ui", "notices pass\n" + t.laserRunChoices() + "click PeltrixM.DataCalibration\nwait ChooseIntegral\n");
         const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
         for (const char* p : {"Peltrix", "Ostrelle"})
           fs::copy_file(bin / p, t.program_ / p, fs::copy_options::overwrite_existing);
         // GNU time reports the peak of the program it starts (a process this test forked
         // would count the test's own memory from before its exec).
         const fs::path time = "/usr/bin/time";
         if (!fs::exists(time)) {
           ADD_FAILURE() << "GNU time is missing: bash scripts/setup.sh test installs it";
           return -3;
         }
         const fs::path out = t.dir_ / "out.txt";
         const std::string cmd = "cd " + t.dir_.string() + " && " + time.string() + " -f 'peak %M KB' " +
                                 (t.program_ / "Peltrix").string() + " --script " + (t.dir_ / "run.ui").string() +
                                 " >" + out.string() + " 2>&1";
         const int status = runCommand("bash -c \"" + cmd + "\"");
         t.outside_ += readAll(out);
         long peak = -1;
         if (const std::size_t at = t.outside_.rfind("peak "); at != std::string::npos)
           peak = std::strtol(t.outside_.c_str() + at + 5, nullptr, 10);
         EXPECT_GT(peak, 0) << t.outside_;
         EXPECT_LT(peak, 200 * 1024) << "peak memory of the program, KB";
         return WIFEXITED(status) ? WEXITSTATUS(status) : -4;
       },
       1, {"LA25001.csv holds 250000 channel labels, more than a run takes (at most 200)"}},
      {"ListWithAHugeSheetPart",
       [](DamagedInput& t) {
         // The list's rows, then 70 MB of empty formatted cells: refused before it is parsed.
         auto o = t.laserOptions(6);
         const auto batch = samplegen::generateBatch(o);
         std::string rows;
         int r = 3;
         for (const auto& a : batch.analyses) {
           ++r;
           rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" +
                   a.name + "</t></is></c><c r=\"C" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>" + a.sample +
                   "</t></is></c></row>";
         }
         const std::string filler = "<c s=\"0\"/>";
         rows.reserve(rows.size() + (70u << 20));
         for (++r; rows.size() < (70u << 20); ++r) {
           rows += "<row r=\"" + std::to_string(r) + "\">";
           for (int k = 0; k < 200; ++k) rows += filler;
           rows += "</row>";
         }
         sheet::testfixture::writeBytes(batch.listPath.string(), sheet::testfixture::xlsxWithSheetData(rows, "List"));
         return t.laserRun("answer OK\n");
       },
       1, {"The analysis list", "LA25_List.xlsx cannot be read: its sheet part xl/worksheets/sheet1.xml unpacks to",
           "more than an input of the program holds (at most 64 MB)"}},
      {"DuplicatedAnalysisName",
       [](DamagedInput& t) {
         auto o = t.laserOptions(6);
         samplegen::generateBatch(o);
         sheet::Application app;
         sheet::Workbook& wb = sheet::openWorkbook(app, (o.outDir / "LA25_List.xlsx").string());
         wb.sheetAt(0).setValue(8, 2, sheet::Value("LA25002"));
         sheet::saveWorkbook(wb, (o.outDir / "LA25_List.xlsx").string());
         return t.laserRun("answer OK\n");
       },
       1, {"The data file name \"LA25002\" stands twice in the analysis list", "LA25_List.xlsx: in row 5 and in row 8"}},
      // The analysis list (a refusal of the list gives the run up before anything is
      // calculated). A blank row ends it (as it always did), and the row below it
      // that names an analysis of the batch is named; the run goes on with the analyses above.
      {"ListRowsBelowABlankRowAreNamed",
       [](DamagedInput& t) {
         const auto batch = samplegen::generateBatch(t.laserOptions(12));
         editList(batch.listPath, [](sheet::Sheet& list) {
           list.setValue(3 + 11, 1, sheet::Value());
           list.setValue(3 + 11, 2, sheet::Value());
           list.setValue(3 + 11, 3, sheet::Value());
         });
         return t.laserRun("answer OK\n");
       },
       -1, {"LA25_List.xlsx ends at row 14, which is blank; below it, row 15 begins with LA25 all the same",
            "not part of this run of 10 analyses"}},
      {"ListNameGivenWithAFolder",
       [](DamagedInput& t) {
         const auto batch = samplegen::generateBatch(t.laserOptions(6));
         editList(batch.listPath, [](sheet::Sheet& list) { list.setValue(3 + 5, 2, sheet::Value("../base/LA25005")); });
         return t.laserRun("answer OK\n");
       },
       1, {"The data file name \"../base/LA25005\" in row 8 of the analysis list cannot name a file or a sheet: it "
           "holds the character \"/\"",
           "the run was given up before anything was calculated"}},
      // A sample name merged over the rows of two analyses shows in the first row only.
      {"SampleNameMergedOverTwoAnalyses",
       [](DamagedInput& t) {
         const auto batch = samplegen::generateBatch(t.laserOptions(6));
         editList(batch.listPath, [](sheet::Sheet& list) {
           list.setValue(3 + 2, 3, sheet::Value());
           list.decor().merges.push_back({3 + 1, 3, 3 + 2, 3});
         });
         return t.laserRun("answer OK\n");
       },
       1, {"The sample name of the data file \"LA25002\" in row 5 of the analysis list", "stands in the merged cells C4:C5",
           "every analysis needs a sample name of its own", "the run was given up before anything was calculated"}},
      // A Neptune export whose cycles lack the value of their first ratio (the values
      // after it one column to the left): named by that ratio, not by the last column.
      {"NeptuneRatioValueMissingInSomeCycles",
       [](DamagedInput& t) {
         auto o = t.laserOptions();
         o.layout = samplegen::Layout::Neptune;
         o.kind = samplegen::Kind::Hf;
         o.gasBlank = 10;
         samplegen::generateBatch(o);
         const fs::path f = t.dataFile(o, 5);
         std::string text = readAll(f);
         for (int cycle : {120, 121, 122}) {  // in the ablation (the gas blank: 75 cycles)
           const std::size_t line = text.find("\r\n" + std::to_string(cycle) + "\t") + 2;
           std::size_t field = line;
           for (int k = 0; k < 10; ++k) field = text.find('\t', field) + 1;  // the first ratio's field
           text.erase(field, text.find('\t', field) + 1 - field);
         }
         writeFile(f, text);
         if (t.start() != -1) return -2;
         return t.script("menu WelcomeF MainFun > CalRawData\npick PeltrixM.DataForm Neptune\n"
                         "click PeltrixM.IsotopicRatio\npick PeltrixM.IsoRatioN Hf\nset PeltrixM.Dir1 \"" +
                         t.raw_.string() + "\"\npick PeltrixM.File1 LA25_List.xlsx\nset PeltrixM.ICPQCIso 91500\n"
                         "default Yes \"cannot be used as they stand\"\n"
                         "click PeltrixM.DataCalibration\nwait ChooseIntegral\n");
       },
       -1, {"LA25005.exp cannot be used as they stand", "no value for 176Hf/177Hf (1) (the line holds one value fewer"}},
      // The instrument's range without a number: the file named, its fault said once.
      {"CountRateLimitWithoutANumber",
       [](DamagedInput& t) {
         samplegen::generateBatch(t.laserOptions(6));
         const fs::path limit = t.common("CountRateLimit.txt");
         const std::string shipped = readAll(limit);
         writeFile(limit, "# the largest count rate the detectors report\n");
         const int code = t.laserRun("answer OK\n");
         writeFile(limit, shipped);
         return code;
       },
       1, {"CountRateLimit.txt cannot be used: the file holds no count rate."}},
      {"ThermoTextInPlaceOfAValue",
       [](DamagedInput& t) {
         return t.solutionRun(t.solutionOptions(samplegen::SolutionMake::ThermoXSeriesII),
                              [](const fs::path& p) {
                                std::string text = readAll(p);
                                const std::size_t row = text.find("Conc. mean", text.size() / 2);
                                const std::size_t at = text.find('\t', text.find('\t', row) + 1) + 1;
                                text.replace(at, text.find('\t', at) - at, "<LOD");
                                writeFile(p, text);
                              },
                              "answer OK\n");
       },
       1, {"S2501_thermo.txt, line", "the value of 9Be reads \"<LOD\", which is not a number", "\"OVER\""}},
      {"ThermoDecimalComma",
       [](DamagedInput& t) {
         return t.solutionRun(t.solutionOptions(samplegen::SolutionMake::ThermoXSeriesII),
                              [](const fs::path& p) {
                                std::string text = readAll(p);
                                const std::size_t row = text.find("Conc. mean", text.size() / 2);
                                const std::size_t dot = text.find('.', text.find('\t', row));
                                text[dot] = ',';
                                writeFile(p, text);
                              },
                              "answer OK\n");
       },
       1, {"S2501_thermo.txt, line", "which is not a number (a decimal comma"}},
      {"FileSizeLimitDuringTheSave",
       [](DamagedInput& t) {
         // The program itself under a file-size limit of 64 KB: the save fails as on a full disk.
         samplegen::generateBatch(t.laserOptions(6));
         // The run's notices (the reference materials far off in so short a batch) pass.
         writeFile(t.dir_ / "run.ui", "notices pass\n" + t.laserRunChoices() +
                                         "click PeltrixM.DataCalibration\nwait ChooseIntegral\n"
                                         "answer Yes \"Do you want to save the results? \"\n"
                                         "close ChooseIntegral\n");
         const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
         for (const char* p : {"Peltrix", "Ostrelle"})
           fs::copy_file(bin / p, t.program_ / p, fs::copy_options::overwrite_existing);
         const fs::path out = t.dir_ / "out.txt";
         const std::string cmd = "cd " + t.dir_.string() + " && ulimit -f 64 && " + (t.program_ / "Peltrix").string() +
                                 " --script " + (t.dir_ / "run.ui").string() + " >" + out.string() + " 2>&1";
         const int status = runCommand("bash -c '" + cmd + "'");
         t.outside_ += readAll(out);
         return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
       },
       1, {"Peltrix: the results were not saved (the last save failed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.act(*this), c.code) << said();
    expectSaid(c.says);
    restartProgram();
    outside_.clear();
    fs::remove_all(raw_);
    fs::create_directories(raw_);
  }
}

// ---- 9. Valid-looking input that no number of the run can stand on

// The lines of a raw file with the values of one channel rewritten reading by
// reading (`value(k, v)`: the k-th reading's new value), or every label renamed.
void rewriteChannel(const fs::path& file, const std::string& label, const std::function<double(int, double)>& value,
                    const std::string& newLabel = "") {
  const std::string text = readAll(file);
  std::string out;
  int column = -1, k = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    std::vector<std::string> fields;
    for (std::size_t p = 0;;) {
      const std::size_t q = line.find(',', p);
      fields.push_back(line.substr(p, q == std::string::npos ? std::string::npos : q - p));
      if (q == std::string::npos) break;
      p = q + 1;
    }
    if (line.rfind("Time [Sec]", 0) == 0) {
      for (std::size_t f = 0; f < fields.size(); ++f)
        if (fields[f] == label) {
          column = static_cast<int>(f);
          if (!newLabel.empty()) fields[f] = newLabel;
        }
    } else if (column > 0 && !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
               static_cast<int>(fields.size()) > column && value) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.2f", value(k++, std::stod(fields[static_cast<std::size_t>(column)])));
      fields[static_cast<std::size_t>(column)] = buf;
    }
    std::string joined;
    for (std::size_t f = 0; f < fields.size(); ++f) joined += (f ? "," : "") + fields[f];
    out += joined + (end < text.size() ? "\n" : "");
  }
  writeFile(file, out);
}

// The file as an editor saves it again in UTF-16 (little-endian, its byte-order mark first).
void saveAsUtf16(const fs::path& file) {
  const std::string text = readAll(file);
  std::string out = "\xFF\xFE";
  for (const char c : text) {  // the generator's files are ASCII
    out += c;
    out += '\0';
  }
  writeFile(file, out);
}

// The numbers of "Report" in the rows of the analyses (from row `first`), by
// row and channel label (symbol and mass of "Calculation", whose columns the
// result sheets keep), so that a run with a channel fewer compares with the clean one.
using ByChannel = std::map<std::pair<int, std::string>, double>;
ByChannel contentsByChannel(int first, int last = 0) {
  ByChannel out;
  sheet::Sheet& report = *run().ExcelBook->sheet("Report");
  sheet::Sheet& calc = *run().ExcelBook->sheet("Calculation");
  if (last == 0) last = first + run().AnalysisNum - 1;
  for (int c = 5; c <= run().IsotopeNum + 4; ++c)
    for (int r = first; r <= last; ++r)
      if (const sheet::Value v = report.value(r, c); v.isNumber()) out[{r, calc.text(1, c) + calc.text(2, c)}] = v.number();
  return out;
}

// Every clean number but those of the channels `moved` stands in the damaged
// run (but in the rows `movedRows`), within `relative` (the contents normalised to the total move by what a
// damaged trace element weighed in it: less than 0.1 %).
void expectCleanContents(const ByChannel& clean, const ByChannel& damaged, const std::vector<std::string>& moved,
                         double relative, const std::vector<int>& movedRows = {}) {
  int compared = 0;
  for (const auto& [at, v] : clean) {
    if (std::find(moved.begin(), moved.end(), at.second) != moved.end() ||
        std::find(movedRows.begin(), movedRows.end(), at.first) != movedRows.end())
      continue;
    const auto it = damaged.find(at);
    if (it == damaged.end()) {
      ADD_FAILURE() << "row " << at.first << ", " << at.second << " lost its number " << v;
      continue;
    }
    EXPECT_NEAR(it->second, v, std::abs(v) * relative) << "row " << at.first << ", " << at.second;
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

TEST_F(DamagedInput, LaserInputTheRunCannotSupportIsNamedOrMarked) {
  const auto base = laserOptions();
  samplegen::generateBatch(base);
  ASSERT_EQ(laserRun(), -1) << said();
  const ByChannel clean = contentsByChannel(5);
  restartProgram();
  // Analyses 1, 2, 11 and 12 are NIST-610, 3 and 10 BCR-2G (the QC), 7
  // NIST-612; 5 is the unknown HK17.
  struct Case {
    const char* name;
    std::function<void(DamagedInput&, samplegen::Options&)> before;  // options of the batch
    std::function<void(DamagedInput&, const samplegen::Options&)> damage;
    std::string answers;
    int code;
    std::vector<std::string> says;
    std::function<void(DamagedInput&)> check = {};  // the run went on: what it saved
    std::vector<std::string> moved = {};              // channels whose contents the damage moves
    int movedAnalysis = 0;                            // the analysis whose contents it moves
  };
  const auto copyFile = [](int from, int to) {
    return [from, to](DamagedInput& t, const samplegen::Options& o) {
      fs::copy_file(t.dataFile(o, from), t.dataFile(o, to), fs::copy_options::overwrite_existing);
    };
  };
  // Five readings of the unknown's Sr88 signal written with a minus before them.
  const auto minusBefore = [](DamagedInput&, samplegen::Options& o) {
    o.minusChannel = "Sr88";
    o.minusAnalysis = 5;
  };
  const auto summaryText = [](int analysis, const char* symbol, const char* mass) {
    const frame::RunGeometry g = frame::runGeometry();
    const int c = channelColumn(symbol, mass);
    sheet::Sheet& es = *run().ExcelBook->sheet("ElementSummary");
    return std::vector<std::string>{es.text(g.summaryValueRow + analysis - 1, c),
                                    es.text(g.summaryUncertRow + analysis - 1, c),
                                    es.text(g.summaryLODRow + analysis - 1, c)};
  };
  const std::vector<Case> cases = {
      {"SameRawFileUnderTwoNamesStops", {}, copyFile(5, 6), "answer No\n", 1,
       {"hold identical readings", "LA25005 (", "LA25006 (", "LA25006.csv"}},
      // The copy carries the copied file's acquisition time too: the analysis placed between its
      // neighbours by its number, which the drift correction says.
      {"SameRawFileUnderTwoNamesGoesOnWhenTold", {}, copyFile(5, 6), "answer Yes\nanswer OK\n", -1,
       {"hold identical readings", "LA25006: acquired at the same time as LA25005 listed before it"},
       [](DamagedInput& t) {
         EXPECT_NE(t.notesOfReport().find("Identical readings: the analyses LA25005 and LA25006"), std::string::npos);
         EXPECT_NE(run().ExcelBook->sheet("Information")->text(frame::analysisRow(6), frame::analysis_columns::kComment)
                       .find("Identical readings with LA25005"),
                   std::string::npos);
       },
       {},
       6},
      {"TwoIdenticalStandardsStop", {}, copyFile(1, 2), "answer No\n", 1, {"hold identical readings", "LA25001 (", "LA25002 ("}},
      {"ChannelDeadInOneUnknown", [](DamagedInput&, samplegen::Options& o) {
         o.deadChannel = "Sr88";
         o.deadChannelAnalysis = 5;
       },
       {}, "answer OK\n", -1, {"Sr88: no signal in LA25005", "a dead detector channel"},
       [&](DamagedInput&) {
         EXPECT_EQ(summaryText(5, "Sr", "88"), std::vector<std::string>(3, frame::kNoSignalMark));
         EXPECT_EQ(run().ExcelBook->sheet("Report")->text(4 + 5, channelColumn("Sr", "88")), frame::kNoSignalMark);
       },
       {"Sr88"}},
      {"ChannelNegativeInOneFile", {},
       [](DamagedInput& t, const samplegen::Options& o) {
         rewriteChannel(t.dataFile(o, 5), "Ba137", [](int, double v) { return -v; });
       },
       "answer OK\n", -1, {"LA25005.csv, Ba137: ", "of the readings are negative", "its signal reads -"},
       [&](DamagedInput&) {
         const std::vector<std::string> marked = summaryText(5, "Ba", "137");
         EXPECT_EQ(marked[0], frame::kBelowDetectionMark);
         EXPECT_EQ(marked[1], frame::kBelowDetectionMark);
         EXPECT_EQ(run().ExcelBook->sheet("Report")->text(4 + 5, channelColumn("Ba", "137")), frame::kBelowDetectionMark);
       },
       {"Ba137"}},
      {"EveryFifthReadingNegative", {},
       [](DamagedInput& t, const samplegen::Options& o) {
         rewriteChannel(t.dataFile(o, 5), "Sr88", [](int k, double v) { return k % 5 == 4 ? -5000.0 : v; });
       },
       "answer OK\n", -1, {"LA25005.csv, Sr88: 20 % of the readings are negative", "its background reads -"},
       [](DamagedInput& t) {
         EXPECT_NE(t.notesOfReport().find("LA25005.csv, Sr88: 20 %"), std::string::npos) << t.notesOfReport();
         EXPECT_NE(run().ExcelBook->sheet("Information")->text(frame::analysisRow(5), frame::analysis_columns::kComment)
                       .find("Negative count rates: Sr88"),
                   std::string::npos);
       },
       {"Sr88"}},
      {"LabelTheTablesDoNotKnowStops", {},
       [](DamagedInput& t, const samplegen::Options& o) {
         for (int i = 1; i <= o.analyses; ++i) rewriteChannel(t.dataFile(o, i), "Ba137", {}, "Qq137");
       },
       "answer No\n", 1, {"LA25001.csv names a channel \"Qq137\"", "cannot read as an element symbol"}},
      // A mass number no isotope of the element has: a typo, never mass 58 of Rb.
      {"LabelOfNoIsotopeOfItsElementStops", {},
       [](DamagedInput& t, const samplegen::Options& o) {
         for (int i = 1; i <= o.analyses; ++i) rewriteChannel(t.dataFile(o, i), "Rb85", {}, "Rb58");
       },
       "answer No\n", 1, {"LA25001.csv names a channel \"Rb58\"", "cannot read as an element symbol"}},
      {"LabelTheTablesDoNotKnowLeftOutWhenTold", {},
       [](DamagedInput& t, const samplegen::Options& o) {
         for (int i = 1; i <= o.analyses; ++i) rewriteChannel(t.dataFile(o, i), "Ba137", {}, "Qq137");
       },
       "answer Yes\n", -1, {"\"Qq137\""},
       [](DamagedInput& t) {
         EXPECT_EQ(channelColumn("Qq", "137"), 0);
         EXPECT_EQ(channelColumn("Ba", "137"), 0);
         EXPECT_NE(t.notesOfReport().find("Left out of the run: the channel \"Qq137\""), std::string::npos);
       },
       {"Ba137"}},
      // No instrument writes a minus after the digits: the reading is named and left out on Yes.
      {"ReadingWithAMinusAfterItsDigits", {},
       [](DamagedInput& t, const samplegen::Options& o) {
         std::string text = readAll(t.dataFile(o, 5));
         std::size_t at = text.find("Time [Sec]");
         for (int k = 0; k < 30; ++k) at = text.find('\n', at) + 1;
         const std::size_t value = text.find(',', text.find(',', at) + 1) + 1;
         text.replace(value, text.find(',', value) - value, "500.00-");
         writeFile(t.dataFile(o, 5), text);
       },
       "answer Yes\n", -1, {"LA25005.csv", "line 34: Na23 reads \"500.00-\"", "a minus after the digits"}, {}, {}, 5},
      {"ReadingsWithDecimalCommas", {},
       [](DamagedInput& t, const samplegen::Options& o) {
         std::string text = readAll(t.dataFile(o, 3)), out;
         bool readings = false;
         for (std::size_t k = 0; k < text.size(); ++k) {
           if (k == 0 || text[k - 1] == '\n') readings = std::isdigit(static_cast<unsigned char>(text[k])) != 0;
           out += !readings ? text[k] : text[k] == ',' ? ';' : text[k] == '.' ? ',' : text[k];
         }
         writeFile(t.dataFile(o, 3), out);
       },
       "answer OK\n", 1, {"LA25003.csv writes its readings with decimal commas", "line 5:"}},
      // A minus put before five readings of an unknown's signal: each named as a damaged
      // value; Yes leaves them out, and the unknown's Sr keeps the clean run's (the
      // readings taken as they stand moved it 8 %); No ends the run.
      {"MinusBeforeSignalReadingsStops", minusBefore, {}, "answer No\n", 1,
       {"LA25005.csv cannot be used as they stand", "Sr88 reads -", "a damaged value"}},
      {"MinusBeforeSignalReadingsLeftOutWhenTold", minusBefore, {}, "answer Yes\n", -1, {"LA25005.csv cannot be used as they stand", "Sr88 reads -",
                            "where the readings around it stand at about", "a damaged value"},
       [&](DamagedInput&) {
         const std::pair<int, std::string> sr{4 + 5, "Sr88"};
         EXPECT_NEAR(contentsByChannel(5).at(sr), clean.at(sr), 0.01 * clean.at(sr));
       },
       {}, 5},
      // A raw file saved again as UTF-16 holds the readings it held.
      {"RawFileSavedAsUtf16", {}, [](DamagedInput& t, const samplegen::Options& o) { saveAsUtf16(t.dataFile(o, 3)); }, "",
       -1, {}},
      {"ChannelLabelledTwiceInEveryFileStops", {},
       [](DamagedInput& t, const samplegen::Options& o) {
         for (int i = 1; i <= o.analyses; ++i) rewriteChannel(t.dataFile(o, i), "Ba137", {}, "Sr88");
       },
       "answer OK\n", 1, {"LA25001.csv labels two channels \"Sr88\"", "cannot be told apart"}},
      {"PrefixBeyondTheRowsRead", {},
       [](DamagedInput&, const samplegen::Options& o) {
         // The list's analyses moved 6000 rows down.
         sheet::Application app;
         sheet::Workbook& wb = sheet::openWorkbook(app, (o.outDir / "LA25_List.xlsx").string());
         sheet::Sheet& list = wb.sheetAt(0);
         const sheet::CellRect used = list.usedRange();
         for (int r = used.row2; r >= 1; --r)
           for (int c = 1; c <= used.col2; ++c) {
             list.setValue(r + 6000, c, list.value(r, c));
             list.setValue(r, c, sheet::Value());
           }
         sheet::saveWorkbook(wb, (o.outDir / "LA25_List.xlsx").string());
       },
       "answer OK\n", 1, {"(prefix of the datafile name) was not found", "first 5000 rows", "down to row 60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(raw_);
    auto o = base;
    if (c.before) c.before(*this, o);
    samplegen::generateBatch(o);
    if (c.damage) c.damage(*this, o);
    EXPECT_EQ(laserRun(c.answers), c.code) << said();
    expectSaid(c.says);
    if (c.code == -1) {
      if (c.check) c.check(*this);
      expectCleanContents(clean, contentsByChannel(5), c.moved, 2e-3, {4 + c.movedAnalysis});
    }
    restartProgram();
  }
}

// Internal standardisation of a batch whose unknown LA25005 did not ablate its
// internal standard (Ca43 at its gas blank) and whose calibrant NIST-612
// (analysis 7) holds twice its table's Fe: the unknown's contents read "No
// internal-standard signal", named when the strategy is put in force; the
// calibrant is named with Fe and its ratio when the results are saved. The
// other analyses keep the undamaged batch's contents.
TEST_F(DamagedInput, InternalStandardWithoutSignalAndACalibrantOffItsValuesAreNamed) {
  const auto internalStandardRun = [&](const samplegen::Options& o) {
    const samplegen::Batch b = samplegen::generateBatch(o);
    std::size_t ca = 0;
    while (ca < b.channels.size() && b.channels[ca].label() != "Ca43") ++ca;
    if (laserRun() != -1) return -3;
    int shown = script("menu ChooseIntegral mainmenu > ShowCaliFigure\nwait CaliFigure\n"
                       "pick CaliFigure.ElementName Ca43\nclick CaliFigure.ChooseNIS\n");
    // The box ticked for the normalising element before is unticked by the click: once more.
    if (shown == -1 && !calibrationwindow::CaliFigure().get<ui::CheckBox>("ChooseNIS").checked())
      shown = script("click CaliFigure.ChooseNIS\ncheck CaliFigure.ChooseNIS 1\n");
    if (shown != -1) return shown;
    // The unknowns' Ca (wt %), typed into "Information" as the analyst types it.
    for (std::size_t a = 0; a < b.analyses.size(); ++a)
      if (b.analyses[a].role == "Unknown")
        run().ExcelBook->sheet("Information")
            ->setValue(frame::analysisRow(static_cast<int>(a) + 1), frame::analysis_columns::kInternalStd,
                       sheet::Value(b.analyses[a].content[ca] / 10000));
    return script("answer No \"Do you want to change the CONTENTS of Internal Standard Element?\"\n"
                  "default OK \"without an internal-standard signal\"\n"
                  "menu CaliFigure TRAAnalysis > ChooseCaliType > ESISData\n");
  };
  auto o = laserOptions(30);
  ASSERT_EQ(internalStandardRun(o), -1) << said();
  EXPECT_EQ(said().find("internal-standard signal"), std::string::npos) << said();
  const ByChannel clean = contentsByChannel(5);
  restartProgram();
  fs::remove_all(raw_);

  o.flatChannel = "Ca43";
  o.flatChannelAnalysis = 5;
  o.offElement = "Fe";
  o.offAnalysis = 7;
  o.offFactor = 2;
  ASSERT_EQ(internalStandardRun(o), -1) << said();
  expectSaid({"LA25005 (HK17): the internal-standard channel Ca43 reads", "not above its detection limit"});
  sheet::Sheet& report = *run().ExcelBook->sheet("Report");
  for (int c = 5; c <= run().IsotopeNum + 4; ++c)
    EXPECT_EQ(report.text(4 + 5, c), results::kNoInternalStandardSignalMark) << "column " << c;
  // The other analyses: the clean contents (Fe aside, which the calibration takes from NIST-612 as it
  // is; the calibrant's counting noise drawn anew moves the others by a few in a thousand).
  expectCleanContents(clean, contentsByChannel(5), {"Fe57"}, 5e-3, {4 + 5, 4 + 7});
  ASSERT_EQ(script("notices pass\nanswer Yes \"Do you want to save the results? \"\nclose CaliFigure\n"), 0)
      << said();
  expectSaid({"NIST-612 (calibrant), Fe57: "});
}

// The row of "Report" of a solution run that shows analysis a (its number in column A).
int solutionReportRow(int analysis) {
  sheet::Sheet& report = *run().ExcelBook->sheet("Report");
  for (int r = 4; r <= report.usedRange().row2; ++r)
    if (const sheet::Value v = report.value(r, 1); v.isNumber() && v.number() == analysis) return r;
  return 0;
}

// Edits the generated Agilent export: `edit(sheet, row of analysis a)`.
std::function<void(const fs::path&)> editExport(const std::function<void(sheet::Sheet&)>& edit) {
  return [edit](const fs::path& p) {
    sheet::Application app;
    sheet::Workbook& wb = sheet::openWorkbook(app, p.string());
    edit(wb.sheetAt(0));
    sheet::saveWorkbook(wb, p.string());
  };
}
// The row of analysis a in the generated Agilent export, and the CPS and
// concentration columns of a channel (its label in row 1, "88  Sr").
int exportRow(int analysis) { return analysis + 4; }
int exportColumn(sheet::Sheet& s, const std::string& label, const char* kind) {
  const int last = s.usedRange().col2;
  for (int c = 1; c <= last; ++c)
    if (s.text(1, c).rfind(label, 0) == 0)
      for (int k = c; k <= std::min(last, c + 3); ++k)
        if (s.text(2, k).rfind(kind, 0) == 0) return k;
  return 0;
}

TEST_F(DamagedInput, SolutionExportsTheRunCannotSupportAreNamedOrMarked) {
  const auto base = solutionOptions();
  ASSERT_EQ(solutionRun(base, {}, ""), -1) << said();
  // The rows of the analyses and the reference values, down to the first empty one.
  int rows = 4;
  while (!run().ExcelBook->sheet("Report")->text(rows + 1, 2).empty()) ++rows;
  const ByChannel clean = contentsByChannel(4, rows);
  std::map<int, int> cleanRowOf;  // analysis -> row of "Report"
  for (int a = 1; a <= run().AnalysisNum; ++a) cleanRowOf[a] = solutionReportRow(a);
  restartProgram();
  fs::remove_all(raw_);
  fs::create_directories(raw_);
  // Analysis 6 is the unknown HK12; 7 and 8 HK17 and TB03.
  const auto copyAnalysis = editExport([](sheet::Sheet& s) {
    for (int c = 9; c <= s.usedRange().col2; ++c) s.setValue(exportRow(8), c, s.value(exportRow(7), c));
  });
  const auto qqLabel = editExport([](sheet::Sheet& s) {
    for (int c = 1; c <= s.usedRange().col2; ++c)
      if (s.text(1, c).rfind("137  Ba", 0) == 0) s.setValue(1, c, sheet::Value("137  Qq  [ No Gas ] "));
  });
  struct Case {
    const char* name;
    samplegen::SolutionMake make;
    std::function<void(const fs::path&)> damage;
    std::string answers;
    int code;
    std::vector<std::string> says;
    std::vector<std::string> moved = {};  // channels whose contents the damage moves
    int movedAnalysis = 0;
    std::function<void(DamagedInput&)> check = {};
    std::pair<int, std::string> movedContent = {};  // the one content of an analysis the damage moves
  };
  // A text in place of HK12's Sr concentration, as instrument software writes where it has no value.
  const auto textForSr = editExport(
      [](sheet::Sheet& s) { s.setValue(exportRow(6), exportColumn(s, "88  Sr", "Conc."), sheet::Value("n/a")); });
  const std::vector<std::string> textNamed = {"Values of the data file S2501_agilent.xlsx cannot be used as they stand (line ",
                                              ", analysis 6 (S2501006.d / HK12), 88  Sr reads \"n/a\", not a number"};
  const std::vector<Case> cases = {
      {"IdenticalAnalysesStop", samplegen::SolutionMake::Agilent, copyAnalysis, "answer No\n", 1,
       {"hold identical readings", "analysis 7 (S2501007.d / HK17) and analysis 8 (S2501008.d / TB03)"}},
      {"IdenticalAnalysesGoOnWhenTold", samplegen::SolutionMake::Agilent, copyAnalysis, "answer Yes\n", -1,
       {"hold identical readings"}, {}, 8,
       [](DamagedInput& t) {
         EXPECT_NE(t.notesOfReport().find("Identical readings: analysis 7 (S2501007.d / HK17) and analysis 8"),
                   std::string::npos);
       }},
      {"LabelTheTablesDoNotKnowStops", samplegen::SolutionMake::Agilent, qqLabel, "answer No\n", 1,
       {"S2501_agilent.xlsx names a channel \"137  Qq\"", "cannot read as an element symbol"}},
      {"LabelTheTablesDoNotKnowLeftOutWhenTold", samplegen::SolutionMake::Agilent, qqLabel, "answer Yes\n", -1,
       {"\"137  Qq\""}, {"Ba137"}, 0,
       [](DamagedInput& t) {
         EXPECT_EQ(channelColumn("Qq", "137"), 0);
         EXPECT_NE(t.notesOfReport().find("Left out of the run: the channel \"137  Qq\""), std::string::npos);
       }},
      {"NegatedAnalysis", samplegen::SolutionMake::Agilent,
       editExport([](sheet::Sheet& s) {
         for (int c = 9; c <= s.usedRange().col2; ++c)
           if (const sheet::Value v = s.value(exportRow(6), c);
               v.isNumber() && (s.text(2, c) == "CPS" || s.text(2, c).rfind("Conc.", 0) == 0))
             s.setValue(exportRow(6), c, sheet::Value(-v.number()));
       }),
       "answer OK\n", -1,
       {"analysis 6 (S2501006.d / HK12): 39 of its 39 channels read a negative concentration",
        "analysis 6 (S2501006.d / HK12): negative count rates", "7  Li -"},
       {}, 6,
       [](DamagedInput&) {
         // No content of the analysis is a number: each reads below detection.
         sheet::Sheet& report = *run().ExcelBook->sheet("Report");
         const int row = solutionReportRow(6);
         ASSERT_GT(row, 0);
         int marked = 0;
         for (int c = 5; c <= run().IsotopeNum + 4; ++c) {
           EXPECT_FALSE(report.value(row, c).isNumber() && report.value(row, c).number() < 0) << "column " << c;
           marked += report.text(row, c) == frame::kBelowDetectionMark;
         }
         EXPECT_GE(marked, 39);
       }},
      {"ChannelWithoutACount", samplegen::SolutionMake::Agilent,
       editExport([](sheet::Sheet& s) {
         s.setValue(exportRow(6), exportColumn(s, "88  Sr", "CPS"), sheet::Value(0.0));
         s.setValue(exportRow(6), exportColumn(s, "88  Sr", "Conc."), sheet::Value(0.0));
       }),
       "", -1, {}, {}, 0,
       [](DamagedInput&) {
         EXPECT_EQ(run().ExcelBook->sheet("Report")->text(solutionReportRow(6), channelColumn("Sr", "88")),
                   frame::kNoSignalMark);
       },
       {6, "Sr88"}},
      // A text in place of a value: named with its line, analysis and element; Yes leaves
      // the cell empty (no content, never an error value in "Report"), No stops the run.
      {"TextInPlaceOfAConcentrationStops", samplegen::SolutionMake::Agilent, textForSr, "answer No\n", 1, textNamed},
      {"TextInPlaceOfAConcentrationLeftOutWhenTold", samplegen::SolutionMake::Agilent, textForSr, "answer Yes\n", -1,
       textNamed, {}, 0,
       [](DamagedInput&) {
         sheet::Sheet& report = *run().ExcelBook->sheet("Report");
         const int row = solutionReportRow(6);
         ASSERT_GT(row, 0);
         for (int c = 5; c <= run().IsotopeNum + 4; ++c) EXPECT_FALSE(report.value(row, c).isError()) << "column " << c;
         EXPECT_FALSE(report.value(row, channelColumn("Sr", "88")).isNumber());
       },
       {6, "Sr88"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(solutionRun(solutionOptions(c.make), c.damage, c.answers), c.code) << said();
    expectSaid(c.says);
    if (c.code == -1) {
      if (c.check) c.check(*this);
      // The clean numbers, by row of each analysis: the damaged analysis and
      // channels aside (Sr of analysis 6 where it has no count).
      const ByChannel damaged = contentsByChannel(4, rows);
      int compared = 0;
      for (const auto& [at, v] : clean) {
        if (std::find(c.moved.begin(), c.moved.end(), at.second) != c.moved.end()) continue;
        if (c.movedAnalysis && at.first == cleanRowOf[c.movedAnalysis]) continue;
        if (c.movedContent.first && at.first == cleanRowOf[c.movedContent.first] && at.second == c.movedContent.second)
          continue;
        const auto it = damaged.find(at);
        if (it == damaged.end()) {
          ADD_FAILURE() << "row " << at.first << ", " << at.second << " lost its number " << v;
          continue;
        }
        EXPECT_NEAR(it->second, v, std::abs(v) * 1e-9) << "row " << at.first << ", " << at.second;
        ++compared;
      }
      EXPECT_GT(compared, 100);
    }
    restartProgram();
    fs::remove_all(raw_);
    fs::create_directories(raw_);
  }
}

// An empty value cell of a text export is an empty value, not a line cut short:
// the run goes on, the content of that channel empty, every other the clean run's.
TEST_F(DamagedInput, EmptyValueCellOfAThermoExportIsAnEmptyValue) {
  const auto o = solutionOptions(samplegen::SolutionMake::ThermoXSeriesII);
  const Numbers clean = cleanSolutionRun(o);
  std::string channel;
  ASSERT_EQ(solutionRun(o,
                        [&](const fs::path& p) {
                          // The fifth value of a line of values in the second half of the export.
                          std::string text = readAll(p);
                          const std::size_t row = text.find("Conc. mean", text.size() / 2);
                          std::size_t at = row;
                          for (int k = 0; k < 6; ++k) at = text.find('\t', at) + 1;
                          text.erase(at, text.find('\t', at) - at);
                          writeFile(p, text);
                        },
                        ""),
            -1)
      << said();
  const Numbers damaged = numbersOf("Report");
  int emptied = 0;
  for (const auto& [at, v] : clean)
    if (!damaged.count(at) && at.first >= 4 && at.first < 40) {
      ++emptied;
      const sheet::Value v = run().ExcelBook->sheet("Report")->value(at.first, at.second);
      EXPECT_TRUE(v.isEmpty() || (v.isText() && v.text().empty()))
          << "row " << at.first << ", column " << at.second << ": " << run().ExcelBook->sheet("Report")->text(at.first, at.second);
    }
  EXPECT_EQ(emptied, 1);
  int same = 0;
  for (const auto& [at, v] : clean)
    if (damaged.count(at) && at.first >= 4 && at.first < 40) same += damaged.at(at) == v;
  EXPECT_GT(same, 300);
}

}  // namespace
}  // namespace peltrix::testing
