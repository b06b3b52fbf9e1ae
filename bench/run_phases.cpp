// run_phases SCRIPT: the program Peltrix running a UI script (`Peltrix --script
// SCRIPT`, the same windows, run driver and save), with a clock on every step
// of the laser run and on the close question that saves the result. Prints one
// JSON line: the wall seconds of each step, of the phases (import, analysis
// sheets, calibration, signal window, the script's work in the result windows,
// save) and of the whole program, and the peak resident memory.
//
// Lives in the program folder (build/bin) beside CommonParameters/, as Peltrix.
#include <chrono>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/laser_run.h"
#include "calibrationwindow/califigure.h"
#include "frame/program_hooks.h"
#include "shell/welcome.h"
#include "signalwindow/choose_integral.h"
#include "ui/program_main.h"
#include "analysis/run_bridge.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// CPU seconds of the whole process so far (every thread).
double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

long peakRssMb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}

// The phase a step of the laser run belongs to.
std::string phaseOf(const std::string& step) {
  static const std::map<std::string, std::string> phases = {
      {"InitInformationSheet", "import"},        {"LoadReferenceMaterials", "import"},
      {"LoadAnalysisList", "import"},            {"FormatNuPlasmaData", "import"},
      {"LoadAnalyses", "import"},                {"CheckRunLimits", "import"},
      {"MarkQCSamples", "analysis_sheets"},      {"WriteAnalysisTable", "analysis_sheets"},
      {"BuildAnalysisSheetTemplate", "analysis_sheets"}, {"WriteForFigureSheet", "analysis_sheets"},
      {"WriteSignalStatistics", "analysis_sheets"},      {"CalculateAverageValues", "analysis_sheets"},
      {"NormalizeIsotopeLabels", "analysis_sheets"},     {"SummaryCalculatedData", "analysis_sheets"}};
  if (auto it = phases.find(step); it != phases.end()) return it->second;
  if (step == "DrawSignalSelectionPlots" || step == "HideWorkingSheets" || step == "ChooseIntegral")
    return "signal_window";
  return "calibration";
}

struct Timings {
  Clock::time_point start = Clock::now();
  std::vector<std::pair<std::string, double>> steps;
  std::map<std::string, double> cpu;  // CPU seconds by phase
  double runEndCpu = 0, saveStartCpu = 0;
  Clock::time_point runEnd{}, saveStart{};
  bool saved = false;
};

Timings& timings() {
  static Timings t;
  return t;
}

void printJson(int code) {
  Timings& t = timings();
  const Clock::time_point end = Clock::now();
  std::map<std::string, double> phases;
  std::string steps;
  for (const auto& [name, s] : t.steps) {
    phases[phaseOf(name)] += s;
    steps += (steps.empty() ? "" : ",") + std::string("\"") + name + "\":" + std::to_string(s);
  }
  const double endCpu = cpuSeconds();
  if (t.runEnd != Clock::time_point{}) {
    phases["result_windows"] = seconds(t.runEnd, t.saved ? t.saveStart : end);
    t.cpu["result_windows"] = (t.saved ? t.saveStartCpu : endCpu) - t.runEndCpu;
  }
  if (t.saved) {
    phases["save"] = seconds(t.saveStart, end);
    t.cpu["save"] = endCpu - t.saveStartCpu;
  }
  const auto json = [](const std::map<std::string, double>& m) {
    std::string out;
    for (const auto& [name, v] : m) out += (out.empty() ? "" : ",") + std::string("\"") + name + "\":" + std::to_string(v);
    return out;
  };
  std::printf("{\"exit\":%d,\"total_s\":%f,\"cpu_s\":%f,\"peak_rss_mb\":%ld,\"phases\":{%s},\"phases_cpu\":{%s},"
              "\"steps\":{%s}}\n",
              code, seconds(t.start, end), endCpu, peakRssMb(), json(phases).c_str(), json(t.cpu).c_str(), steps.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace peltrix;
  timings();
  const int code = ui::programMain(argc, argv, "Peltrix", [] {
    shell::InstallShellWindows();
    app::InstallRunServices();
    signalwindow::InstallSignalSelectionWindow();
    calibrationwindow::InstallCalibrationWindow();
    for (app::LaserRunStep& s : app::laserRunSteps()) {
      if (!s.call) continue;
      s.call = [name = s.name, call = s.call] {
        const Clock::time_point t0 = Clock::now();
        const double c0 = cpuSeconds();
        call();
        const Clock::time_point t1 = Clock::now();
        const double c1 = cpuSeconds();
        timings().steps.emplace_back(name, seconds(t0, t1));
        timings().cpu[phaseOf(name)] += c1 - c0;
        timings().runEnd = t1;
        timings().runEndCpu = c1;
      };
    }
    // The close question saves the result (and ends the program) on Yes.
    auto& ask = frame::programHooks().askCloseQuestion;
    ask = [inner = ask](ui::Window& w, bool signalWindow, bool& cancel) {
      timings().saveStart = Clock::now();
      timings().saveStartCpu = cpuSeconds();
      timings().saved = true;
      inner(w, signalWindow, cancel);
    };
    shell::WelcomeF().show();
    return true;
  });
  printJson(code);
  return code;
}
