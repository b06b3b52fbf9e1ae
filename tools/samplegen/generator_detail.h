// Pieces shared by the batches of the sample generator: deterministic random
// numbers, the reference-data reader, number formats, the time line and
// signal shape of an analysis, the export layouts and the truth tables.
#pragma once

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

#include "tools/samplegen/batch_generator.h"

namespace peltrix::samplegen::detail {

namespace fs = std::filesystem;

// ---- Deterministic random numbers -------------------------------------------
// SplitMix64 streams: the same seed gives the same batch on every platform and
// standard library (no std::*_distribution, whose algorithms are unspecified).
class Random {
 public:
  explicit Random(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
  double uniform(double a, double b) { return a + (b - a) * uniform(); }
  double normal() {  // Box-Muller
    double u1 = uniform();
    while (u1 <= 0) u1 = uniform();
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
  }
  // Counting statistics: exact for small means, normal approximation above.
  std::int64_t poisson(double mean) {
    if (mean <= 0) return 0;
    if (mean < 40) {
      const double limit = std::exp(-mean);
      std::int64_t k = 0;
      double p = uniform();
      while (p > limit) {
        ++k;
        p *= uniform();
      }
      return k;
    }
    const double x = std::floor(mean + std::sqrt(mean) * normal() + 0.5);
    return x < 0 ? 0 : static_cast<std::int64_t>(x);
  }

 private:
  std::uint64_t s_;
};

inline std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
  Random r(a * 0x2545F4914F6CDD1DULL + b);
  return r.next();
}

// ---- Reference data -----------------------------------------------------------

inline std::vector<std::string> splitCsvLine(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cur += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cur += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// A reference table of the generator; a table it cannot read names the
// system's reason and the option that chooses another folder.
inline std::vector<std::vector<std::string>> readCsv(const fs::path& p) {
  std::ifstream in(p);
  if (!in) {
    const int reason = errno;
    throw std::runtime_error("cannot read " + p.string() + ": " + std::strerror(reason) +
                             " (the generator's reference tables; --data DIR reads them from another folder)");
  }
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line))
    if (!line.empty()) rows.push_back(splitCsvLine(line));
  return rows;
}

inline std::string fmtFixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

inline std::string fmtGeneral(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// ---- Time line and signal shape -----------------------------------------------

// The signal shape of an analysis (0 in gas blank, about 1 at full signal):
// fast rise when the ablation starts, slow down-hole decline, exponential
// washout after the laser stops; a pre-ablation shot adds a short signal of
// its own with its washout.
struct SignalShape {
  Timeline tl;
  double declineOver = 40.0;  // s in which the signal falls by 25 % (infinite: flat)
  double endLevel = 0.75;     // level of the decline when the laser stops
  double fallTau = 0;         // s: the level falls exponentially with this time constant instead (0: the decline)
  double preShotLevel = 0;
  double onsetPeak = 0;       // extra share of the level when the ablation opens, gone within a few seconds
  // A cell and transport as real ones wash out (--washout-tail; transport 0:
  // the plain shape): the aerosol of the laser's start and stop arrives spread
  // over the transport (a Gaussian of this many seconds), and the cell washes
  // out in two parts, fast (cellTau) and a slow tail (tailTau, tailShare).
  double transport = 0, cellTau = 0, tailTau = 0, tailShare = 0;
  // A spot drilled through its grain (tl.drillThrough): the pit's floor
  // breaks through the grain's bottom and the grain's share of the ablated
  // material falls to nothing over this many seconds, slowly at first (a
  // raised cosine), while the laser goes on in the mount.
  double drillFall = 6.0;

  // The grain's share of the ablated material at time t (1 before the drill-through).
  double grain(double t) const {
    if (!(t > tl.drillThrough)) return 1.0;
    if (t >= tl.drillThrough + drillFall) return 0.0;
    return 0.5 * (1.0 + std::cos(M_PI * (t - tl.drillThrough) / drillFall));
  }

  // The level s seconds after the laser started: the linear decline, or the exponential fall.
  double level(double s) const { return fallTau > 0 ? std::exp(-s / fallTau) : 1.0 - 0.25 * s / declineOver; }

  // The opening peak: the first shots ablate more than the later ones.
  double opening(double t) const { return 1.0 + onsetPeak * std::exp(-(t - tl.ablationStart) / 1.5); }

  // The share of the aerosol still arriving u seconds after the laser stopped
  // (1 before, falling to 0): the exponential washout spread by the transport.
  double stillArriving(double u) const {
    const auto part = [&](double tau) {
      const double s = transport;
      if (u < -8 * s) return 1.0;
      const double below = 0.5 * std::erfc(u / (s * M_SQRT2));
      const double z = u / s - s / tau;
      return below + std::exp(-u / tau + s * s / (2 * tau * tau)) * 0.5 * std::erfc(-z / M_SQRT2);
    };
    return (1.0 - tailShare) * part(cellTau) + tailShare * part(tailTau);
  }

  double operator()(double t) const {
    double shape = 0;
    if (transport > 0) {
      // The laser on from ablationStart to ablationEnd: the aerosol of its
      // start less that of its stop, at the decline's level (which holds after the stop).
      const double end = tl.ablationEnd;
      const double arrived = stillArriving(t - end) - stillArriving(t - tl.ablationStart);
      const double at = std::min(t, end);
      shape = std::max(0.0, arrived) * level(std::max(0.0, at - tl.ablationStart)) *
              opening(std::max(at, tl.ablationStart));
    } else if (t >= tl.ablationStart && t < tl.ablationEnd) {
      shape = (1.0 - std::exp(-(t - tl.ablationStart) / 0.7)) * level(t - tl.ablationStart) *
              opening(t);
    } else if (t >= tl.ablationEnd) {
      const double atEnd =
          (1.0 - std::exp(-(tl.ablationEnd - tl.ablationStart) / 0.7)) * endLevel * opening(tl.ablationEnd);
      shape = atEnd * std::exp(-(t - tl.ablationEnd) / 1.6);
    }
    // Drilled through: the grain thins out while the laser goes on in the mount
    // (over seconds: the aerosol's transport adds nothing to see).
    shape *= grain(std::min(t, tl.ablationEnd));
    if (preShotLevel > 0 && t >= tl.preShotStart) {
      if (t < tl.preShotEnd)
        shape += preShotLevel * (1.0 - std::exp(-(t - tl.preShotStart) / 0.7));
      else
        shape += preShotLevel * (1.0 - std::exp(-(tl.preShotEnd - tl.preShotStart) / 0.7)) *
                 std::exp(-(t - tl.preShotEnd) / 1.6);
    }
    return shape;
  }
};

// The share of the inclusion in the ablated material at time t of an
// inclusion analysis: 0 on the host, 1 - hostProportion while the laser is in
// the inclusion, with the transport's rise and fall at its edges.
inline double inclusionShare(const Timeline& tl, double hostProportion, double t) {
  if (!(t >= tl.mixedStart)) return 0;
  const double share = 1.0 - hostProportion;
  if (t < tl.mixedEnd) return share * (1.0 - std::exp(-(t - tl.mixedStart) / 0.7));
  return share * (1.0 - std::exp(-(tl.mixedEnd - tl.mixedStart) / 0.7)) * std::exp(-(t - tl.mixedEnd) / 0.7);
}

// The plain time line of a kind: the gas blank until blankEnd, the ablation
// until ablationEnd, the acquisition until total; readings = total / sweep.
struct PlainTimeline {
  double blankEnd, ablationEnd, total, sweep;
};

// What one analysis looks like once the options are applied: its time line,
// its shape and its reading count. `features` is the analysis' own random
// stream for the options, so that the plain batch keeps its own draws.
// ownAblation: the analysis' own ablation length (s), 0 for the kind's.
struct AnalysisPlan {
  SignalShape shape;
  int readings = 0;
  double total = 0;  // s, the acquisition's length
};
AnalysisPlan planAnalysis(const Options& opts, int analysis, const PlainTimeline& plain, Random& features,
                          double ownAblation = 0);

// The deliberate spikes of --spikes: a one-reading burst on every channel in
// the gas blank and one-reading spikes on a few channels within the ablation.
struct PlannedSpike {
  int reading;     // 0-based
  int channel;     // -1: every channel
  double factor;   // extra count rate in units of the channel's full signal
  double floorCps; // extra count rate that does not depend on the signal
  bool ofReading = false;  // the factor counts in units of the channel's signal in that reading
};
std::vector<PlannedSpike> planSpikes(const AnalysisPlan& plan, double sweep, int channels, Random& features);

// The planned spikes of one analysis as its readings are written, in order:
// the extra counts they add to a channel of a reading, then, once the reading
// is written, its spikes in the analysis' truth.
class SpikeWriter {
 public:
  SpikeWriter(const std::vector<PlannedSpike>& planned, Random& features) : planned_(planned), features_(features) {}
  // Extra counts on channel k of reading j; fullCps is the channel's full
  // signal, readingCps its signal in that reading.
  std::int64_t counts(int j, int k, double fullCps, double readingCps, double dwell) {
    std::int64_t extra = 0;
    for (std::size_t s = next_; s < planned_.size() && planned_[s].reading == j; ++s)
      if (planned_[s].channel < 0 || planned_[s].channel == k)
        extra += features_.poisson(
            (planned_[s].factor * (planned_[s].ofReading ? readingCps : fullCps) + planned_[s].floorCps) * dwell);
    return extra;
  }
  void readingDone(int j, std::vector<Spike>& spikes) {
    while (next_ < planned_.size() && planned_[next_].reading == j) {
      spikes.push_back({j + 1, planned_[next_].channel});
      ++next_;
    }
  }

 private:
  const std::vector<PlannedSpike>& planned_;
  Random& features_;
  std::size_t next_ = 0;
};

// The spike of --channel-spike: one reading within the ablation (from its
// first second to a second before its end) at which the channel `strongest`
// (the one that rules the mean of the channels) reads twice its signal;
// merged into `spikes` in reading order.
void addChannelSpike(std::vector<PlannedSpike>& spikes, const AnalysisPlan& plan, double sweep, int strongest,
                     Random& features);

// A session without gas blank written as FIN2 files (--layout fin2 --gas-blank
// 0): the gas blank before analysis `run` (1-based) in Blk<NNN> RN.FIN2, 20 s
// of each channel's blank, and its washout in Wash<NNN> RN.FIN2, 15 s of the
// signal at the laser's stop (`endRate`, cps) washing out over the blank;
// files the analysis list does not name; `acquired` and `seconds`: the
// analysis' acquisition. `volts`: the channels written in
// volts (their rates converted, with the noise of a Faraday cup); `dwells`
// the channels' dwells (s), `sweep` the time between readings.
void writeBlankAndWashFiles(const Options& opts, int run, std::time_t acquired, double seconds,
                            const std::vector<Channel>& channels,
                            const std::vector<double>& dwells, const std::vector<bool>& volts,
                            const std::vector<double>& blank, const std::vector<double>& endRate, double sweep,
                            Random& rng);

// Which channels of 0-based analysis a read 0 (--dead-channel).
inline std::vector<bool> deadChannels(const Options& opts, int a, const std::vector<Channel>& channels) {
  std::vector<bool> dead(channels.size(), false);
  if (opts.deadChannelAnalysis == 0 || opts.deadChannelAnalysis == a + 1)
    for (std::size_t k = 0; k < channels.size(); ++k) dead[k] = channels[k].label() == opts.deadChannel;
  return dead;
}

// The time between readings of a batch: the option's, else the kind's sweep;
// and a dwell of the kind scaled to it (a longer sweep dwells longer on each channel).
inline double readingInterval(const Options& opts, double kindSweep) { return opts.reading > 0 ? opts.reading : kindSweep; }
inline double scaledDwell(const Options& opts, double kindSweep, double dwell) {
  return dwell * readingInterval(opts, kindSweep) / kindSweep;
}

// ---- Export layouts -------------------------------------------------------------

// The time texts of an Agilent export: the acquisition line's date and the
// closing "Printed:" line, printed 25 s after the analysis' end.
struct AgilentStamps {
  std::string acquired, printed;
  // Today's MassHunter: "2025-03-12 09:00:00 using Batch 20250312.b" (the real session's form).
  std::string acquiredToday;
  std::string printedIso, printedUs;  // "2025-03-12 09:01:25", "3/12/2025 9:01:25 AM"
  std::time_t printedAt;
};
inline AgilentStamps agilentStamps(std::time_t acquired, double analysisSeconds) {
  AgilentStamps st;
  char buf[64];
  std::tm tm{};
  localtime_r(&acquired, &tm);
  std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
  st.acquired = buf;
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S using Batch %Y%m%d.b", &tm);
  st.acquiredToday = buf;
  st.printedAt = acquired + static_cast<std::time_t>(analysisSeconds) + 25;
  localtime_r(&st.printedAt, &tm);
  std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &tm);
  st.printed = buf;
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  st.printedIso = buf;
  const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d %s", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900, hour12,
                tm.tm_min, tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  st.printedUs = buf;
  return st;
}

// The session start, 12 March 2025 09:00 in the instrument's local time.
std::time_t sessionStart();

// "2025-03-12 09:00:00" for truth.csv.
std::string isoTime(std::time_t t);

// A time in the instrument's local time by a strftime format.
inline std::string localTime(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// One analysis file being written: the header of its layout, one line per
// reading, the footer, and the file with its acquisition time.
class ExportFile {
 public:
  struct Header {
    std::string name;     // analysis name
    std::string prefix;
    std::time_t acquired;
    double seconds;       // length of the acquisition
    std::string method;   // acquisition method, e.g. "LA_TraceElements"
    std::string sample = {};  // the sample, as the multi-collectors' headers name it
    int run = 0;              // the run number of the session (Neptune)
    // Agilent: the date and time of the "Acquired" line as an accident wrote
    // them ("" leaves the line out; none: as the make writes them).
    std::optional<std::string> acquiredText = std::nullopt;
  };
  ExportFile(const Options& opts, const Header& header, const std::vector<Channel>& channels,
             const std::vector<double>& dwells);
  void beginReading(double t);
  // The value in the layout's unit: counts per second, volts for the multi-collectors.
  void value(double v);
  // The columns (channel indices) whose values are volts, written with their
  // significant digits instead of the layout's decimals (a FIN2 file's Faraday cups).
  void setVoltColumns(std::vector<bool> volts) { volts_ = std::move(volts); }
  void endReading();
  // Closes the text and writes the file; its modification time is the end of the acquisition.
  void write();

 private:
  bool multiCollector() const { return opts_.layout == Layout::Neptune || opts_.layout == Layout::NuPlasma; }
  // MassHunter's own layout (an ICP-MS/MS export is one too).
  bool agilent() const { return opts_.layout == Layout::Agilent || opts_.layout == Layout::MsMs; }
  void neptuneHeader();
  void neptuneReading();
  void neptuneSummary();
  void nuPlasmaHeader();
  void nuPlasmaReading();

  const Options& opts_;
  Header header_;
  std::vector<Channel> channels_;
  std::time_t fileTime_ = 0;
  std::string printed_;  // the closing line, without its line end ("" for none)
  std::string text_;
  // The multi-collectors: the reading being written (time, values), its
  // number, and the sums of every column for the Neptune's summary lines.
  double time_ = 0;
  int cycle_ = 0;
  int readings_ = 0;  // the readings written so far
  std::vector<bool> volts_;
  std::size_t column_ = 0;  // the channel of the next value of the reading
  std::vector<double> values_;
  std::vector<std::pair<std::size_t, std::size_t>> ratios_;  // the Neptune's ratio columns
  std::vector<double> sum_, sumSquares_;
};

// The ratio columns the Neptune adds to an export of these channels: every Hf
// isotope but 177Hf over 177Hf, 176Hf first ("176Hf/177Hf (1)"); of Sr
// channels, 87Sr, 84Sr and 88Sr over 86Sr ("87Sr/86Sr (1)").
std::vector<std::pair<std::size_t, std::size_t>> neptuneRatioColumns(const std::vector<Channel>& channels);

// The volts of a Faraday cup on its 10^11 ohm amplifier: an ion current of
// 1 V is 6.2415e7 ions per second.
inline constexpr double kIonsPerSecondPerVolt = 6.2415e7;
// Johnson noise of a Faraday cup on its 10^11 ohm amplifier over one second (V).
inline constexpr double kFaradayNoise1s = 1.0e-5;

// ---- Reference data and truth -----------------------------------------------------

// Atomic weights by element symbol from elements.csv.
std::map<std::string, double> atomicWeights(const fs::path& dataDir);

// truth.csv of the element batches (glass, carbonate, inclusion) and of the
// isotope batches.
void writeContentTruth(const Options& opts, const Batch& batch);
void writeRatioTruth(const Options& opts, const Batch& batch);


// The end of an isotope batch: truth.csv and the analysis list written.
inline Batch finishIsotopeBatch(const Options& opts, Batch batch) {
  writeRatioTruth(opts, batch);
  batch.listPath = opts.outDir / (opts.prefix + "_List.xlsx");
  writeAnalysisList(batch.listPath, batch.analyses);
  return batch;
}

// The batches of the other kinds; generateBatch hands them over.
Batch generateIsotopeBatch(const Options& opts);
Batch generateRatioBatch(const Options& opts);

}  // namespace peltrix::samplegen::detail
