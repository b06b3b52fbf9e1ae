// The solution-export unifier: the input (after a first byte that chooses
// the make and the file kind) is the batch result table of a solution run,
// pasted at A1 of "Calculation" and rearranged as the run does it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/run_fixture.h"
#include "import/solution_unify.h"
#include "ui/program.h"

namespace {

// The differential check: a clean text export of Varian or Thermo X Series II,
// damaged as exports get damaged (cut inside a line, a line doubled), must be
// refused with a message naming the file, or give the clean export's table.
// (A cut exactly at a line end between two analyses leaves an export that
// reads as a smaller batch: no reader can tell it, so it is not made here.)
const char* const kCleanVarian =
    "Varian ICP-MS Report\tWorksheet: S2501\r\nSample\tIsotope\tUnits\tConc.\r\n"
    "BLK\tLi 7\tppb\t0.01\r\nBLK\tSr 88\tppb\t0.02\r\nBLK\tBa 137\tppb\t0.03\r\n"
    "HK12\tLi 7\tppb\t4.5\r\nHK12\tSr 88\tppb\t342\r\nHK12\tBa 137\tppb\t683\r\n"
    "TB03\tLi 7\tppb\t5.5\r\nTB03\tSr 88\tppb\t396\r\nTB03\tBa 137\tppb\t131\r\n";
const char* const kCleanThermo =
    "Exp. Name\t7Li\t88Sr\t137Ba\r\n\tElement Full Summary\r\nUnits\tppb\tppb\tppb\r\n"
    "\tBLK\r\nConc. mean\t0.01\t0.02\t0.03\r\n\tHK12\r\nConc. mean\t4.5\t342\t683\r\n"
    "\tTB03\r\nConc. mean\t5.5\t396\t131\r\nReport end\r\n";

std::string damaged(const std::string& text, std::string_view in) {
  const std::uint8_t kind = peltrix::fuzz::takeByte(in);
  const std::size_t at = (static_cast<std::size_t>(peltrix::fuzz::takeByte(in)) << 8 | peltrix::fuzz::takeByte(in)) %
                         text.size();
  if (kind % 2 == 0) {
    // Cut inside a line (never right after a line end).
    std::size_t p = at;
    while (p > 0 && (text[p - 1] == '\n' || text[p - 1] == '\r')) --p;
    return text.substr(0, p == 0 ? 1 : p);
  }
  // The line holding `at` written twice.
  const std::size_t b = text.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = b == std::string::npos || at == 0 ? 0 : b + 1;
  const std::size_t e = text.find('\n', from);
  const std::size_t to = e == std::string::npos ? text.size() : e + 1;
  return text.substr(0, to) + text.substr(from, to - from) + text.substr(to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace peltrix;
  static const char* kMakes[] = {"Agilent", "Thermo X Series II", "Varian", "Optimass", "Elan", "POEMS3"};
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::uint8_t choice = fuzz::takeByte(in);
  if ((choice & 0x3F) == 0x3F) {
    const bool varian = (choice & 0x80) != 0;
    const auto unify = [](const std::string& text, bool varian, std::string* said) {
      fuzz::FuzzRun fr;
      fuzz::writeInput("export.txt", text);
      if (said)
        services().message = [said](const std::string& m, MsgStyle, const std::string&) {
          *said += m + "\n";
          return kAnswerOK;
        };
      RunState& rs = run();
      rs.RawDataFolder = fuzz::scratchFolder().string();
      rs.SelectedFileName = "export.txt";
      rs.InstrumentMake = InstrumentMake(varian ? "Varian" : "Thermo X Series II");
      rs.FilePrefix = "S2501";
      rs.RatioNum = 2;
      bool ended = false;
      try {
        UnifySolutionData();
      } catch (const ui::ProgramEnd&) {
        ended = true;
      } catch (const ui::RunWithdrawn&) {
        ended = true;
      } catch (const std::exception& e) {
        if (said) *said += std::string(e.what()) + "\n";
        ended = true;
      }
      std::vector<std::vector<Variant>> table;
      if (sheet::Sheet* calc = fr.book().sheet("Calculation")) {
        const auto u = calc->usedRange();
        for (int r = 1; r <= u.row2; ++r) {
          std::vector<Variant> row;
          for (int c = 1; c <= u.col2; ++c) row.push_back(calc->value(r, c));
          table.push_back(std::move(row));
        }
      }
      return std::make_pair(ended, table);
    };
    static std::string cleanSaid;
    static const auto cleanVarian = unify(kCleanVarian, true, &cleanSaid);
    static const auto cleanThermo = unify(kCleanThermo, false, &cleanSaid);
    const auto& clean = varian ? cleanVarian : cleanThermo;
    if (clean.first) {  // the clean export unifies
      std::fprintf(stderr, "the clean export was refused:\n%s", cleanSaid.c_str());
      std::abort();
    }
    std::string said;
    const auto result = unify(damaged(varian ? kCleanVarian : kCleanThermo, in), varian, &said);
    const bool named = said.find("export.txt") != std::string::npos;
    if (!named && (result.first || result.second != clean.second)) {
      std::fprintf(stderr, "a damaged export gave another result than the clean one without a message naming it\n%s",
                   said.c_str());
      std::abort();
    }
    return 0;
  }
  fuzz::FuzzRun fr;
  const char* ext = (choice & 0x40) ? ".txt" : ".csv";
  const std::string file = std::string("export") + ext;
  fuzz::writeInput(file, in);
  RunState& rs = run();
  rs.RawDataFolder = fuzz::scratchFolder().string();
  rs.SelectedFileName = file;
  rs.InstrumentMake = InstrumentMake(kMakes[(choice & 0x3F) % std::size(kMakes)]);
  rs.FilePrefix = (choice & 0x80) ? "AB12" : "";
  rs.RatioNum = 2;
  rs.OxideCorrOn = 1;
  try {
    UnifySolutionData();
  } catch (const ui::ProgramEnd&) {
  } catch (const ui::RunWithdrawn&) {
  } catch (const std::exception& e) {
    fuzz::noteRefusal(e);
  }
  return 0;
}
