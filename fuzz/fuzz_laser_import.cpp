// The laser raw-data importers: the input (after a first byte that chooses
// the make and the answer to "No data ... continue?") is the raw file of the
// batch's one analysis, imported as the run imports it: Agilent (folder
// <name>.D), Thermo iCAP Q / Qtegra, Neptune (header fix), Nu Plasma ".run"
// and Hf ".csv" (converted first), and the one-file batches of Varian and
// Thermo X2.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/run_fixture.h"
#include "import/laser_import.h"
#include "import/run_bridge.h"
#include "import/nu_plasma.h"
#include "ui/program.h"

namespace {

struct Make {
  const char* make;
  const char* ext;
  peltrix::ProDataType proDataType;
  bool allInOne;
};

constexpr Make kMakes[] = {
    {"Agilent", ".csv", peltrix::ProDataType::LaserElementContent, false},
    {"iCAP Q", ".csv", peltrix::ProDataType::LaserElementContent, false},
    {"Neptune", ".exp", peltrix::ProDataType::None, false},
    {"Nu Plasma", ".run", peltrix::ProDataType::LaserIsotopeAge, false},
    {"Nu Plasma", ".csv", peltrix::ProDataType::HfIsoRatio, false},
    {"Varian", ".prn", peltrix::ProDataType::LaserElementContent, true},
    {"Thermo X2", ".csv", peltrix::ProDataType::LaserElementContent, true},
};

// The differential check: a clean Agilent export of one analysis, damaged as
// exports get damaged (cut at any byte, a reading line doubled, two reading
// lines swapped, a value written with its minus after the digits or as a
// text), must either be refused or questioned with a message naming the file,
// or give the clean file's readings. A file cut at a line end holds
// whole readings, the first of the clean file's: only the batch's other files
// can show that it lacks its closing line, and this batch has none. The
// position and the kind of damage come from the input.
const std::string kCleanAgilent =
    "D:\\MassHunter\\Data\\AB12\\AB12001.D\\AB12001.csv\r\nIntensity Vs Time,CPS\r\n"
    "Acquired      : 12/03/2025 09:00:00 using AcqMethod LA.m\r\nTime [Sec],Li7,Sr88,Ba137\r\n"
    "0.30,100.00,2000.00,50.00\r\n0.60,110.00,2100.00,55.00\r\n0.90,120.00,2200.00,60.00\r\n"
    "1.20,130.00,2300.00,65.00\r\n1.50,140.00,2400.00,70.00\r\n1.80,150.00,2500.00,75.00\r\n"
    "Printed:12/03/2025 09:00:25\r\n";

// The clean batch of Thermo X Series II in one file, two analyses (the batch's
// one file is cut as a per-analysis file is).
const std::string kCleanX2 =
    "Thermo X Series II Time Resolved Export,,\r\nSample,NIST SRM 610,\r\nReading,Time,7Li,24Mg\r\n,(s),cps,cps\r\n"
    "0,0.30,10.0,20.0\r\n1,0.60,11.0,21.0\r\n2,0.90,12.0,22.0\r\n3,1.20,13.0,23.0\r\n"
    "Sample,AB-7,\r\nReading,Time,7Li,24Mg\r\n,(s),cps,cps\r\n"
    "0,0.30,30.0,40.0\r\n1,0.60,31.0,41.0\r\n2,0.90,32.0,42.0\r\n3,1.20,33.0,43.0\r\n";

// The readings of the analysis sheets, one after another: the rows from D25
// whose time is a number and that hold a value beside it (the head of an X2
// block, placed above its readings, can carry a renumbered reading in D).
std::vector<std::vector<peltrix::Variant>> readingsOf(peltrix::sheet::Workbook& book,
                                                      std::initializer_list<const char*> sheets) {
  std::vector<std::vector<peltrix::Variant>> out;
  for (const char* name : sheets) {
    peltrix::sheet::Sheet* s = book.sheet(name);
    if (!s) return out;
    const auto used = s->usedRange();
    for (int r = 25; r <= used.row2; ++r) {
      if (!s->value(r, 4).isNumber()) continue;
      std::vector<peltrix::Variant> row;
      bool values = false;
      for (int c = 4; c <= used.col2; ++c) {
        row.push_back(s->value(r, c));
        values = values || (c > 4 && !peltrix::variantIsBlank(row.back()));
      }
      if (values) out.push_back(std::move(row));
    }
  }
  return out;
}

struct Damaged {
  std::string text;
  bool cutAtLineEnd = false;
};

// The file (the Agilent file of one analysis, the X2 batch) cut, a reading
// doubled, or two readings of a block swapped; with a further byte (not 0),
// the last value of a reading line written first with its minus after the
// digits ("20.0-", which no instrument writes) or as a text.
Damaged damaged(std::string_view in, bool x2) {
  std::string text = x2 ? kCleanX2 : kCleanAgilent;
  const auto firstReading = [&] {
    return x2 ? text.find("\r\n0,") + 2 : text.find("\r\n", text.find("Time [Sec]")) + 2;
  };
  const std::uint8_t kind = peltrix::fuzz::takeByte(in);
  const std::uint8_t at = peltrix::fuzz::takeByte(in);
  if (const std::uint8_t value = peltrix::fuzz::takeByte(in); value != 0) {
    std::vector<std::size_t> ends;  // the line end of each reading line
    for (std::size_t p = firstReading(); p < text.size() && text.compare(p, 7, "Printed") != 0;) {
      const std::size_t e = text.find("\r\n", p);
      if (text[p] >= '0' && text[p] <= '9') ends.push_back(e);
      p = e + 2;
    }
    const std::size_t e = ends[value % ends.size()];
    const std::size_t v = text.rfind(',', e) + 1;
    text.replace(v, e - v, value % 2 ? text.substr(v, e - v) + "-" : std::string("n.a."));
  }
  const std::size_t first = firstReading();
  const std::size_t end = x2 ? text.size() : text.find("Printed");
  if (kind % 3 == 0) {  // cut
    std::string cut = text.substr(0, first + at % (text.size() - first));
    const bool atLineEnd = cut.back() == '\n' || cut.back() == '\r';
    return {std::move(cut), atLineEnd};
  }
  // A reading line (by its number) doubled or swapped with the next.
  std::vector<std::string> lines;
  for (std::size_t p = first; p < end;) {
    const std::size_t e = text.find("\r\n", p) + 2;
    lines.push_back(text.substr(p, e - p));
    p = e;
  }
  // (Among the X2 batch's lines only readings, which begin with their number.)
  const auto reading = [](const std::string& l) { return !l.empty() && l[0] >= '0' && l[0] <= '9'; };
  std::vector<std::size_t> readings;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (reading(lines[k])) readings.push_back(k);
  const std::size_t k = readings[at % readings.size()];
  if (kind % 3 == 1) lines.insert(lines.begin() + static_cast<long>(k), lines[k]);
  else if (k + 1 < lines.size() && reading(lines[k + 1])) std::swap(lines[k], lines[k + 1]);
  std::string body;
  for (const auto& l : lines) body += l;
  return {text.substr(0, first) + body + text.substr(end)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix;
  namespace fs = std::filesystem;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint8_t choice = fuzz::takeByte(in);
  // The instrument's count-rate bound the import reads.
  fs::create_directories(fuzz::scratchFolder() / "CommonParameters");
  fuzz::writeInput("CommonParameters/CountRateLimit.txt", "10000000000\n");
  if ((choice & 0x70) == 0x70) {
    // The differential check (Agilent, one analysis; with the bit 0x08, a Thermo
    // X2 batch of two analyses in one file).
    const bool x2 = (choice & 0x08) != 0;
    const fs::path folder = fuzz::scratchFolder() / "raw";
    const auto importFile = [&](const std::string& text, std::string* said) {
      fuzz::FuzzRun fr({"Information", "Report", "Calculation", "R.V."}, (choice & 0x80) ? kAnswerNo : kAnswerYes);
      fs::remove_all(folder);
      fs::create_directories(folder / "AB12001.D");
      fuzz::writeInput(x2 ? "raw/AB12.csv" : "raw/AB12001.D/AB12001.csv", text);
      if (said)
        services().message = [said, &choice](const std::string& m, MsgStyle, const std::string&) {
          *said += m + "\n";
          return (choice & 0x80) ? kAnswerNo : kAnswerYes;
        };
      RunState& rs = run();
      rs.RawDataFolder = folder.string();
      rs.InstrumentMake = InstrumentMake(x2 ? "Thermo X2" : "Agilent");
      rs.FilePrefix = "AB12";
      rs.RawDataExt = ".csv";
      rs.ProDataType = ProDataType::LaserElementContent;
      rs.CalcCode = "EC";
      rs.AllInOneS = x2;
      rs.AnalysisNum = x2 ? 2 : 1;
      rs.AnalysisTable(1).name = "AB12001";
      rs.AnalysisTable(1).sample = "SRM 610";
      if (x2) {
        rs.AnalysisTable(2).name = "AB12002";
        rs.AnalysisTable(2).sample = "AB-7";
      }
      bool ended = false;
      try {
        LoadAnalyses();
      } catch (const ui::ProgramEnd&) {
        ended = true;
      } catch (const ui::RunWithdrawn&) {
        ended = true;
      } catch (const std::exception& e) {
        if (said) *said += std::string(e.what()) + "\n";
        ended = true;
      }
      auto readings = readingsOf(fr.book(), {"AB12001", "AB12002"});
      return std::make_pair(ended, readings);
    };
    static std::string cleanSaid;
    using Imported = decltype(importFile(std::string(), nullptr));
    static std::optional<Imported> cleanAgilent, cleanX2;
    std::optional<Imported>& clean = x2 ? cleanX2 : cleanAgilent;
    if (!clean) clean = importFile(x2 ? kCleanX2 : kCleanAgilent, &cleanSaid);
    if (clean->first || clean->second.size() != (x2 ? 8u : 6u)) {  // the clean file imports whole
      std::fprintf(stderr, "the clean raw file was not imported whole (%zu readings):\n%s", clean->second.size(),
                   cleanSaid.c_str());
      std::abort();
    }
    std::string said;
    const Damaged d = damaged(in, x2);
    const auto result = importFile(d.text, &said);
    const bool named = said.find(x2 ? "AB12.csv" : "AB12001.csv") != std::string::npos;
    const bool wholeReadingsOfTheClean =
        d.cutAtLineEnd && !result.first && result.second.size() <= clean->second.size() &&
        std::equal(result.second.begin(), result.second.end(), clean->second.begin());
    if (!named && !wholeReadingsOfTheClean && (result.first || result.second != clean->second)) {
      std::fprintf(stderr, "a damaged raw file gave another result than the clean one without a message naming it\n%s",
                   said.c_str());
      std::abort();
    }
    return 0;
  }
  const Make& m = kMakes[choice % std::size(kMakes)];
  fuzz::FuzzRun fr({"Information", "Report", "Calculation", "R.V."}, (choice & 0x80) ? kAnswerNo : kAnswerYes);
  const fs::path folder = fuzz::scratchFolder() / "raw";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string prefix = "AB12";
  const std::string name = m.allInOne ? prefix : prefix + "001";
  fs::path file = folder / (name + m.ext);
  if (std::string_view(m.make) == "Agilent") {
    fs::create_directories(folder / (name + ".D"));
    file = folder / (name + ".D") / (name + m.ext);
  }
  fuzz::writeInput("raw_input", in);
  fs::copy_file(fuzz::scratchFolder() / "raw_input", file);
  if (std::string_view(m.make) == "Nu Plasma") {
    // The laboratory's channel labels of ".run" exports.
    fs::create_directories(fuzz::scratchFolder() / "PersonalizedSetting");
    fuzz::writeInput("PersonalizedSetting/AnalyzedElementUThPb.txt", "4\nPb206\nPb207\nTh232\nU238\n");
  }

  RunState& rs = run();
  rs.RawDataFolder = folder.string();
  rs.InstrumentMake = InstrumentMake(m.make);
  rs.FilePrefix = prefix;
  rs.RawDataExt = m.ext;
  rs.ProDataType = m.proDataType;
  rs.CalcCode = "EC";
  rs.AllInOneS = m.allInOne;
  rs.AnalysisNum = 1;
  rs.AnalysisTable(1).name = prefix + "001";
  rs.AnalysisTable(1).sample = "SRM 610";
  rs.AnalysisTable(1).ordinal = 1;
  try {
    FormatNuPlasmaData();
    LoadAnalyses();
  } catch (const ui::ProgramEnd&) {
  } catch (const ui::RunWithdrawn&) {
  } catch (const std::exception& e) {
    fuzz::noteRefusal(e);
  }
  return 0;
}
