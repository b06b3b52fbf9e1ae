// Building and reading the benchmark workload through the engine API.
#pragma once

#include <string>
#include <vector>

#include "bench/workload_data.h"
#include "sheet/workbook.h"

namespace peltrix::bench {

// Builds the workbook through the engine API: values with Range::setValues,
// formulas one R1C1 text per whole range with Range::setFormula. The application
// should be in manual mode so that the timing of the build does not include the
// calculation. The analysis sheets are written side by side on `threads` threads
// (sheet::ParallelWrites; 0: one per core, at most 8; 1: one after another on this
// thread), as the program writes its analysis sheets; "Calculation" follows.
void buildWorkload(sheet::Workbook& wb, const WorkloadData& data, int threads = 0);

// Sets C14 on every analysis sheet: the changed background interval end when
// `changed`, the original one otherwise.
void applyIntervalChange(sheet::Workbook& wb, const WorkloadSize& size, bool changed);

// Reads back the "Calculation" values ([analysis][channel]).
std::vector<std::vector<double>> readCalculation(sheet::Workbook& wb, const WorkloadSize& size);
Expectation::Stats readStats(sheet::Workbook& wb, const WorkloadSize& size, int analysis1);

// Compares the workbook's values with the expectation; returns "" when every
// Calculation cell (and the statistics cells when `after` is false) agrees within
// `tolerance` relative, else a message naming the first mismatch.
std::string checkValues(sheet::Workbook& wb, const WorkloadSize& size, const Expectation& e,
                        bool after, double tolerance = 1e-9);

}  // namespace peltrix::bench
