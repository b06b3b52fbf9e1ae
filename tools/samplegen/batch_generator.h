// A simulated laser-ablation batch as instruments export it: the analysis
// list workbook, one time-resolved file per analysis (Agilent MassHunter or
// Thermo Qtegra layout) and the truth behind every analysis and channel.
// Everything is deterministic for a given seed and set of options.
#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace peltrix::samplegen {

// What the batch simulates: trace elements of glasses (the default), zircon
// U-Pb dating against 91500, zircon Hf isotopes against 91500, trace elements
// of carbonates against the NIST glasses (Ca as internal standard), melt
// inclusions in olivine (mixed host and inclusion signals), carbonate U-Pb
// dating against a primary calcite, with much common Pb, or the isotope ratios
// of Sr, Pb, Li, Nd or Os bracketed by their isotope standard.
enum class Kind { ElementContent, UPb, Hf, Carbonate, Inclusion, CarbonateUPb, Sr, Pb, Li, Nd, Os };

// Whether the kind is one of the isotope-ratio systems Sr, Pb, Li, Nd, Os.
inline bool isRatioKind(Kind k) {
  return k == Kind::Sr || k == Kind::Pb || k == Kind::Li || k == Kind::Nd || k == Kind::Os;
}

// The export layout of the data files: Agilent MassHunter (<name>.D/<name>.csv),
// Thermo Qtegra of an iCAP Q (<name>.csv with its header lines, the
// dwell-time row, trailing commas and CRLF line ends), or a multi-collector's
// (Hf batches): a Thermo Neptune Plus (<name>.exp: fifteen header lines, a
// blank line, clock times, the instrument's ratio columns, a tab ending every
// line, "***" summary lines) or a Nu Plasma (<name>.run: header lines, then the
// collectors without labels, the cycle, its time and a column of zeros). The
// multi-collectors write volts after subtracting their own baseline. Sr batches
// come as Neptune exports too (the cups 84Sr to 88Sr, the ratios over 86Sr).
// Element batches also come as a Thermo X Series II all-in-one export
// (`x2`: one file <prefix>.csv for the batch, a block per analysis: "Sample,<name>",
// "Reading,Time,<labels>", a unit line, then reading number, time and count
// rates), as Thermo FIN2 files (`fin2`: <name> RN.FIN2, the names with a space,
// below the header Thermo writes: "Thermo Fisher Raw Data", a dated line, the
// acquisition's file name, the reading count, 0, the channel types, "CPS"; U-Pb
// batches as a Neptune writes them: 206Pb, 232Th and 238U on Faraday cups in
// volts, the other isotopes on counters in cps, and a half-mass channel
// "223.25"; a session without gas blank keeps its gas blanks and washes in
// files of their own, Blk<NNN> RN.FIN2 and Wash<NNN> RN.FIN2, which the
// analysis list does not name), or
// as an Agilent 8900 ICP-MS/MS export (`msms`: MassHunter files whose channels
// read "Mg24 -> 24", Ti measured mass-shifted as "Ti47 -> 113", and Lu twice,
// on mass and mass-shifted: "Lu175 -> 175", "Lu175 -> 257"; a shifted product
// ion carries 30 % of the on-mass count rate).
enum class Layout { Agilent, Qtegra, Neptune, NuPlasma, ThermoX2, Fin2, MsMs };

// How an Agilent export closes: "Printed:<date>" (the plain form), the line
// indented by ten blanks under two blank lines with CRLF line ends, as
// MassHunter writes it today, three blanks, a US date and trailing commas, as
// an Agilent 7700 batch of 2015 has it, or no closing line at all, as the
// software of other laboratories writes.
enum class ClosingLine { Plain, Indented, Commas, None };

// The encoding of the header lines: plain ASCII (the default), or a header
// that carries "µ" and Chinese text in UTF-8, "µ" in Latin-1, or Chinese text
// in GBK (code page 936), as instruments with such locales write them. The
// readings stay ASCII.
enum class HeaderEncoding { Ascii, Utf8, Latin1, Gbk };

struct Options {
  int analyses = 30;                   // 1 .. kMaxAnalyses
  std::uint64_t seed = 1;
  std::string prefix = "LA25";         // data files are <prefix>001, <prefix>002, ...
  std::filesystem::path outDir = ".";
  std::filesystem::path dataDir;       // the reference-data folder (reference-glasses.csv, isotopes.csv,
                                       // elements.csv, the isotope standards and constants)
  Kind kind = Kind::ElementContent;

  // What real batches have; everything off gives the batch of samples/demo.
  Layout layout = Layout::Agilent;
  HeaderEncoding headerEncoding = HeaderEncoding::Ascii;
  ClosingLine closingLine = ClosingLine::Plain;  // Agilent
  bool preAblationShot = false;  // a short shot a few seconds into the gas blank, then gas blank again
  bool lateShot = false;         // a short shot after the gas blank, its washout tail reaching the ablation
  bool spikes = false;           // a one-reading burst in the gas blank and one-reading spikes in the signal
  double ablationMin = 0;        // s; ablation lengths drawn from [ablationMin, ablationMax]
  double ablationMax = 0;        // (0: the kind's own length, about 40 s)
  double gasBlank = 0;           // s of gas blank before the ablation (0: the kind's own, about 20 s)
  // No gas blank: the laser fired a second or two before the first reading,
  // so that the readings begin with the signal (element and U-Pb batches;
  // the multi-collectors' Hf sessions have none unless gasBlank asks for one).
  bool withoutGasBlank = false;
  double washout = -1;           // s acquired after the ablation (negative: the kind's own, about 15 s)
  bool qcAtStart = false;        // element batches: the QC glass three times at the session's start, never later
  bool surfacePb = false;        // U-Pb: common Pb on every zircon's surface, ablated in the first second
  int longAnalysis = 0;          // 1-based analysis recorded with longReadings readings (0: none)
  int longReadings = 100000;
  int glassSpots = 0;            // U-Pb: short NIST SRM 610 spots that open the batch
  // U-Pb: NIST SRM 610 is the QC of the element contents, a 45-s spot opening
  // the session and one closing it, on a small beam: 238U at 1e5 cps when the
  // laser starts, its signal falling fivefold as the pit deepens.
  bool glassQC = false;
  // ... and its channel (as the files label it) at a few counts a reading (a
  // channel the beam gives little of; the glass' content stays the truth).
  std::string fewCountsChannel;
  // Element batches: the QC glass measured twice back to back after the
  // first two calibrants and twice again before the last two, that closing
  // group this many minutes after the analyses listed before it (the
  // instrument left idle); the sensitivity drifts along the clock.
  double pauseMinutes = 0;
  // U-Pb: the shape of a real zircon day. The zircons first, spread over the
  // hour from kQCBlockLead to kZirconsEnd minutes before the QC block; then the
  // block of kQCBlockSpots spots over kQCBlockMinutes minutes that closes the
  // session: NIST SRM 610 as the QC of the element contents ("NIST-610", role
  // QC) at every other spot, 91500 between them. The sensitivity drifts along
  // the clock (sensitivityDrift over the day: the session's fall, and the heavy
  // masses against the light).
  bool qcBlock = false;
  // U-Pb: a channel of the zircon's Si or Zr ("Si29", "Zr90", "Zr91") measured
  // too, the internal standard of the contents; truth.csv gives the zircons' U
  // and that element ("" none).
  std::string zirconChannel;
  double commonPbPercent = 0;    // U-Pb: largest share (%) of common 206Pb on the affected unknowns
  double reading = 0;            // s from one reading to the next (0: the kind's own sweep)
  bool channelSpike = false;     // one reading of the strongest channel at twice its level within each ablation
  double onsetPeak = 0;          // ablations open at up to this many times their level (0: none)
  bool drillThrough = false;     // every third spot drills through its grain: the signal falls to nothing
  std::vector<int> drillThroughAt;  // ... at these readings (1-based), one drilled spot after the other (empty: drawn)
  // The drilled spots' grains zoned in Yb toward their bottom: their
  // 176Yb/177Hf grows this many times over the 3 s before the spot drills
  // through, and on at that rate while the grain thins out (1: no zoning).
  double ybZoning = 1;
  // The drilled spots' grains thin out over this many seconds (0: drawn
  // between 7 and 11 s); a real Neptune spot fell from its plateau to half of
  // it in some 2 s, a raised cosine of 4.4 s.
  double drillFall = 0;
  // Hf batches: every grain richer in Yb at its surface: its 176Yb/177Hf this
  // many times the grain's when the ablation begins, falling to it over the
  // first kEarlyZoneSeconds and holding there (1: no such zone), as a real
  // Neptune spot's 173Yb/177Hf fell from 0.082 to 0.068 over its first 28
  // cycles; truth.csv keeps the grain's own.
  double earlyYbZoning = 1;
  // Hf batches: the mass bias follows the signal's load: the exponential law's
  // beta of every channel lower by this much where the signal stands at none of
  // its full level (in proportion between), as a real Neptune spot's 179Hf/177Hf
  // fell by 0.2 % and its 178Hf/180Hf rose by 0.26 % (beta lower by some 0.2)
  // while its grain thinned out to half (0: a bias that holds through the spot).
  double loadBias = 0;
  bool washoutTail = false;      // the aerosol's arrival spread by the transport, the cell's washout fast then a slow tail
  bool heterogeneous = false;    // element and carbonate batches: the unknowns' trace elements vary with depth
  // Element batches: NIST glasses only (SRM 610 calibrates, SRM 612 is the QC,
  // SRM 614 stands in every other place), measured by a trace-element method
  // without 23Na and 29Si, as real NIST glass sessions are: the glasses' SiO2
  // and Na2O, most of their mass, are not measured.
  bool glassOnly = false;
  bool withoutIsotopeStandard = false;  // Sr, Pb, Li, Nd, Os: no analysis of the isotope standard
  // Neptune exports: a statistics column "Ratio 8 StdErr (abs)" after the ratio
  // columns, on its label line and in the first six cycles only (the rest of
  // the cycles end before it), as a real LA-MC Sr export has it.
  bool neptuneStatColumn = false;

  // Damage, as a laboratory meets it (off by default; the other values stay
  // those of the undamaged batch, reading for reading):
  std::string deadChannel;       // the channel (as the files label it) reads 0 in every reading: a dead detector
  int deadChannelAnalysis = 0;   // ... of this 1-based analysis only (0: of every analysis)
  // Element batches: the channel (as the files label it) of one analysis carries
  // nothing of its ablation, reading its gas blank throughout (an internal
  // standard that did not ablate with the rest).
  std::string flatChannel;
  int flatChannelAnalysis = 0;   // 1-based; 0: none
  // Element batches: one analysis holds offElement at offFactor times its
  // material's content (a reference material off its table value).
  std::string offElement;
  int offAnalysis = 0;           // 1-based; 0: none
  double offFactor = 1;
  // Element batches: kMinusReadings readings of the channel (as the files label
  // it) of one analysis, in the middle of its ablation, written with a minus
  // before them ("-812666.67" where the instrument counted 812666.67), as a
  // damaged export holds them.
  std::string minusChannel;
  int minusAnalysis = 0;         // 1-based; 0: none
  // Element batches (Agilent exports): the acquisition time of one analysis
  // written as an accident writes it (badTimeAnalysis, 1-based; 0: none);
  // truth.csv keeps the time it was acquired.
  int badTimeAnalysis = 0;
  enum class BadTime {
    None,
    Missing,       // no "Acquired" line at all
    MonthFirst,    // "03/12/2025 09:35:10": the month first, in a batch whose dates are written day first
    Future,        // the year a century ahead
    SameAsBefore,  // the time of the analysis before it
    UsClock,       // "3/12/2025 10:30:44 AM": month first, a twelve-hour clock
  } badTime = BadTime::None;
  // Element batches: the file of one analysis begins with the riseReading-th
  // reading of its rise (1: the first reading the laser's ablation reaches):
  // the acquisition started late, the readings before it are not in the file
  // and its times count from its own first reading, as a file that begins
  // inside the rise holds them; every reading written is the undamaged batch's.
  int cutIntoRiseAnalysis = 0;   // 1-based; 0: none
  int cutIntoRiseReading = 1;
};
inline constexpr int kMinusReadings = 5;
// The shape of a real zircon day (Options::qcBlock): minutes before the QC
// block that the zircons begin and end, the block's length and its spots.
inline constexpr double kQCBlockLead = 115, kZirconsEnd = 50, kQCBlockMinutes = 14;
inline constexpr int kQCBlockSpots = 9;
inline constexpr double kEarlyZoneSeconds = 3.7;

inline constexpr int kMaxAnalyses = 999;

// Whether the batch is more than the plain batch of its kind; truth.csv then
// carries the time line, acquisition time and spikes of each analysis.
bool hasRealExportFeatures(const Options& opts);

// One measured channel: element symbol, mass number, isotope abundance.
struct Channel {
  std::string element;
  int mass = 0;
  double abundance = 0;
  bool massFirst = false;  // the label reads "176Hf" instead of "Hf176"
  int product = 0;         // ICP-MS/MS: the mass the second quadrupole passes (0: a single quadrupole)
  bool twin = false;       // ICP-MS/MS: the isotope is measured on another channel too
  // A channel that is no isotope, labelled as the instrument labels it (a
  // Neptune's half-mass "223.25"); empty for an isotope.
  std::string ownLabel = {};
  // The label as the data file writes it: "Li7" (Agilent), "7Li" (mass first)
  // or "Ti47 -> 63" (ICP-MS/MS).
  std::string label() const {
    if (!ownLabel.empty()) return ownLabel;
    const std::string isotope = massFirst ? std::to_string(mass) + element : element + std::to_string(mass);
    return product > 0 ? isotope + " -> " + std::to_string(product) : isotope;
  }
  // The mass as the run writes it in its channel rows: the mass number; of an
  // isotope measured on two ICP-MS/MS channels, with each channel's product mass.
  std::string massName() const {
    return twin ? std::to_string(mass) + " -> " + std::to_string(product) : std::to_string(mass);
  }
  std::string agilentLabel() const { return label(); }
};

// The time line of one analysis, in seconds from the start of the acquisition
// (the first reading stands at one sweep). NaN where the analysis has no such part.
struct Timeline {
  double gasBlankStart = 0;  // the clean gas blank runs from here to cleanBlankEnd()
  double gasBlankEnd = std::numeric_limits<double>::quiet_NaN();  // where a late shot ends it; NaN: at the ablation
  double ablationStart = 0;
  double ablationEnd = 0;    // the laser stops; the washout follows
  double preShotStart = std::numeric_limits<double>::quiet_NaN();
  double preShotEnd = std::numeric_limits<double>::quiet_NaN();
  double mixedStart = std::numeric_limits<double>::quiet_NaN();  // inclusion analyses: host and
  double mixedEnd = std::numeric_limits<double>::quiet_NaN();    // inclusion ablated together
  // The laser drills through the grain: from here the signal falls to nothing
  // while the laser stays on (NaN: it does not).
  double drillThrough = std::numeric_limits<double>::quiet_NaN();
  // The end of the clean gas blank: the ablation, or a late shot before it.
  double cleanBlankEnd() const { return gasBlankEnd == gasBlankEnd ? gasBlankEnd : ablationStart; }
};

// A one-reading spike written into the data: its reading (1-based) and the
// channel index, or -1 when every channel of the reading carries it.
struct Spike {
  int reading = 0;
  int channel = -1;
};

struct AnalysisTruth {
  std::string name;      // data-file name without extension
  std::string sample;    // sample name of the analysis list
  std::string role;      // "ExternalStandard", "QC", "ReferenceGlass" or "Unknown"
  int readings = 0;
  std::vector<double> content;  // µg/g per channel (element batches; the inclusion's own in inclusion analyses)
  // Isotope batches: the true ratios and ages of the material ("206Pb/238U",
  // "206Pb/238U age Ma", "176Hf/177Hf", ...), in writing order.
  std::vector<std::pair<std::string, double>> ratios = {};
  std::string acquired = {};          // "2025-03-12 09:00:00", the instrument's local time
  Timeline timeline = {};
  std::vector<Spike> spikes = {};
  // Inclusion analyses: the host's contents (µg/g per channel) and the host's
  // mass fraction of the material ablated while host and inclusion mix.
  std::vector<double> hostContent = {};
  double hostProportion = std::numeric_limits<double>::quiet_NaN();
  // The signal of each reading without noise, as a share of the ablation's
  // full level (0 in the gas blank): where the rise, the washout and a
  // drilled-through grain stand, reading by reading.
  std::vector<double> shape = {};

  double ratio(const std::string& quantity) const {
    for (const auto& [q, v] : ratios)
      if (q == quantity) return v;
    return std::numeric_limits<double>::quiet_NaN();
  }
};

struct Batch {
  std::vector<Channel> channels;
  std::vector<AnalysisTruth> analyses;
  std::filesystem::path listPath;  // <outDir>/<prefix>_List.xlsx
  double reading = 0;              // s from one reading to the next: reading p (from 1) stands at p times this
};

// Writes the batch into opts.outDir (created when missing) and returns what it wrote.
// Throws std::runtime_error for options out of range, unreadable reference data
// or a file that cannot be written.
Batch generateBatch(const Options& opts);

// The sensitivity of an element batch's channel of mass `mass` at session
// position u (0 at the first analysis, 1 at the last) over its sensitivity at
// the start: a fall over the session with a small wave, a little steeper for
// light masses than for heavy ones.
double sensitivityDrift(double u, double mass);

// The sensitivity of a paused element session's channel of mass `mass`
// `hours` after its first analysis over its sensitivity then: along the
// clock, whatever the list; the heavy masses rise against the light ones by
// some 17 % an hour (a real session's Pb rose 34 % over two hours), on a
// fall of every mass by 10 % an hour.
double clockSensitivityDrift(double hours, double mass);

// The data file of an analysis in the batch's layout.
std::filesystem::path dataFilePath(const Options& opts, const std::string& analysisName);

// The analysis list workbook: a title, a header row, then one row per analysis
// with its number, data-file name and sample name.
void writeAnalysisList(const std::filesystem::path& path,
                       const std::vector<AnalysisTruth>& analyses);

// The folder of the generator's reference tables, which come with the
// project: samplegen-data/ beside the program when the build laid it there,
// else tools/samplegen/data/ of the source tree.
std::filesystem::path defaultDataDir();

// ---- The command line ---------------------------------------------------------

// One option of peltrix-samplegen. A flag has no value name; apply gets the
// value ("" for a flag) and throws std::invalid_argument on a bad one.
struct CommandOption {
  const char* shortName;  // "-o", or "" when there is none
  const char* longName;   // "--out"
  const char* valueName;  // "DIR", or "" for a flag
  const char* help;       // one line (continuation lines begin with '\n')
  void (*apply)(Options&, const std::string& value);
};

// Every option of the command line, in the order the usage lists them.
const std::vector<CommandOption>& commandOptions();

// The usage text built from commandOptions().
std::string usageText();

// Parses argv[1..] into opts. Returns "" when every argument was understood,
// otherwise the message for the user. Sets help when -h/--help was given.
std::string parseCommandLine(const std::vector<std::string>& args, Options& opts, bool& help);

}  // namespace peltrix::samplegen
