// The analysis sheets' stage between the run record and their steps: each
// entry point reads the record into the typed inputs of a step (the step's
// public headers, analysis_sheets.h), calls it and writes its result back into
// the record.
// The run drivers and the windows call these.
#pragma once

#include <string_view>

namespace peltrix::analysis {

// The last row of the analysis sheets that the reading counts and ranges end
// at: row 3000, or the last reading of the run's longest analysis (Information
// C72, DataRowCount readings from FirstDataRow) when that lies further down.
int LastReadingRow();

// A reopened result: FirstDataRow as the template found it on the first
// analysis sheet (below the channel labels and any row an export writes
// between them), HeaderRow + 1 where that sheet is gone or holds no reading;
// LastDataRow follows it by DataRowCount.
void RestoreReadingRows();

// Stops the run before anything is computed when an analysis has readings
// past row 10000 of its sheet (more than an analysis sheet takes): a message
// names the analysis, its readings and the limit, and the program ends. So
// does a laser run with a raw file whose time column cannot be seconds (one
// exported in minutes: checkTimeAxes), naming the file and the cause.
void CheckAnalysisLengths();

// Proposes the background and signal intervals of one analysis sheet from its
// own signal; index 0 marks the template call. Throws when the proposal cannot
// be formed (the caller decides what follows).
void SetDefaultIntegrateInterval(std::string_view sheetName, int index);

// Writes the statistics rows 1 to 9 of analysis i (1-based).
void WriteSignalStatistics(int i);

// Spreads the template over the analyses first..last, then rebuilds the
// pooled background ("AllBK", Sr runs) and the correction links (Os, Sr, Nd,
// Hf runs). A failure shows "Datafile of ... could be wrong!" and ends the program.
void CalculateAverageValues(int first, int last);

// Fills "Calculation" with the per-analysis blocks, links the interval bounds
// into the analysis list of "Information" and makes the analysis sheets very
// hidden. A failure shows its message and returns.
void SummaryCalculatedData();

// Mirrors the analysis on show (ActiveSampNum) into "ForFigure". A failure
// shows its message and returns.
void WriteForFigureSheet();

// The check of every analysis of a laser element-content or U-Pb run
// (analysis/channel_checks.h).
void CheckChannelsOfEachAnalysis();

}  // namespace peltrix::analysis
