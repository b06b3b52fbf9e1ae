// Reading the generator's data files back directly, as an independent look
// at what was written: the raw bytes, the lines, and the readings with their
// channel labels, whatever the layout.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace peltrix::testing {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  std::string bytes;
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size <= 0) return bytes;
  bytes.resize(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(bytes.data(), size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// The lines of a text without their line ends ("\n" or "\r\n").
inline std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    start = end + 1;
  }
  return out;
}

inline std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream ss(line);
  std::string f;
  while (std::getline(ss, f, ',')) out.push_back(f);
  if (!line.empty() && line.back() == ',') out.push_back("");
  return out;
}

// The readings of a data file: the channel labels of the label row (first
// field "Time [Sec]" or "Time") and every following line whose first field is
// a number.
struct Readings {
  std::vector<std::string> labels;
  std::vector<double> time;
  std::vector<std::vector<double>> cps;  // cps[reading][channel]

  int channel(const std::string& label) const {
    const auto it = std::find(labels.begin(), labels.end(), label);
    return it == labels.end() ? -1 : static_cast<int>(it - labels.begin());
  }
  // Mean count rate of a channel (or of the sum of all channels, channel -1)
  // over the readings with t0 <= time < t1, leaving out the spiked readings
  // (1-based reading numbers) given.
  double mean(int ch, double t0, double t1, const std::vector<int>& spiked = {}) const {
    double sum = 0;
    int n = 0;
    for (std::size_t j = 0; j < time.size(); ++j) {
      if (time[j] < t0 || time[j] >= t1) continue;
      if (std::find(spiked.begin(), spiked.end(), static_cast<int>(j) + 1) != spiked.end()) continue;
      sum += value(j, ch);
      ++n;
    }
    return n ? sum / n : NAN;
  }
  double value(std::size_t j, int ch) const {
    if (ch >= 0) return cps[j][static_cast<std::size_t>(ch)];
    double s = 0;
    for (double v : cps[j]) s += v;
    return s;
  }
};

// The fields of the line text[from, to) as fields() splits them, into `f` (whose
// strings keep their room from line to line: a file of 100,000 readings is read
// without a string made per field).
inline void fieldsInto(const std::string& text, std::size_t from, std::size_t to, std::vector<std::string>& f) {
  const std::string_view line(text.data() + from, to - from);
  std::size_t n = 0;
  for (std::size_t at = 0; !line.empty();) {
    const std::size_t comma = line.find(',', at);
    if (f.size() <= n) f.emplace_back();
    f[n++].assign(line.substr(at, comma == std::string_view::npos ? comma : comma - at));
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  f.resize(n);
}

inline Readings readReadings(const fs::path& file) {
  Readings r;
  bool inReadings = false;
  const std::string text = slurp(file);
  std::vector<std::string> f;
  for (std::size_t start = 0, eol; start < text.size(); start = eol + 1) {
    eol = std::min(text.find('\n', start), text.size());
    fieldsInto(text, start, eol > start && text[eol - 1] == '\r' ? eol - 1 : eol, f);
    if (f.empty()) continue;
    if (!inReadings) {
      if (f[0] == "Time [Sec]" || f[0] == "Time") {
        for (std::size_t k = 1; k < f.size(); ++k)
          if (!f[k].empty()) r.labels.push_back(f[k]);
        inReadings = true;
      }
      continue;
    }
    char* end = nullptr;
    const double t = std::strtod(f[0].c_str(), &end);
    if (f[0].empty() || *end != '\0') continue;  // the dwell-time row, the closing line
    r.time.push_back(t);
    std::vector<double> row;
    row.reserve(r.labels.size());
    for (std::size_t k = 1; k <= r.labels.size() && k < f.size(); ++k) row.push_back(std::strtod(f[k].c_str(), nullptr));
    r.cps.push_back(std::move(row));
  }
  return r;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? NAN : v[v.size() / 2];
}

}  // namespace peltrix::testing
