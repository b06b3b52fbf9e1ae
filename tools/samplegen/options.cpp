// The command line of peltrix-samplegen: one table of options, from which the
// parser and the usage text are made. A new option is one more row.
#include <charconv>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tools/samplegen/batch_generator.h"

namespace peltrix::samplegen {
namespace {

// A whole number or a decimal number that is the whole text.
template <class T>
T number(const std::string& text) {
  // Parses the whole text as one number of type T; any failure becomes std::invalid_argument,
  // which parseCommandLine turns into a "bad value" message.
  T v{};
  const char* end = text.data() + text.size();
  // std::from_chars takes no leading blanks or '+'. For an unsigned T it takes no minus sign
  // either, so "-1" for --seed fails. For a double it also takes "inf" and "nan", which is why the
  // callers below test ranges in the negated form.
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  // Three ways to fail: an empty text, a text that does not start with a number (or overflows T,
  // which gives result_out_of_range), and trailing characters. For example, "12x" parses 12 but
  // stops at 'x', so p != end and it throws.
  if (text.empty() || ec != std::errc() || p != end) throw std::invalid_argument(text);
  return v;
}

// "A" or "A:B".
std::pair<std::string, std::string> pairOf(const std::string& text) {
  // Splits at the first colon only, so "Ce:4:2.5" gives {"Ce", "4:2.5"}; --off-content splits the
  // rest a second time.
  const auto colon = text.find(':');
  // No colon means no second part. "A:" also gives an empty second part, and the callers treat
  // that the same as a missing one.
  if (colon == std::string::npos) return {text, ""};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

// Each row holds a short name (empty if none), a long name, a value name (empty for a switch,
// whose apply then gets ""), the help text, and the function that writes the value into Options.
// Help lines are split by '\n'; usageText indents each continuation line. The rows are applied in
// command-line order, so a later option overwrites an earlier one: "--large -n 40" ends with 40
// analyses.
const std::vector<CommandOption> kOptions = {
    {"-o", "--out", "DIR", "output folder (default: current folder)",
     [](Options& o, const std::string& v) { o.outDir = v; }},
    {"-n", "--analyses", "N", "number of analyses, 1 to 999 (default 30)",
     [](Options& o, const std::string& v) { o.analyses = number<int>(v); }},
    {"", "--large", "", "500 analyses (the benchmark batch)",
     [](Options& o, const std::string&) { o.analyses = 500; }},
    {"-s", "--seed", "S", "random seed (default 1); the same seed and options give the same files",
     [](Options& o, const std::string& v) { o.seed = number<std::uint64_t>(v); }},
    {"-p", "--prefix", "P", "list prefix; data files are P001, P002, ... (default LA25)",
     [](Options& o, const std::string& v) { o.prefix = v; }},
    {"", "--data", "DIR", "folder of the reference tables (default: the project's tools/samplegen/data)",
     [](Options& o, const std::string& v) { o.dataDir = v; }},
    {"", "--kind", "K",
     "element (default): trace elements of glasses; upb: zircon U-Pb (91500, GJ-1, Plesovice);\n"
     "hf: zircon Hf (91500, GJ-1, Plesovice, Mud Tank); carbonate: carbonates against the NIST\n"
     "glasses, 43Ca and 44Ca; inclusion: melt inclusions in olivine, host and inclusion mixed;\n"
     "carbonate-upb: calcite U-Pb against a primary calcite, much common Pb, NIST 612;\n"
     "sr, pb, li, nd, os: isotope ratios bracketed by NIST SRM 987, NIST SRM 981, L-SVEC, JNdi-1, DROsS",
     [](Options& o, const std::string& v) {
       // Names must match exactly and are case-sensitive. Any other text throws, which leaves
       // o.kind as it was and reports a bad value.
       if (v == "element") o.kind = Kind::ElementContent;
       else if (v == "upb") o.kind = Kind::UPb;
       else if (v == "hf") o.kind = Kind::Hf;
       else if (v == "carbonate") o.kind = Kind::Carbonate;
       else if (v == "inclusion") o.kind = Kind::Inclusion;
       else if (v == "carbonate-upb") o.kind = Kind::CarbonateUPb;
       else if (v == "sr") o.kind = Kind::Sr;
       else if (v == "pb") o.kind = Kind::Pb;
       else if (v == "li") o.kind = Kind::Li;
       else if (v == "nd") o.kind = Kind::Nd;
       else if (v == "os") o.kind = Kind::Os;
       else throw std::invalid_argument(v);
     }},
    {"", "--layout", "L",
     "agilent (default): MassHunter <name>.D/<name>.csv; qtegra: Thermo iCAP Q <name>.csv\n"
     "(header lines, dwell-time row, trailing commas, CRLF); with --kind hf the multi-collectors,\n"
     "in volts, no gas blank: neptune: Neptune Plus <name>.exp (clock times, ratio columns,\n"
     "\"***\" summary lines; --kind sr too, with its gas blank); nu-plasma: Nu Plasma <name>.run\n"
     "(unlabelled collectors); element batches:\n"
     "x2: Thermo X Series II, one file <prefix>.csv for the batch; fin2: Thermo <name> RN.FIN2 under\n"
     "its header; msms: Agilent 8900 ICP-MS/MS (\"Mg24 -> 24\", \"Ti47 -> 113\", Lu on two channels)",
     [](Options& o, const std::string& v) {
       // The same exact-match rule as --kind. Whether a layout suits the chosen kind is not
       // checked here.
       if (v == "agilent") o.layout = Layout::Agilent;
       else if (v == "qtegra") o.layout = Layout::Qtegra;
       else if (v == "neptune") o.layout = Layout::Neptune;
       else if (v == "nu-plasma") o.layout = Layout::NuPlasma;
       else if (v == "x2") o.layout = Layout::ThermoX2;
       else if (v == "fin2") o.layout = Layout::Fin2;
       else if (v == "msms") o.layout = Layout::MsMs;
       else throw std::invalid_argument(v);
     }},
    {"", "--neptune-stat-column", "",
     "with --layout neptune: a statistics column \"Ratio 8 StdErr (abs)\" after the ratio columns, filled in\n"
     "the first six cycles only (a real LA-MC Sr export)",
     [](Options& o, const std::string&) { o.neptuneStatColumn = true; }},
    {"", "--header-encoding", "E",
     "ascii (default); utf8, latin1 or gbk: header lines with \"µ\" and/or Chinese text in that encoding",
     [](Options& o, const std::string& v) {
       // Only the four names listed in the help are accepted; anything else throws.
       if (v == "ascii") o.headerEncoding = HeaderEncoding::Ascii;
       else if (v == "utf8") o.headerEncoding = HeaderEncoding::Utf8;
       else if (v == "latin1") o.headerEncoding = HeaderEncoding::Latin1;
       else if (v == "gbk") o.headerEncoding = HeaderEncoding::Gbk;
       else throw std::invalid_argument(v);
     }},
    {"", "--closing-line", "C",
     "agilent: plain (default) \"Printed:<date>\"; indented: ten blanks before it, two blank lines\n"
     "above it and CRLF line ends (MassHunter today); commas: \"   Printed: 9/30/2015 1:33:25 PM,,,,\"\n"
     "(an Agilent 7700 batch); none: no closing line (other laboratories' software)",
     [](Options& o, const std::string& v) {
       // Maps the four names of the help onto ClosingLine; any other text throws.
       if (v == "plain") o.closingLine = ClosingLine::Plain;
       else if (v == "indented") o.closingLine = ClosingLine::Indented;
       else if (v == "commas") o.closingLine = ClosingLine::Commas;
       else if (v == "none") o.closingLine = ClosingLine::None;
       else throw std::invalid_argument(v);
     }},
    {"", "--pre-shot", "", "a 2-4 s pre-ablation shot 5-8 s into the acquisition, then gas blank again",
     [](Options& o, const std::string&) { o.preAblationShot = true; }},
    {"", "--late-shot", "",
     "a 2-3 s pre-ablation shot after 25-28 s of gas blank; the ablation follows 6-9 s later, on its washout tail",
     [](Options& o, const std::string&) { o.lateShot = true; }},
    {"", "--gas-blank", "S",
     "S seconds of gas blank before the ablation (e.g. 6 for zircon sessions); 0: none, the laser on\n"
     "before the first reading (element and U-Pb batches)",
     [](Options& o, const std::string& v) {
       // A gas blank may be any non-negative length in seconds, including fractions such as 6.5.
       const double s = number<double>(v);
       // The negated test also rejects NaN, since a comparison with NaN is false.
       if (!(s >= 0)) throw std::invalid_argument(v);
       // 0 in the options means "the kind's own length": no gas blank is a switch of its own.
       o.gasBlank = s;
       // An explicit 0 turns gas-blank-free acquisition on, while gasBlank itself stays 0, the
       // value that elsewhere means the kind's own length.
       o.withoutGasBlank = s == 0;
     }},
    {"", "--washout", "S", "S seconds acquired after the ablation; 0: the acquisition ends with the laser on",
     [](Options& o, const std::string& v) {
       // Written before it is checked; a bad value still ends parsing with an error.
       o.washout = number<double>(v);
       // Rejects negative values and NaN; 0 is allowed and means the acquisition ends with the
       // laser on.
       if (!(o.washout >= 0)) throw std::invalid_argument(v);
     }},
    {"", "--qc-at-start", "", "element batches: the QC glass three times at the session's start, never later",
     [](Options& o, const std::string&) { o.qcAtStart = true; }},
    {"", "--surface-pb", "", "upb: common Pb on every zircon's surface, ablated in the first second",
     [](Options& o, const std::string&) { o.surfacePb = true; }},
    {"", "--spikes", "", "a one-reading burst in the gas blank and one-reading spikes in the signal",
     [](Options& o, const std::string&) { o.spikes = true; }},
    {"", "--ablation", "S[:S2]", "ablation length in s, or drawn per analysis between S and S2 (e.g. 10:20)",
     [](Options& o, const std::string& v) {
       // "10:20" gives a = "10" and b = "20"; "12" gives b empty.
       const auto [a, b] = pairOf(v);
       o.ablationMin = number<double>(a);
       // With no second part the range collapses to one length, so "12" gives ablationMin =
       // ablationMax = 12.
       o.ablationMax = b.empty() ? o.ablationMin : number<double>(b);
       if (!(o.ablationMin > 0)) throw std::invalid_argument(v);  // 0 would mean "the kind's own length"
     }},
    {"", "--long", "A[:R]", "analysis A is acquired for R readings (default 100000)",
     [](Options& o, const std::string& v) {
       // "7:2000" means analysis 7 with 2000 readings; "7" alone leaves longReadings at whatever
       // Options already held.
       const auto [a, r] = pairOf(v);
       o.longAnalysis = number<int>(a);
       // Analyses are counted from 1 here, matching the P001 file numbering.
       if (o.longAnalysis < 1) throw std::invalid_argument(v);  // 0 would mean "none"
       // The reading count itself is not range-checked here.
       if (!r.empty()) o.longReadings = number<int>(r);
     }},
    {"", "--dead-channel", "CH[:A]", "the channel CH (as the files label it) reads 0: in every analysis, or in analysis A",
     [](Options& o, const std::string& v) {
       // "Sr88" kills the channel in every analysis; "Sr88:3" only in analysis 3.
       const auto [ch, a] = pairOf(v);
       // A channel label is required, so ":3" is rejected.
       if (ch.empty()) throw std::invalid_argument(v);
       o.deadChannel = ch;
       // Without A, deadChannelAnalysis keeps its prior value, which applies the dead channel to
       // every analysis per the help.
       if (!a.empty()) o.deadChannelAnalysis = number<int>(a);
       // An analysis number, when given, must be 1 or more.
       if (!a.empty() && o.deadChannelAnalysis < 1) throw std::invalid_argument(v);
     }},
    {"", "--flat-channel", "CH:A", "element batches: the channel CH of analysis A reads its gas blank through the ablation",
     [](Options& o, const std::string& v) {
       // Unlike --dead-channel, both parts are required: "Ti47:5" is accepted, "Ti47" is not.
       const auto [ch, a] = pairOf(v);
       if (ch.empty() || a.empty()) throw std::invalid_argument(v);
       o.flatChannel = ch;
       o.flatChannelAnalysis = number<int>(a);
       // Rejects analysis numbers below 1, including 0 and negatives.
       if (o.flatChannelAnalysis < 1) throw std::invalid_argument(v);
     }},
    {"", "--minus-before", "CH:A",
     "element batches: five readings of the channel CH of analysis A, in the middle of its ablation, written with a "
     "minus before them",
     [](Options& o, const std::string& v) {
       // "Mn55:4" makes five mid-ablation readings of Mn55 in analysis 4 be written with a leading
       // minus.
       const auto [ch, a] = pairOf(v);
       // Both the channel and the analysis must be present.
       if (ch.empty() || a.empty()) throw std::invalid_argument(v);
       o.minusChannel = ch;
       o.minusAnalysis = number<int>(a);
       if (o.minusAnalysis < 1) throw std::invalid_argument(v);
     }},
    {"", "--cut-into-rise", "A[:K]",
     "element batches: the file of analysis A begins with the K-th reading of its rise (default 1), its times\n"
     "from its first reading on",
     [](Options& o, const std::string& v) {
       // "3:4" starts analysis 3's file at the fourth reading of its rise; "3" leaves
       // cutIntoRiseReading at its prior value (1 per the help).
       const auto [a, k] = pairOf(v);
       o.cutIntoRiseAnalysis = number<int>(a);
       // The analysis must be 1 or more, because 0 means the option is off.
       if (o.cutIntoRiseAnalysis < 1) throw std::invalid_argument(v);  // 0 would mean "none"
       if (!k.empty()) o.cutIntoRiseReading = number<int>(k);
     }},
    {"", "--off-content", "EL:A:F", "element batches: analysis A holds the element EL at F times its material's content",
     [](Options& o, const std::string& v) {
       // "Ce:4:2.5" gives el = "Ce" and rest = "4:2.5".
       const auto [el, rest] = pairOf(v);
       // The second split gives a = "4" and f = "2.5", so analysis 4 holds 2.5 times the
       // material's Ce.
       const auto [a, f] = pairOf(rest);
       // All three fields must be present; "Ce:4" leaves f empty and is rejected.
       if (el.empty() || a.empty() || f.empty()) throw std::invalid_argument(v);
       o.offElement = el;
       o.offAnalysis = number<int>(a);
       o.offFactor = number<double>(f);
       // The factor must be strictly positive; 0, negatives and NaN are refused.
       if (o.offAnalysis < 1 || !(o.offFactor > 0)) throw std::invalid_argument(v);
     }},
    {"", "--bad-time", "A:KIND",
     "element batches (Agilent): the acquisition time of analysis A written as an accident writes it:\n"
     "missing (no Acquired line), month-first (03/12/2025 for 12 March), future (the year a century ahead),\n"
     "same (the time of the analysis before it) or us-clock (3/12/2025 10:30:44 AM)",
     [](Options& o, const std::string& v) {
       // "3:future" selects analysis 3 and the Future kind of bad time.
       const auto [a, kind] = pairOf(v);
       o.badTimeAnalysis = number<int>(a);
       // The analysis number is checked before the kind, so "0:missing" fails on the number.
       if (o.badTimeAnalysis < 1) throw std::invalid_argument(v);
       // An empty or unknown kind falls through to the final else and throws; the analysis number
       // has already been written.
       if (kind == "missing") o.badTime = Options::BadTime::Missing;
       else if (kind == "month-first") o.badTime = Options::BadTime::MonthFirst;
       else if (kind == "future") o.badTime = Options::BadTime::Future;
       else if (kind == "same") o.badTime = Options::BadTime::SameAsBefore;
       else if (kind == "us-clock") o.badTime = Options::BadTime::UsClock;
       else throw std::invalid_argument(v);
     }},
    {"", "--qc-block", "",
     "upb: a real zircon day: the zircons 115 to 50 minutes before a QC block of 14 minutes closing the\n"
     "session, NIST SRM 610 (the QC) at every other of its nine spots, 91500 between; the drift along the clock",
     [](Options& o, const std::string&) { o.qcBlock = true; }},
    {"", "--glass-spots", "N", "upb: the batch opens with N short (5-6.5 s) NIST SRM 610 spots",
     [](Options& o, const std::string& v) { o.glassSpots = number<int>(v); }},
    {"", "--glass-qc", "",
     "upb: NIST SRM 610 as the QC of the element contents, a 45-s spot opening the session and one closing it,\n"
     "238U at 1e5 cps falling fivefold as the pit deepens",
     [](Options& o, const std::string&) { o.glassQC = true; }},
    {"", "--qc-few-counts", "CH", "with --glass-qc: the QC's channel CH (as the files label it) at a few counts a reading",
     [](Options& o, const std::string& v) {
       // The value is required.
       if (v.empty()) throw std::invalid_argument(v);
       // Stored as the label text; it is not checked against the method's channels here.
       o.fewCountsChannel = v;
     }},
    {"", "--pause", "MIN",
     "element batches: the QC glass twice after the first two calibrants and twice before the last two,\n"
     "that closing group MIN minutes after the analyses before it; the sensitivity drifts along the clock",
     [](Options& o, const std::string& v) {
       // Minutes may be fractional, such as 7.5.
       o.pauseMinutes = number<double>(v);
       // The pause must be strictly positive; 0 and NaN are refused.
       if (!(o.pauseMinutes > 0)) throw std::invalid_argument(v);
     }},
    {"", "--zircon-channel", "CH", "upb: the method measures CH too (Si29, Zr90 or Zr91), the zircons' internal standard",
     [](Options& o, const std::string& v) { o.zirconChannel = v; }},
    {"", "--without-standard", "", "sr, pb, li, nd, os: no analysis of the isotope standard in the batch",
     [](Options& o, const std::string&) { o.withoutIsotopeStandard = true; }},
    {"", "--reading", "S", "S seconds from one reading to the next (e.g. 0.5; dwells grow with it)",
     [](Options& o, const std::string& v) {
       // Seconds per reading, such as 0.5; the help says dwells grow with it.
       o.reading = number<double>(v);
       // Strictly positive, since 0 stands for the kind's own sweep.
       if (!(o.reading > 0)) throw std::invalid_argument(v);  // 0 would mean "the kind's own sweep"
     }},
    {"", "--channel-spike", "", "within each ablation, one reading of the strongest channel at twice its level",
     [](Options& o, const std::string&) { o.channelSpike = true; }},
    {"", "--onset-peak", "F", "ablations open at up to F times their level, falling back within a few seconds",
     [](Options& o, const std::string& v) {
       // A factor of the ablation's level.
       o.onsetPeak = number<double>(v);
       // 1 or more; a factor of exactly 1 adds no peak.
       if (!(o.onsetPeak >= 1)) throw std::invalid_argument(v);
     }},
    {"", "--drill-through", "", "hf: every third spot drills through its grain, the signal falling to nothing",
     [](Options& o, const std::string&) { o.drillThrough = true; }},
    {"", "--drill-through-at", "R[,R2...]",
     "hf: the drilled-through spots reach the mount at reading R, the next at R2, ... in turn",
     [](Options& o, const std::string& v) {
       // Giving reading numbers also switches drill-through on, so --drill-through is not needed
       // as well.
       o.drillThrough = true;
       // Clears the list first, so a repeated option replaces the earlier list instead of
       // extending it.
       o.drillThroughAt.clear();
       std::size_t from = 0;
       // Walks comma-separated fields. For "40,55": from 0 finds the comma at 2 and takes "40",
       // from 3 finds no comma (npos clamped to 5) and takes "55", then from 6 exceeds the size
       // and the loop stops.
       while (from <= v.size()) {
         // Clamping npos to v.size() makes the last field run to the end of the text.
         const std::size_t comma = std::min(v.find(',', from), v.size());
         // An empty field fails in number<int>, so "", "40," and "40,,55" are all rejected.
         o.drillThroughAt.push_back(number<int>(v.substr(from, comma - from)));
         from = comma + 1;
       }
     }},
    {"", "--yb-zoning", "F",
     "hf: the drilled spots' grains zoned in Yb, their 176Yb/177Hf growing F times over the 3 s to the drill-through",
     [](Options& o, const std::string& v) { o.ybZoning = number<double>(v); }},
    {"", "--drill-fall", "S", "hf: the drilled-through grains thin out over S seconds (default drawn from 7 to 11 s)",
     [](Options& o, const std::string& v) {
       // Seconds over which a drilled-through grain thins out.
       o.drillFall = number<double>(v);
       // Strictly positive; 0 means the length is drawn at random.
       if (!(o.drillFall > 0)) throw std::invalid_argument(v);  // 0 would mean "drawn"
     }},
    {"", "--early-yb-zoning", "F",
     "hf: every grain richer in Yb at its surface, its 176Yb/177Hf F times the grain's when the ablation\n"
     "begins, falling to it over the first 3.7 s",
     [](Options& o, const std::string& v) { o.earlyYbZoning = number<double>(v); }},
    {"", "--load-bias", "D",
     "hf: the mass bias follows the signal's load, beta lower by D where the signal stands at none of its level",
     [](Options& o, const std::string& v) { o.loadBias = number<double>(v); }},
    {"", "--washout-tail", "",
     "the laser's start and stop arrive spread by the transport, the cell washes out fast, then a slow tail",
     [](Options& o, const std::string&) { o.washoutTail = true; }},
    {"", "--glass-only", "",
     "element: NIST glasses only (SRM 610 calibrant, SRM 612 QC, SRM 614), by a method without 23Na and 29Si",
     [](Options& o, const std::string&) { o.glassOnly = true; }},
    {"", "--heterogeneous", "", "element, carbonate: each unknown's trace elements change with depth",
     [](Options& o, const std::string&) { o.heterogeneous = true; }},
    {"", "--common-pb", "PCT",
     "upb: every second spot of each unknown zircon carries common Pb (Stacey-Kramers at its age), f206 up to PCT %",
     [](Options& o, const std::string& v) { o.commonPbPercent = number<double>(v); }},
};

}  // namespace

// Gives other code the same table that the parser and usageText use.
const std::vector<CommandOption>& commandOptions() { return kOptions; }

std::string usageText() {
  // The help column: option heads shorter than 28 characters are padded up to it.
  const std::size_t column = 28;
  const auto row = [&](const std::string& shortName, const std::string& longName, const std::string& valueName,
                       std::string help) {
    // A missing short name is replaced by four blanks, the width of "-o, ", so the long names line
    // up.
    std::string head = "  " + (shortName.empty() ? std::string("    ") : shortName + ", ") + longName;
    if (!valueName.empty()) head += " " + valueName;
    // "  -o, --out DIR" is 15 characters and gets 13 blanks. A head of 28 or more, such as
    // "--drill-through-at R[,R2...]" at 35, gets just two blanks and overruns the column.
    head += head.size() < column ? std::string(column - head.size(), ' ') : "  ";
    // After each '\n', 28 blanks are inserted so continuation lines start in the help column. The
    // search resumes at p + 1, and the inserted blanks hold no newline.
    for (std::size_t p = help.find('\n'); p != std::string::npos; p = help.find('\n', p + 1))
      help.insert(p + 1, std::string(column, ' '));
    return head + help + "\n";
  };
  std::string out = "usage: peltrix-samplegen [options]\n";
  for (const auto& opt : kOptions) out += row(opt.shortName, opt.longName, opt.valueName, opt.help);
  // -h is not in the table, because parseCommandLine handles it itself; it gets its own row here.
  out += row("-h", "--help", "", "this text");
  return out;
}

// Applies the arguments in order onto opts as the caller passed them in. It returns "" on success
// or when help is requested, and otherwise an error message; parsing stops at the first error.
std::string parseCommandLine(const std::vector<std::string>& args, Options& opts, bool& help) {
  // Reset first, so a true value always means -h or --help was seen in this call.
  help = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Stops at once: arguments before -h have already been applied, and those after it are never
    // looked at.
    if (a == "-h" || a == "--help") {
      help = true;
      return "";
    }
    // A linear search over the whole table by exact text.
    const CommandOption* opt = nullptr;
    for (const auto& o : kOptions)
      if (a == o.longName || (*o.shortName && a == o.shortName)) opt = &o;
    // Nothing matches "--out=DIR" or combined short flags; every option and value is its own
    // argument.
    if (!opt) return "unknown option " + a;
    std::string value;
    // A non-empty value name means the option takes the next argument.
    if (*opt->valueName) {
      // An option that needs a value, placed last, fails here before apply runs.
      if (i + 1 >= args.size()) return a + " needs a value (" + opt->valueName + ")";
      // The next argument is taken as given, even if it looks like an option: "--seed -n" passes
      // "-n" to number and fails.
      value = args[++i];
    }
    try {
      // Any std::exception from the row's function counts as a bad value, including those thrown
      // by number and by the name lookups.
      opt->apply(opts, value);
    } catch (const std::exception&) {
      // The message echoes the raw value; for a switch that value is empty.
      return "bad value for " + a + ": " + value;
    }
  }
  // Reached when every argument was applied without error and no help was asked for.
  return "";
}

}  // namespace peltrix::samplegen
