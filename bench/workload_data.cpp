#include "bench/workload_data.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "sheet/workbook.h"

namespace peltrix::bench {

namespace {

constexpr double kDt = 0.25;  // seconds between readings (exact in binary)

// Mersenne Twister MT19937 seeded like CPython's random.Random(int): the integer's
// 32-bit words (least significant first) go through init_by_array, random() takes
// 53 bits from two draws, gauss() is CPython's cached Box-Muller pair.
class PyRandom {
 public:
  explicit PyRandom(std::uint64_t seed) {
    std::uint32_t key[2] = {static_cast<std::uint32_t>(seed),
                            static_cast<std::uint32_t>(seed >> 32)};
    initByArray(key, key[1] != 0 ? 2 : 1);
  }

  double random() {
    std::uint32_t a = next() >> 5, b = next() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
  }
  double uniform(double a, double b) { return a + (b - a) * random(); }
  double gauss() {
    if (haveGauss_) {
      haveGauss_ = false;
      return gaussNext_;
    }
    const double twoPi = 2.0 * 3.141592653589793;
    double x2pi = random() * twoPi;
    double g2rad = std::sqrt(-2.0 * std::log(1.0 - random()));
    gaussNext_ = std::sin(x2pi) * g2rad;
    haveGauss_ = true;
    return std::cos(x2pi) * g2rad;
  }

 private:
  static constexpr int kN = 624, kM = 397;

  void initGenrand(std::uint32_t s) {
    mt_[0] = s;
    for (mti_ = 1; mti_ < kN; ++mti_)
      mt_[mti_] = 1812433253U * (mt_[mti_ - 1] ^ (mt_[mti_ - 1] >> 30)) +
                  static_cast<std::uint32_t>(mti_);
  }
  void initByArray(const std::uint32_t* key, int len) {
    initGenrand(19650218U);
    int i = 1, j = 0;
    for (int k = kN > len ? kN : len; k > 0; --k) {
      mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525U)) + key[j] +
               static_cast<std::uint32_t>(j);
      ++i;
      ++j;
      if (i >= kN) {
        mt_[0] = mt_[kN - 1];
        i = 1;
      }
      if (j >= len) j = 0;
    }
    for (int k = kN - 1; k > 0; --k) {
      mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941U)) -
               static_cast<std::uint32_t>(i);
      ++i;
      if (i >= kN) {
        mt_[0] = mt_[kN - 1];
        i = 1;
      }
    }
    mt_[0] = 0x80000000U;
  }
  std::uint32_t next() {
    static constexpr std::uint32_t mag01[2] = {0x0U, 0x9908b0dfU};
    std::uint32_t y;
    if (mti_ >= kN) {
      int kk = 0;
      for (; kk < kN - kM; ++kk) {
        y = (mt_[kk] & 0x80000000U) | (mt_[kk + 1] & 0x7fffffffU);
        mt_[kk] = mt_[kk + kM] ^ (y >> 1) ^ mag01[y & 1U];
      }
      for (; kk < kN - 1; ++kk) {
        y = (mt_[kk] & 0x80000000U) | (mt_[kk + 1] & 0x7fffffffU);
        mt_[kk] = mt_[kk + (kM - kN)] ^ (y >> 1) ^ mag01[y & 1U];
      }
      y = (mt_[kN - 1] & 0x80000000U) | (mt_[0] & 0x7fffffffU);
      mt_[kN - 1] = mt_[kM - 1] ^ (y >> 1) ^ mag01[y & 1U];
      mti_ = 0;
    }
    y = mt_[mti_++];
    y ^= (y >> 11);
    y ^= (y << 7) & 0x9d2c5680U;
    y ^= (y << 15) & 0xefc60000U;
    y ^= (y >> 18);
    return y;
  }

  std::uint32_t mt_[kN];
  int mti_ = kN + 1;
  bool haveGauss_ = false;
  double gaussNext_ = 0;
};

// Python's round(x, 2): the correctly rounded two-decimal value, read back.
double round2(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  return std::strtod(buf, nullptr);
}

int roundHalfEven(double x) { return static_cast<int>(std::nearbyint(x)); }

// Neumaier-compensated sum: as close to math.fsum as the checks need.
struct Sum {
  double s = 0, c = 0;
  void add(double x) {
    double t = s + x;
    c += std::fabs(s) >= std::fabs(x) ? (s - t) + x : (x - t) + s;
    s = t;
  }
  double value() const { return s + c; }
};

struct ChannelStats { double mean, sigMinusBg, stdErr, sigCount; };

std::vector<ChannelStats> channelStats(const std::vector<double>& times,
                                       const std::vector<std::vector<double>>& vals,
                                       double b0, double b1, double s0, double s1) {
  std::vector<ChannelStats> out;
  for (const auto& col : vals) {
    Sum bg, sg;
    int nb = 0, ns = 0;
    for (std::size_t k = 0; k < times.size(); ++k) {
      if (b0 <= times[k] && times[k] <= b1) bg.add(col[k]), ++nb;
      if (s0 <= times[k] && times[k] <= s1) sg.add(col[k]), ++ns;
    }
    double m = bg.value() / nb;
    Sum ss;
    for (std::size_t k = 0; k < times.size(); ++k)
      if (b0 <= times[k] && times[k] <= b1) ss.add((col[k] - m) * (col[k] - m));
    out.push_back({m, sg.value() / ns - m, std::sqrt(ss.value() / (nb - 1)) / std::sqrt(nb),
                   static_cast<double>(ns)});
  }
  return out;
}

double dataRelDiff(double a, double b) {
  double d = std::fabs(a - b), m = std::max(std::fabs(a), std::fabs(b));
  return d == 0 ? 0 : d / m;
}

}  // namespace

WorkloadSize WorkloadSize::parse(std::string_view text) {
  WorkloadSize s;
  int* parts[3] = {&s.analyses, &s.readings, &s.channels};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    std::size_t end = text.find_first_of("xX", pos);
    if ((i < 2) == (end == std::string_view::npos))
      throw std::invalid_argument("size must look like 100x300x30");
    std::string part(text.substr(pos, end == std::string_view::npos ? text.npos : end - pos));
    std::size_t used = 0;
    *parts[i] = std::stoi(part, &used);
    if (used != part.size()) throw std::invalid_argument("size must look like 100x300x30");
    pos = end + 1;
  }
  if (s.analyses < 1 || s.readings < 20 || s.channels < 1)
    throw std::invalid_argument("need N >= 1, S >= 20, n >= 1");
  return s;
}

std::string WorkloadSize::label() const {
  return std::to_string(analyses) + "x" + std::to_string(readings) + "x" +
         std::to_string(channels);
}

Layout::Layout(const WorkloadSize& s) : size(s) {
  const int S = s.readings, n = s.channels;
  lastRow = firstRow + S - 1;
  firstSubtractedCol = 3 * n + 5;
  sigTrueBegin = roundHalfEven(0.2 * S);
  sigTrueEnd = roundHalfEven(0.8 * S);
  int bg0 = roundHalfEven(0.02 * S), bg1 = roundHalfEven(0.18 * S);
  int sg0 = roundHalfEven(0.25 * S), sg1 = roundHalfEven(0.75 * S);
  int bg1Changed = roundHalfEven(0.12 * S);
  bgStart = bg0 * kDt - kDt / 2;
  bgEnd = bg1 * kDt + kDt / 2;
  sigStart = sg0 * kDt - kDt / 2;
  sigEnd = sg1 * kDt + kDt / 2;
  bgEndChanged = bg1Changed * kDt + kDt / 2;
}

std::string analysisSheetName(int index1, int analyses) {
  int width = std::max<int>(3, static_cast<int>(std::to_string(analyses).size()));
  char buf[32];
  std::snprintf(buf, sizeof buf, "A%0*d", width, index1);
  return buf;
}


void generateReadings(const Layout& L, int analysis1, std::vector<double>& times,
                      std::vector<std::vector<double>>& vals) {
  const int S = L.size.readings, n = L.size.channels;
  PyRandom rng(20261212ULL * 1000003ULL + static_cast<std::uint64_t>(analysis1));
  times.assign(S, 0.0);
  for (int k = 0; k < S; ++k) times[k] = k * kDt;
  vals.assign(n, std::vector<double>(S));
  for (int j = 0; j < n; ++j) {
    double bg = rng.uniform(100.0, 1000.0);
    double sig = std::pow(10.0, rng.uniform(4.0, 6.0));
    for (int k = 0; k < S; ++k) {
      double v = bg * (1.0 + 0.05 * rng.gauss());
      if (L.sigTrueBegin <= k && k < L.sigTrueEnd) v += sig * (1.0 + 0.03 * rng.gauss());
      vals[j][k] = round2(std::max(v, 0.0));
    }
  }
}

void addToExpectation(Expectation& e, const Layout& L, int i, const std::vector<double>& times,
                      const std::vector<std::vector<double>>& vals) {
  const int N = L.size.analyses, n = L.size.channels;
  e.calculationBefore.resize(N);
  e.calculationAfter.resize(N);
  auto st = channelStats(times, vals, L.bgStart, L.bgEnd, L.sigStart, L.sigEnd);
  auto st2 = channelStats(times, vals, L.bgStart, L.bgEndChanged, L.sigStart, L.sigEnd);
  e.calculationBefore[i - 1].clear();
  e.calculationAfter[i - 1].clear();
  for (int j = 0; j < n; ++j) {
    e.calculationBefore[i - 1].push_back(st[j].sigMinusBg / st[0].sigMinusBg);
    e.calculationAfter[i - 1].push_back(st2[j].sigMinusBg / st2[0].sigMinusBg);
  }
  Expectation::Stats s{st[0].mean, st[0].sigMinusBg, st[0].stdErr, st[0].sigCount,
                       st[n - 1].stdErr};
  if (i == 1) e.firstStats = s;
  if (i == N) e.lastStats = s;
}

Expectation computeExpectation(const WorkloadSize& size) {
  const Layout L(size);
  Expectation e;
  std::vector<double> times;
  std::vector<std::vector<double>> vals;
  for (int i = 1; i <= size.analyses; ++i) {
    generateReadings(L, i, times, vals);
    addToExpectation(e, L, i, times, vals);
  }
  return e;
}

WorkloadData generateWorkload(const WorkloadSize& size) {
  const Layout L(size);
  WorkloadData d;
  d.size = size;
  d.values.resize(size.analyses);
  std::vector<double> times;
  for (int i = 1; i <= size.analyses; ++i) {
    generateReadings(L, i, times, d.values[i - 1]);
    addToExpectation(d.expect, L, i, times, d.values[i - 1]);
  }
  return d;
}

double maxRelDiff(const std::vector<std::vector<double>>& a,
                  const std::vector<std::vector<double>>& b) {
  if (a.size() != b.size()) return HUGE_VAL;
  double worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return HUGE_VAL;
    for (std::size_t j = 0; j < a[i].size(); ++j) {
      double r = dataRelDiff(a[i][j], b[i][j]);
      if (!(r <= worst)) worst = std::isnan(r) ? HUGE_VAL : r;
    }
  }
  return worst;
}

// --- expected.json ---------------------------------------------------------

namespace {

// A minimal JSON reader: objects, arrays, numbers, strings, literals.
struct Json {
  enum class Kind { Null, Number, String, Array, Object, Bool } kind = Kind::Null;
  double number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> fields;
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& s) : s_(s) {}
  Json parse() {
    Json v = value();
    ws();
    if (p_ != s_.size()) fail("trailing characters");
    return v;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("expected.json: ") + what + " at offset " +
                             std::to_string(p_));
  }
  void ws() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t'))
      ++p_;
  }
  Json value() {
    ws();
    if (p_ >= s_.size()) fail("unexpected end");
    Json v;
    char c = s_[p_];
    if (c == '{') {
      v.kind = Json::Kind::Object;
      ++p_;
      ws();
      if (s_[p_] == '}') return ++p_, v;
      for (;;) {
        ws();
        std::string key = string();
        ws();
        if (s_[p_++] != ':') fail("':' expected");
        v.fields[key] = value();
        ws();
        if (s_[p_] == ',') { ++p_; continue; }
        if (s_[p_] == '}') { ++p_; return v; }
        fail("',' or '}' expected");
      }
    }
    if (c == '[') {
      v.kind = Json::Kind::Array;
      ++p_;
      ws();
      if (s_[p_] == ']') return ++p_, v;
      for (;;) {
        v.items.push_back(value());
        ws();
        if (s_[p_] == ',') { ++p_; continue; }
        if (s_[p_] == ']') { ++p_; return v; }
        fail("',' or ']' expected");
      }
    }
    if (c == '"') {
      v.kind = Json::Kind::String;
      v.text = string();
      return v;
    }
    for (const char* lit : {"true", "false", "null", "NaN", "Infinity", "-Infinity"}) {
      std::size_t len = std::char_traits<char>::length(lit);
      if (s_.compare(p_, len, lit) == 0) {
        p_ += len;
        std::string l = lit;
        if (l == "true" || l == "false") {
          v.kind = Json::Kind::Bool;
          v.number = l == "true";
        } else if (l != "null") {
          v.kind = Json::Kind::Number;
          v.number = l == "NaN" ? std::nan("") : (l[0] == '-' ? -HUGE_VAL : HUGE_VAL);
        }
        return v;
      }
    }
    char* end = nullptr;
    v.kind = Json::Kind::Number;
    v.number = std::strtod(s_.c_str() + p_, &end);
    if (end == s_.c_str() + p_) fail("value expected");
    p_ = static_cast<std::size_t>(end - s_.c_str());
    return v;
  }
  std::string string() {
    if (s_[p_] != '"') fail("string expected");
    std::string out;
    for (++p_; p_ < s_.size() && s_[p_] != '"'; ++p_) {
      if (s_[p_] == '\\') ++p_;  // keys and names here are plain ASCII
      out += s_[p_];
    }
    ++p_;
    return out;
  }
  const std::string& s_;
  std::size_t p_ = 0;
};

std::vector<std::vector<double>> matrix(const Json& j, const WorkloadSize& size,
                                        const char* key) {
  auto it = j.fields.find(key);
  if (it == j.fields.end() || it->second.items.size() != static_cast<std::size_t>(size.analyses))
    throw std::runtime_error(std::string("expected.json: '") + key +
                             "' missing or not of the workload size " + size.label());
  std::vector<std::vector<double>> out;
  for (const auto& row : it->second.items) {
    if (row.items.size() != static_cast<std::size_t>(size.channels))
      throw std::runtime_error("expected.json: row of the wrong length in " + std::string(key));
    out.emplace_back();
    for (const auto& x : row.items) out.back().push_back(x.number);
  }
  return out;
}

}  // namespace

Expectation loadExpectedJson(const std::string& path, const WorkloadSize& size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  Json j = JsonReader(text).parse();
  Expectation e;
  e.calculationBefore = matrix(j, size, "calculation_before");
  e.calculationAfter = matrix(j, size, "calculation_after");
  const auto st = j.fields.find("stats_before");
  if (st == j.fields.end()) throw std::runtime_error("expected.json: no stats_before");
  const std::string lastCh = sheet::columnLetters(4 + size.channels) + "4";
  auto stats = [&](int a) {
    auto s = st->second.fields.find(analysisSheetName(a, size.analyses));
    if (s == st->second.fields.end())
      throw std::runtime_error("expected.json: no statistics of " +
                               analysisSheetName(a, size.analyses));
    auto f = [&](const std::string& k) {
      auto c = s->second.fields.find(k);
      if (c == s->second.fields.end()) throw std::runtime_error("expected.json: no " + k);
      return c->second.number;
    };
    return Expectation::Stats{f("E1"), f("E2"), f("E4"), f("E5"), f(lastCh)};
  };
  e.firstStats = stats(1);
  e.lastStats = stats(size.analyses);
  return e;
}

double peakRssMiB() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024.0;  // kilobytes on Linux
}

double currentRssMiB() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace peltrix::bench
