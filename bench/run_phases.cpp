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
#include "ui/help_option.h"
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

// CPU seconds of the calling thread so far (the program's own thread: what it does while the
// other threads wait for it is the serial part of the run).
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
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
  std::map<std::string, double> cpu;      // CPU seconds by phase
  std::map<std::string, double> mainCpu;  // the program's thread's CPU seconds by phase
  std::vector<std::pair<std::string, double>> stepCpu, stepMainCpu;
  double runEndCpu = 0, saveStartCpu = 0, runEndMainCpu = 0, saveStartMainCpu = 0;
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
  const auto list = [](const std::vector<std::pair<std::string, double>>& v) {
    std::string out;
    for (const auto& [name, s] : v) out += (out.empty() ? "" : ",") + std::string("\"") + name + "\":" + std::to_string(s);
    return out;
  };
  for (const auto& [name, s] : t.steps) phases[phaseOf(name)] += s;
  const std::string steps = list(t.steps);
  const double endCpu = cpuSeconds(), endMainCpu = threadCpuSeconds();
  if (t.runEnd != Clock::time_point{}) {
    phases["result_windows"] = seconds(t.runEnd, t.saved ? t.saveStart : end);
    t.cpu["result_windows"] = (t.saved ? t.saveStartCpu : endCpu) - t.runEndCpu;
    t.mainCpu["result_windows"] = (t.saved ? t.saveStartMainCpu : endMainCpu) - t.runEndMainCpu;
  }
  if (t.saved) {
    phases["save"] = seconds(t.saveStart, end);
    t.cpu["save"] = endCpu - t.saveStartCpu;
    t.mainCpu["save"] = endMainCpu - t.saveStartMainCpu;
  }
  const auto json = [](const std::map<std::string, double>& m) {
    std::string out;
    for (const auto& [name, v] : m) out += (out.empty() ? "" : ",") + std::string("\"") + name + "\":" + std::to_string(v);
    return out;
  };
  std::printf("{\"exit\":%d,\"total_s\":%f,\"cpu_s\":%f,\"main_cpu_s\":%f,\"peak_rss_mb\":%ld,\"phases\":{%s},"
              "\"phases_cpu\":{%s},\"phases_main_cpu\":{%s},\"steps\":{%s},\"steps_cpu\":{%s},\"steps_main_cpu\":{%s}}\n",
              code, seconds(t.start, end), endCpu, endMainCpu, peakRssMb(), json(phases).c_str(), json(t.cpu).c_str(),
              json(t.mainCpu).c_str(), steps.c_str(), list(t.stepCpu).c_str(), list(t.stepMainCpu).c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace peltrix;
  if (ui::printedHelp(argc, argv,
                       "usage: run_phases --script FILE\n"
                       "  Peltrix running the UI script FILE (as Peltrix --script FILE), with a clock on every step of\n"
                       "  the laser run and on the save: one JSON line of the steps' and phases' seconds and the peak\n"
                       "  memory (bench/README.md)\n"))
    return 0;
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
        const double c0 = cpuSeconds(), m0 = threadCpuSeconds();
        call();
        const Clock::time_point t1 = Clock::now();
        const double c1 = cpuSeconds(), m1 = threadCpuSeconds();
        Timings& t = timings();
        t.steps.emplace_back(name, seconds(t0, t1));
        t.stepCpu.emplace_back(name, c1 - c0);
        t.stepMainCpu.emplace_back(name, m1 - m0);
        t.cpu[phaseOf(name)] += c1 - c0;
        t.mainCpu[phaseOf(name)] += m1 - m0;
        t.runEnd = t1;
        t.runEndCpu = c1;
        t.runEndMainCpu = m1;
      };
    }
    // The close question saves the result (and ends the program) on Yes.
    auto& ask = frame::programHooks().askCloseQuestion;
    ask = [inner = ask](ui::Window& w, bool signalWindow, bool& cancel) {
      timings().saveStart = Clock::now();
      timings().saveStartCpu = cpuSeconds();
      timings().saveStartMainCpu = threadCpuSeconds();
      timings().saved = true;
      inner(w, signalWindow, cancel);
    };
    shell::WelcomeF().show();
    return true;
  });
  printJson(code);
  return code;
}
