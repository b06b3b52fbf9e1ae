// A simulated solution ICP-MS batch: the batch result table that the
// instrument software of one make exports (one file for the whole batch), and
// the true contents behind every analysis and channel. Rock reference
// materials dissolved as calibration standards, unknown rock solutions (some
// measured more than once), a blank, a QC solution measured through the batch
// for the drift correction, the internal standard 115In, sensitivity drift and
// a dilution factor per solution. With the oxide option the batch also holds
// the laboratory's mixed multi-element standards and carries BaO, BaOH, CeO
// and NdO molecular interferences (on Eu, Gd, Sm and their neighbours); the
// interference table of the simulated instrument is written beside it.
// Everything is deterministic for a given seed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sheet/value.h"
#include "tools/samplegen/batch_generator.h"

namespace peltrix::samplegen {

// The export layouts the solution unification reads.
enum class SolutionMake { Agilent, AgilentChinese, ThermoXSeriesII, Varian, Optimass, Elan };

struct SolutionOptions {
  SolutionMake make = SolutionMake::Agilent;
  std::uint64_t seed = 1;
  std::string prefix = "S2501";       // 5 characters: the solution prefix length of the shipped settings
  int unknowns = 6;                   // unknown rock solutions (two of them measured again)
  bool oxide = false;                 // mixed standards and oxide/hydroxide interferences (Agilent only)
  // Agilent: the batch table as a current MassHunter exports it to .xlsx (see
  // generateMassHunterBatch) instead of the rock-standard batch.
  bool massHunter = false;
  // Agilent: the data-file names as MassHunter names them by itself ("004SMPL.d"),
  // without the batch prefix, which then stands in the export's name only.
  bool prefixInNames = true;
  std::filesystem::path outDir = ".";
  std::filesystem::path dataDir;      // holds reference-glasses.csv and isotopes.csv

  // Damage, as a laboratory meets it (off by default; every other value stays
  // that of the undamaged export): the concentration the export reports for
  // one channel ("Sr88") of one 1-based analysis (0: of every analysis),
  // multiplied by `scaleBy` (1000: a value written in the wrong unit) or
  // replaced by `replaceBy` (0 in every analysis: a dead channel).
  // With `countRate` (the Agilent exports) the channel's count rate is
  // damaged instead, its concentration left as the software reported it.
  int damagedAnalysis = 0;
  std::string damagedChannel;
  double scaleBy = 1;
  std::optional<double> replaceBy;
  bool countRate = false;
};

struct SolutionAnalysis {
  std::string id;        // the analysis identifier of the export
  std::string sample;    // the sample name (solution)
  std::string role;      // "Blank", "MixedStandard", "QC", "CalibrationStandard" or "Unknown"
  double dilution = 1;   // g of solution per g of sample (1 for the prepared solutions)
  double internalStandard = 10;  // µg/L of 115In spiked into the solution
  std::vector<double> content;       // per channel: µg/g of the rock, µg/L of a prepared solution
  std::vector<double> interference;  // per channel: molecular count rate / the analyte's count rate
  // MassHunter layout: the concentration cell of each channel as the export
  // holds it (a number, the below-detection text "<0.000", or empty: an
  // internal standard, a value the software left out), and the "Rjct" tick.
  std::vector<sheet::Value> reported;
  bool rejected = false;
};

struct SolutionBatch {
  std::string instrumentMake;  // the make as the main setting window lists it
  std::vector<Channel> channels;
  std::vector<bool> internalStandard;  // per channel (MassHunter layout: seven of them)
  std::vector<SolutionAnalysis> analyses;
  std::filesystem::path exportPath;      // <outDir>/<prefix>_<make>.xlsx or .txt
  std::filesystem::path oxideTablePath;  // with the oxide option: the simulated instrument's table
  double ceOxideProduction = 0;          // CeO/Ce of the simulated instrument (oxide option)
  double hydroxideProduction = 0;        // BaOH/Ba
};

// Writes the export, truth.csv and (oxide option) OxideInterferenceCorrection.csv
// into opts.outDir. Throws std::runtime_error on bad options, missing reference
// data or a file that cannot be written.
SolutionBatch generateSolutionBatch(const SolutionOptions& opts);

// The MassHunter layout of generateSolutionBatch (opts.massHunter): a batch of
// prepared water and digest solutions as a laboratory measures it in He mode
// with seven on-line internal standards (7Li, 45Sc, 72Ge, 89Y, 115In, 159Tb,
// 209Bi): a calibration blank, three calibration standards, ICV, CCV after
// every five samples, a QC standard, unknowns at dilutions from 1 to 1000.
// The export carries "Rjct", "Data File", "Acq. Date-Time", "Type", "Level",
// "Sample Name", "Total Dil." and per channel "CPS", "CPS RSD" and
// "Conc. [ ppb ]" (internal standards: "ISTD Recovery %"), channel labels
// with the cell mode ("  [ He Gas ] ", "[ H2 Gas ]", "[ HEHe ]", "[ No Gas ]",
// spaced as the versions space them), two rejected analyses, "<0.000" for a
// concentration below zero after the blank, and empty cells for Na, K and Ca
// above the calibrated range. No element reference material: the run reports
// the exported concentrations.
SolutionBatch generateMassHunterBatch(const SolutionOptions& opts);

// "agilent", "agilent-cn", "thermo", "varian", "optimass", "elan".
bool parseSolutionMake(const std::string& text, SolutionMake& make);
std::string solutionMakeName(SolutionMake make);

}  // namespace peltrix::samplegen
