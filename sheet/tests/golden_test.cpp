// The golden formula set: small workbooks with the formulas the program writes
// into its analysis, summary and calibration sheets, whose expected values were
// computed once by LibreOffice Calc (tools/golden/make_golden.py) and stored in
// sheet/tests/golden/cases.tsv. Each group of that file is one workbook; this
// test builds it through the public API, calculates and compares every formula
// cell with the stored value.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sheet/tests/golden_tsv.h"
#include "sheet/value.h"
#include "sheet/workbook.h"

namespace {

using peltrix::sheet::Application;
using peltrix::sheet::CalcMode;
using peltrix::sheet::ErrorCode;
using peltrix::sheet::Notation;
using peltrix::sheet::Value;

// A value as stored in the table, a kind letter plus its text; numbers stay text here and are
// parsed with strtod only when a cell is filled or compared.
struct Expected {
  char kind = 'n';  // n number, t text, b boolean, e error
  std::string text;
};

struct InputCell {
  std::string sheet;
  int row = 0, col = 0;
  Expected value;
};

// The row and column are R1C1 coordinates, and the formula text is entered in R1C1 notation.
struct FormulaCase {
  std::string id, sheet, formula;
  int row = 0, col = 0;
  Expected expected;
};

// One workbook from the table: its sheet names, the input cells to fill and the formulas to check,
// all in file order.
struct Group {
  std::string id;
  std::vector<std::string> sheets;
  std::vector<InputCell> inputs;
  std::vector<FormulaCase> cases;
};

// Reads the whole file; a malformed line is a hard failure of the data, so it
// is kept as a group whose id says what is wrong.
std::vector<Group> loadGroups() {
  std::vector<Group> groups;
  std::ifstream in(peltrix::testing::goldenTablePath("cases.tsv"));
  // A missing file gives an empty list, which the GoldenData test reports; the parameterised suite
  // alone would then run nothing.
  if (!in) return groups;
  std::string line;
  int lineNo = 0;
  auto bad = [&](const std::string& why) {
    Group g;
    g.id = "bad_line_" + std::to_string(lineNo) + ": " + why;
    groups.push_back(g);
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f = peltrix::testing::tabFields(line);
    const std::string& tag = f[0];
    // Only a G record starts a group; every other record is appended to the latest group, so one
    // that comes before any G is reported as bad.
    if (tag == "G" && f.size() == 2) {
      groups.push_back(Group{f[1], {}, {}, {}});
    } else if (groups.empty()) {
      bad("record before the first group");
    } else if (tag == "S" && f.size() == 2) {
      groups.back().sheets.push_back(f[1]);
    } else if (tag == "V" && f.size() == 6 && f[4].size() == 1) {
      groups.back().inputs.push_back(InputCell{f[1], std::stoi(f[2]), std::stoi(f[3]), Expected{f[4][0], f[5]}});
    } else if (tag == "F" && f.size() == 9 && f[6].size() == 1) {
      groups.back().cases.push_back(
          FormulaCase{f[1], f[2], f[5], std::stoi(f[3]), std::stoi(f[4]), Expected{f[6][0], f[7]}});
    } else {
      bad("unknown record");
    }
  }
  return groups;
}

const std::vector<Group>& allGroups() {
  // A function-local static, so the table is read once and shared by the test registration and
  // both tests.
  static const std::vector<Group> groups = loadGroups();
  return groups;
}

// A b value is true only for the exact text TRUE. Error text that parseErrorText rejects becomes
// #N/A, and any kind other than n, b or e becomes text.
Value toValue(const Expected& e) {
  switch (e.kind) {
    case 'n': return Value(std::strtod(e.text.c_str(), nullptr));
    case 'b': return Value(e.text == "TRUE");
    case 'e': {
      ErrorCode code{};
      if (peltrix::sheet::parseErrorText(e.text, code)) return Value(code);
      return Value(ErrorCode::NA);
    }
    default: return Value(e.text);
  }
}

std::string describe(const Value& v) {
  std::ostringstream os;
  // Seventeen significant digits tell any two doubles apart, so a failure message shows the exact
  // value that was computed.
  os.precision(17);
  switch (v.type()) {
    case Value::Type::Empty: return "empty";
    case Value::Type::Number: os << "number " << v.number(); return os.str();
    case Value::Type::Text: return "text \"" + std::string(v.text()) + "\"";
    case Value::Type::Boolean: return v.boolean() ? "boolean TRUE" : "boolean FALSE";
    case Value::Type::Error: return "error " + std::string(peltrix::sheet::errorText(v.error()));
  }
  return "?";
}

std::string describe(const Expected& e) {
  switch (e.kind) {
    case 'n': return "number " + e.text;
    case 't': return "text \"" + e.text + "\"";
    case 'b': return "boolean " + e.text;
    case 'e': return "error " + e.text;
  }
  return "?";
}

bool matches(const Expected& e, const Value& v) {
  switch (e.kind) {
    case 'n': {
      if (!v.isNumber()) return false;
      const double want = std::strtod(e.text.c_str(), nullptr);
      const double got = v.number();
      const double diff = std::fabs(got - want);
      // The difference is relative, with a floor for values near zero. For want 100 and got
      // 100.00000000001, diff 1e-11 is within 1e-12 × 100 = 1e-10, so they match.
      return diff <= 1e-300 || diff <= 1e-12 * std::fmax(std::fabs(want), std::fabs(got));
    }
    case 't': return v.isText() && v.text() == e.text;
    case 'b': return v.isBoolean() && v.boolean() == (e.text == "TRUE");
    case 'e': return v.isError() && peltrix::sheet::errorText(v.error()) == e.text;
  }
  return false;
}

class GoldenFormulas : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GoldenFormulas, MatchReferenceValues) {
  const Group& g = allGroups().at(GetParam());
  // A bad_line group has no sheets, so this assertion is also where a malformed table line fails,
  // with the reason carried in its id.
  ASSERT_FALSE(g.sheets.empty()) << "group " << g.id << " has no sheets";

  Application app;
  auto& wb = app.addWorkbook();
  for (const std::string& name : g.sheets) wb.addSheet(name);
  // Inputs and formulas go in while calculation is manual. The mode is then set back to automatic,
  // and calculateFull computes everything once before any value is read.
  app.setCalculation(CalcMode::Manual);
  for (const InputCell& c : g.inputs) wb.sheet(c.sheet)->setValue(c.row, c.col, toValue(c.value));

  std::ostringstream failures;
  int bad = 0;
  // This marks the formulas that setFormula accepted; a rejected one is reported once below and is
  // not compared.
  std::vector<bool> entered(g.cases.size(), false);
  for (std::size_t i = 0; i < g.cases.size(); ++i) {
    const FormulaCase& c = g.cases[i];
    try {
      wb.sheet(c.sheet)->setFormula(c.row, c.col, c.formula, Notation::R1C1);
      entered[i] = true;
    } catch (const std::exception& ex) {
      ++bad;
      failures << "\n  " << c.id << " (" << c.sheet << "!R" << c.row << "C" << c.col << ") " << c.formula
               << "\n      rejected: " << ex.what();
    }
  }
  app.setCalculation(CalcMode::Automatic);
  app.calculateFull();

  for (std::size_t i = 0; i < g.cases.size(); ++i) {
    if (!entered[i]) continue;
    const FormulaCase& c = g.cases[i];
    const Value got = wb.sheet(c.sheet)->value(c.row, c.col);
    if (matches(c.expected, got)) continue;
    ++bad;
    failures << "\n  " << c.id << " (" << c.sheet << "!R" << c.row << "C" << c.col << ") " << c.formula
             << "\n      expected " << describe(c.expected) << ", got " << describe(got);
  }
  // Every rejection and mismatch in the group is gathered into this one message instead of
  // stopping at the first.
  EXPECT_EQ(bad, 0) << bad << " of " << g.cases.size() << " formulas of group \"" << g.id
                    << "\" differ from the reference values:" << failures.str();
}

// Test names may hold only letters, digits and underscores. The index suffix keeps names apart
// when ids collapse, as "a-b" and "a.b" both become "a_b" but end in different numbers.
std::string groupName(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name;
  for (char ch : allGroups().at(info.param).id)
    name += (std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
  return name + "_" + std::to_string(info.param);
}

// The parameter range is the group count taken when tests are registered, so an empty table
// instantiates nothing.
INSTANTIATE_TEST_SUITE_P(Golden, GoldenFormulas, ::testing::Range<std::size_t>(0, allGroups().size()),
                         groupName);

// The data file must be there and hold the set; an empty parameter list would
// otherwise pass silently.
TEST(GoldenData, FileIsPresentAndWellFormed) {
  const auto& groups = allGroups();
  ASSERT_FALSE(groups.empty()) << "cannot read " << peltrix::testing::goldenTablePath("cases.tsv");
  std::size_t cases = 0;
  for (const Group& g : groups) {
    // rfind with position 0 tests only for the prefix, finding any group made by the bad lambda.
    EXPECT_EQ(g.id.rfind("bad_line_", 0), std::string::npos) << g.id;
    cases += g.cases.size();
  }
  EXPECT_GT(cases, 0u);
}

}  // namespace
