// truth.csv: what the batch really holds. The plain batches keep their short
// tables (the default batch is that of samples/demo); batches with real-export
// features add, on every line, the analysis' reading count, acquisition time,
// time line and spikes, and inclusion batches the host and its proportion.
#include <cmath>
#include <fstream>

#include "tools/samplegen/generator_detail.h"

namespace peltrix::samplegen::detail {
namespace {

// A NaN time gives an empty field; any other value is formatted by fmtFixed(v, 3).
std::string seconds(double v) { return std::isnan(v) ? std::string() : fmtFixed(v, 3); }

// The columns of the analysis that follow its own quantities.
const char* kAnalysisColumns =
    ",readings,acquired,gas_blank_start_s,ablation_start_s,ablation_end_s,pre_shot_start_s,pre_shot_end_s,spikes,"
    "gas_blank_end_s,drill_through_s";

// The fields must follow kAnalysisColumns, leading comma included, to line up with the header.
// That is why the gas-blank end, taken from cleanBlankEnd(), comes after the spikes.
std::string analysisFields(const AnalysisTruth& a, const std::vector<Channel>& channels) {
  const Timeline& tl = a.timeline;
  std::string out = ',' + std::to_string(a.readings) + ',' + a.acquired + ',' + seconds(tl.gasBlankStart) + ',' +
                    seconds(tl.ablationStart) + ',' + seconds(tl.ablationEnd) + ',' + seconds(tl.preShotStart) +
                    ',' + seconds(tl.preShotEnd) + ',';
  // "reading:channel" pairs, "*" for a spike on every channel of its reading.
  for (std::size_t i = 0; i < a.spikes.size(); ++i) {
    const Spike& s = a.spikes[i];
    // Spikes are joined with ';' so the list stays one CSV field. Example: spikes on every channel
    // of reading 12 and on channel 2 of reading 40 give "12:*;40:" and then channel 2's label. A
    // non-negative channel must index batch.channels.
    if (i) out += ';';
    out += std::to_string(s.reading) + ':' +
           (s.channel < 0 ? std::string("*") : channels[static_cast<std::size_t>(s.channel)].label());
  }
  return out + ',' + seconds(tl.cleanBlankEnd()) + ',' + seconds(tl.drillThrough);
}

// Binary mode keeps each '\n' as written. A file that cannot be opened throws before anything is
// written.
std::ofstream openTruth(const Options& opts) {
  std::ofstream f(opts.outDir / "truth.csv", std::ios::binary);
  if (!f) throw std::runtime_error("cannot write truth.csv");
  return f;
}

}  // namespace

// Rows with fewer than four fields or an empty fourth field are skipped, and the first row of a
// repeated element wins. std::stod throws on a fourth field that is not a number.
std::map<std::string, double> atomicWeights(const fs::path& dataDir) {
  std::map<std::string, double> out;
  for (const auto& r : readCsv(dataDir / "elements.csv"))
    if (r.size() >= 4 && !r[3].empty() && !out.count(r[0])) out[r[0]] = std::stod(r[3]);
  return out;
}

void writeContentTruth(const Options& opts, const Batch& batch) {
  const bool extended = hasRealExportFeatures(opts);
  const bool inclusion = opts.kind == Kind::Inclusion;
  std::ofstream f = openTruth(opts);
  f << "analysis,sample,role,channel,element,mass_number,content_ug_g";
  if (extended) f << kAnalysisColumns;
  if (inclusion) f << ",host_ug_g,host_proportion,mixed_start_s,mixed_end_s";
  f << '\n';
  for (const auto& a : batch.analyses) {
    // Built once per analysis and repeated on each of its channel lines.
    const std::string analysis = extended ? analysisFields(a, batch.channels) : std::string();
    for (std::size_t k = 0; k < batch.channels.size(); ++k) {
      const Channel& ch = batch.channels[k];
      f << a.name << ',' << a.sample << ',' << a.role << ',' << ch.label() << ',' << ch.element << ',' << ch.massName()
        << ',' << fmtGeneral(a.content[k]) << analysis;
      if (inclusion) {
        // Without host contents, the host content and proportion are left empty; with them,
        // hostContent is indexed by channel like content.
        const bool mixed = !a.hostContent.empty();
        f << ',' << (mixed ? fmtGeneral(a.hostContent[k]) : std::string()) << ','
          << (mixed ? fmtFixed(a.hostProportion, 6) : std::string()) << ',' << seconds(a.timeline.mixedStart)
          << ',' << seconds(a.timeline.mixedEnd);
      }
      f << '\n';
    }
  }
  // A failed write anywhere leaves the stream failed, so one check after all lines reports it.
  if (!f) throw std::runtime_error("cannot write truth.csv");
}

void writeRatioTruth(const Options& opts, const Batch& batch) {
  const bool extended = hasRealExportFeatures(opts);
  std::ofstream f = openTruth(opts);
  f << "analysis,sample,role,quantity,value" << (extended ? kAnalysisColumns : "") << '\n';
  for (const auto& a : batch.analyses) {
    const std::string analysis = extended ? analysisFields(a, batch.channels) : std::string();
    for (const auto& [q, v] : a.ratios) {
      char buf[64];
      // Ten significant digits: 0.123456789012 is written 0.123456789.
      std::snprintf(buf, sizeof buf, "%.10g", v);
      f << a.name << ',' << a.sample << ',' << a.role << ',' << q << ',' << buf << analysis << '\n';
    }
  }
  if (!f) throw std::runtime_error("cannot write truth.csv");
}

}  // namespace peltrix::samplegen::detail
