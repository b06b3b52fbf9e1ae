// What real batches have, generated on request: the Thermo Qtegra layout,
// each analysis' own acquisition time, pre-ablation shots, spikes, short
// and very long ablations, header encodings, carbonate and melt-inclusion batches,
// batches beyond the program's 500 analyses, and the command line. Each is read
// back through the laser import where today's import reads it, and the truth is
// checked against the written readings themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <ctime>
#include <map>
#include <set>
#include <tuple>

#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "import/isotope_labels.h"
#include "import/laser_import.h"
#include "import/neptune.h"
#include "import/nu_plasma.h"
#include "import/tests/import_fixture.h"
#include "sheet/io/files.h"
#include "sheet/textimport.h"
#include "tests/support/drift_oracle.h"
#include "tests/support/scratch_folder.h"
#include "tools/samplegen/batch_generator.h"
#include "tools/samplegen/tests/batch_files.h"

namespace peltrix {
namespace {

using sheet::Value;
using testing::ImportFixture;
using testing::Readings;
using testing::readReadings;
using testing::slurp;
using testing::textLines;
namespace fs = std::filesystem;

class RealExports : public ImportFixture {
 protected:
  samplegen::Options options(const std::string& dir, int analyses = 12, std::uint64_t seed = 4) {
    samplegen::Options o;
    o.outDir = tmp / dir;
    o.analyses = analyses;
    o.seed = seed;
    return o;
  }

  // A generated batch's run as the main window sets it up, and its list read.
  void listBatch(const samplegen::Options& o, const std::string& make, const std::string& ext = ".csv",
                 peltrix::ProDataType type = ProDataType::LaserElementContent, const std::string& code = "EC") {
    RunState& rs = run();
    rs.RawDataFolder = o.outDir.string();
    rs.SelectedFileName = o.prefix + "_List.xlsx";
    rs.FilePrefix = o.prefix;
    rs.InstrumentMake = InstrumentMake(make);
    rs.RawDataExt = ext;
    rs.ProDataType = type;
    rs.CalcCode = code;
    rs.DataKind = DataKind::Laser;
    LoadAnalysisList();
  }
  // The laser import of a generated batch as a run does it: the list, then every analysis.
  void importBatch(const samplegen::Options& o, const std::string& make) {
    listBatch(o, make);
    LoadAnalyses();
  }

  static Readings readingsOf(const samplegen::Options& o, const samplegen::AnalysisTruth& a) {
    return readReadings(samplegen::dataFilePath(o, a.name));
  }
};

// The readings of an analysis that carry a spike on a channel (or on all).
std::vector<int> spikedReadings(const samplegen::AnalysisTruth& a, int channel) {
  std::vector<int> out;
  for (const auto& s : a.spikes)
    if (s.channel < 0 || s.channel == channel) out.push_back(s.reading);
  return out;
}

// The acquisition time of truth.csv ("2025-03-12 09:04:26") as a layout writes it.
std::string headerTime(const std::string& iso, bool agilent) {
  std::tm tm{};
  strptime(iso.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, agilent ? "%d/%m/%Y %H:%M:%S" : "%d.%m.%Y %H:%M:%S", &tm);
  return buf;
}

TEST_F(RealExports, QtegraLayoutAsTheImportReadsIt) {
  samplegen::Options o = options("qtegra");
  o.layout = samplegen::Layout::Qtegra;
  const samplegen::Batch batch = samplegen::generateBatch(o);

  // The export itself: header lines, a blank line, labels, dwell times; a
  // comma and CRLF at the end of every line.
  const std::string text = slurp(o.outDir / "LA25001.csv");
  EXPECT_FALSE(fs::exists(o.outDir / "LA25001.D"));
  const auto lines = textLines(text);
  EXPECT_EQ(lines[0], "Qtegra Export,Version 2.10.4345.136,");
  EXPECT_EQ(lines[1], "Sample Name,LA25001,");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7].substr(0, 15), "Time,7Li,23Na,2");
  EXPECT_EQ(lines[8].substr(0, 21), "Dwell time (s),0.006,");
  std::size_t crlf = 0, lf = 0;
  for (std::size_t p = text.find('\n'); p != std::string::npos; p = text.find('\n', p + 1)) {
    ++lf;
    crlf += p > 0 && text[p - 1] == '\r';
  }
  EXPECT_EQ(crlf, lf);
  for (const auto& line : lines) {
    if (!line.empty()) {
      EXPECT_EQ(line.back(), ',') << line;
    }
  }

  importBatch(o, "iCAP Q");
  EXPECT_TRUE(shown().empty());
  for (const auto& a : batch.analyses) {
    sheet::Sheet& s = sheetNamed(a.name);
    EXPECT_EQ(s.value(25, 4), Value("Qtegra Export"));
    EXPECT_EQ(s.value(32, 4), Value("Time"));
    EXPECT_EQ(s.value(32, 5), Value("7Li"));
    EXPECT_EQ(s.value(33, 4), Value("Dwell time (s)"));
    EXPECT_EQ(s.value(33, 5), Value(0.006));
    EXPECT_TRUE(s.value(33 + a.readings, 5).isNumber()) << a.name;
    EXPECT_TRUE(s.value(34 + a.readings, 4).isEmpty()) << a.name;
    // Each sheet shows its own file's start time.
    EXPECT_EQ(s.text(29, 4), "Started");
    EXPECT_EQ(s.text(29, 5), headerTime(a.acquired, false)) << a.name;
  }
  EXPECT_EQ(run().RunName, "2025ECLA25");
  run().HeaderRow = 32;
  run().IsotopeNum = static_cast<int>(batch.channels.size());
  NormalizeIsotopeLabels();
  EXPECT_EQ(sheetNamed("Calculation").value(1, 5 + 7), Value("Ca"));
  EXPECT_EQ(sheetNamed("Calculation").value(2, 5 + 7), Value(43.0));
}

// Each layout writes each analysis' own acquisition time into its header as
// its make writes it, a minute or more after the one before, as the truth
// gives it: MassHunter day first ("12/03/2025 09:00:00"), today's MassHunter
// year first with its batch ("2025-03-12 09:00:00 using Batch 20250312.b", the
// indented closing line's exports), Qtegra with dots; the import keeps each in
// the column "Acquired" of the table of the analyses (days since 1899-12-30).
TEST_F(RealExports, EachHeaderCarriesItsOwnAcquisitionTime) {
  struct Case {
    const char* dir;
    samplegen::Layout layout;
    samplegen::ClosingLine closing;
    const char* make;
  };
  const Case cases[] = {{"agilent", samplegen::Layout::Agilent, samplegen::ClosingLine::Plain, "Agilent"},
                        {"today", samplegen::Layout::Agilent, samplegen::ClosingLine::Indented, "Agilent"},
                        {"qtegra", samplegen::Layout::Qtegra, samplegen::ClosingLine::Plain, "iCAP Q"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    samplegen::Options o = options(c.dir, 6);
    o.layout = c.layout;
    o.closingLine = c.closing;
    const samplegen::Batch batch = samplegen::generateBatch(o);
    std::set<std::string> seen;
    // The plain Agilent batch keeps the short truth table; the others have the time column.
    const bool plain = c.layout == samplegen::Layout::Agilent && c.closing == samplegen::ClosingLine::Plain;
    const auto truthLines = textLines(slurp(o.outDir / "truth.csv"));
    EXPECT_EQ(truthLines[0].find(",readings,acquired,") != std::string::npos, !plain);
    for (const auto& a : batch.analyses) {
      const std::string header = slurp(samplegen::dataFilePath(o, a.name)).substr(0, 400);
      const std::string expected =
          c.layout == samplegen::Layout::Qtegra ? "Started," + headerTime(a.acquired, false)
          : plain                               ? "Acquired      : " + headerTime(a.acquired, true)
                                                : "Acquired      : " + a.acquired + " using Batch 20250312.b";
      EXPECT_NE(header.find(expected), std::string::npos) << a.name << "\n" << header;
      EXPECT_TRUE(seen.insert(a.acquired).second) << a.acquired;
      bool inTruth = plain;
      for (const auto& l : truthLines) inTruth |= l.rfind(a.name + ",", 0) == 0 && l.find("," + a.acquired + ",") != std::string::npos;
      EXPECT_TRUE(inTruth) << a.name;
    }
    EXPECT_EQ(batch.analyses.front().acquired, "2025-03-12 09:00:00");
    importBatch(o, c.make);
    constexpr double kDaysBefore1970 = 25569;
    for (std::size_t k = 0; k < batch.analyses.size(); ++k)
      EXPECT_NEAR(sheetNamed("Information").value(101 + static_cast<int>(k), 32).number(),
                  testing::clockDays(batch.analyses[k].acquired) + kDaysBefore1970, 1e-9)
          << batch.analyses[k].name;
    restartRun();
  }
}

// A paused session: the QC glass twice after the first two calibrants and
// twice before the last two, that closing group the pause after the
// analyses listed before it, each header with its time; the sensitivity
// drifts along the clock, as clockSensitivityDrift gives it: the QC's Pb
// against its Si rises from the first pair to the second as the drift of
// the hours between them says.
TEST_F(RealExports, PausedSessionWithTwoQCPairsDriftsAlongTheClock) {
  samplegen::Options o = options("pause", 12);
  o.pauseMinutes = 120;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  const std::vector<std::string> roles = {"ExternalStandard", "ExternalStandard", "QC", "QC", "Unknown", "Unknown",
                                          "Unknown", "Unknown", "QC", "QC", "ExternalStandard", "ExternalStandard"};
  std::vector<double> minutes;
  for (std::size_t i = 0; i < batch.analyses.size(); ++i) {
    const auto& a = batch.analyses[i];
    EXPECT_EQ(a.role, roles[i]) << a.name;
    const std::string header = slurp(samplegen::dataFilePath(o, a.name)).substr(0, 400);
    EXPECT_NE(header.find("Acquired      : " + headerTime(a.acquired, true)), std::string::npos) << header;
    int h = 0, m = 0, sec = 0;
    std::sscanf(a.acquired.c_str() + 11, "%d:%d:%d", &h, &m, &sec);
    minutes.push_back(h * 60 + m + sec / 60.0);
  }
  EXPECT_LT(minutes[7] - minutes[3], 15);   // the unknowns minutes after the first pair
  EXPECT_GE(minutes[8] - minutes[7], 120);  // the pause
  // Pb208 over Si29 in the QC pairs, each pair's mean, against the drift of the hours.
  const auto ratio = [&](std::size_t i) {
    const testing::Readings r = testing::readReadings(samplegen::dataFilePath(o, batch.analyses[i].name));
    const samplegen::Timeline& t = batch.analyses[i].timeline;
    return r.mean(r.channel("Pb208"), t.ablationStart + 2, t.ablationEnd - 1) /
           r.mean(r.channel("Si29"), t.ablationStart + 2, t.ablationEnd - 1);
  };
  const auto drift = [&](std::size_t i) {
    const double hours = (minutes[i] - minutes[0]) / 60;
    return samplegen::clockSensitivityDrift(hours, 208) / samplegen::clockSensitivityDrift(hours, 29);
  };
  const double measured = (ratio(8) + ratio(9)) / (ratio(2) + ratio(3));
  const double expected = (drift(8) + drift(9)) / (drift(2) + drift(3));
  EXPECT_GT(expected, 1.2);
  EXPECT_NEAR(measured / expected, 1.0, 0.03);
}

// One acquisition time written as an accident writes it (--bad-time), in the
// "Acquired" line of analysis 6 of a paused session: left out, month first, a
// century ahead, the time of analysis 5, "3/12/2025 9:16:49 AM"; every other
// byte of the batch is the undamaged batch's, and the truth keeps the time
// the analysis was acquired.
TEST_F(RealExports, ABadAcquisitionTimeIsItsAnalysisHeadersOnlyChange) {
  samplegen::Options clean = options("clean", 12);
  clean.pauseMinutes = 60;
  const samplegen::Batch batch = samplegen::generateBatch(clean);
  const samplegen::AnalysisTruth& six = batch.analyses[5];
  std::tm tm{};
  strptime(six.acquired.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
  char monthFirst[32], future[32], us[96];  // (room for any int the fields could hold)
  std::strftime(monthFirst, sizeof monthFirst, "%m/%d/%Y %H:%M:%S", &tm);
  std::strftime(future, sizeof future, "%d/%m/2125 %H:%M:%S", &tm);
  std::snprintf(us, sizeof us, "%d/%d/%d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900,
                tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  using Bad = samplegen::Options::BadTime;
  const std::pair<Bad, std::string> cases[] = {{Bad::Missing, ""},
                                               {Bad::MonthFirst, monthFirst},
                                               {Bad::Future, future},
                                               {Bad::SameAsBefore, headerTime(batch.analyses[4].acquired, true)},
                                               {Bad::UsClock, us}};
  for (const auto& [damage, written] : cases) {
    SCOPED_TRACE(written);
    samplegen::Options o = options("bad", 12);
    o.pauseMinutes = 60;
    o.badTimeAnalysis = 6;
    o.badTime = damage;
    fs::remove_all(o.outDir);
    const samplegen::Batch damaged = samplegen::generateBatch(o);
    EXPECT_EQ(damaged.analyses[5].acquired, six.acquired);
    for (const auto& a : batch.analyses) {
      const std::string before = slurp(samplegen::dataFilePath(clean, a.name)),
                        after = slurp(samplegen::dataFilePath(o, a.name));
      if (a.name != six.name) {
        EXPECT_TRUE(after == before) << a.name;
        continue;
      }
      const std::string line = "Acquired      : " + headerTime(six.acquired, true) + " using AcqMethod ";
      std::string expected = before;
      const std::size_t at = expected.find(line);
      ASSERT_NE(at, std::string::npos);
      if (written.empty())
        expected.erase(at, expected.find('\n', at) + 1 - at);
      else
        expected.replace(at + 16, headerTime(six.acquired, true).size(), written);
      EXPECT_TRUE(after == expected) << after.substr(0, 200);
    }
  }
}

// A real zircon day (--qc-block): the zircons first, from 115 to 50 minutes
// before the QC block, evenly; the block's nine spots over 14 minutes, NIST
// SRM 610 the QC at every other spot, 91500 between them.
TEST_F(RealExports, AZirconDayClosesWithItsQCBlock) {
  samplegen::Options o = options("day", 30);
  o.kind = samplegen::Kind::UPb;
  o.qcBlock = true;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  std::vector<double> minutes;
  for (const auto& a : batch.analyses) minutes.push_back(testing::clockDays(a.acquired) * 24 * 60);
  const int zircons = 30 - samplegen::kQCBlockSpots;
  for (int p = 0; p < 30; ++p) {
    const auto& a = batch.analyses[static_cast<std::size_t>(p)];
    const double m = minutes[static_cast<std::size_t>(p)] - minutes[0];
    if (p < zircons) {
      EXPECT_NE(a.role, "QC") << a.name;
      EXPECT_NEAR(m, (samplegen::kQCBlockLead - samplegen::kZirconsEnd) * p / (zircons - 1), 0.02) << a.name;
      continue;
    }
    const int k = p - zircons;
    EXPECT_EQ(a.sample, k % 2 == 0 ? "NIST-610" : "91500") << a.name;
    EXPECT_EQ(a.role, k % 2 == 0 ? "QC" : "ExternalStandard") << a.name;
    EXPECT_NEAR(m, samplegen::kQCBlockLead + samplegen::kQCBlockMinutes * k / (samplegen::kQCBlockSpots - 1), 0.02)
        << a.name;
  }
}

// A short shot, gas blank again, then the ablation: the trace (all channels
// summed) is high in the shot, back at the blank in the clean gas blank, and
// high again in the ablation, which starts well after the shot.
TEST_F(RealExports, PreAblationShotThenGasBlankThenAblation) {
  samplegen::Options o = options("preshot", 8);
  o.layout = samplegen::Layout::Qtegra;
  o.preAblationShot = true;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  for (const auto& a : batch.analyses) {
    SCOPED_TRACE(a.name);
    const samplegen::Timeline& tl = a.timeline;
    EXPECT_GE(tl.preShotStart, 5.0);
    EXPECT_LE(tl.preShotEnd - tl.preShotStart, 4.0);
    EXPECT_GE(tl.preShotEnd - tl.preShotStart, 2.0);
    EXPECT_LT(tl.preShotEnd, tl.gasBlankStart);
    EXPECT_GT(tl.ablationStart, tl.gasBlankStart + 15.0);
    EXPECT_NEAR(tl.ablationEnd - tl.ablationStart, 40.0, 0.6);
    const Readings r = readingsOf(o, a);
    ASSERT_EQ(static_cast<int>(r.time.size()), a.readings);
    const double before = r.mean(-1, 0, tl.preShotStart - 0.5);
    const double shot = r.mean(-1, tl.preShotStart + 1.0, tl.preShotEnd);
    const double blank = r.mean(-1, tl.gasBlankStart, tl.ablationStart - 0.5);
    const double ablation = r.mean(-1, tl.ablationStart + 2, tl.ablationEnd);
    EXPECT_GT(shot, 10 * before);
    EXPECT_NEAR(blank / before, 1.0, 0.1);
    EXPECT_GT(ablation, 10 * blank);
  }
  importBatch(o, "iCAP Q");
  EXPECT_TRUE(shown().empty());
}

// A late shot: the clean gas blank lies before it; the shot's washout tail is
// still well above the blank when the ablation starts 6-9 s later.
TEST_F(RealExports, LateShotLeavesItsTailUnderTheAblationsStart) {
  samplegen::Options o = options("lateshot", 6);
  o.layout = samplegen::Layout::Qtegra;
  o.lateShot = true;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  for (const auto& a : batch.analyses) {
    SCOPED_TRACE(a.name);
    const samplegen::Timeline& tl = a.timeline;
    EXPECT_EQ(tl.gasBlankStart, 0.0);
    EXPECT_EQ(tl.cleanBlankEnd(), tl.preShotStart);
    EXPECT_GE(tl.preShotStart, 25.0);
    EXPECT_GE(tl.ablationStart - tl.preShotEnd, 6.0);
    EXPECT_LE(tl.ablationStart - tl.preShotEnd, 9.0);
    const Readings r = readingsOf(o, a);
    const double blank = r.mean(-1, 1, tl.preShotStart - 0.5);
    const double tail = r.mean(-1, tl.ablationStart - 2, tl.ablationStart - 0.4);
    EXPECT_GT(tail, 1.5 * blank);
    EXPECT_GT(r.mean(-1, tl.ablationStart + 2, tl.ablationEnd), 10 * tail);
  }
  // truth.csv ends each line with the clean gas blank's end, the shot's
  // start, and the time the spot drilled through its grain (none here).
  const std::vector<std::string> lines = textLines(slurp(o.outDir / "truth.csv"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find(",spikes,gas_blank_end_s,drill_through_s"), std::string::npos);
  char end[32];
  std::snprintf(end, sizeof end, ",%.3f,", batch.analyses[0].timeline.preShotStart);
  EXPECT_EQ(lines[1].substr(lines[1].size() - std::string(end).size()), end);
}

// Zircon sessions: 6 s of gas blank, then the laser on until the 30-s
// acquisition ends; common Pb on the surface in the first second (204Pb far
// above the gas blank's 204Hg then, back at it after two seconds).
TEST_F(RealExports, ZirconSessionsOfThirtySecondsWithSurfacePb) {
  samplegen::Options o = options("zircon30", 8);
  o.kind = samplegen::Kind::UPb;
  o.gasBlank = 6;
  o.ablationMin = o.ablationMax = 24;
  o.washout = 0;
  o.surfacePb = true;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  for (const auto& a : batch.analyses) {
    SCOPED_TRACE(a.name);
    const samplegen::Timeline& tl = a.timeline;
    EXPECT_NEAR(tl.ablationStart, 6.0, 0.3);
    EXPECT_NEAR(tl.ablationEnd - tl.ablationStart, 24.0, 1e-9);
    const Readings r = readingsOf(o, a);
    EXPECT_LE(r.time.back(), tl.ablationEnd);
    EXPECT_GT(r.time.back(), tl.ablationEnd - 0.5);
    const int pb204 = r.channel("Pb204");
    ASSERT_GE(pb204, 0);
    const double blank = r.mean(pb204, 1, tl.ablationStart - 0.5);
    EXPECT_GT(r.mean(pb204, tl.ablationStart, tl.ablationStart + 0.6), 3 * blank);
    EXPECT_LT(r.mean(pb204, tl.ablationStart + 3, tl.ablationEnd), 2 * blank);
  }
}

// Sessions without gas blank: the laser on a second or two before the first
// reading, so that every file begins with its signal (its first readings at
// half its level or more, as the truth's shape says). A Neptune's U-Pb session
// as FIN2 files holds the ablation only: 206Pb, 232Th and 238U in volts of
// Faraday cups (207Pb over 206Pb, counted in cps over volts, is the truth's
// ratio with the session's mass bias), the other isotopes in cps, a half-mass
// channel "223.25", and each analysis' gas blank and washout in files of their
// own that the analysis list does not name.
TEST_F(RealExports, SessionsWithoutGasBlankBeginWithTheSignal) {
  samplegen::Options element = options("nogasblank", 6);
  element.withoutGasBlank = true;
  samplegen::Options fin2 = options("fin2upb", 8);
  fin2.kind = samplegen::Kind::UPb;
  fin2.layout = samplegen::Layout::Fin2;
  fin2.withoutGasBlank = true;
  fin2.washout = 0;
  for (const samplegen::Options& o : {element, fin2}) {
    const samplegen::Batch batch = samplegen::generateBatch(o);
    for (const auto& a : batch.analyses) {
      SCOPED_TRACE(a.name);
      EXPECT_LT(a.timeline.ablationStart, 0.0);
      ASSERT_GE(a.shape.size(), 3u);
      EXPECT_GT(a.shape[0], 0.5);
      const Readings r = readingsOf(o, a);
      ASSERT_EQ(static_cast<int>(r.time.size()), a.readings);
      const int first = r.channel(o.layout == samplegen::Layout::Fin2 ? "207Pb" : "Si29");
      ASSERT_GE(first, 0);
      EXPECT_GT(r.mean(first, 0, 3 * batch.reading), 0.5 * r.mean(first, 0, a.timeline.ablationEnd));
    }
  }
  const samplegen::Batch batch = samplegen::generateBatch(fin2);
  const std::vector<std::string> labels = {"202Hg", "204Pb", "206Pb", "207Pb", "208Pb", "232Th", "238U", "223.25"};
  const fs::path listed = fin2.outDir / "LA25_List.xlsx";
  sheet::Application app;
  sheet::Sheet& list = sheet::openWorkbook(app, listed.string()).sheetAt(0);
  for (std::size_t k = 0; k < batch.analyses.size(); ++k) {
    const samplegen::AnalysisTruth& a = batch.analyses[k];
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.name, "LA25" + std::string(k < 9 ? "00" : "0") + std::to_string(k + 1) + " RN");
    EXPECT_EQ(list.text(4 + static_cast<int>(k), 2), a.name);
    const Readings r = readingsOf(fin2, a);
    EXPECT_EQ(r.labels, labels);
    // The laser on to the last reading: no washout in the analysis' file.
    EXPECT_GT(r.time.back(), a.timeline.ablationEnd - batch.reading);
    const double volts206 = r.mean(2, 0, a.timeline.ablationEnd), cps207 = r.mean(3, 0, a.timeline.ablationEnd);
    EXPECT_GT(volts206, 1e-4);
    EXPECT_LT(volts206, 1.0);
    EXPECT_NEAR(cps207 / (volts206 * 6.2415e7) / a.ratio("207Pb/206Pb"), 1.0, 0.03);
    EXPECT_LT(std::abs(r.mean(7, 0, a.timeline.ablationEnd)), 1e-4);  // 223.25: no ion arrives
    // Its gas blank and washout apart: 202Hg at the blank's level, the cups at
    // their baseline; the washout falling from the ablation's level.
    char name[32];
    std::snprintf(name, sizeof name, "Blk%03d RN", static_cast<int>(k) + 1);
    const Readings blank = readReadings(samplegen::dataFilePath(fin2, name));
    ASSERT_FALSE(blank.time.empty());
    EXPECT_EQ(blank.labels, labels);
    EXPECT_GT(blank.mean(0, 0, 1e9), 100);
    EXPECT_LT(std::abs(blank.mean(2, 0, 1e9)), 1e-5);
    std::snprintf(name, sizeof name, "Wash%03d RN", static_cast<int>(k) + 1);
    const Readings wash = readReadings(samplegen::dataFilePath(fin2, name));
    ASSERT_GE(wash.time.size(), 20u);
    EXPECT_GT(wash.cps[0][3], 10 * wash.cps.back()[3]);
  }
  EXPECT_TRUE(list.text(4 + static_cast<int>(batch.analyses.size()), 2).empty());  // the blanks are not listed
}

// The QC glass three times back to back after the two calibrants, never later.
TEST_F(RealExports, QCGlassOnlyAtTheSessionsStart) {
  samplegen::Options o = options("qcstart", 30);
  o.qcAtStart = true;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  std::vector<int> qc;
  for (std::size_t a = 0; a < batch.analyses.size(); ++a)
    if (batch.analyses[a].role == "QC") qc.push_back(int(a) + 1);
  EXPECT_EQ(qc, (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(batch.analyses[0].sample, "NIST-610");
  EXPECT_EQ(batch.analyses.back().sample, "NIST-610");
}

// Every spike of truth.csv stands out of its neighbours in its one reading: a
// burst on every channel in the gas blank, single channels in the ablation.
TEST_F(RealExports, SpikesStandOutInTheirOneReading) {
  samplegen::Options o = options("spikes", 10);
  o.spikes = true;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  for (const auto& a : batch.analyses) {
    SCOPED_TRACE(a.name);
    const Readings r = readingsOf(o, a);
    bool burstInBlank = false, spikeInSignal = false;
    for (const auto& s : a.spikes) {
      const std::size_t j = static_cast<std::size_t>(s.reading - 1);
      ASSERT_LT(j, r.time.size());
      std::vector<double> around;
      for (std::size_t i = j >= 3 ? j - 3 : 0; i <= std::min(j + 3, r.time.size() - 1); ++i)
        if (i != j) around.push_back(r.value(i, s.channel));
      EXPECT_GT(r.value(j, s.channel), 2.5 * testing::median(around) + 1000)
          << "reading " << s.reading << " channel " << s.channel;
      const double t = r.time[j];
      if (s.channel < 0) burstInBlank |= t >= a.timeline.gasBlankStart && t < a.timeline.ablationStart;
      else spikeInSignal |= t >= a.timeline.ablationStart + 2 && t < a.timeline.ablationEnd;
    }
    EXPECT_TRUE(burstInBlank);
    EXPECT_TRUE(spikeInSignal);
  }
  // truth.csv lists them as reading:channel, "*" for every channel.
  const std::string truth = slurp(o.outDir / "truth.csv");
  EXPECT_NE(truth.find(":*"), std::string::npos);
}

// Ablations of 10 to 20 s: the signal lasts what truth.csv says.
TEST_F(RealExports, ShortAblationsLastTheirTruth) {
  samplegen::Options o = options("short", 10);
  o.ablationMin = 10;
  o.ablationMax = 20;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  std::vector<double> lengths;
  for (const auto& a : batch.analyses) {
    SCOPED_TRACE(a.name);
    const double length = a.timeline.ablationEnd - a.timeline.ablationStart;
    EXPECT_GE(length, 10.0);
    EXPECT_LE(length, 20.0);
    lengths.push_back(length);
    const Readings r = readingsOf(o, a);
    const double blank = r.mean(-1, 0, a.timeline.ablationStart - 1);
    const double plateau = r.mean(-1, a.timeline.ablationStart + 2, a.timeline.ablationEnd);
    double above = 0;  // seconds with the trace above half-way between blank and plateau
    for (std::size_t j = 0; j < r.time.size(); ++j)
      if (r.value(j, -1) > 0.5 * (blank + plateau)) above += 0.3012;
    EXPECT_NEAR(above, length, 1.5);
  }
  EXPECT_GT(*std::max_element(lengths.begin(), lengths.end()) - *std::min_element(lengths.begin(), lengths.end()), 3.0);
  importBatch(o, "Agilent");
  EXPECT_TRUE(shown().empty());
}

// Header lines in UTF-8, Latin-1 and GBK: the bytes of each encoding in the
// header, ASCII readings, and text that decodes in its code page.
struct EncodingCase {
  samplegen::HeaderEncoding encoding;
  int codePage;
  std::vector<std::string> texts;  // UTF-8 after decoding
};
const EncodingCase kEncodingCases[] = {
    {samplegen::HeaderEncoding::Utf8, 65001, {"µm", "激光剥蚀"}},
    {samplegen::HeaderEncoding::Latin1, 1252, {"µm"}},
    {samplegen::HeaderEncoding::Gbk, 936, {"激光剥蚀"}},
};
class HeaderEncodings : public RealExports,
                        public ::testing::WithParamInterface<std::tuple<samplegen::Layout, EncodingCase>> {};
INSTANTIATE_TEST_SUITE_P(RealExports, HeaderEncodings,
                         ::testing::Combine(::testing::Values(samplegen::Layout::Agilent, samplegen::Layout::Qtegra),
                                            ::testing::ValuesIn(kEncodingCases)));

TEST_P(HeaderEncodings, Case) {
  const auto& [layout, c] = GetParam();
  SCOPED_TRACE(std::to_string(c.codePage) + (layout == samplegen::Layout::Agilent ? " agilent" : " qtegra"));
  samplegen::Options o = options("enc" + std::to_string(c.codePage) + std::to_string(int(layout)), 3);
  o.layout = layout;
  o.headerEncoding = c.encoding;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  const fs::path file = samplegen::dataFilePath(o, "LA25002");
  const std::string bytes = slurp(file);
  const std::size_t labels = bytes.find(layout == samplegen::Layout::Agilent ? "Time [Sec]" : "Time,");
  ASSERT_NE(labels, std::string::npos);
  bool nonAscii = false;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) {
      EXPECT_LT(i, labels) << "a byte beyond ASCII among the readings";
      nonAscii = true;
    }
  EXPECT_TRUE(nonAscii);
  const std::string text = sheet::decodeText(bytes, c.codePage, file.string());
  for (const auto& t : c.texts) EXPECT_NE(text.find(t), std::string::npos) << t;
  if (c.encoding == samplegen::HeaderEncoding::Gbk) {
    // The import's own reader with code page 936 takes the whole file.
    const ValueGrid grid = readDelimitedText(file, TextImportSettings{true, true, true});
    int numeric = 0;
    for (const auto& row : grid) numeric += !row.empty() && row[0].isNumber() && row.size() > 5;
    EXPECT_EQ(numeric, batch.analyses[1].readings);
  }
  if (c.encoding == samplegen::HeaderEncoding::Utf8) {
    o.outDir = tmp / "utf8";
    samplegen::generateBatch(o);
    importBatch(o, layout == samplegen::Layout::Agilent ? "Agilent" : "iCAP Q");
    EXPECT_TRUE(shown().empty());
    EXPECT_NE(sheetNamed("LA25002").text(25, 4).size(), 0u);
  }
}

// Carbonates against the NIST glasses with Ca as internal standard: Ca from
// the CaCO3 stoichiometry less the cations that replace it, both Ca channels,
// and contents that the readings give back by internal standardisation
// against the nearest SRM 610.
TEST_F(RealExports, CarbonateBatchRecoversItsTruthThroughCa) {
  samplegen::Options o = options("carbonate", 20);
  o.kind = samplegen::Kind::Carbonate;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  std::vector<std::string> labels;
  for (const auto& c : batch.channels) labels.push_back(c.label());
  const auto at = [&](const std::string& label) {
    return static_cast<std::size_t>(std::find(labels.begin(), labels.end(), label) - labels.begin());
  };
  ASSERT_LT(at("Ca43"), labels.size());
  ASSERT_LT(at("Ca44"), labels.size());

  // Standard atomic weights (IUPAC): Ca in CaCO3 is 400,436 µg/g.
  const std::map<std::string, double> aw = {{"Ca", 40.078}, {"C", 12.011}, {"O", 15.999}, {"Mg", 24.305},
                                            {"Mn", 54.938}, {"Fe", 55.845}, {"Sr", 87.62},  {"Ba", 137.33},
                                            {"Zn", 65.38},  {"Pb", 207.2}};
  const double caco3 = 40.078 + 12.011 + 3 * 15.999;
  std::set<std::string> carbonates;
  for (const auto& a : batch.analyses) {
    if (a.role != "Unknown") continue;
    carbonates.insert(a.sample);
  }
  EXPECT_EQ(carbonates, (std::set<std::string>{"SPL-1", "CRL-1", "BRC-1", "HTC-1"}));
  const std::map<std::string, std::string> labelOf = {{"Mg", "Mg24"}, {"Mn", "Mn55"}, {"Fe", "Fe57"}, {"Sr", "Sr88"},
                                                      {"Ba", "Ba137"}, {"Zn", "Zn66"}, {"Pb", "Pb208"}};
  for (const auto& a : batch.analyses) {
    if (a.role != "Unknown") continue;
    double replaced = 0;
    for (const auto& [el, label] : labelOf) replaced += a.content[at(label)] / aw.at(el);
    const double ca = 1e6 * 40.078 / caco3 * (1 - replaced * caco3 / 1e6);
    EXPECT_NEAR(a.content[at("Ca43")] / ca, 1.0, 1e-5) << a.sample;
    EXPECT_EQ(a.content[at("Ca43")], a.content[at("Ca44")]);
  }

  // Internal standardisation with either Ca isotope, the SRM 610 sensitivity
  // ratios interpolated between the standards that bracket each unknown (the
  // session drifts, heavy masses otherwise than light ones).
  const auto net = [&](const Readings& x, const samplegen::AnalysisTruth& t, const std::string& label) {
    const int k = x.channel(label);
    const std::vector<int> spiked = spikedReadings(t, k);
    return x.mean(k, t.timeline.ablationStart + 2, t.timeline.ablationEnd, spiked) -
           x.mean(k, 1, t.timeline.ablationStart - 1, spiked);
  };
  const std::vector<std::string> elements = {"Mg24", "Sr88", "Mn55", "Ba137", "Na23"};
  // Per analysis and IS: (net element / net IS) per unit of (content / IS content).
  std::map<std::size_t, std::map<std::string, double>> srm610;
  for (std::size_t i = 0; i < batch.analyses.size(); ++i) {
    const auto& a = batch.analyses[i];
    if (a.sample != "NIST-610") continue;
    const Readings r = readingsOf(o, a);
    for (const std::string is : {"Ca43", "Ca44"})
      for (const auto& label : elements)
        srm610[i][is + label] = net(r, a, label) / net(r, a, is) / (a.content[at(label)] / a.content[at(is)]);
  }
  int checked = 0;
  for (std::size_t i = 0; i < batch.analyses.size(); ++i) {
    const auto& a = batch.analyses[i];
    if (a.role != "Unknown") continue;
    auto after = srm610.lower_bound(i);
    ASSERT_TRUE(after != srm610.end() && after != srm610.begin());
    auto before = std::prev(after);
    const double w = double(i - before->first) / double(after->first - before->first);
    const Readings r = readingsOf(o, a);
    for (const std::string is : {"Ca43", "Ca44"})
      for (const auto& label : elements) {
        if (a.content[at(label)] < 40) continue;  // only what stands well above the blank
        const double factor = (1 - w) * before->second[is + label] + w * after->second[is + label];
        const double measured = net(r, a, label) / net(r, a, is) / factor * a.content[at(is)];
        EXPECT_NEAR(measured / a.content[at(label)], 1.0, 0.03) << a.name << " " << a.sample << " " << label
                                                                << " by " << is;
        ++checked;
      }
  }
  EXPECT_GT(checked, 20);

  importBatch(o, "Agilent");
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(sheetNamed("LA25001").value(28, 5 + static_cast<int>(at("Ca44"))), Value("Ca44"));
}

// Melt inclusions in olivine: the mixed part of each inclusion analysis is
// host and inclusion in the host proportion of truth.csv. Ni, which the
// inclusions lack, gives the proportion directly (mixed / host); the other
// elements follow the inclusion's contents once the host is taken out.
TEST_F(RealExports, InclusionMixtureFollowsItsHostProportion) {
  samplegen::Options o = options("inclusion", 14);
  o.kind = samplegen::Kind::Inclusion;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  std::vector<std::string> labels;
  for (const auto& c : batch.channels) labels.push_back(c.label());
  const auto at = [&](const std::string& label) {
    return static_cast<std::size_t>(std::find(labels.begin(), labels.end(), label) - labels.begin());
  };
  int inclusions = 0;
  for (const auto& a : batch.analyses) {
    SCOPED_TRACE(a.name + " " + a.sample);
    if (a.role != "Unknown") {
      EXPECT_TRUE(a.hostContent.empty());
      EXPECT_TRUE(std::isnan(a.hostProportion));
      continue;
    }
    ++inclusions;
    const samplegen::Timeline& tl = a.timeline;
    EXPECT_GE(a.hostProportion, 0.35);
    EXPECT_LE(a.hostProportion, 0.75);
    EXPECT_EQ(a.content[at("Ni60")], 0.0);
    EXPECT_GT(a.hostContent[at("Ni60")], 1000.0);
    EXPECT_GT(tl.mixedStart, tl.ablationStart + 10);
    EXPECT_LT(tl.mixedEnd, tl.ablationEnd - 5);
    const Readings r = readingsOf(o, a);
    const auto net = [&](const std::string& label, double t0, double t1) {
      const int k = r.channel(label);
      const std::vector<int> spiked = spikedReadings(a, k);
      return r.mean(k, t0, t1, spiked) - r.mean(k, 1, tl.ablationStart - 1, spiked);
    };
    const double h0 = tl.ablationStart + 4, h1 = tl.mixedStart - 1, m0 = tl.mixedStart + 4, m1 = tl.mixedEnd - 0.5;
    const double x = a.hostProportion;
    EXPECT_NEAR(net("Ni60", m0, m1) / net("Ni60", h0, h1) / x, 1.0, 0.01);
    // Mixed = host x (x + (1 - x) inclusion / host), the contents' ratio
    // standing for the count rates' (one sensitivity for both in one spot).
    for (const std::string label : {"Fe57", "Mg24", "Si29", "Al27", "Mn55", "Co59"}) {
      const double predicted =
          net(label, h0, h1) * (x + (1 - x) * a.content[at(label)] / a.hostContent[at(label)]);
      EXPECT_NEAR(net(label, m0, m1) / predicted, 1.0, 0.02) << label;
    }
  }
  EXPECT_GE(inclusions, 5);
  // truth.csv: the host's content and proportion beside the inclusion's content.
  const auto lines = textLines(slurp(o.outDir / "truth.csv"));
  EXPECT_NE(lines[0].find(",content_ug_g,"), std::string::npos);
  EXPECT_NE(lines[0].find(",host_ug_g,host_proportion,mixed_start_s,mixed_end_s"), std::string::npos);
  importBatch(o, "Agilent");
  EXPECT_TRUE(shown().empty());
}

// 501 analyses are written (one more than the program takes, whose list reader
// then refuses them); 1000 are refused by the generator.
TEST_F(RealExports, BeyondTheProgramsFiveHundredAnalyses) {
  samplegen::Options o;
  bool help = false;
  ASSERT_EQ(samplegen::parseCommandLine({"-n", "501", "-o", (tmp / "n501").string(), "--kind", "upb"}, o, help), "");
  const samplegen::Batch batch = samplegen::generateBatch(o);
  ASSERT_EQ(batch.analyses.size(), 501u);
  EXPECT_TRUE(fs::exists(o.outDir / "LA25501.D" / "LA25501.csv"));
  const auto cells = readListSheetTexts(batch.listPath, kListRows, kListCols);
  const ListReading list = readAnalysisEntries(cells, "LA25", false, {});
  EXPECT_EQ(list.status, ListReading::Status::TooMany);

  o.analyses = 1000;
  o.outDir = tmp / "n1000";
  EXPECT_THROW(samplegen::generateBatch(o), std::runtime_error);
  EXPECT_FALSE(fs::exists(o.outDir));
}

// One analysis of 100,000 readings: written whole, ablating until its washout.
TEST_F(RealExports, LongAnalysisHoldsItsReadings) {
  samplegen::Options o = options("long", 3);
  o.longAnalysis = 2;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  const auto& a = batch.analyses[1];
  EXPECT_EQ(a.readings, 100000);
  const Readings r = readingsOf(o, a);
  ASSERT_EQ(r.time.size(), 100000u);
  EXPECT_NEAR(r.time.back(), 100000 * 0.3012, 1e-6);
  EXPECT_NEAR(a.timeline.ablationEnd, r.time.back() - 15, 2);
  // Still ablating near the end, down-hole decline included, then washed out.
  const double blank = r.mean(-1, 1, a.timeline.ablationStart - 1);
  EXPECT_GT(r.mean(-1, a.timeline.ablationEnd - 60, a.timeline.ablationEnd), 10 * blank);
  EXPECT_LT(r.mean(-1, r.time.back() - 3, r.time.back() + 1),
            0.01 * r.mean(-1, a.timeline.ablationEnd - 60, a.timeline.ablationEnd));
  EXPECT_LT(batch.analyses[0].readings, 300);
  EXPECT_LT(batch.analyses[2].readings, 300);
}

// The same seed and options give the same files, with every feature on.
// The multi-collectors' layouts as their software writes them, read back
// directly and through the import: a Neptune Plus ".exp" (fifteen header
// lines, a blank line, clock times, the instrument's ratio columns, a tab
// closing every line, "***" summary lines) and a Nu Plasma ".run" (unlabelled
// collectors, then the cycle, its time and zeros), in volts, the laser on from
// the first cycle; every third spot drills through its grain.
TEST_F(RealExports, MultiCollectorLayoutsAsTheInstrumentsWriteThem) {
  samplegen::Options o = options("neptune", 6);
  o.kind = samplegen::Kind::Hf;
  o.layout = samplegen::Layout::Neptune;
  o.drillThrough = true;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  const std::vector<std::string> lines = textLines(slurp(o.outDir / "LA25003.exp"));
  ASSERT_GE(lines.size(), 17u + 200 + 9);
  EXPECT_EQ(lines[0].rfind("Neptune Analysis Data Report\t", 0), 0u);
  EXPECT_EQ(lines[15], std::string(14, '\t'));
  EXPECT_EQ(lines[16],
            "Cycle\tTime\t172Yb\t173Yb\t175Lu\t176Hf\t177Hf\t178Hf\t179Hf\t180Hf\t176Hf/177Hf (1)\t179Hf/177Hf (2)\t"
            "178Hf/177Hf (3)\t180Hf/177Hf (4)\t");
  // Cycle 1: its clock time to the millisecond, volts with three-digit exponents, a tab at the end.
  std::vector<std::string> first;
  for (std::size_t a = 0, b; (b = lines[17].find('\t', a)) != std::string::npos; a = b + 1)
    first.push_back(lines[17].substr(a, b - a));
  ASSERT_EQ(first.size(), 14u);
  EXPECT_EQ(first[0], "1");
  EXPECT_EQ(first[1].size(), 12u);
  EXPECT_TRUE(isClockTime(first[1])) << first[1];
  EXPECT_EQ(first[6].substr(first[6].size() - 5), "e+000");
  EXPECT_NEAR(std::stod(first[10]), std::stod(first[5]) / std::stod(first[6]), 1e-12);  // 176Hf/177Hf (1)
  EXPECT_EQ(lines[217].rfind("***\tCup\tL4\tL3\tL2\tL1\tC\tH1\tH2\tH3\tL1 | C\t", 0), 0u);
  EXPECT_EQ(lines[219].rfind("***\tMean\t", 0), 0u);
  EXPECT_EQ(lines[224].rfind("***\tValid Values\t200 (200)\t", 0), 0u);
  // Drilled through: 177Hf at its plateau before; the grain thinning out over
  // 7 to 11 s, slowly at first: above half of it 20 cycles (2.7 s) later, below
  // a hundredth of it 90 cycles (12 s) later.
  const samplegen::AnalysisTruth& drilled = batch.analyses[2];
  ASSERT_FALSE(std::isnan(drilled.timeline.drillThrough));
  EXPECT_TRUE(std::isnan(batch.analyses[1].timeline.drillThrough));
  const auto hf177 = [&](int cycle) {
    std::string l = lines[16 + static_cast<std::size_t>(cycle)];
    for (int k = 0; k < 6; ++k) l = l.substr(l.find('\t') + 1);
    return std::stod(l.substr(0, l.find('\t')));
  };
  const int drill = static_cast<int>(drilled.timeline.drillThrough / 0.1342);
  EXPECT_GT(hf177(drill - 2), 1.0);
  EXPECT_GT(hf177(drill + 20), 0.5 * hf177(drill - 2));
  EXPECT_LT(hf177(drill + 90), 0.01 * hf177(drill - 2));

  // The import reads every cycle of every file, nothing asked; the channels are the cups.
  listBatch(o, "Neptune", ".exp", ProDataType::HfIsoRatio, "Hf");
  LoadAnalyses();
  EXPECT_TRUE(shown().empty()) << (shown().empty() ? "" : shown()[0].prompt);
  EXPECT_EQ(run().DataRowCount, 200);
  sheet::Sheet& s = sheetNamed("LA25003");
  for (std::size_t k = 0; k < batch.channels.size(); ++k) EXPECT_EQ(s.text(41, 5 + static_cast<int>(k)), batch.channels[k].label());
  EXPECT_TRUE(s.value(41, 5 + static_cast<int>(batch.channels.size())).isEmpty());
  EXPECT_EQ(s.value(42, 9), Value(std::stod(first[6])));
}

// A file cut into its rise (the acquisition started late): analysis 4's file
// begins with the 1st, 2nd or 5th reading of its rise, the reading the laser's
// ablation reaches first counting 1; every reading it holds is the undamaged
// batch's reading for reading, its times from its own first reading on, its
// truth's time line shifted with them. The other files stay as they were.
TEST_F(RealExports, FileCutIntoItsRise) {
  samplegen::Options clean = options("rise-clean", 6);
  const samplegen::Batch whole = samplegen::generateBatch(clean);
  const Readings all = readingsOf(clean, whole.analyses[3]);
  const double sweep = whole.reading;
  // The rise's first reading (0-based): the first at or after the laser's start.
  const int rise = static_cast<int>(std::ceil(whole.analyses[3].timeline.ablationStart / sweep)) - 1;
  ASSERT_GT(rise, 20);
  EXPECT_EQ(whole.analyses[3].shape[static_cast<std::size_t>(rise - 1)], 0.0);
  EXPECT_GT(whole.analyses[3].shape[static_cast<std::size_t>(rise)], 0.0);
  for (const int k : {1, 2, 5}) {
    SCOPED_TRACE(k);
    samplegen::Options o = options("rise-cut-" + std::to_string(k), 6);
    o.cutIntoRiseAnalysis = 4;
    o.cutIntoRiseReading = k;
    const samplegen::Batch b = samplegen::generateBatch(o);
    const Readings cut = readingsOf(o, b.analyses[3]);
    const std::size_t first = static_cast<std::size_t>(rise + k - 1);
    ASSERT_EQ(cut.cps.size(), all.cps.size() - first);
    EXPECT_EQ(b.analyses[3].readings, static_cast<int>(cut.cps.size()));
    for (std::size_t j = 0; j < cut.cps.size(); ++j) {
      ASSERT_EQ(cut.cps[j], all.cps[first + j]) << j;
      EXPECT_NEAR(cut.time[j], (j + 1) * sweep, 1e-3);
    }
    EXPECT_EQ(b.analyses[3].shape.front(), whole.analyses[3].shape[first]);
    EXPECT_NEAR(b.analyses[3].timeline.ablationStart, whole.analyses[3].timeline.ablationStart - first * sweep, 1e-9);
    for (const char* other : {"LA25003", "LA25005"})
      EXPECT_EQ(slurp(samplegen::dataFilePath(o, other)), slurp(samplegen::dataFilePath(clean, other))) << other;
  }
}

// A drilled-through spot like the real Neptune one beside the repository
// (hf-neptune-zircon, HF17002): drilled through at cycle 31 and thinning out
// over 4.4 s, its 177Hf at half its plateau some 16 cycles (2.2 s) later; its
// surface richer in Yb, 173Yb/177Hf 1.25 times the grain's at the first cycle
// and the grain's from 3.7 s on; the mass bias following the load, 179Hf/177Hf
// 0.28 % lower at half the plateau (beta lower by a quarter), where a whole
// spot's holds.
TEST_F(RealExports, DrilledThroughLikeTheRealNeptuneSpot) {
  samplegen::Options o = options("neptune-real", 3);
  o.kind = samplegen::Kind::Hf;
  o.layout = samplegen::Layout::Neptune;
  o.drillThrough = true;
  o.drillThroughAt = {31};
  o.drillFall = 4.4;
  o.earlyYbZoning = 1.25;
  o.loadBias = 0.5;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  // The cups of each cycle: 172Yb, 173Yb, 175Lu, 176, 177Hf, 178Hf, 179Hf, 180Hf.
  const auto cups = [&](const std::string& name) {
    std::vector<std::vector<double>> out;
    for (const std::string& line : textLines(slurp(o.outDir / (name + ".exp")))) {
      if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
      std::vector<double> v;
      std::size_t a = line.find('\t', line.find('\t') + 1) + 1;
      for (int k = 0; k < 8; ++k, a = line.find('\t', a) + 1) v.push_back(std::stod(line.substr(a)));
      out.push_back(v);
    }
    return out;
  };
  // The median of a quantity over cycles a to b.
  const auto median = [](const std::vector<std::vector<double>>& x, int a, int b, auto quantity) {
    std::vector<double> v;
    for (int c = a; c <= b; ++c) v.push_back(quantity(x[static_cast<std::size_t>(c - 1)]));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const auto hf177 = [](const std::vector<double>& c) { return c[4]; };
  const auto yb173 = [](const std::vector<double>& c) { return c[1] / c[4]; };
  const auto hf179 = [](const std::vector<double>& c) { return c[6] / c[4]; };
  ASSERT_FALSE(std::isnan(batch.analyses[2].timeline.drillThrough));
  const std::vector<std::vector<double>> drilled = cups("LA25003"), whole = cups("LA25001");
  ASSERT_EQ(drilled.size(), 200u);
  const double plateau = median(drilled, 20, 30, hf177);
  int half = 31;  // the last cycle at half the plateau
  while (median(drilled, half, half + 2, hf177) >= 0.5 * plateau) ++half;
  EXPECT_GE(half, 44);
  EXPECT_LE(half, 50);
  // The zone at cycles 2 and 3 (the laser fired before the first cycle).
  const samplegen::AnalysisTruth& t = batch.analyses[2];
  const double sweep = batch.reading, since = 2.5 * sweep - t.timeline.ablationStart;
  EXPECT_NEAR(median(drilled, 1, 4, yb173) / median(drilled, 30, 36, yb173),
              1 + 0.25 * std::max(0.0, 1 - since / samplegen::kEarlyZoneSeconds), 0.02);
  EXPECT_NEAR(median(drilled, 30, 36, yb173), median(drilled, 40, 46, yb173), 0.02 * median(drilled, 30, 36, yb173));
  // 179Hf/177Hf against the plateau's: (m179 / m177) to the change of beta at the signal's share there.
  double share = 0;
  for (int c = half - 3; c <= half; ++c) share += t.shape[static_cast<std::size_t>(c - 1)] / 4;
  share /= *std::max_element(t.shape.begin(), t.shape.end());
  EXPECT_NEAR(median(drilled, half - 3, half, hf179) / median(drilled, 20, 30, hf179),
              std::pow(178.9458 / 176.9432, -0.5 * (1 - share)), 0.0004);
  EXPECT_LT(share, 0.65);
  EXPECT_NEAR(median(whole, half - 3, half, hf179) / median(whole, 20, 30, hf179), 1.0, 0.0003);
}

// A Neptune's LA-MC Sr export with the statistics column some exports carry
// ("Ratio 8 StdErr (abs)" on the label line, filled in the first six cycles
// only): the cups 84Sr to 88Sr in volts, the ratios over 86Sr. The import asks
// about the label; on Yes the column goes with every value of it, present or
// missing, and every cycle is a reading, the cups' volts as written.
TEST_F(RealExports, NeptuneSrExportWithAStatisticsColumnInItsFirstCycles) {
  samplegen::Options o = options("neptune-sr", 4);
  o.kind = samplegen::Kind::Sr;
  o.layout = samplegen::Layout::Neptune;
  o.neptuneStatColumn = true;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  const std::vector<std::string> lines = textLines(slurp(o.outDir / "LA25002.exp"));
  ASSERT_GT(lines.size(), 30u);
  const auto tabFields = [](const std::string& line) {  // the closing tab's empty field too
    std::vector<std::string> f;
    for (std::size_t a = 0;;) {
      const std::size_t b = line.find('\t', a);
      f.push_back(line.substr(a, b == std::string::npos ? std::string::npos : b - a));
      if (b == std::string::npos) return f;
      a = b + 1;
    }
  };
  EXPECT_EQ(lines[16], "Cycle\tTime\t84Sr\t85Rb\t86Sr\t87Sr\t88Sr\t87Sr/86Sr (1)\t84Sr/86Sr (2)\t88Sr/86Sr (3)\t"
                       "Ratio 8 StdErr (abs)\t");
  for (int cycle = 1; cycle <= 8; ++cycle) {
    const std::vector<std::string> f = tabFields(lines[16 + static_cast<std::size_t>(cycle)]);
    ASSERT_GE(f.size(), 10u);
    EXPECT_EQ(f.size(), cycle <= 6 ? 12u : 11u) << "cycle " << cycle;
    EXPECT_NEAR(std::stod(f[7]), std::stod(f[5]) / std::stod(f[4]), 1e-12);  // 87Sr/86Sr (1)
  }
  fs::copy_file(fs::path(PELTRIX_SOURCE_DIR) / "CommonParameters" / "ElementsName.csv",
                tmp / "CommonParameters" / "ElementsName.csv");
  listBatch(o, "Neptune", ".exp", ProDataType::SrIsoRatio, "Sr");
  answers = {kAnswerYes};
  LoadAnalyses();
  ASSERT_EQ(shown().size(), 1u) << shown().back().prompt;
  EXPECT_NE(shown()[0].prompt.find("names a channel \"Ratio 8 StdErr (abs)\""), std::string::npos);
  sheet::Sheet& s = sheetNamed(run().AnalysisTable(2).name);
  int labelRow = 0;
  for (int r = 25; r <= 45 && !labelRow; ++r)
    if (s.text(r, 5) == batch.channels[0].label()) labelRow = r;
  ASSERT_GT(labelRow, 0);
  for (std::size_t k = 0; k < batch.channels.size(); ++k)
    EXPECT_EQ(s.text(labelRow, 5 + static_cast<int>(k)), batch.channels[k].label());
  EXPECT_TRUE(s.value(labelRow, 5 + static_cast<int>(batch.channels.size())).isEmpty());
  int cycles = 0;
  for (int r = labelRow + 1; s.value(r, 4).isNumber(); ++r) ++cycles;
  EXPECT_EQ(cycles, batch.analyses[1].readings);
  EXPECT_EQ(s.value(labelRow + 1, 7), Value(std::stod(tabFields(lines[17])[4])));  // 86Sr of cycle 1
}

TEST_F(RealExports, NuPlasmaRunFilesConvertAndImportWithoutAQuestion) {
  samplegen::Options o = options("nu", 4);
  o.kind = samplegen::Kind::Hf;
  o.layout = samplegen::Layout::NuPlasma;
  const samplegen::Batch batch = samplegen::generateBatch(o);
  const std::vector<std::string> lines = textLines(slurp(o.outDir / "LA25002.run"));
  ASSERT_EQ(lines[6], "\"Spare text\"");
  const std::vector<std::string> cycle1 = testing::fields(lines[7]);
  ASSERT_EQ(cycle1.size(), batch.channels.size() + 3);  // the collectors, the cycle, its time, a zero
  EXPECT_EQ(cycle1[batch.channels.size()], "1");
  EXPECT_EQ(cycle1.back(), "0");

  // The laboratory's label list names the collectors in the order the files hold them.
  fs::create_directories(tmp / "PersonalizedSetting");
  fs::copy_file(fs::path(PELTRIX_SOURCE_DIR) / "PersonalizedSetting" / "AnalyzedElementHf.txt",
                tmp / "PersonalizedSetting" / "AnalyzedElementHf.txt");
  listBatch(o, "Nu Plasma", ".run", ProDataType::HfIsoRatio, "Hf");
  FormatNuPlasmaData();
  LoadAnalyses();
  EXPECT_TRUE(shown().empty()) << (shown().empty() ? "" : shown()[0].prompt);
  sheet::Sheet& s = sheetNamed(run().AnalysisTable(2).name);
  int labelRow = 0;
  for (int r = 25; r <= 40 && !labelRow; ++r)
    if (s.text(r, 5) == batch.channels[0].label()) labelRow = r;
  ASSERT_GT(labelRow, 0);
  int cycles = 0;
  for (int r = labelRow + 1; s.value(r, 4).isNumber(); ++r) ++cycles;
  EXPECT_EQ(cycles, 200);
  for (std::size_t k = 0; k < batch.channels.size(); ++k)
    EXPECT_EQ(s.text(labelRow, 5 + static_cast<int>(k)), batch.channels[k].label());
  EXPECT_EQ(s.value(labelRow + 1, 4), Value(1.0));
  EXPECT_EQ(s.value(labelRow + 1, 5), Value(std::stod(cycle1[0])));
  // The time and the zeros are no collectors.
  EXPECT_TRUE(s.value(labelRow + 1, 5 + static_cast<int>(batch.channels.size())).isEmpty());
  EXPECT_TRUE(s.value(labelRow + 1, 6 + static_cast<int>(batch.channels.size())).isEmpty());
}

// Thermo X2 batches in one file (the all-in-one option) over many seeds, and
// with one long ablation (more readings than A1:A1000 holds) in the middle and
// at the end: every analysis gets every reading of its block, the last block
// too, whatever its reading count beside the block before it, and nothing is
// asked.
TEST_F(RealExports, ThermoX2OneFileBatchesReadEveryReadingOfEveryAnalysis) {
  struct Case {
    std::uint64_t seed;
    int longAnalysis;  // 0: none
  };
  std::vector<Case> cases;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) cases.push_back({seed, 0});
  cases.push_back({1, 5});
  cases.push_back({1, 30});
  constexpr int kLongReadings = 1500;
  constexpr int kFirstReadingRow = 29;  // the block's head, the file's title, the labels and the units above it
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + ", long analysis " + std::to_string(c.longAnalysis));
    samplegen::Options o = options("x2-" + std::to_string(c.seed) + "-" + std::to_string(c.longAnalysis), 30, c.seed);
    o.layout = samplegen::Layout::ThermoX2;
    o.longAnalysis = c.longAnalysis;
    o.longReadings = kLongReadings;
    const samplegen::Batch batch = samplegen::generateBatch(o);
    listBatch(o, "Thermo X2");
    run().AllInOneS = true;
    EXPECT_NO_THROW(LoadAnalyses());
    EXPECT_TRUE(shown().empty()) << shown().front().prompt;
    for (const samplegen::AnalysisTruth& a : batch.analyses) {
      sheet::Sheet* s = book->sheet(a.name);
      int readings = 0;
      while (s && s->value(kFirstReadingRow + readings, 4).isNumber()) ++readings;
      EXPECT_EQ(readings, a.readings) << a.name;
    }
    restartRun();
  }
}

TEST_F(RealExports, DeterministicWithEveryFeature) {
  const auto make = [&](const std::string& dir, std::uint64_t seed) {
    samplegen::Options o = options(dir, 8, seed);
    o.layout = samplegen::Layout::Qtegra;
    o.headerEncoding = samplegen::HeaderEncoding::Gbk;
    o.preAblationShot = o.spikes = true;
    o.ablationMin = 10;
    o.ablationMax = 20;
    o.kind = samplegen::Kind::Inclusion;
    samplegen::generateBatch(o);
    return o.outDir;
  };
  const fs::path a = make("a", 9), b = make("b", 9), c = make("c", 10);
  for (const char* f : {"truth.csv", "LA25_List.xlsx", "LA25004.csv", "LA25008.csv"}) EXPECT_EQ(slurp(a / f), slurp(b / f)) << f;
  EXPECT_NE(slurp(a / "LA25004.csv"), slurp(c / "LA25004.csv"));
  EXPECT_NE(slurp(a / "truth.csv"), slurp(c / "truth.csv"));
}

TEST(SamplegenCommandLine, OptionsFromTheTable) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when accepted
  } cases[] = {
      {{"-n", "501", "--seed", "7", "-p", "QT", "--layout", "qtegra"}, ""},
      {{"--kind", "carbonate", "--ablation", "10:20", "--pre-shot", "--spikes"}, ""},
      {{"--kind", "upb", "--glass-spots", "3", "--common-pb", "5", "--header-encoding", "gbk"}, ""},
      {{"--long", "2:100000", "--ablation", "12"}, ""},
      {{"--kind", "upb", "--gas-blank", "6", "--ablation", "24", "--washout", "0", "--surface-pb"}, ""},
      {{"--late-shot", "--qc-at-start"}, ""},
      {{"--kind", "hf", "--layout", "neptune", "--drill-through", "--gas-blank", "6"}, ""},
      {{"--kind", "hf", "--layout", "nu-plasma"}, ""},
      {{"--gas-blank", "0", "--kind", "upb", "--layout", "fin2", "--washout", "0"}, ""},
      {{"--kind", "upb", "--glass-qc", "--qc-few-counts", "Th232"}, ""},
      {{"--pause", "120"}, ""},
      {{"--kind", "upb", "--qc-block"}, ""},
      {{"--pause", "60", "--bad-time", "10:us-clock"}, ""},
      {{"--bad-time", "10:sideways"}, "bad value for --bad-time: 10:sideways"},
      {{"--bad-time", "0:missing"}, "bad value for --bad-time: 0:missing"},
      {{"--kind", "hf", "--layout", "neptune", "--drill-through-at", "31", "--drill-fall", "4.4", "--early-yb-zoning",
        "1.25", "--load-bias", "0.5"},
       ""},
      {{"--cut-into-rise", "4:2"}, ""},
      {{"--cut-into-rise", "0"}, "bad value for --cut-into-rise: 0"},
      {{"--drill-fall", "0"}, "bad value for --drill-fall: 0"},
      {{"--pause", "0"}, "bad value for --pause: 0"},
      {{"--gas-blank", "-1"}, "bad value for --gas-blank: -1"},
      {{"--washout", "-1"}, "bad value for --washout: -1"},
      {{"-n", "12x"}, "bad value for -n: 12x"},
      {{"--kind", "granite"}, "bad value for --kind: granite"},
      {{"--layout"}, "--layout needs a value (L)"},
      {{"--frobnicate"}, "unknown option --frobnicate"},
      {{"--ablation", "0"}, "bad value for --ablation: 0"},
      {{"--long", "0:5000"}, "bad value for --long: 0:5000"},
  };
  for (const auto& c : cases) {
    samplegen::Options o;
    bool help = false;
    EXPECT_EQ(samplegen::parseCommandLine(c.args, o, help), c.error) << c.args[0];
  }
  samplegen::Options o;
  bool help = false;
  samplegen::parseCommandLine({"--kind", "upb", "--glass-spots", "3", "--common-pb", "5", "--long", "2:5000", "--ablation",
                               "10:20", "--layout", "qtegra", "--header-encoding", "latin1", "-n", "501"},
                              o, help);
  EXPECT_EQ(o.kind, samplegen::Kind::UPb);
  EXPECT_EQ(o.glassSpots, 3);
  EXPECT_EQ(o.commonPbPercent, 5.0);
  EXPECT_EQ(o.longAnalysis, 2);
  EXPECT_EQ(o.longReadings, 5000);
  EXPECT_EQ(o.ablationMin, 10.0);
  EXPECT_EQ(o.ablationMax, 20.0);
  EXPECT_EQ(o.layout, samplegen::Layout::Qtegra);
  EXPECT_EQ(o.headerEncoding, samplegen::HeaderEncoding::Latin1);
  EXPECT_EQ(o.analyses, 501);
  EXPECT_EQ(samplegen::parseCommandLine({"--help"}, o, help), "");
  EXPECT_TRUE(help);
  // The usage names every option of the table.
  const std::string usage = samplegen::usageText();
  for (const auto& opt : samplegen::commandOptions()) EXPECT_NE(usage.find(opt.longName), std::string::npos);
}

TEST(SamplegenCommandLine, OptionsOutOfRangeAreRefusedBeforeAnythingIsWritten) {
  const peltrix::testing::ScratchFolder scratch("peltrix-samplegen-range");
  const fs::path out = scratch / "batch";
  struct Case {
    std::vector<std::string> args;
  } cases[] = {{{"--ablation", "20:10"}}, {{"--ablation", "0.5"}}, {{"--long", "9", "-n", "5"}},
               {{"--long", "1:50"}},      {{"--glass-spots", "2"}}, {{"--common-pb", "5", "--kind", "hf"}},
               {{"--kind", "upb", "--common-pb", "80"}}, {{"--layout", "neptune"}}, {{"--kind", "upb", "--drill-through"}},
               {{"--kind", "hf", "--layout", "nu-plasma", "--pre-shot"}}, {{"--kind", "sr", "--layout", "nu-plasma"}},
               {{"--kind", "hf", "--neptune-stat-column"}}, {{"--glass-qc", "--kind", "element"}},
               {{"--kind", "upb", "--glass-qc", "--glass-spots", "2"}}, {{"--kind", "upb", "--qc-few-counts", "Th232"}},
               {{"--kind", "upb", "--glass-qc", "--qc-few-counts", "Zr91"}}, {{"--pause", "60", "--qc-at-start"}},
               {{"--pause", "60", "-n", "8"}}, {{"--pause", "2000"}}, {{"--pause", "60", "--kind", "upb"}},
               {{"--qc-block", "--kind", "element"}}, {{"--kind", "upb", "--qc-block", "-n", "12"}},
               {{"--kind", "upb", "--qc-block", "--glass-qc"}}, {{"--bad-time", "31:missing"}},
               {{"--bad-time", "3:missing", "--kind", "upb"}}, {{"--bad-time", "1:same"}},
               {{"--bad-time", "3:missing", "--layout", "qtegra"}},
               {{"--kind", "hf", "--drill-fall", "5"}}, {{"--early-yb-zoning", "1.2", "--kind", "upb"}},
               {{"--load-bias", "3", "--kind", "hf"}}, {{"--cut-into-rise", "31", "-n", "30"}},
               {{"--cut-into-rise", "3:51"}}, {{"--cut-into-rise", "3", "--gas-blank", "0"}},
               {{"--cut-into-rise", "3", "--kind", "upb"}}};
  for (const auto& c : cases) {
    samplegen::Options o;
    bool help = false;
    ASSERT_EQ(samplegen::parseCommandLine(c.args, o, help), "");
    o.outDir = out;
    EXPECT_THROW(samplegen::generateBatch(o), std::runtime_error) << c.args[0] << " " << c.args[1];
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
}  // namespace peltrix
