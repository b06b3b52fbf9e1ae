// The shipped parameter folders: every file is read by its reader, and every
// reference value can be traced to a row of the published data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/counted_list_file.h"
#include "common/paths.h"
#include "common/run_state.h"
#include "common/text_file.h"
#include "common/text_query_import.h"
#include "fixture.h"

namespace peltrix::import {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using Row = std::vector<std::string>;

// Splits each line given by readTextLines into fields at commas outside double quotes, and the
// quote characters themselves are dropped. Example: a,"b,""c""", gives three fields: a, then
// b,"c", then an empty field. The quoting state starts afresh on every line, so a quoted field is
// never carried over to the next line.
std::vector<Row> readCsv(const fs::path& file) {
  std::vector<Row> rows;
  for (const std::string& line : readTextLines(file)) {
    Row row;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      char ch = line[i];
      if (ch == '"') {
        // Inside quotes, two quotes in a row stand for one literal quote, and the index steps over
        // the second one.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          cur += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
      } else if (ch == ',' && !quoted) {
        row.push_back(cur);
        cur.clear();
      } else {
        cur += ch;
      }
    }
    // The last field has no comma after it, so it is pushed here. A trailing comma therefore
    // yields an empty last field, and an empty line yields a row of one empty field.
    row.push_back(cur);
    rows.push_back(row);
  }
  return rows;
}

// Both helpers build paths into the parameter folders under sourceDir().
fs::path common(const char* name) { return sourceDir() / "CommonParameters" / name; }
fs::path personal(const char* name) { return sourceDir() / "PersonalizedSetting" / name; }

// The environment variable overrides the default folder. The Traceability tests skip when
// reference-glasses.csv is not found in the chosen folder.
fs::path dataDir() {
  const char* env = std::getenv("PELTRIX_DATA_DIR");
  return env ? fs::path(env) : fs::path("/work/shared/data");
}

// For each list file, bound is the limit passed to readCountedList and minItems is the fewest
// items the file must hold.
TEST(ShippedLists, CountedListsReadWhole) {
  struct Case {
    fs::path file;
    std::size_t bound;
    std::size_t minItems;
  } cases[] = {
      {common("ICPMSInstrument.txt"), 50, 11},   {common("RawdataFormat.txt"), 0, 7},
      {common("SampleType.txt"), 50, 8},         {personal("Analyzer.txt"), 20, 0},
      {personal("IsotopeStandard.txt"), 50, 10}, {personal("QCforElement.txt"), 50, 19},
      {personal("AnalyzedElementUThPb.txt"), 20, 8}, {personal("AnalyzedElementHf.txt"), 20, 8},
      {personal("AnalyzedElementPb.txt"), 20, 7},    {personal("MixedMultiEleSTD.txt"), 19, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    CountedList list = readCountedList(c.file, c.bound);
    ASSERT_TRUE(list.found);
    EXPECT_GE(list.items.size(), c.minItems);
    // RawdataFormat.txt is read with a bound of 0, and this check then only holds its count to
    // 10000.
    EXPECT_LE(list.count, c.bound == 0 ? 10000 : c.bound);
    // The count must equal the items actually read, so a list whose stated count disagrees with
    // its lines fails here.
    EXPECT_EQ(list.items.size(), list.count);
    for (const auto& item : list.items) EXPECT_FALSE(item.empty());
  }
  // The makes that the system compares against.
  CountedList makes = readCountedList(common("ICPMSInstrument.txt"), 50);
  // A set turns each check below into an exact-text lookup of a make.
  std::set<std::string> have(makes.items.begin(), makes.items.end());
  for (const char* make : {"Agilent", "Attom", "Elan", "Nu Plasma", "Thermo X2", "Optimass", "Neptune", "Varian",
                           "iCAP Q", "POEMS3", "Thermo X Series II"})
    EXPECT_TRUE(have.count(make)) << make;
  CountedList types = readCountedList(common("SampleType.txt"), 50);
  for (const char* t : {"Silicate", "Zircon", "Sulfide", "Inclusion", "Optional"})
    EXPECT_NE(std::find(types.items.begin(), types.items.end(), t), types.items.end()) << t;
}

// DataFileNameSetting.txt needs at least two lines, and the second must start with a number that
// rounds to more than 0.
TEST(ShippedLists, OneLineAndPlainFiles) {
  const auto setting = readTextLines(personal("DataFileNameSetting.txt"));
  ASSERT_GE(setting.size(), 2u);
  EXPECT_GT(roundHalfEven(leadingNumber(setting[1])), 0);
  const auto type = readTextLines(common("ProDataType.txt"));
  ASSERT_FALSE(type.empty());
  EXPECT_EQ(type[0], "LaserElementContent");
  const auto records = readTextLines(common("UpdateRecords.txt"));
  EXPECT_FALSE(records.empty());
}

class ShippedTables : public ::testing::Test {
 protected:
  // TearDown runs after every test of this fixture, including failing ones, so the spreadsheet
  // opened by newRun is always quit.
  void TearDown() override { frame::QuitSpreadsheet(); }
};

// The mass table is imported with its top-left corner at row 3, column D. The loop then walks
// columns E to AI, 31 columns at most, and stops at the first empty mass. Each mass in row 4 must
// be a number with a text symbol above it in row 3, and the first pair must be Li and 7.
TEST_F(ShippedTables, MassTablePlacesKeysAndSymbols) {
  newRun("LaserData", ProDataType::LaserElementContent);
  sheet::Sheet& calc = sheetNamed("Calculation");
  TextImportOptions comma;
  // MeaElementMass.csv is comma-separated, so tab splitting is switched off.
  comma.tab = false;
  TextQueryImport(calc, 3, 4, common("MeaElementMass.csv"), comma);
  int columns = 0;
  for (int c = 5; c <= 35; ++c) {
    if (calc.value(4, c).isEmpty()) break;
    ++columns;
    EXPECT_TRUE(calc.value(4, c).isNumber()) << c;
    EXPECT_TRUE(calc.value(3, c).isText()) << c;
  }
  EXPECT_EQ(columns, 31);
  EXPECT_EQ(calc.text(3, 5), "Li");
  EXPECT_EQ(calc.value(4, 5).number(), 7);
}

TEST_F(ShippedTables, ElementPropertiesCarryTheMatrixKeys) {
  const auto rows = readCsv(common("ElementsName.csv"));
  ASSERT_LE(rows.size(), 35u);
  ASSERT_LE(rows[0].size(), 152u);
  std::set<std::string> keys;
  // Field 2 of each row after the header holds the property key, so every row needs at least two
  // fields.
  for (std::size_t i = 1; i < rows.size(); ++i) keys.insert(rows[i][1]);
  for (const char* k : {"Oxide/Ele", "OxideForm", "Sulfide/Ele", "SulfideForm", "Carbonate/Ele", "CarbonateForm",
                        "Metal/Ele", "MetalForm", "Fluoride/Ele", "FluorideForm", "Chloride/Ele", "ChlorideForm",
                        "Silicate", "Zircon", "Sulfide", "Inclusion"})
    EXPECT_TRUE(keys.count(k)) << k;
  const auto norm = readCsv(common("NormalizedParameters.csv"));
  ASSERT_LE(norm.size(), 19u);  // sets in rows 102 to 118 of "R.V." only
  // Index 2 is the third row, the first normalising set after the two header rows. Index 1 is the
  // symbol row, held to 108 fields.
  EXPECT_EQ(norm[2][0], "Taylor and McLennan (1985)");
  EXPECT_LE(norm[1].size(), 108u);
}

// --- traceability to the data folder -----------------------------------------

class Traceability : public ::testing::Test {
 protected:
  // GTEST_SKIP in SetUp skips the test body, so these tests pass silently on machines without the
  // data folder.
  void SetUp() override {
    if (!fs::exists(dataDir() / "reference-glasses.csv")) GTEST_SKIP() << "data folder not present";
  }
  // Both texts must parse as numbers and be exactly equal, without tolerance. Texts written
  // differently that parse to the same double match, and a text that parseNumber rejects never
  // matches.
  static bool sameNumber(const std::string& a, const std::string& b) {
    double x = 0, y = 0;
    return sheet::parseNumber(a, x) && sheet::parseNumber(b, y) && x == y;
  }
};

// Each non-empty value from field 7 on is keyed by the material name in field 5 and the symbol
// heading its column. The value must equal the glass value for that pair, or the zircon value for
// the symbol with " ug/g" appended. For example, a value under "Hf" is looked up as "Hf" and then
// as "Hf ug/g".
TEST_F(Traceability, ReferenceMaterialValues) {
  std::map<std::pair<std::string, std::string>, std::string> glass;
  // Rows are keyed by their first two fields, and a later row with the same key replaces the
  // earlier value.
  for (const auto& r : readCsv(dataDir() / "reference-glasses.csv")) glass[{r[0], r[1]}] = r[2];
  std::map<std::pair<std::string, std::string>, std::string> zircon;
  for (const auto& r : readCsv(dataDir() / "zircon-upb-standards.csv")) zircon[{r[0], r[1]}] = r[2];
  int checked = 0;
  for (const char* file : {"InternationalMaterials_RCV.csv", "InternationalMaterials_SSV.csv"}) {
    const auto rows = readCsv(common(file));
    for (std::size_t i = 1; i < rows.size(); ++i)
      for (std::size_t f = 6; f < rows[i].size(); ++f) {
        const std::string& v = rows[i][f];
        if (v.empty()) continue;
        const std::string& name = rows[i][4];
        const std::string& symbol = rows[0][f];
        // A pair missing from either map is inserted with an empty value, which sameNumber never
        // matches.
        const bool found = sameNumber(glass[{name, symbol}], v) || sameNumber(zircon[{name, symbol + " ug/g"}], v);
        EXPECT_TRUE(found) << file << " " << name << " " << symbol << " " << v;
        ++checked;
      }
  }
  // This guards against a run that passes because almost nothing was checked.
  EXPECT_GT(checked, 1000);
}

// Field 3 of each ratio row must be the material name followed by "_Ref" or "_1s". A _Ref value
// must equal the published value. A _1s value must be half of a published uncertainty whose type
// starts with "2s": a 2s of 0.0004 matches a value of 0.0002.
TEST_F(Traceability, IsotopeTableValues) {
  const auto standards = readCsv(dataDir() / "isotope-standards.csv");
  const auto zircons = readCsv(dataDir() / "zircon-upb-standards.csv");
  const std::map<std::string, std::string> dataName = {{"NIST-610", "NIST SRM 610/612"},
                                                       {"NIST-612", "NIST SRM 610/612"},
                                                       {"L-SVEC", "L-SVEC (NIST RM 8545)"}};
  const std::vector<std::string> upb = {"207Pb/206Pb", "207Pb/235U", "206Pb/238U", "208Pb/232Th", "238U/232Th"};
  const std::vector<std::string> pb = {"207Pb/206Pb", "208Pb/206Pb", "206Pb/204Pb", "207Pb/204Pb", "208Pb/204Pb"};
  int checked = 0;
  for (const char* file : {"HfIsotopeRatios.csv", "SrIsotopeRatios.csv", "NdIsotopeRatios.csv", "OsIsotopeRatios.csv",
                           "LiIsotopeRatios.csv", "PbIsotopeRatios.csv"}) {
    const auto rows = readCsv(common(file));
    ASSERT_LE(rows.size(), 42u) << file;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const std::string system = rows[i][0];
      std::string material = rows[i][1];
      // NIST-610 and NIST-612 are both published under one entry, so both map to the same data
      // name.
      if (dataName.count(material)) material = dataName.at(material);
      const bool isRef = rows[i][2] == rows[i][1] + "_Ref";
      ASSERT_TRUE(isRef || rows[i][2] == rows[i][1] + "_1s") << rows[i][2];
      for (std::size_t f = 4; f < rows[i].size(); ++f) {
        const std::string& v = rows[i][f];
        if (v.empty()) continue;
        // U-Pb and Pb rows name their ratios by position, not by their header: field 5 (f = 4) is
        // taken as 207Pb/206Pb in both lists.
        const std::string ratio = system == "U-Pb" ? upb[f - 4] : system == "Pb" ? pb[f - 4] : rows[0][f];
        bool found = false;
        for (const auto& s : standards) {
          if (s[0] != system || s[1] != material || s[2] != ratio) continue;
          if (isRef && sameNumber(s[3], v)) found = true;
          double u = 0, half = 0;
          if (!isRef && s[5].rfind("2s", 0) == 0 && sheet::parseNumber(s[4], u) && sheet::parseNumber(v, half) &&
              std::abs(u / 2 - half) < 1e-15)
            found = true;
        }
        // The zircon table has no system field, so its fields sit one place to the left of those
        // of the standards table. Only U-Pb rows search it.
        for (const auto& z : zircons) {
          if (system != "U-Pb" || z[0] != material || z[1] != ratio) continue;
          double u = 0, half = 0;
          if (isRef && sameNumber(z[2], v)) found = true;
          if (!isRef && z[4].rfind("2s", 0) == 0 && sheet::parseNumber(z[3], u) && sheet::parseNumber(v, half) &&
              std::abs(u / 2 - half) < 1e-15)
            found = true;
        }
        EXPECT_TRUE(found) << file << " " << rows[i][2] << " " << ratio << " " << v;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 20);
}

// From the third row on, each non-empty value from field 5 is keyed by its set name in field 1 and
// the symbol above it in the second row.
TEST_F(Traceability, NormalisingAndInterferenceValues) {
  std::map<std::pair<std::string, std::string>, std::string> norm;
  for (const auto& r : readCsv(dataDir() / "normalising-values.csv")) norm[{r[0], r[1]}] = r[2];
  const auto rows = readCsv(common("NormalizedParameters.csv"));
  int checked = 0;
  for (std::size_t i = 2; i < rows.size(); ++i)
    for (std::size_t f = 4; f < rows[i].size(); ++f)
      if (!rows[i][f].empty()) {
        EXPECT_TRUE(sameNumber(norm[{rows[i][0], rows[1][f]}], rows[i][f])) << rows[i][0] << " " << rows[1][f];
        ++checked;
      }
  EXPECT_EQ(checked, 268);  // 238 values, and La, Ce, Nd, Sm, Yb again in the spider diagram's columns

  std::map<std::string, std::string> constants;
  for (const auto& r : readCsv(dataDir() / "isotope-constants.csv"))
    if (r[0] == "normalising ratio" || r[0] == "interference ratio") constants[r[1]] = r[2];
  for (const char* file : {"InterferenceCorrRbSrIsoRatio.txt", "InterferenceCorrSmNdIsoRatio.txt",
                           "InterferenceCorrLuYbHfIsoRatio.txt", "InterferenceCorrReOsIsoRatio.txt"}) {
    const auto lines = readTextLines(common(file));
    // The interference files come in groups of three lines: a name, a line not checked here, and
    // the value. With k + 2 < size, an incomplete last group is skipped; for example, 7 lines give
    // groups at 0 and 3 only.
    for (std::size_t k = 0; k + 2 < lines.size(); k += 3)
      EXPECT_TRUE(sameNumber(constants[lines[k]], lines[k + 2])) << file << " " << lines[k];
  }
}

}  // namespace
}  // namespace peltrix::import
