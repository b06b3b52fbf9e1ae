// The exports of the multi-collectors as their software writes them: the
// Thermo Neptune Plus ".exp" (the analysis data report: fifteen header lines,
// a blank line, "Cycle", "Time" as a clock reading, the cups in volts, the
// instrument's ratio columns, a tab ending every line, the "***" summary
// lines of the cups and ratios) and the Nu Plasma ".run" (header lines with
// the method file, the sample and the start, a "Spare text" line, then per
// cycle the collectors without labels, the cycle number, its time in seconds
// and a column of zeros, and closing lines).
#include <cmath>
#include <cstdio>
#include <ctime>

#include "tools/samplegen/generator_detail.h"

namespace peltrix::samplegen::detail {

namespace {

// A number as the Neptune software writes it: 17 significant digits and a
// three-digit exponent ("8.8028272500034449e-002").
std::string neptuneNumber(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.16e", v);
  std::string t = buf;
  const std::size_t e = t.find('e');
  if (e != std::string::npos && t.size() - e == 4) t.insert(e + 2, "0");  // e-02 -> e-002
  return t;
}

// "6/30/2017" and "1:54:51 PM" as the Neptune's header writes date and time.
std::string usDate(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday) + "/" + std::to_string(tm.tm_year + 1900);
}
std::string usTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12, tm.tm_min,
                tm.tm_sec, tm.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

// The cups of the Neptune's array: the centre cup C takes the isotope the
// ratios are formed over (177Hf, 86Sr), the low masses L1, L2, ... below it,
// the high masses H1, H2, ... above it.
std::vector<std::string> neptuneCups(const std::vector<Channel>& channels) {
  const auto ratios = neptuneRatioColumns(channels);
  const std::size_t centre = ratios.empty() ? 0 : ratios.front().second;
  std::vector<std::string> cups;
  for (std::size_t k = 0; k < channels.size(); ++k)
    cups.push_back(k == centre ? "C"
                   : k < centre ? "L" + std::to_string(centre - k)
                                : "H" + std::to_string(k - centre));
  return cups;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> neptuneRatioColumns(const std::vector<Channel>& channels) {
  // Hf over 177Hf, 176Hf first; Sr over 86Sr, 87Sr first.
  struct System {
    const char* element;
    int over;
    std::vector<int> masses;
  };
  for (const System& sys : {System{"Hf", 177, {176, 179, 178, 180}}, System{"Sr", 86, {87, 84, 88}}}) {
    std::size_t den = channels.size();
    for (std::size_t k = 0; k < channels.size(); ++k)
      if (channels[k].element == sys.element && channels[k].mass == sys.over) den = k;
    if (den == channels.size()) continue;
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (int mass : sys.masses)
      for (std::size_t k = 0; k < channels.size(); ++k)
        if (channels[k].element == sys.element && channels[k].mass == mass) out.emplace_back(k, den);
    return out;
  }
  return {};
}

namespace {
// The statistics column of some exports (--neptune-stat-column), filled in the first cycles only.
constexpr const char* kNeptuneStatColumn = "Ratio 8 StdErr (abs)";
constexpr int kNeptuneStatCycles = 6;
}  // namespace

void ExportFile::neptuneHeader() {
  const std::size_t width = 2 + channels_.size() + ratios_.size() + (opts_.neptuneStatColumn ? 1 : 0);  // a line's fields
  const std::string pad(width, '\t');
  const std::time_t exported = header_.acquired + static_cast<std::time_t>(header_.seconds) + 20;
  for (const std::string& line :
       {std::string("Neptune Analysis Data Report"), std::string("Run-Number-View"),
        "Filename: C:\\Neptune\\User\\Data\\" + header_.prefix + "\\" + header_.name + ".dat",
        "Date: " + usDate(exported), "Sample ID: " + header_.sample, "Method Name: " + header_.method + ".met",
        std::string("Wheel ID: "), "Run number: " + std::to_string(header_.run),
        "Analysis date: " + usDate(header_.acquired), "Analysis time: " + usTime(header_.acquired),
        std::string("Operator:"), std::string("Instrument: SN"), std::string("Comment: "),
        std::string("Data Version: 3.2.1.14 "), std::string("Export Version: 3.2.1.14 ")})
    text_ += line + pad + "\r\n";
  text_ += pad + "\r\n";
  text_ += "Cycle\tTime\t";
  for (const Channel& ch : channels_) text_ += ch.label() + '\t';
  for (std::size_t r = 0; r < ratios_.size(); ++r)
    text_ += channels_[ratios_[r].first].label() + "/" + channels_[ratios_[r].second].label() + " (" +
             std::to_string(r + 1) + ")\t";
  if (opts_.neptuneStatColumn) text_ += std::string(kNeptuneStatColumn) + '\t';
  text_ += "\r\n";
  sum_.assign(channels_.size() + ratios_.size(), 0.0);
  sumSquares_ = sum_;
}

void ExportFile::neptuneReading() {
  // The clock time of the cycle, to the millisecond.
  const double clock = static_cast<double>(header_.acquired) + time_;
  const std::time_t whole = static_cast<std::time_t>(std::floor(clock));
  const int ms = std::min(999, static_cast<int>(std::lround((clock - std::floor(clock)) * 1000.0)));
  text_ += std::to_string(cycle_) + '\t' + localTime(whole, "%H:%M:%S") + ':' + (ms < 100 ? "0" : "") +
           (ms < 10 ? "0" : "") + std::to_string(ms) + '\t';
  std::vector<double> columns = values_;
  for (const auto& [num, den] : ratios_) columns.push_back(values_[num] / values_[den]);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    text_ += neptuneNumber(columns[k]) + '\t';
    sum_[k] += columns[k];
    sumSquares_[k] += columns[k] * columns[k];
  }
  // The statistics column: the standard error of the first ratio over the cycles
  // so far, in the first cycles only; the later ones end before it.
  if (opts_.neptuneStatColumn && cycle_ <= kNeptuneStatCycles) {
    const std::size_t k = channels_.size();
    const double n = cycle_;
    const double var = k < sum_.size() && n > 1 ? (sumSquares_[k] - sum_[k] * sum_[k] / n) / (n - 1) : 0.0;
    text_ += neptuneNumber(std::sqrt(std::max(0.0, var) / n)) + '\t';
  }
  text_ += "\r\n";
}

void ExportFile::neptuneSummary() {
  const std::vector<std::string> cups = neptuneCups(channels_);
  const std::size_t columns = sum_.size();
  const double n = cycle_;
  auto line = [&](const std::string& title, auto field) {
    text_ += "***\t" + title + '\t';
    for (std::size_t k = 0; k < columns; ++k) text_ += field(k) + '\t';
    text_ += "\r\n";
  };
  auto mean = [&](std::size_t k) { return sum_[k] / n; };
  auto sd = [&](std::size_t k) {
    const double var = n > 1 ? (sumSquares_[k] - sum_[k] * sum_[k] / n) / (n - 1) : 0.0;
    return std::sqrt(std::max(0.0, var));
  };
  line("Cup", [&](std::size_t k) {
    return k < channels_.size() ? cups[k] : cups[ratios_[k - channels_.size()].first] + " | " +
                                                cups[ratios_[k - channels_.size()].second];
  });
  line("Info", [&](std::size_t) { return std::string("tbdgy"); });
  line("Mean", [&](std::size_t k) { return neptuneNumber(mean(k)); });
  line("StdErr (%)", [&](std::size_t k) { return neptuneNumber(100 * sd(k) / std::sqrt(n) / mean(k)); });
  line("StdErr (abs)", [&](std::size_t k) { return neptuneNumber(sd(k) / std::sqrt(n)); });
  line("StdDev (%)", [&](std::size_t k) { return neptuneNumber(100 * sd(k) / mean(k)); });
  line("StdDev (abs)", [&](std::size_t k) { return neptuneNumber(sd(k)); });
  line("Valid Values", [&](std::size_t) { return std::to_string(cycle_) + " (" + std::to_string(cycle_) + ")"; });
  text_ += std::string(2 + columns, '\t') + "\r\n";
}

void ExportFile::nuPlasmaHeader() {
  text_ += "\"Nu Plasma Run File\",\"Version 1.6\"\r\n";
  text_ += "\"C:\\Nu Instruments\\NuPlasma\\Nrf\\Memory mapped\\" + header_.method + ".nrf\"\r\n";
  text_ += "\"" + header_.sample + "\"\r\n";
  text_ += "\"" + localTime(header_.acquired, "%d/%m/%Y") + "\",\"" + localTime(header_.acquired, "%I:%M:%S %p") +
           "\"\r\n";
  text_ += "\"" + header_.name + "\"\r\n";
  text_ += "\"Zeros measured before the run\"\r\n";
  text_ += "\"Spare text\"\r\n";
}

void ExportFile::nuPlasmaReading() {
  char buf[48];
  for (double v : values_) {
    std::snprintf(buf, sizeof buf, "%.9f,", v);
    text_ += buf;
  }
  std::snprintf(buf, sizeof buf, "%d,%.3f,0\r\n", cycle_, time_);
  text_ += buf;
}

}  // namespace peltrix::samplegen::detail
