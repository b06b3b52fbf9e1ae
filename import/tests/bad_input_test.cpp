// Raw files and analysis lists that are not as they should be: each case ends
// in a message that names the file (or the list row) and the problem, or in
// the right result, never in a value taken silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "common/paths.h"
#include "import/analysis_list.h"
#include "import/run_bridge.h"
#include "import/laser_import.h"
#include "import/laser_raw_file.h"
#include "import/nu_plasma.h"
#include "import/tests/import_fixture.h"
#include "ui/program.h"

namespace peltrix {
namespace {

using sheet::Value;
using testing::ImportFixture;
namespace fs = std::filesystem;

constexpr const char* kLabels = "Time [Sec],Li7,Sr88\r\n";
constexpr const char* kGood = "0.3,100,200\r\n0.6,110,210\r\n0.9,120,220\r\n1.2,130,230\r\n";

class BadInput : public ImportFixture {
 protected:
  // A01 (a clean file) and A02 (`second`), make "iCAP Q".
  void twoFiles(const std::string& second) {
    writeFile(tmp / "raw" / "A01.csv", std::string("Header\r\n") + kLabels + kGood);
    writeFile(tmp / "raw" / "A02.csv", second);
    laserBatch(tmp / "raw", "iCAP Q", "A0", ".csv", {{"A01", "SRM 610"}, {"A02", "basalt"}});
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// Raw files: the message names the file and the line or channel; a question
// leaves the choice to the analyst (No ends the run before anything is saved,
// Yes leaves the unusable readings out: a value that is no number that
// channel's value alone, its cell empty and the reading's other channels kept;
// a line cut short or with more values than labels the whole line), a channel
// that differs from the run's ends the run, negative counts are readings.
const std::string kHeader = std::string("Header\r\n") + kLabels;
struct RawFileCase {
  const char* what;
  std::string file;
  MsgStyle style;  // OK: no message at all
  std::vector<std::string> says;
  int readingsOnYes;  // -1: the run ends whatever the answer
  int emptyColumn = 0;  // the sheet column of the second reading's value left out alone (0: none)
};
const RawFileCase kRawFileCases[] = {
    {"file cut within a reading", kHeader + "0.3,100,200\r\n0.6,110,210\r\n0.9,12", MsgStyle::YesNoQuestion,
     {"line 5", "cut short"}, 2},
    {"file cut within the time", kHeader + "0.3,100,200\r\n0.6,110,210\r\n0.", MsgStyle::YesNoQuestion,
     {"line 5", "cut short"}, 2},
    // Every value there, the last one cut: "2" where the instrument wrote "220".
    {"file cut within the last value", kHeader + "0.3,100,200\r\n0.6,110,210\r\n0.9,120,2", MsgStyle::YesNoQuestion,
     {"line 5", "the file ends inside the line", "cut short"}, 2},
    {"closing line without its line end", kHeader + kGood + "Printed:12/03/2025 09:02:05", MsgStyle::OK, {}, 4},
    {"NaN", kHeader + "0.3,100,200\r\n0.6,NaN,210\r\n0.9,120,220\r\n", MsgStyle::YesNoQuestion,
     {"line 4", "Li7 reads \"NaN\""}, 3, 5},
    {"inf", kHeader + "0.3,100,200\r\n0.6,110,inf\r\n0.9,120,220\r\n", MsgStyle::YesNoQuestion,
     {"line 4", "Sr88 reads \"inf\""}, 3, 6},
    {"1e400", kHeader + "0.3,100,200\r\n0.6,1e400,210\r\n0.9,120,220\r\n", MsgStyle::YesNoQuestion,
     {"line 4", "Li7 reads \"1e400\""}, 3, 5},
    {"text in a reading", kHeader + "0.3,100,200\r\n0.6,n.d.,210\r\n0.9,120,220\r\n", MsgStyle::YesNoQuestion,
     {"line 4", "Li7 reads \"n.d.\""}, 3, 5},
    {"missing value", kHeader + "0.3,100,200\r\n0.6,,210\r\n0.9,120,220\r\n", MsgStyle::YesNoQuestion,
     {"line 4", "no value for Li7"}, 3, 5},
    // No instrument writes a minus after the digits: a damaged value, never -500.
    {"minus after the digits", kHeader + "0.3,100,200\r\n0.6,500.00-,210\r\n0.9,120,220\r\n",
     MsgStyle::YesNoQuestion, {"line 4", "Li7 reads \"500.00-\"", "a minus after the digits: a damaged value"}, 3, 5},
    {"value without a label", kHeader + "0.3,100,200\r\n0.6,110,210,5\r\n0.9,120,220\r\n", MsgStyle::YesNoQuestion,
     {"line 4", "more values than the 2 channel labels"}, 2},
    {"missing channel", "Header\r\nTime [Sec],Li7\r\n0.3,100\r\n", MsgStyle::OKWarning,
     {"the channel Sr88 of the run is missing"}, -1},
    {"extra channel", "Header\r\nTime [Sec],Li7,Sr88,Ba137\r\n0.3,100,200,5\r\n", MsgStyle::OKWarning,
     {"it holds the channel Ba137, which the run does not measure"}, -1},
    {"swapped channels", "Header\r\nTime [Sec],Sr88,Li7\r\n0.3,200,100\r\n", MsgStyle::OKWarning,
     {"another order (Sr88 where the run has Li7)"}, -1},
    {"channel twice in one file", "Header\r\nTime [Sec],Li7,Sr88,Sr88\r\n0.3,100,200,5\r\n", MsgStyle::OKWarning,
     {"it holds the channel Sr88 twice"}, -1},
    {"renamed channel", "Header\r\nTime [Sec],Li7,Sr86\r\n0.3,100,20\r\n", MsgStyle::OKWarning,
     {"the channel Sr88 of the run is labelled Sr86 in it"}, -1},
    {"negative counts", kHeader + "0.3,-4.5,200\r\n0.6,110,-0.5\r\n", MsgStyle::OK, {}, 2},
};
class RawFiles : public BadInput, public ::testing::WithParamInterface<std::tuple<RawFileCase, int>> {};
INSTANTIATE_TEST_SUITE_P(BadInput, RawFiles,
                       ::testing::Combine(::testing::ValuesIn(kRawFileCases),
                                          ::testing::Values(kAnswerNo, kAnswerYes)));

TEST_P(RawFiles, Case) {
  const auto& [c, answer] = GetParam();
  {
  SCOPED_TRACE(std::string(c.what) + (answer == kAnswerYes ? ", Yes" : ", No"));
  twoFiles(c.file);
  answers = {answer};
  const bool ends = c.readingsOnYes < 0 || (c.style == MsgStyle::YesNoQuestion && answer == kAnswerNo);
  if (ends) {
    EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
    EXPECT_EQ(book->sheet("A02"), nullptr) << "the run ends before the analysis is named";
  } else {
    LoadAnalyses();
  }
  if (c.style == MsgStyle::OK) {
    EXPECT_TRUE(shown().empty());
  } else {
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].style, c.style);
    EXPECT_TRUE(has(shown()[0].prompt, (tmp / "raw" / "A02.csv").string())) << shown()[0].prompt;
    for (const auto& part : c.says) EXPECT_TRUE(has(shown()[0].prompt, part)) << shown()[0].prompt;
    if (c.style == MsgStyle::YesNoQuestion) {
      EXPECT_TRUE(has(shown()[0].prompt, "Do you want to continue the following calculation?"));
    }
  }
  if (!ends) {
    int readings = 0;
    for (int r = 27; r <= 40; ++r) readings += sheetNamed("A02").value(r, 4).isNumber() ? 1 : 0;
    EXPECT_EQ(readings, c.readingsOnYes);
    for (int r = 27; r < 27 + readings; ++r)
      for (int col = 5; col <= 6; ++col)
        EXPECT_EQ(sheetNamed("A02").value(r, col).isNumber(), r != 28 || col != c.emptyColumn) << r << ", " << col;
    if (c.emptyColumn) { EXPECT_TRUE(sheetNamed("A02").value(28, c.emptyColumn).isEmpty()); }
  }
  }
}

// A label the analyst leaves out (no element of the tables names it: the import's
// question) takes its values with it, present or missing: a statistics column
// that the instrument fills in its first readings only, in a file of values
// split by tabs (a Neptune .exp) and by commas alike. No ends the run.
// Two channels of one label in every file of the batch (one file alike, and a
// batch in one file): the values of the two cannot be told apart, and the run
// stops naming the file and the label before any analysis is placed.
TEST_F(BadInput, ChannelLabelledTwiceStopsTheRun) {
  const std::string labels = "Time [Sec],Li7,Sr88,Sr88\r\n", readings = "0.3,100,200,5\r\n0.6,110,210,6\r\n";
  writeFile(tmp / "raw" / "A01.csv", "Header\r\n" + labels + readings);
  writeFile(tmp / "raw" / "A02.csv", "Header\r\n" + labels + readings);
  laserBatch(tmp / "raw", "iCAP Q", "A0", ".csv", {{"A01", "SRM 610"}, {"A02", "basalt"}});
  EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prompt,
            "The raw file " + (tmp / "raw" / "A01.csv").string() +
                " labels two channels \"Sr88\" (channels 2 and 3 of its line of labels): the values of the two cannot be "
                "told apart. Please export the analyses with each channel labelled once! The calculation stops.");
  EXPECT_EQ(book->sheet("A01"), nullptr);

  restartRun();
  const fs::path oneFile = tmp / "AB01.csv";
  writeFile(oneFile, "title\nSample,SRM 610,\nReading,Time,7Li,24Mg,7Li\n,(s),cps,cps,cps\n0,0.30,10,20,11\n1,0.60,11,21,12\n");
  laserBatch(tmp, "Thermo X2", "AB01", ".csv", {{"AB01001", "SRM 610"}});
  run().AllInOneS = true;
  EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_NE(shown()[0].prompt.find(oneFile.string() + " labels two channels \"7Li\" (channels 1 and 3"), std::string::npos)
      << shown()[0].prompt;
  // Labels that differ are no such case, an ICP-MS/MS isotope on two product masses too.
  EXPECT_FALSE(labelledTwice({"Lu175 -> 175", "Lu175 -> 257", "", ""}));
}

TEST_F(BadInput, ChannelsLeftOutTakeTheirValuesWithThem) {
  const std::string labels = "Time [Sec],Li7,Sr88,Ratio 8 StdErr (abs)\r\n";
  const std::string readings = "0.3,100,200,0.0001\r\n0.6,110,210,0.0002\r\n0.9,120,220,\r\n1.2,130,230\r\n";
  for (const bool tabs : {false, true})
    for (const int answer : {kAnswerYes, kAnswerNo}) {
      SCOPED_TRACE(std::string(tabs ? "tabs" : "commas") + (answer == kAnswerYes ? ", Yes" : ", No"));
      restartRun();
      fs::copy_file(fs::path(PELTRIX_SOURCE_DIR) / "CommonParameters" / "ElementsName.csv",
                    tmp / "CommonParameters" / "ElementsName.csv");
      std::string text = "Header\r\n" + labels + readings;
      if (tabs) std::replace(text.begin(), text.end(), ',', '\t');
      writeFile(tmp / "raw" / "A01.csv", text);
      writeFile(tmp / "raw" / "A02.csv", text);
      laserBatch(tmp / "raw", "iCAP Q", "A0", ".csv", {{"A01", "SRM 610"}, {"A02", "basalt"}});
      answers = {answer};
      if (answer == kAnswerNo) {
        EXPECT_THROW(LoadAnalyses(), ui::ProgramEnd);
      } else {
        LoadAnalyses();
        for (const char* name : {"A01", "A02"}) {
          int readingsKept = 0;
          for (int r = 27; r <= 40; ++r) readingsKept += sheetNamed(name).value(r, 4).isNumber() ? 1 : 0;
          EXPECT_EQ(readingsKept, 4) << name;
          EXPECT_EQ(sheetNamed(name).text(26, 7), "") << name << ": the column left out";
        }
      }
      // The question about the label, and no other: no reading is refused for it.
      ASSERT_EQ(shown().size(), 1u) << shown().back().prompt;
      EXPECT_TRUE(has(shown()[0].prompt, "\"Ratio 8 StdErr (abs)\"")) << shown()[0].prompt;
    }
}

// Names the file lookup refuses are refused by the list check, naming the
// row, in the file lookup's own words.
TEST_F(BadInput, ListNamesTheFileLookupRefuses) {
  for (const std::string bad : {"A0\"2", "A0|2", "A0<2", "A0>2", "A02 ", "A02\xC2\xA0", "A0\t2", "A0?2"}) {
    SCOPED_TRACE(bad);
    std::string lookup;
    try {
      laserDataFile(tmp, bad, ".csv", InstrumentMake("iCAP Q"));
    } catch (const ui::InputFailure& e) {
      lookup = e.what();
    }
    const std::string fault = fileNameFault(bad);
    ASSERT_FALSE(fault.empty());
    EXPECT_TRUE(has(lookup, "it " + fault)) << lookup;
    const ListReading r = readAnalysisEntries({{"A01", "a"}, {bad, "b"}}, "A0", true, {});
    ASSERT_EQ(r.status, ListReading::Status::UnsafeName);
    EXPECT_EQ(r.badRow, 2);
    const std::string message = unsafeNameMessage(r.badName, r.badRow);
    EXPECT_TRUE(has(message, "row 2")) << message;
    EXPECT_TRUE(has(message, "it " + fault)) << message;
  }
  EXPECT_EQ(fileNameFault("A02 (rim) 1"), "");
  EXPECT_EQ(fileNameFault("A02 "), "ends in a space");
  EXPECT_EQ(fileNameFault("A02\xC2\xA0"), "ends in a non-breaking space");
  EXPECT_EQ(analysisNameFault("A0[2]"), "holds the character \"[\", which a sheet name cannot hold");
}

// The wrong instrument make: the files stand where another make keeps its
// exports. One message (not one per analysis) says so, naming both places
// and the make by its own text (a laboratory's own make too), and the run ends.
struct MakeCase {
  const char* chosen;
  bool agilentFolders;
};
class WrongInstrumentMake : public BadInput, public ::testing::WithParamInterface<MakeCase> {};
INSTANTIATE_TEST_SUITE_P(BadInput, WrongInstrumentMake,
                         ::testing::Values(MakeCase{"Agilent", false}, MakeCase{"iCAP Q", true},
                                           MakeCase{"iCAP RQ", true}));

TEST_P(WrongInstrumentMake, Case) {
  const MakeCase& c = GetParam();
  SCOPED_TRACE(c.chosen);
  for (const char* name : {"A01", "A02", "A03"}) {
    const fs::path p = c.agilentFolders ? tmp / "raw" / (std::string(name) + ".D") / (std::string(name) + ".csv")
                                        : tmp / "raw" / (std::string(name) + ".csv");
    writeFile(p, std::string("Header\r\n") + kLabels + kGood);
  }
  laserBatch(tmp / "raw", c.chosen, "A0", ".csv", {{"A01", "a"}, {"A02", "b"}, {"A03", "c"}});
  answers = {kAnswerYes, kAnswerYes, kAnswerYes};
  // The make is chosen again in the main setting window.
  EXPECT_THROW(LoadAnalyses(), ui::RunWithdrawn);
  ASSERT_EQ(shown().size(), 1u);
  const std::string& m = shown()[0].prompt;
  EXPECT_TRUE(has(m, std::string("do not look like an export of ") + c.chosen)) << m;
  EXPECT_TRUE(has(m, c.agilentFolders ? (tmp / "raw" / "A01.D" / "A01.csv").string()
                                      : (tmp / "raw" / "A01.csv").string()))
      << m;
}

// "Nu Plasma" chosen for batches it cannot convert: a message for the user
// that names what is missing, and the run ends.
struct NuPlasmaCase {
  const char* what;
  const char* ext;
  peltrix::ProDataType type;
  bool labelList;
  std::string says;
};
const NuPlasmaCase kNuPlasmaCases[] = {
    {"element contents from .run exports", ".run", ProDataType::LaserElementContent, true,
     "the calculation type LaserElementContent has none"},
    {"a batch of other .csv exports", ".csv", ProDataType::LaserElementContent, true,
     "A01.csv does not look like a Nu Plasma export (no cell holds \"Cycle\")"},
    {"no label list", ".run", ProDataType::LaserIsotopeAge, false, "AnalyzedElementUThPb.txt is missing"},
};
class NuPlasmaForABatch : public BadInput, public ::testing::WithParamInterface<NuPlasmaCase> {};
INSTANTIATE_TEST_SUITE_P(BadInput, NuPlasmaForABatch, ::testing::ValuesIn(kNuPlasmaCases));

TEST_P(NuPlasmaForABatch, ItCannotConvert) {
  const NuPlasmaCase& c = GetParam();
  SCOPED_TRACE(c.what);
  writeFile(tmp / "raw" / (std::string("A01") + c.ext), std::string("Header\r\n") + kLabels + kGood);
  if (c.labelList) writeFile(tmp / "PersonalizedSetting" / "AnalyzedElementUThPb.txt", "1\nPb206\n");
  laserBatch(tmp / "raw", "Nu Plasma", "A0", c.ext, {{"A01", "a"}});
  run().ProDataType = c.type;
  EXPECT_THROW(FormatNuPlasmaData(), ui::ProgramEnd);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_TRUE(has(shown()[0].prompt, c.says)) << shown()[0].prompt;
  EXPECT_FALSE(has(shown()[0].prompt, "step"));
}

}  // namespace
}  // namespace peltrix
