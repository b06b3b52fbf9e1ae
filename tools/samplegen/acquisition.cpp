// What every batch kind shares once its physics is known: the time line of an
// analysis under the options (pre-ablation shot, ablation length, long
// acquisition), the planned spikes, and the export layouts the instruments
// write (Agilent MassHunter, Thermo Qtegra) with their header encodings.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "tools/samplegen/generator_detail.h"

namespace peltrix::samplegen {

std::filesystem::path dataFilePath(const Options& opts, const std::string& name) {
  switch (opts.layout) {
    case Layout::Agilent: return opts.outDir / (name + ".D") / (name + ".csv");
    case Layout::Neptune: return opts.outDir / (name + ".exp");
    case Layout::NuPlasma: return opts.outDir / (name + ".run");
    case Layout::MsMs: return opts.outDir / (name + ".D") / (name + ".csv");
    case Layout::ThermoX2: return opts.outDir / (opts.prefix + ".csv");
    case Layout::Fin2: return opts.outDir / (name + ".FIN2");
    default: return opts.outDir / (name + ".csv");
  }
}

namespace detail {

AnalysisPlan planAnalysis(const Options& opts, int analysis, const PlainTimeline& plain, Random& features,
                          double ownAblation) {
  AnalysisPlan plan;
  SignalShape& s = plan.shape;
  Timeline& tl = s.tl;
  tl.gasBlankStart = 0;
  tl.ablationStart = plain.blankEnd;
  tl.ablationEnd = plain.ablationEnd;
  plan.total = plain.total;
  double washout = plain.total - plain.ablationEnd;
  double length = plain.ablationEnd - plain.blankEnd;
  bool moved = false;
  if (ownAblation > 0) {
    length = ownAblation;
    moved = true;
  } else if (opts.ablationMax > 0) {
    length = opts.ablationMin + (opts.ablationMax - opts.ablationMin) * features.uniform();
    moved = true;
  }
  if (opts.preAblationShot) {
    // A cleaning shot a few seconds into the acquisition; its washout has
    // died away about 15 s later, then the gas blank proper and the ablation.
    tl.preShotStart = features.uniform(5.0, 8.0);
    tl.preShotEnd = tl.preShotStart + features.uniform(2.0, 4.0);
    s.preShotLevel = features.uniform(0.4, 1.0);
    tl.gasBlankStart = tl.preShotEnd + 15.0;
    tl.ablationStart = tl.gasBlankStart + 20.0 + features.uniform(-0.8, 0.8);
    moved = true;
  }
  if (opts.lateShot) {
    // A cleaning shot after the gas blank: the ablation follows while the
    // shot's washout tail is still above the blank, so the clean gas blank is
    // the time before the shot.
    tl.preShotStart = features.uniform(25.0, 28.0);
    tl.preShotEnd = tl.preShotStart + features.uniform(2.0, 3.0);
    s.preShotLevel = features.uniform(0.4, 1.0);
    tl.gasBlankEnd = tl.preShotStart;
    tl.ablationStart = tl.preShotEnd + features.uniform(6.0, 9.0);
    moved = true;
  }
  if (opts.gasBlank > 0) {
    tl.ablationStart = opts.gasBlank + features.uniform(-0.3, 0.3);
    moved = true;
  }
  if (opts.withoutGasBlank) {
    // The laser on a second or two before the first reading: the file begins with the signal.
    tl.ablationStart = -features.uniform(0.8, 2.0);
    moved = true;
  }
  if (opts.washout >= 0) {
    washout = opts.washout;
    moved = true;
  }
  if (moved) {
    tl.ablationEnd = tl.ablationStart + length;
    plan.total = tl.ablationEnd + washout;
  }
  plan.readings = static_cast<int>(plan.total / plain.sweep);
  if (opts.longAnalysis == analysis + 1) {
    // A long acquisition: the ablation goes on until the washout before the end.
    plan.readings = opts.longReadings;
    plan.total = plan.readings * plain.sweep;
    tl.ablationEnd = plan.total - washout;
    length = tl.ablationEnd - tl.ablationStart;
    if (length < 1.0)
      throw std::runtime_error("--long: " + std::to_string(opts.longReadings) +
                               " readings are too few for a gas blank, an ablation and its washout");
    moved = true;
  }
  if (opts.onsetPeak > 1) {
    // Between a third of the way and the whole way to the option's factor.
    s.onsetPeak = (opts.onsetPeak - 1.0) * features.uniform(1.0 / 3.0, 1.0);
    moved = true;
  }
  if (opts.washoutTail) {
    // A stream of its own, so that the other draws of the analysis stay.
    Random cell(mix(opts.seed, 0x3A5400000000ULL + static_cast<std::uint64_t>(analysis) + 1));
    s.transport = cell.uniform(0.25, 0.45);
    s.cellTau = cell.uniform(0.5, 1.0);
    s.tailTau = cell.uniform(3.0, 6.0);
    s.tailShare = cell.uniform(0.08, 0.18);
  }
  if (moved) {
    // The down-hole decline reaches 25 % after 40 s, or at the end of a longer ablation.
    s.declineOver = std::max(40.0, length);
    s.endLevel = 1.0 - 0.25 * length / s.declineOver;
  }
  return plan;
}

std::vector<PlannedSpike> planSpikes(const AnalysisPlan& plan, double sweep, int channels, Random& features) {
  std::vector<PlannedSpike> out;
  const Timeline& tl = plan.shape.tl;
  const auto readingAt = [&](double t) { return std::max(0, static_cast<int>(std::lround(t / sweep)) - 1); };
  // A particle burst in the gas blank: one reading, every channel, about as high as the ablation.
  const double b0 = tl.gasBlankStart + 3.0, b1 = tl.ablationStart - 3.0;
  if (b1 > b0) out.push_back({readingAt(features.uniform(b0, b1)), -1, features.uniform(0.6, 1.5), 0});
  // Spikes on one to three channels in one reading of the ablation.
  const double s0 = tl.ablationStart + 3.0, s1 = tl.ablationEnd - 2.0;
  if (s1 > s0 && channels > 0) {
    const int reading = readingAt(features.uniform(s0, s1));
    const int count = 1 + static_cast<int>(features.uniform() * 3);
    std::vector<int> used;
    for (int i = 0; i < count && static_cast<int>(used.size()) < channels; ++i) {
      int k = static_cast<int>(features.uniform() * channels);
      while (std::find(used.begin(), used.end(), k) != used.end()) k = (k + 1) % channels;
      used.push_back(k);
      out.push_back({reading, k, features.uniform(3.0, 8.0), 2e4});
    }
  }
  std::sort(out.begin(), out.end(),
            [](const PlannedSpike& a, const PlannedSpike& b) { return a.reading < b.reading; });
  return out;
}

void addChannelSpike(std::vector<PlannedSpike>& spikes, const AnalysisPlan& plan, double sweep, int strongest,
                     Random& features) {
  // Anywhere within the ablation, from its first second on (where the rise is
  // done) to a second before the laser stops.
  const Timeline& tl = plan.shape.tl;
  const double first = tl.ablationStart + 1.0, last = std::max(first, tl.ablationEnd - 1.0);
  const int reading = std::max(0, static_cast<int>(std::lround(features.uniform(first, last) / sweep)) - 1);
  PlannedSpike s{reading, strongest, 1.0, 0};
  s.ofReading = true;
  spikes.insert(std::upper_bound(spikes.begin(), spikes.end(), s,
                                 [](const PlannedSpike& a, const PlannedSpike& b) { return a.reading < b.reading; }),
                s);
}

std::time_t sessionStart() {
  std::tm start{};
  start.tm_year = 2025 - 1900;
  start.tm_mon = 2;
  start.tm_mday = 12;
  start.tm_hour = 9;
  start.tm_isdst = -1;
  return std::mktime(&start);
}

std::string isoTime(std::time_t t) { return localTime(t, "%Y-%m-%d %H:%M:%S"); }

namespace {

// Texts of the header lines in the batch's encoding. "µ" and 激光剥蚀 ("laser
// ablation") as the bytes of each encoding; the plain header keeps ASCII.
constexpr const char* kMicroUtf8 = "\xC2\xB5";
constexpr const char* kMicroLatin1 = "\xB5";
constexpr const char* kLaserAblationUtf8 = "\xE6\xBF\x80\xE5\x85\x89\xE5\x89\xA5\xE8\x9A\x80";
constexpr const char* kLaserAblationGbk = "\xBC\xA4\xB9\xE2\xB0\xFE\xCA\xB4";

// The folder of the MassHunter data path (a Chinese folder name in a Chinese locale).
std::string agilentDataFolder(HeaderEncoding e) {
  switch (e) {
    case HeaderEncoding::Utf8: return std::string(kLaserAblationUtf8) + "\\";
    case HeaderEncoding::Gbk: return std::string(kLaserAblationGbk) + "\\";
    default: return "";
  }
}

// The acquisition method's name carries the spot size in µm where the locale has a µ.
std::string agilentMethod(HeaderEncoding e, const std::string& method) {
  switch (e) {
    case HeaderEncoding::Utf8: return method + "_40" + kMicroUtf8 + "m.m";
    case HeaderEncoding::Latin1: return method + "_40" + kMicroLatin1 + "m.m";
    default: return method + ".m";
  }
}

std::string qtegraTune(HeaderEncoding e) {
  switch (e) {
    case HeaderEncoding::Utf8: return std::string(kLaserAblationUtf8) + " 40 " + kMicroUtf8 + "m";
    case HeaderEncoding::Latin1: return std::string("LA tune 40 ") + kMicroLatin1 + "m spot";
    case HeaderEncoding::Gbk: return std::string(kLaserAblationGbk) + " LA tune";
    default: return "Default LA tune";
  }
}

}  // namespace

ExportFile::ExportFile(const Options& opts, const Header& header, const std::vector<Channel>& channels,
                       const std::vector<double>& dwells)
    : opts_(opts), header_(header), channels_(channels) {
  const AgilentStamps stamps = agilentStamps(header.acquired, header.seconds);
  fileTime_ = stamps.printedAt;
  switch (opts.closingLine) {
    case ClosingLine::Plain: printed_ = "Printed:" + stamps.printed; break;
    case ClosingLine::Indented: printed_ = "\n\n          Printed:" + stamps.printedIso; break;
    case ClosingLine::Commas: printed_ = "   Printed: " + stamps.printedUs + std::string(channels.size(), ','); break;
    case ClosingLine::None: printed_.clear(); break;
  }
  const std::size_t perReading = 12 + channels.size() * (multiCollector() ? 24 : 10);
  text_.reserve(static_cast<std::size_t>(header.seconds / 0.13 + 40) * perReading);
  if (opts.layout == Layout::Neptune) {
    ratios_ = neptuneRatioColumns(channels);
    neptuneHeader();
  } else if (opts.layout == Layout::NuPlasma) {
    nuPlasmaHeader();
  } else if (opts.layout == Layout::ThermoX2) {
    // One block of the batch's file: the sample, the labels, the units.
    text_ += "Sample," + header.sample + ",\r\n";
    text_ += "Reading,Time";
    for (const auto& ch : channels) text_ += ',' + ch.label();
    text_ += "\r\n,(s)";
    for (std::size_t k = 0; k < channels.size(); ++k) text_ += ",cps";
    text_ += "\r\n";
  } else if (opts.layout == Layout::Fin2) {
    // The header goes above the readings once their count is known (write()).
    text_ += "Time";
    for (const auto& ch : channels) text_ += ',' + ch.label();
    text_ += "\r\n";
  } else if (opts.layout == Layout::Agilent || opts.layout == Layout::MsMs) {
    text_ += "D:\\MassHunter\\Data\\" + agilentDataFolder(opts.headerEncoding) + header.prefix + "\\" + header.name +
             ".D\\" + header.name + ".csv\n";
    text_ += "Intensity Vs Time,CPS\n";
    // Today's MassHunter (the indented closing line) writes the date year first and names the batch.
    const std::string method = " using AcqMethod " + agilentMethod(opts.headerEncoding, header.method);
    if (!header.acquiredText)
      text_ += "Acquired      : " +
               (opts.closingLine == ClosingLine::Indented ? stamps.acquiredToday : stamps.acquired + method) + "\n";
    else if (!header.acquiredText->empty())
      text_ += "Acquired      : " + *header.acquiredText + method + "\n";
    text_ += "Time [Sec]";
    for (const auto& ch : channels) text_ += ',' + ch.label();
    text_ += '\n';
  } else {
    // Qtegra: key-value header lines, a blank line, the channel labels and the
    // dwell time of each channel; every line ends in a comma and CRLF.
    text_ += "Qtegra Export,Version 2.10.4345.136,\r\n";
    text_ += "Sample Name," + header.name + ",\r\n";
    text_ += "Instrument,iCAP Q (ICAPQ-01234),\r\n";
    text_ += "Acquisition,Time Resolved Analysis; Laser Ablation,\r\n";
    text_ += "Started," + localTime(header.acquired, "%d.%m.%Y %H:%M:%S") + ",\r\n";
    text_ += "Tune," + qtegraTune(opts.headerEncoding) + ",\r\n";
    text_ += "\r\n";
    text_ += "Time";
    for (const auto& ch : channels) text_ += ',' + ch.label();
    text_ += ",\r\n";
    text_ += "Dwell time (s)";
    for (double d : dwells) text_ += ',' + fmtGeneral(d);
    text_ += ",\r\n";
  }
}

void ExportFile::beginReading(double t) {
  column_ = 0;
  if (multiCollector()) {
    time_ = t;
    ++cycle_;
    values_.clear();
    return;
  }
  char buf[48];
  if (opts_.layout == Layout::ThermoX2)
    std::snprintf(buf, sizeof buf, "%d,%.2f", readings_, t);
  else
    std::snprintf(buf, sizeof buf, "%.4f", t);
  text_ += buf;
  ++readings_;
}

void ExportFile::value(double v) {
  if (multiCollector()) {
    values_.push_back(v);
    return;
  }
  // As printf's "%.2f" ("%.1f") writes it, without its format parsing: a large batch writes millions.
  char buf[400];
  buf[0] = ',';
  const bool volts = column_ < volts_.size() && volts_[column_];
  ++column_;
  const auto written = volts ? std::to_chars(buf + 1, buf + sizeof buf, v, std::chars_format::scientific, 6)
                             : std::to_chars(buf + 1, buf + sizeof buf, v, std::chars_format::fixed, agilent() ? 2 : 1);
  text_.append(buf, written.ptr);
}

void ExportFile::endReading() {
  if (opts_.layout == Layout::Neptune)
    neptuneReading();
  else if (opts_.layout == Layout::NuPlasma)
    nuPlasmaReading();
  else if (opts_.layout == Layout::ThermoX2 || opts_.layout == Layout::Fin2)
    text_ += "\r\n";
  else
    text_ += agilent() ? "\n" : ",\r\n";
}

void ExportFile::write() {
  if (agilent() && !printed_.empty()) text_ += printed_ + '\n';
  if (opts_.layout == Layout::Fin2) {
    // Thermo's FIN2 header: title, the acquisition's date, its file, the reading
    // count, 0, the type of each channel (2: counts), the unit.
    std::string head = "Thermo Fisher Raw Data\r\n" + localTime(header_.acquired, "%A, %B %d, %Y %H:%M:%S") +
                       "\r\nD:\\Xcalibur\\Data\\" + header_.prefix + "\\" + header_.name + ".dat\r\n" +
                       std::to_string(readings_) + "\r\n0\r\n";
    for (std::size_t k = 0; k < channels_.size(); ++k) head += k ? ",2" : "2";
    head += "\r\nCPS\r\n";
    text_ = head + text_;
  }
  if (opts_.layout == Layout::Neptune) neptuneSummary();
  if (opts_.layout == Layout::NuPlasma) text_ += "\"Run complete\"\r\n\"End of data\"\r\n\"\"\r\n";
  // Today's MassHunter ends its lines in CRLF.
  if (agilent() && opts_.closingLine == ClosingLine::Indented) {
    std::string crlf;
    crlf.reserve(text_.size() + text_.size() / 40);
    for (char c : text_) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    text_ = std::move(crlf);
  }
  const fs::path file = dataFilePath(opts_, header_.name);
  fs::create_directories(file.parent_path());
  if (opts_.layout == Layout::ThermoX2) {
    // The batch's one file: its title line first, then the blocks in measuring order.
    if (header_.run == 1) text_ = "Thermo X Series II Time Resolved Export,,\r\n" + text_;
    std::ofstream f(file, std::ios::binary | (header_.run == 1 ? std::ios::trunc : std::ios::app));
    f << text_;
    if (!f) throw std::runtime_error("cannot write " + file.string());
  } else {
    std::ofstream f(file, std::ios::binary);
    if (!f) throw std::runtime_error("cannot write " + file.string());
    f << text_;
    if (!f) throw std::runtime_error("cannot write " + file.string());
  }
  std::error_code ec;
  const auto sysTime = std::chrono::system_clock::from_time_t(fileTime_);
  fs::last_write_time(file, std::chrono::file_clock::from_sys(sysTime), ec);
}

void writeBlankAndWashFiles(const Options& opts, int run, std::time_t acquired, double seconds,
                            const std::vector<Channel>& channels,
                            const std::vector<double>& dwells, const std::vector<bool>& volts,
                            const std::vector<double>& blank, const std::vector<double>& endRate, double sweep,
                            Random& rng) {
  constexpr double kBlankSeconds = 20, kWashSeconds = 15, kWashTau = 1.6;
  const auto write = [&](const std::string& name, std::time_t start, double seconds, bool wash) {
    ExportFile file(opts, {name, opts.prefix, start, seconds, "LA_GasBlank"}, channels, dwells);
    file.setVoltColumns(volts);
    const int readings = static_cast<int>(seconds / sweep);
    for (int j = 0; j < readings; ++j) {
      const double t = (j + 1) * sweep;
      file.beginReading(t);
      for (std::size_t k = 0; k < channels.size(); ++k) {
        const double rate = blank[k] + (wash ? endRate[k] * std::exp(-t / kWashTau) : 0.0);
        const double cps = static_cast<double>(rng.poisson(rate * dwells[k])) / dwells[k];
        file.value(volts[k] ? cps / kIonsPerSecondPerVolt + kFaradayNoise1s / std::sqrt(dwells[k]) * rng.normal()
                            : cps);
      }
      file.endReading();
    }
    file.write();
  };
  char name[32];
  std::snprintf(name, sizeof name, "Blk%03d RN", run);
  write(name, acquired - static_cast<std::time_t>(kBlankSeconds) - 5, kBlankSeconds, false);
  std::snprintf(name, sizeof name, "Wash%03d RN", run);
  write(name, acquired + static_cast<std::time_t>(seconds) + 2, kWashSeconds, true);
}

}  // namespace detail
}  // namespace peltrix::samplegen
