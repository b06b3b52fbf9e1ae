// The isotope systems that correct an isobaric interference (Rb-Sr, Re-Os,
// Sm-Nd, Lu-Hf): one scheme run over a table per system. A table names the
// channels to look up, the stops, the monitor columns and, in writing order,
// every label, formula and "Information" cell of the block.
//
// Shape of every block: background-subtracted copies of the channels, the
// mass-bias coefficient f of the analyte and of the interfering element by
// the exponential law f = log(R_ref / R_meas) / log(m_upper / m_lower), the f
// in use (WriteFractFactorColumns), the interference terms, the corrected
// analyte isotope and the mass-bias-corrected ratios R = R_meas * (m_u/m_l)^f.
//
// A formula of a table is made when it is written (Formula: the block gives
// the addresses of its channels and columns); the reference ratios and mass
// ratios it takes are texts of numbers, put in as pieces of its template.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_sheets.h"
#include "analysis/isotope_columns.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/isotope_init.h"

namespace peltrix::analysis::iso {

namespace {

using frame::CellId;
using frame::fx;

// The interfering element's ratio on the analyte's mass: the interference
// material's calibrated ratio when the method is "CR" and one stands, else the
// template's reference ratio `fallback`.
std::string interferenceChoice(const std::string& fallback) {
  return detail::interferenceRatioFormula(frame::quotedRef(CellId::InterfRatio), fallback);
}

// One step of a block, run in table order.
struct Op {
  enum Kind {
    Stop,          // groups: stop with `text` when every label of any group is missing
    StopEach,      // groups: stop with `text` ({iso} = the missing label) for the first missing label
    Monitor,       // IsoMonitorCol(row) = column of label `text`
    CopyBg,        // label copy and background-subtracted copies
    Label,         // row H + row of column `col`: the text
    Cell,          // row H + row of column `col`: the formula
    Readings,      // reading rows of column `col`: the formula, when every channel of `needs` was measured
    Info,          // "Information" cell `cell`: the text
    FractFactor,   // WriteFractFactorColumns
    PairChoice,    // the interfering element's f from the first pair measured (column `col`, monitor `row`)
    DoublyCharged  // the doubly-charged rewrite of the copies
  };
  Kind kind;
  BlockColumn col{};
  int row = 0;
  std::string text{};
  Formula formula{};
  std::vector<std::vector<std::string>> groups{};
  CellId cell{};
  std::vector<std::string> needs{};
};

Op stopIfAllMissing(std::string text, std::vector<std::vector<std::string>> groups) {
  return {.kind = Op::Stop, .text = std::move(text), .groups = std::move(groups)};
}
Op stopAtFirstMissing(std::string text, std::vector<std::vector<std::string>> groups) {
  return {.kind = Op::StopEach, .text = std::move(text), .groups = std::move(groups)};
}
Op monitor(int k, std::string isotope) { return {.kind = Op::Monitor, .row = k, .text = std::move(isotope)}; }
Op copyBackground() { return {.kind = Op::CopyBg}; }
Op label(BlockColumn c, int row, std::string text) {
  return {.kind = Op::Label, .col = c, .row = row, .text = std::move(text)};
}
Op cell(BlockColumn c, int row, Formula f) { return {.kind = Op::Cell, .col = c, .row = row, .formula = std::move(f)}; }
Op readings(BlockColumn c, Formula f, std::vector<std::string> needs = {}) {
  return {.kind = Op::Readings, .col = c, .formula = std::move(f), .needs = std::move(needs)};
}
Op information(CellId id, std::string text) { return {.kind = Op::Info, .text = std::move(text), .cell = id}; }
Op fractFactor() { return {.kind = Op::FractFactor}; }
Op pairChoice(BlockColumn c, int k) { return {.kind = Op::PairChoice, .col = c, .row = k}; }
Op doublyCharged() { return {.kind = Op::DoublyCharged}; }

// A pair of isotopes of the interfering element that can give its f: the
// isotopes, the ratio's name, and the texts of its reference ratio and mass ratio.
struct Pair {
  std::string upper, lower, name, ref, mass;
};

// Isobars of doubly-charged ions on a channel: monitor and abundance factor text.
struct DoublyCharged {
  std::string target;
  std::vector<std::pair<std::string, std::string>> terms;
};

struct System {
  std::vector<std::string> isotopes;
  std::vector<Op> ops;
  std::vector<Pair> pairs = {};
  std::string noPairMessage = {};
  std::vector<DoublyCharged> doublyCharged = {};
};

std::string dbl(double v) { return numberText(v); }
std::string sgl(float v) { return singleText(v); }

// ---- shared formulas of the scheme ------------------------------------------------

const std::string kEmpty = "\"\"";

// f of a ratio of two background-subtracted channels; `bad` for a product <= 0.
Formula fFormula(std::string up, std::string low, std::string ref, std::string mass, std::string bad) {
  return [=](const Block& b) {
    return fx("=IF({}*{}<=0,{},LOG({}/({}/{}))/LOG({}))", b.net(up), b.net(low), bad, ref, b.net(up), b.net(low),
              mass);
  };
}

// Interference on the analyte isotope from a monitor, true -> measured with the
// interfering element's f in use (divided by the mass ratio raised to f).
Formula interferenceTerm(std::string mon, std::string ref, std::string mass) {
  return [=](const Block& b) {
    const std::string term = fx("{}*{}/({}^{})", b.net(mon), ref, mass, b.at(interference(7)));
    return fx("=IF(ISERROR({})=true,\"\",{})", term, term);
  };
}

// The interfering element's signal on the analyte's mass from its monitor and
// the ratio chosen in row H-2, with the interfering element's f in use.
Formula interferenceSignal(std::string mon, std::string mass) {
  return [=](const Block& b) {
    return fx("={}*{}/({}^{})", b.net(mon), b.aboveHeader(2), mass, b.at(interference(7)));
  };
}

// Mass-bias-corrected ratio: tests the first and then the second input for the
// empty text, then (num / den) * mass ^ f; each input and f an address of the
// reading's row.
using Address = std::function<std::string(const Block&)>;
Address net(std::string isotope) {
  return [=](const Block& b) { return b.net(isotope); };
}
Address at(BlockColumn c) {
  return [=](const Block& b) { return b.at(c); };
}
Formula ratio(Address test1, Address test2, Address num, Address den, std::string mass, BlockColumn ff) {
  return [=](const Block& b) {
    return fx("=IF({}=\"\",\"\",IF({}=\"\",\"\",({}/{})*{}^{}))", test1(b), test2(b), num(b), den(b), mass, b.at(ff));
  };
}

// The analyte corrected for its interferences `terms` (each subtracted) while
// row H-1 is empty, else as measured.
Formula corrected(std::string analyte, std::vector<Address> terms) {
  return [=](const Block& b) {
    std::string less;
    for (const Address& t : terms) less += "-" + t(b);
    return fx("=IF({}=\"\",{}{},{})", b.aboveHeader(1), b.net(analyte), less, b.net(analyte));
  };
}
Address colOffset(int k) {
  return [=](const Block&) { return frame::colOffsetR1C1(k); };
}

// f of the interfering element by its ratio of two isotopes, the upper one's
// signal taken as measured ("M" in row H-1 of column K+7) or as the block's
// calibrated column K+2 gives it.
Formula interferingF(std::string mixed, std::string lower, std::string ref, std::string mass) {
  return [=](const Block& b) {
    return fx("=LOG({}/(IF({}=\"M\",{},{})/{}))/LOG({})", ref, b.aboveHeader(1, interference(7)), b.net(mixed),
              b.at(interference(2)), b.net(lower), mass);
  };
}

// The measured ratio of the interfering element inside the integration window
// and the expected analyte signal on the shared mass (Sr and Os blocks). The
// reference ratio of the interference material stands in row H-1 of column K+8
// and is read there (also when the header row lies more than one row above the
// first reading).
std::vector<Op> calibrationColumns(const std::string& calLabel, const std::string& signalLabel, std::string mixed,
                                   std::string base, std::string monitorIsotope, std::string mBase,
                                   std::string mInterf) {
  return {
      label(interference(8), 0, calLabel),
      cell(interference(8), -1, [](const Block&) { return "=" + frame::quotedRef(CellId::InterfRefValue); }),
      readings(interference(8),
               [=](const Block& b) {
                 const std::string expected =
                     fx("{}*{}/({}^{})", b.net(base), b.aboveHeader(1), mBase, b.at(interference(6)));
                 return fx("=IF({}<>\"Int\",\"\",({}-{})/{}*({}^{}))", b.at(afterData(8)), b.net(mixed), expected,
                           b.net(monitorIsotope), mInterf, b.at(interference(7)));
               }),
      cell(interference(8), -2,
           [](const Block& b) {
             constexpr int flags = frame::analysis_sheet_columns::kSignalFlag;
             const std::string intervals = b.readingRows(b.column(afterData(8)));
             return fx("=SUMIF({},3,{})/COUNTIF({},\"INT\")", b.readingRows(flags), b.ownReadingRows(), intervals);
           }),
      label(interference(2), 0, signalLabel),
      readings(interference(2),
               [=](const Block& b) {
                 return fx("={}-{}* {}/({}^{})", b.net(mixed), b.net(base), b.aboveHeader(1, interference(8)), mBase,
                           b.at(interference(6)));
               }),
  };
}

// The labels the system's facts give (frame/isotope_init.h): ratio column k
// (from 0) in its order, the interference of isobar k (from 1) on the
// analyte's isotope ("87Rb(On87Sr)") and the corrected analyte ("87Sr_Cor").
const frame::InterferenceSystem& facts(peltrix::ProDataType type) { return *frame::interferenceSystem(type); }
std::string ratioLabel(const frame::InterferenceSystem& f, std::size_t k) { return std::string(f.ratioColumns[k]); }
std::string onAnalyte(const frame::InterferenceSystem& f, std::size_t k) {
  return std::string(f.isobars[k]) + "(On" + std::string(f.isobars[0]) + ")";
}
std::string correctedLabel(const frame::InterferenceSystem& f) { return std::string(f.isobars[0]) + "_Cor"; }
std::string analyte(const frame::InterferenceSystem& f) { return std::string(f.isobars[0]); }

std::vector<Op> concat(std::vector<std::vector<Op>> parts) {
  std::vector<Op> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// ---- Lu-Hf ------------------------------------------------------------------------

System hafnium(const IsotopeReferences& ref) {
  const frame::InterferenceSystem& f = facts(ProDataType::HfIsoRatio);
  System s;
  s.isotopes = {"176Hf", "177Hf", "179Hf", "175Lu", "173Yb", "172Yb", "171Yb"};
  const std::string hf179Hf177 = dbl(ref.hf179Hf177), lu176Lu175 = dbl(ref.lu176Lu175),
                    yb176Yb173 = dbl(ref.yb176Yb173);
  const std::string m179m177 = sgl(kMass179Hf177Hf), m176Yb173Yb = sgl(kMass176Yb173Yb),
                    m176Lu175Lu = sgl(kMass176Lu175Lu);
  s.ops = {
      stopIfAllMissing("Yb171, Yb173 or Lu175  was not measured, which is necessary for correcting mass "
                       "discrimination of Hf isotopes.",
                       {{"171Yb", "173Yb"}, {"175Lu"}}),
      stopAtFirstMissing(
          "{iso} was not measured, which is necessary for calculating the interference-corrected Hf isotope ratios.",
          {{"176Hf"}, {"177Hf"}, {"179Hf"}, {"173Yb"}}),
      monitor(1, "179Hf"),
      monitor(3, "175Lu"),
      copyBackground(),
      label(afterData(5), -1, "Mass discrimination coefficient (f)"),
      label(afterData(5), 0, "179Hf/177Hf"),
      readings(afterData(5), fFormula("179Hf", "177Hf", hf179Hf177, m179m177, kEmpty)),
      pairChoice(afterData(6), 2),
      fractFactor(),
      label(afterCopies(5), 0, onAnalyte(f, 1)),
      readings(afterCopies(5), interferenceTerm("173Yb", yb176Yb173, m176Yb173Yb)),
      label(afterCopies(6), 0, onAnalyte(f, 2)),
      readings(afterCopies(6), interferenceTerm("175Lu", lu176Lu175, m176Lu175Lu)),
      label(interference(3), 0, correctedLabel(f)),
      readings(interference(3), corrected(analyte(f), {colOffset(-3), colOffset(-2)})),
      label(afterChannels(5), 0, ratioLabel(f, 0)),
      readings(afterChannels(5), ratio(net("177Hf"), at(interference(3)), at(interference(3)), net("177Hf"),
                                       sgl(0.9943382f), interference(6))),
      label(afterChannels(6), 0, ratioLabel(f, 1)),
      readings(afterChannels(6), ratio(net("177Hf"), at(afterCopies(6)), at(afterCopies(6)), net("177Hf"),
                                       sgl(0.9943454f), interference(7))),
      label(afterChannels(7), 0, ratioLabel(f, 2)),
      readings(afterChannels(7), ratio(net("177Hf"), at(afterCopies(5)), at(afterCopies(5)), net("177Hf"),
                                       sgl(0.99434555f), interference(7))),
  };
  s.pairs = {{"173Yb", "171Yb", "173Yb/171Yb", dbl(ref.yb173Yb171), sgl(1.0117108f)},
             {"172Yb", "171Yb", "172Yb/171Yb", dbl(ref.yb172Yb171), sgl(1.0058507f)},
             {"173Yb", "172Yb", "173Yb/172Yb", sgl(ref.yb173Yb172), sgl(1.005826f)}};
  s.noPairMessage =
      "At least two isotopes of Yb must be measured, which is necessary for correcting mass discrimination of Hf "
      "isotopes.";
  return s;
}

// ---- Rb-Sr ------------------------------------------------------------------------

System strontium(const IsotopeReferences& ref) {
  const frame::InterferenceSystem& f = facts(ProDataType::SrIsoRatio);
  System s;
  s.isotopes = {"84Sr", "85Rb", "86Sr", "87Sr", "88Sr", "167Er++", "173Yb++"};
  const std::string sr88Sr86 = sgl(ref.sr88Sr86), rb87Rb85 = dbl(ref.rb87Rb85);
  const std::string m88m86 = sgl(1.023238f), m87m85 = sgl(1.023523f), m87m86 = sgl(1.011636f);
  s.ops = concat({
      {
          stopIfAllMissing(
              "Sr88  was not measured, which is necessary for correcting mass discrimination of Sr isotopes.",
              {{"88Sr"}}),
          stopAtFirstMissing("{iso} was not measured, which is necessary for calculating the interference-corrected "
                             "Sr isotope ratios.",
                             {{"84Sr"}, {"85Rb"}, {"86Sr"}, {"87Sr"}}),
          monitor(1, "85Rb"),
          monitor(2, "86Sr"),
          copyBackground(),
          label(afterData(5), -1, "Mass discrimination Factor (FF)"),
          information(CellId::FFRatio1Name, "88Sr/86Sr"),
          label(afterData(5), 0, "88Sr/86Sr"),
          readings(afterData(5), fFormula("88Sr", "86Sr", sr88Sr86, m88m86, kEmpty)),
          information(CellId::FFRatio2Name, "87Rb/85Rb"),
          label(afterData(6), 0, "87Rb/85Rb"),
          readings(afterData(6), interferingF("87Sr", "85Rb", rb87Rb85, m87m85)),
          fractFactor(),
      },
      calibrationColumns("87Rb85Rb_Cal", "87Rb_Cal", "87Sr", "86Sr", "85Rb", m87m86, m87m85),
      {
          label(interference(1), 0, onAnalyte(f, 1)),
          cell(interference(1), -2, [=](const Block&) { return interferenceChoice(rb87Rb85); }),
          readings(interference(1), interferenceSignal("85Rb", m87m85)),
          label(interference(3), 0, correctedLabel(f)),
          readings(interference(3), corrected(analyte(f), {at(interference(1))})),
          label(afterChannels(5), 0, ratioLabel(f, 0)),
          readings(afterChannels(5), ratio(net("86Sr"), at(interference(3)), at(interference(3)), net("86Sr"), m87m86,
                                           interference(6))),
          label(afterChannels(6), 0, ratioLabel(f, 1)),
          readings(afterChannels(6),
                   ratio(net("84Sr"), net("86Sr"), net("84Sr"), net("86Sr"), sgl(0.9767681f), interference(6))),
          label(afterChannels(7), 0, ratioLabel(f, 2)),
          readings(afterChannels(7),
                   ratio(net("85Rb"), net("86Sr"), net("85Rb"), net("86Sr"), sgl(0.9883893f), interference(6))),
          doublyCharged(),
      },
  });
  s.doublyCharged = {
      {"84Sr", {{"167Er++", "* 0.26978 / 0.22869"}}},
      {"85Rb", {{"167Er++", "* 0.1491 / 0.22869"}, {"173Yb++", "* 0.02982 / 0.16103"}}},
      {"86Sr", {{"173Yb++", "* 0.2168 / 0.16103"}}},
      {"87Sr", {{"173Yb++", "* 0.32026 / 0.16103"}}},
  };
  return s;
}

// ---- Re-Os ------------------------------------------------------------------------

System osmium(const IsotopeReferences& ref) {
  const frame::InterferenceSystem& f = facts(ProDataType::OsIsoRatio);
  System s;
  s.isotopes = {"185Re", "187Os", "188Os", "189Os"};
  const std::string os189Os188 = dbl(ref.os189Os188), re187Re185 = dbl(ref.re187Re185);
  const std::string m189m188 = sgl(1.0053327f), m187m185 = sgl(1.0108286f), m187m188 = sgl(0.99467909f);
  s.ops = concat({
      {
          stopIfAllMissing(
              "Re185  was not measured, which is necessary for correcting mass discrimination of Os isotopes.",
              {{"185Re"}}),
          stopAtFirstMissing("{iso} was not measured, which is necessary for calculating the interference-corrected "
                             "Os isotope ratios.",
                             {{"188Os"}, {"189Os"}}),
          monitor(1, "189Os"),
          monitor(2, "185Re"),
          copyBackground(),
          label(afterData(5), -1, "Mass discrimination coefficient (f)"),
          information(CellId::FFRatio1Name, "189Os/188Os"),
          label(afterData(5), 0, "189Os/188Os"),
          readings(afterData(5),
                   [=](const Block& b) {
                     return fx("=IF({}*{}<=0,\"\",LOG({}/({}/{}))/LOG({}))", b.net("188Os"), b.net("189Os"),
                               os189Os188, b.net("189Os"), b.net("188Os"), m189m188);
                   }),
          stopIfAllMissing("Os187 was not measured, which is necessary for correcting the 187Re interference and "
                           "mass discrimination of Os isotopes.",
                           {{"187Os"}}),
          label(afterData(6), 0, "187Re(+Os)/185Re"),
          readings(afterData(6), interferingF("187Os", "185Re", re187Re185, m187m185)),
          information(CellId::FFRatio2Name, "187Re/185Re"),
          fractFactor(),
      },
      calibrationColumns("187Re185Re_Cal", "187Re_Cal", "187Os", "188Os", "185Re", m187m188, m187m185),
      {
          cell(interference(1), -2, [=](const Block&) { return interferenceChoice(re187Re185); }),
          label(interference(1), 0, onAnalyte(f, 1)),
          readings(interference(1), interferenceSignal("185Re", m187m185)),
          label(interference(3), 0, correctedLabel(f)),
          readings(interference(3), corrected(analyte(f), {at(interference(1))})),
          label(afterChannels(5), 0, ratioLabel(f, 0)),
          readings(afterChannels(5), ratio(net("188Os"), at(interference(3)), at(interference(3)), net("188Os"),
                                           m187m188, interference(6))),
          label(afterChannels(6), 0, ratioLabel(f, 1)),
          readings(afterChannels(6),
                   [](const Block& b) {
                     const std::string os = b.at(interference(3)), re = b.at(interference(1));
                     return fx("=IF({}=\"\",\"\",IF({}=0,\"\",({}/{})))", os, re, re, os);
                   }),
      },
  });
  return s;
}

// ---- Sm-Nd ------------------------------------------------------------------------

// Passes of the fixed-point estimate of the Nd f in the self-referring mode.
constexpr int kNdPasses = 16;

// The Nd f of a reading, formed from the background-subtracted 146Nd and the
// 144Nd less the 144Sm that the Sm f in use predicts. The Sm f in use is taken
// as the factor columns give it, but without reading them row by row: in mode
// "CR" with the reading's own or the mean Nd f (methods 0 and 1) the Sm f is
// the Nd f itself, and the reading's f is solved as the fixed point
// f = log(R_ref * (144Nd - 144Sm(f)) / 146Nd) / log(m146/m144), iterated from
// the uncorrected 144Nd. So the column never refers back to itself through
// "144Nd_Cor", "144Sm(On144Nd)" and the factor columns.
Formula ndFormula(std::string nd146Nd144, std::string sm144Sm149, std::string m146m144, std::string m149m144) {
  return [=](const Block& b) {
    const std::string nd144 = b.net("144Nd"), nd146 = b.net("146Nd");
    // The 144Sm of a reading by the Sm f `f`.
    const auto sm144 = [&](const std::string& f) {
      return fx("{}*{}*({}^({}))", b.net("149Sm"), sm144Sm149, m149m144, f);
    };
    // The Nd f of a reading by the 144Nd `nd`.
    const auto fOf = [&](const std::string& nd) {
      return fx("LOG({}/({}/{}))/LOG({})", nd146Nd144, nd146, nd, m146m144);
    };
    std::string x = fOf(nd144);
    for (int i = 0; i < kNdPasses; ++i) x = fOf(fx("({}-{})", nd144, sm144(x)));
    // A reading without both Nd signals skips the estimate (its f is the empty
    // text by the guard below). A supplied factor that is no number is replaced
    // as the factor columns replace it: the Nd factor by the reading's own, the
    // Sm factor by the Nd factor in use.
    const std::string ndMethod = b.aboveHeader(1, interference(6)), ndSupplied = b.aboveHeader(2, interference(6));
    const std::string smMode = b.aboveHeader(1, interference(7)), smSupplied = b.aboveHeader(2, interference(7));
    const std::string smAsNd = fx("IF(AND({}<>0,{}<>1,ISNUMBER({})),{},IF({}*{}<=0,0,{}))", ndMethod, ndMethod,
                                  ndSupplied, ndSupplied, nd146, nd144, x);
    const std::string smUsed = fx("IF({}=0,{},IF(AND({}<>\"CR\",ISNUMBER({})),{},{}))", smMode, b.at(afterData(6)),
                                  smMode, smSupplied, smSupplied, smAsNd);
    const std::string corrected144 =
        fx("IF({}=\"\",{}-{},{})", b.aboveHeader(1, interference(3)), nd144, sm144(smUsed), nd144);
    return fx("=IF({}*{}<=0,\"\",{})", nd146, corrected144, fOf(corrected144));
  };
}

System neodymium(const IsotopeReferences& ref) {
  const frame::InterferenceSystem& f = facts(ProDataType::NdIsoRatio);
  System s;
  s.isotopes = {"142Nd", "143Nd", "144Nd", "145Nd", "146Nd", "147Sm", "148Sm", "149Sm", "150Nd"};
  const std::string nd146Nd144 = dbl(ref.nd146Nd144), sm147Sm149 = sgl(ref.sm147Sm149),
                    sm144Sm149 = dbl(ref.sm144Sm149);
  const std::string m146m144 = sgl(1.0139186f), m149m144 = sgl(1.0347794f);
  s.ops = {
      stopIfAllMissing(
          "Nd143 or Nd144 was not measured, which is necessary for correcting mass discrimination of Nd isotopes.",
          {{"143Nd"}, {"144Nd"}}),
      stopAtFirstMissing(
          "{iso} was not measured, which is necessary for calculating the interference-corrected Nd isotope ratios.",
          {{"145Nd"}, {"146Nd"}}),
      monitor(1, "146Nd"),
      monitor(2, "147Sm"),
      copyBackground(),
      label(afterData(5), -1, "Mass discrimination coefficient (f)"),
      label(afterData(5), 0, "146Nd/144Nd"),
      // The Nd f takes the 144Sm from 149Sm: without 149Sm the next stop ends the
      // run, and no formula names a column that is not there.
      readings(afterData(5), ndFormula(nd146Nd144, sm144Sm149, m146m144, m149m144), {"149Sm"}),
      stopIfAllMissing(
          "At least two isotopes of Sm must be measured, which is necessary for correcting mass discrimination.",
          {{"147Sm"}, {"149Sm"}}),
      label(afterData(6), 0, "147Sm/149Sm"),
      readings(afterData(6), fFormula("147Sm", "149Sm", sm147Sm149, sgl(0.9865544f), "0")),
      information(CellId::FFRatio2Name, "147Sm/149Sm"),
      fractFactor(),
      label(afterCopies(5), 0, onAnalyte(f, 1)),
      readings(afterCopies(5),
               [=](const Block& b) {
                 const std::string sm144 = fx("{}*{}*({}^{})", b.net("149Sm"), sm144Sm149, m149m144,
                                              b.at(interference(7)));
                 return fx("=IF(ISERROR({})=true,\"\",{})", sm144, sm144);
               }),
      label(interference(3), 0, correctedLabel(f)),
      readings(interference(3), corrected(analyte(f), {colOffset(-3)})),
      label(afterChannels(5), 0, ratioLabel(f, 0)),
      readings(afterChannels(5), ratio(net("143Nd"), at(interference(3)), net("143Nd"), at(interference(3)),
                                       sgl(0.99304926f), interference(6))),
      label(afterChannels(6), 0, ratioLabel(f, 1)),
      readings(afterChannels(6), ratio(net("147Sm"), at(interference(3)), net("147Sm"), at(interference(3)),
                                       sgl(1.0208797f), interference(6))),
      label(afterChannels(7), 0, ratioLabel(f, 2)),
      readings(afterChannels(7), ratio(net("145Nd"), at(interference(3)), net("145Nd"), at(interference(3)),
                                       sgl(1.006966f), interference(6))),
  };
  return s;
}

// ---- the scheme -------------------------------------------------------------------

// A cell of "Information"; a workbook without that sheet (a template built on
// its own) gets nothing.
void writeInformation(Block& b, CellId id, const std::string& text) {
  sheet::Sheet* info = b.inputs().book ? b.inputs().book->sheet("Information") : nullptr;
  if (info) frame::writeCell(*info, id, sheet::Value(text));
}

void runPairChoice(Block& b, const System& s, const Op& op) {
  const int c = b.column(op.col);
  for (const Pair& p : s.pairs) {
    if (!b.has(p.upper) || !b.has(p.lower)) continue;
    b.label(b.geometry().H, c, p.name);
    writeInformation(b, CellId::FFRatio2Name, p.name);
    b.readings(c, fFormula(p.upper, p.lower, p.ref, p.mass, "0")(b));
    b.monitor(op.row, b.col(p.upper));
    return;
  }
  stop(b, s.noPairMessage);
}

void runDoublyCharged(Block& b, const System& s) {
  for (const DoublyCharged& d : s.doublyCharged) {
    std::string terms;
    for (const auto& [monitorIsotope, factor] : d.terms)
      if (b.has(monitorIsotope)) terms += "-" + b.net(monitorIsotope) + factor;
    if (terms.empty()) continue;
    b.readings(b.geometry().bgOffset() + b.col(d.target), backgroundSubtracted(b) + terms);
  }
}

void runSystem(Block& b, const System& s) {
  const int lastCol = b.geometry().n + 5;
  for (const std::string& isotope : s.isotopes) b.lookup(isotope, lastCol);
  const int H = b.geometry().H;
  for (const Op& op : s.ops) {
    switch (op.kind) {
      case Op::Stop:
        for (const auto& group : op.groups) {
          bool allMissing = true;
          for (const auto& isotope : group) allMissing = allMissing && !b.has(isotope);
          if (allMissing) stop(b, op.text);
        }
        break;
      case Op::StopEach:
        for (const auto& group : op.groups) {
          if (b.has(group.front())) continue;
          std::string text = op.text;
          text.replace(text.find("{iso}"), 5, elementFirst(group.front()));
          stop(b, text);
        }
        break;
      case Op::Monitor:
        b.monitor(op.row, b.col(op.text));
        break;
      case Op::CopyBg:
        b.backgroundSubtractedColumns();
        break;
      case Op::Label:
        b.label(H + op.row, b.column(op.col), op.text);
        break;
      case Op::Cell:
        b.formula(H + op.row, b.column(op.col), op.formula(b));
        break;
      case Op::Readings:
        if (std::all_of(op.needs.begin(), op.needs.end(), [&](const std::string& i) { return b.has(i); }))
          b.readings(b.column(op.col), op.formula(b));
        break;
      case Op::Info:
        writeInformation(b, op.cell, op.text);
        break;
      case Op::FractFactor:
        WriteFractFactorColumns(b);
        break;
      case Op::PairChoice:
        runPairChoice(b, s, op);
        break;
      case Op::DoublyCharged:
        runDoublyCharged(b, s);
        break;
    }
  }
}

}  // namespace

void WriteSchemeColumns(Block& b, peltrix::ProDataType type) {
  const IsotopeReferences& ref = b.inputs().refs;
  if (type == ProDataType::HfIsoRatio) runSystem(b, hafnium(ref));
  else if (type == ProDataType::SrIsoRatio) runSystem(b, strontium(ref));
  else if (type == ProDataType::OsIsoRatio) runSystem(b, osmium(ref));
  else if (type == ProDataType::NdIsoRatio) runSystem(b, neodymium(ref));
}

std::vector<NeedAlternatives> SchemeNeeds(peltrix::ProDataType type) {
  const IsotopeReferences ref{};  // the needs do not depend on the reference ratios
  System s;
  if (type == ProDataType::HfIsoRatio) s = hafnium(ref);
  else if (type == ProDataType::SrIsoRatio) s = strontium(ref);
  else if (type == ProDataType::OsIsoRatio) s = osmium(ref);
  else if (type == ProDataType::NdIsoRatio) s = neodymium(ref);
  // The stops of the table, as runSystem takes them: a group every isotope of which is missing stops
  // (one of the group is needed), the first missing isotope of a list stops (each is needed), and
  // without a pair of the interfering element measured the pair choice stops (one pair is needed).
  std::vector<NeedAlternatives> needs;
  for (const Op& op : s.ops) {
    if (op.kind == Op::Stop) {
      for (const auto& group : op.groups) {
        NeedAlternatives one;
        for (const std::string& isotope : group) one.push_back({isotope});
        needs.push_back(one);
      }
    } else if (op.kind == Op::StopEach) {
      for (const auto& group : op.groups) needs.push_back({{group.front()}});
    } else if (op.kind == Op::PairChoice) {
      NeedAlternatives pair;
      for (const Pair& p : s.pairs) pair.push_back({p.upper, p.lower});
      needs.push_back(pair);
    }
  }
  return needs;
}

}  // namespace peltrix::analysis::iso
