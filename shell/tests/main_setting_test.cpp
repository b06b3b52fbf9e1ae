// The main setting window: first-start defaults, remembered choices, instrument
// defaults, prefix rules, the calculation-option cascades and the run command.
#include "fixture.h"

#include <sys/resource.h>

#include <csignal>
#include <iterator>

#include "common/counted_list_file.h"
#include "frame/workbook_frame.h"

namespace peltrix::testing {
namespace {

// Every test first stores "English" under CEV, so the captions and message texts the scripts
// answer are the English ones.
class MainSetting : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    save("CEV", "English");
  }
  ui::ComboBox& combo(std::string_view n) { return control<ui::ComboBox>(n); }
  ui::OptionButton& option(std::string_view n) { return control<ui::OptionButton>(n); }
  std::string listFile(const char* folder, const char* name) { return readAll(program_ / folder / name); }
  // Closing and reopening through the start-up window's menu runs the load handler again, which
  // restores the remembered choices.
  void reopen() {
    ASSERT_EQ(script("close PeltrixM\nmenu WelcomeF MainFun > CalRawData\n"), -1);
  }
};

// On a first start no calculation option is chosen and the instrument and format boxes are empty.
// The raw-data extension is therefore only a dot with an empty format, DataKind is None, and
// AllInOneS is written as "0". The lists are still filled: 11 instrument makes, six isotope-ratio
// entries, and SampleType shows its first list item.
TEST_F(MainSetting, FirstStartShowsListsAndNoChoice) {
  openMainWindow();
  RunState& r = run();
  for (const char* o : {"LaserIsoAge", "LaserEleContent", "IsotopicRatio", "CalFF", "SolutionEle", "TimeDrifCorr"})
    EXPECT_FALSE(option(o).value()) << o;
  EXPECT_EQ(combo("DataForm").text(), "");
  EXPECT_EQ(combo("RawdataFormat").text(), "");
  EXPECT_EQ(combo("IsoRatioN").text(), "");
  EXPECT_FALSE(control<ui::CheckBox>("AllInOneSheet").visible());
  EXPECT_FALSE(r.AllInOneS);
  EXPECT_EQ(setting("AllInOneS"), "0");
  EXPECT_EQ(r.RawDataExt, ".");
  EXPECT_EQ(r.DataKind, DataKind::None);
  EXPECT_EQ(combo("DataForm").listCount(), 11);
  EXPECT_EQ(r.InstrumentList(5), "Thermo X2");
  EXPECT_EQ(combo("SampleType").text(), "Silicate");  // item 1, not the design text
  EXPECT_EQ(combo("ICPQCEle").text(), "NIST-610");
  EXPECT_EQ(combo("ICPQCIso").text(), "91500");
  EXPECT_EQ(combo("IsoRatioN").listCount(), 6);
  EXPECT_EQ(r.SolPrefixLength, 5);
  EXPECT_EQ(r.ProDataType, ProDataType::LaserElementContent);  // from ProDataType.txt
  EXPECT_EQ(r.SubtractBKG, 1);
  EXPECT_TRUE(option("SolutionEle").enabled());
  EXPECT_TRUE(control<ui::Frame>("ExtCP").enabled());
  EXPECT_EQ(control<ui::FileListBox>("File1").pattern(), "*.xls; *.txt");
}

TEST_F(MainSetting, ListBoundsAndMissingFiles) {
  // The analyst list counts 25 entries, but the combo keeps 20. The format list counts 4 but holds
  // two lines, so its last line repeats to reach the count. The missing SampleType file leaves
  // that list empty. The name setting's second line, 2.5, gives a solution prefix length of 2.
  std::string analysts = " 25\n";
  for (int i = 1; i <= 25; ++i) analysts += "A" + std::to_string(i) + "\n";
  writeFile(program_ / "PersonalizedSetting" / "Analyzer.txt", analysts);
  writeFile(program_ / "CommonParameters" / "RawdataFormat.txt", " 4\ncsv\nrun\n");
  fs::remove(program_ / "CommonParameters" / "SampleType.txt");
  writeFile(program_ / "PersonalizedSetting" / "DataFileNameSetting.txt", " 5\n 2.5\n");
  ASSERT_EQ(start(), -1);
  // The single message raised at load is answered before the window appears.
  ASSERT_EQ(script("answer OK\nmenu WelcomeF MainFun > CalRawData\nwait PeltrixM\n"), -1);
  EXPECT_EQ(combo("Analyzer").listCount(), 20);
  EXPECT_EQ(run().AnalyzerList(20), "A20");
  EXPECT_EQ(combo("RawdataFormat").items(), (std::vector<std::string>{"csv", "run", "run", "run"}));
  EXPECT_EQ(combo("SampleType").listCount(), 0);
  EXPECT_EQ(combo("SampleType").text(), "");
  EXPECT_EQ(run().SolPrefixLength, 2);
  // The empty list is said, naming its file.
  ASSERT_EQ(shownPrompts().size(), 1u);
  EXPECT_NE(shownPrompts()[0].find((program_ / "CommonParameters" / "SampleType.txt").string() +
                                   ": the file is missing (the list of sample types stays empty)"),
            std::string::npos)
      << shownPrompts()[0];

  // A damaged count line of the format list adds no more than 10000 entries.
  writeFile(program_ / "CommonParameters" / "RawdataFormat.txt", "1e12\ncsv\n");
  writeFile(program_ / "CommonParameters" / "SampleType.txt", " 1\nSilicate\n");
  ASSERT_EQ(script("close PeltrixM\nmenu WelcomeF MainFun > CalRawData\nwait PeltrixM\n"), -1);
  EXPECT_EQ(combo("RawdataFormat").listCount(), 10000);
}

// List files that cannot fill their lists: one message at the loading names
// each file and what is wrong with it; the window opens all the same. The
// personal lists (analysts, QC and isotope standards) may be empty.
struct ListFileCase {
  const char* what;
  const char* folder;
  const char* file;
  const char* content;  // nullptr: no file
  const char* says;     // nullptr: no message
};
const ListFileCase kListFileCases[] = {
    {"instrument list missing", "CommonParameters", "ICPMSInstrument.txt", nullptr,
     "ICPMSInstrument.txt: the file is missing (the list of instrument makes stays empty)"},
    {"instrument list empty", "CommonParameters", "ICPMSInstrument.txt", "",
     "ICPMSInstrument.txt: the file is empty (the list of instrument makes stays empty)"},
    {"a make of the laboratory's own", "CommonParameters", "ICPMSInstrument.txt", " 3\nAgilent\niCAP RQ\nNeptune\n",
     nullptr},
    {"sample types counted 0", "CommonParameters", "SampleType.txt", " 0\n",
     "SampleType.txt: line 1 (\" 0\") gives no item: it should hold the number of items"},
    {"sample types without a count line", "CommonParameters", "SampleType.txt", "Silicate\nZircon\n",
     "SampleType.txt: line 1 (\"Silicate\") does not begin with a number: it should hold the number of items"},
    {"format list missing", "CommonParameters", "RawdataFormat.txt", nullptr,
     "RawdataFormat.txt: the file is missing (the list of raw-data formats stays empty)"},
    {"QC list missing", "PersonalizedSetting", "QCforElement.txt", nullptr,
     "QCforElement.txt: the file is missing (the list of QC standards stays empty)"},
    {"no analysts", "PersonalizedSetting", "Analyzer.txt", " 0\n", nullptr},
};
// Runs the MainSetting fixture once for each entry of kListFileCases.
class ListFilesThatCannotFillTheirLists : public MainSetting, public ::testing::WithParamInterface<ListFileCase> {};
INSTANTIATE_TEST_SUITE_P(MainSetting, ListFilesThatCannotFillTheirLists, ::testing::ValuesIn(kListFileCases));

TEST_P(ListFilesThatCannotFillTheirLists, AreNamed) {
  const ListFileCase& c = GetParam();
  SCOPED_TRACE(c.what);
  const fs::path file = program_ / c.folder / c.file;
  fs::remove(file);
  if (c.content != nullptr) writeFile(file, c.content);
  ASSERT_EQ(start(), -1);
  // OK is answered only when a message is expected. The prompt must contain the file's full path,
  // folder and then file name, followed by the reason.
  ASSERT_EQ(script(std::string(c.says ? "answer OK\n" : "") + "menu WelcomeF MainFun > CalRawData\nwait PeltrixM\n"), -1);
  if (c.says == nullptr) {
    EXPECT_TRUE(shownPrompts().empty());
    // A list file with its own count and makes is shown whole, so InstrumentList(2) is the second
    // make written.
    if (c.content != nullptr && std::string(c.file) == "ICPMSInstrument.txt") {  // the whole list, as it stands
      EXPECT_EQ(combo("DataForm").items(), (std::vector<std::string>{"Agilent", "iCAP RQ", "Neptune"}));
      EXPECT_EQ(run().InstrumentList(2), "iCAP RQ");
    }
    return;
  }
  ASSERT_EQ(shownPrompts().size(), 1u);
  EXPECT_NE(shownPrompts()[0].find((program_ / c.folder).string() + "/" + c.says), std::string::npos)
      << shownPrompts()[0];
}

// A program folder the analyst cannot write (a shared installation): the
// remembered-choice rewrite of the list is skipped without a word, the choice
// counts for this calculation, and the window goes on. Writing is refused the
// way a read-only folder refuses it also to the test's superuser: every write
// fails (a file-size limit of 0).
TEST_F(MainSetting, UnwritableProgramFolderKeepsItsListsAndTheWindowGoesOn) {
  openMainWindow();
  const fs::path list = program_ / "CommonParameters" / "SampleType.txt";
  const std::string before = readAll(list);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // SIGXFSZ is ignored so that a write past the zero size limit returns an error instead of ending
  // the process. Only the soft limit is lowered, and the old value is restored right after the
  // script.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit none = old;
  none.rlim_cur = 0;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
  const int rc = script("pick PeltrixM.SampleType Zircon\n");
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(rc, -1);
  // The list file is unchanged and no message was shown, yet the combo shows the pick for this
  // run.
  EXPECT_EQ(readAll(list), before);
  EXPECT_TRUE(shownPrompts().empty());
  EXPECT_EQ(combo("SampleType").text(), "Zircon");
  // The folder holds as many entries as the shipped one, so the refused rewrite leaves no extra
  // file behind.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(list.parent_path())) ++files;
  EXPECT_EQ(files, static_cast<int>(std::distance(fs::directory_iterator(PELTRIX_SOURCE_DIR "/CommonParameters"),
                                                  fs::directory_iterator())));
}

TEST_F(MainSetting, ChoicesAreRememberedAcrossLoads) {
  writeFile(raw_ / "AB12_List.xls", "");
  openMainWindow();
  // Picking Agilent also stores csv as the format. The raw-data folder is stored under
  // openfilepath as well as in the run state.
  EXPECT_EQ(script("pick PeltrixM.DataForm Agilent\n"
                   "click PeltrixM.LaserEleContent\n"
                   "set PeltrixM.Dir1 \"" + raw_.string() + "\"\n"
                   "pick PeltrixM.ICPQCEle BCR-2G\n"
                   "pick PeltrixM.SampleType Zircon\n"),
            -1);
  EXPECT_EQ(setting("InstrumentName"), "Agilent");
  EXPECT_EQ(setting("RawDataFormO"), "csv");
  EXPECT_EQ(setting("CalDataType"), "LaserEleContent");
  EXPECT_EQ(setting("openfilepath"), raw_.string());
  EXPECT_EQ(run().RawDataFolder.string(), raw_.string());
  // The picked QC standard moves to the top of its list file, and the count line, 19, stays first.
  const std::string qc = listFile("PersonalizedSetting", "QCforElement.txt");
  EXPECT_EQ(qc.substr(0, qc.find("NIST-614")), " 19\nBCR-2G\nNIST-610\nNIST-612\n");

  // After reopening every choice returns, the extension is a dot followed by the format, and the
  // stored folder's file list shows the analysis list.
  reopen();
  EXPECT_EQ(combo("DataForm").text(), "Agilent");
  EXPECT_EQ(combo("RawdataFormat").text(), "csv");
  EXPECT_EQ(run().RawDataExt, ".csv");
  EXPECT_TRUE(option("LaserEleContent").value());
  EXPECT_EQ(run().ProDataType, ProDataType::LaserElementContent);
  EXPECT_EQ(kindText(run().DataKind), "LaserData");
  EXPECT_EQ(combo("ICPQCEle").text(), "BCR-2G");
  EXPECT_EQ(combo("SampleType").text(), "Zircon");
  EXPECT_EQ(control<ui::DirListBox>("Dir1").path(), raw_.string());
  EXPECT_EQ(control<ui::FileListBox>("File1").items(), std::vector<std::string>{"AB12_List.xls"});
}

// The list offers workbooks and the texts that read as tables (a tab on one
// of their first 50 lines, or lines split at semicolons or commas: an
// analysis list, an instrument's export), never a text of prose beside the
// data (the real exports' folders hold a licence).
TEST_F(MainSetting, TheFileListOffersAnalysisListsAndExportsOnly) {
  std::string titled;  // an export's table below 49 title lines
  for (int i = 0; i < 49; ++i) titled += "title line\r\n";
  writeFile(raw_ / "KJA_List.xlsx", "");
  writeFile(raw_ / "S2501_export.txt", "Sample\t7Li\t9Be\r\nBlank\t12\t3\r\n");
  writeFile(raw_ / "S2502_titled.txt", titled + "Sample\t7Li\r\n");
  writeFile(raw_ / "S2503_late.txt", titled + "one more title line\r\nSample\t7Li\r\n");
  writeFile(raw_ / "LICENCE-EUPL-1.2.txt",
            "                      EUROPEAN UNION PUBLIC LICENCE v. 1.2\nThis Licence applies to the Work, as defined.\n");
  writeFile(raw_ / "empty.txt", "");
  // Lists saved with commas or semicolons; a licence's prose with commas.
  writeFile(raw_ / "LA25_CList.txt", "No.,Data file,Sample\r\n1,LA25001,NIST-610\r\n2,LA25002,BCR-2G\r\n");
  writeFile(raw_ / "LA25_SList.txt", "No.;Data file;Sample\r\n1;LA25001;basalt, rim\r\n2;LA25002;basalt, core\r\n");
  writeFile(raw_ / "LICENCE-MIT.txt",
            "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
            "to use, copy, modify, merge, publish, distribute, sublicense, and/or sell\n");
  openMainWindow();
  ASSERT_EQ(script("set PeltrixM.Dir1 \"" + raw_.string() + "\"\n"), -1);
  EXPECT_EQ(control<ui::FileListBox>("File1").items(),
            (std::vector<std::string>{"KJA_List.xlsx", "LA25_CList.txt", "LA25_SList.txt", "S2501_export.txt",
                                      "S2502_titled.txt"}));
  // A text the list does not offer says why (a script that picks it names that).
  EXPECT_EQ(control<ui::FileListBox>("File1").whyNotListed("LICENCE-MIT.txt"),
            "it holds no list: none of its first 50 lines splits at tabs, semicolons or commas into a data-file name "
            "and the sample beside it");
  EXPECT_EQ(control<ui::FileListBox>("File1").whyNotListed("LA25_CList.txt"), "");
  EXPECT_EQ(control<ui::FileListBox>("File1").pattern(), "*.xls; *.txt");
  // The real session's folder: its list, not the licence beside it.
  if (const fs::path real = realExportsFolder(); !real.empty()) {
    ASSERT_EQ(script("set PeltrixM.Dir1 \"" + (real / "zircon-upb-agilent").string() + "\"\n"), -1);
    EXPECT_EQ(control<ui::FileListBox>("File1").items(), std::vector<std::string>{"KJA_List.xlsx"});
    ASSERT_EQ(script("set PeltrixM.Dir1 \"" + (real / "hf-neptune-zircon").string() + "\"\n"), -1);
    EXPECT_EQ(control<ui::FileListBox>("File1").items(), std::vector<std::string>{"HF17_List.xlsx"});
  }
}

TEST_F(MainSetting, InstrumentDefaults) {
  // Each case stores a format and an AllInOneS value, puts the stored format in the box, then
  // picks a make. Thermo X2 keeps csv and turns any other or empty format into fin2; it ticks the
  // all-in-one box only for csv and writes "1" or "0", leaving an empty value empty. Varian takes
  // prn and writes "1". Makes outside the table keep their format, except any make beginning
  // "Thermo", which takes csv.
  struct Case {
    const char* make;
    const char* savedFormat;
    const char* savedAllInOne;
    const char* format;
    bool aiosShown;
    bool aiosTicked;
    const char* allInOne;
  };
  const Case cases[] = {
      {"Thermo X2", "csv", "1", "csv", true, true, "1"},
      {"Thermo X2", "exp", "0", "fin2", true, false, "0"},
      {"Thermo X2", "", "", "fin2", true, false, ""},
      {"Varian", "csv", "0", "prn", false, false, "1"},
      {"Thermo X Series II", "fin2", "1", "csv", false, false, "0"},
      {"Neptune", "csv", "1", "exp", false, false, "0"},
      {"Nu Plasma", "csv", "1", "run", false, false, "0"},
      {"Elan", "csv", "1", "xl", false, false, "0"},
      {"POEMS3", "tms", "1", "tms", false, false, "0"},  // outside the table: format unchanged
      {"iCAP RQ", "csv", "1", "csv", false, false, "0"},  // a laboratory's own make: so is it
      {"Thermo Element", "fin2", "1", "csv", false, false, "0"},  // any make beginning "Thermo"
  };
  // Two makes of the laboratory's own, listed after the shipped ones.
  const fs::path list = program_ / "CommonParameters" / "ICPMSInstrument.txt";
  const std::string makes = readAll(list);
  // The count line is read with stoul, which skips the leading space. It is rewritten two higher,
  // and the two new makes are appended after the shipped ones.
  writeFile(list, " " + std::to_string(std::stoul(makes) + 2) + makes.substr(makes.find('\n')) +
                      "iCAP RQ\nThermo Element\n");
  openMainWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.make);
    save("RawDataFormO", c.savedFormat);
    save("AllInOneS", c.savedAllInOne);
    combo("RawdataFormat").setText(c.savedFormat);
    ASSERT_EQ(script(std::string("pick PeltrixM.DataForm \"") + c.make + "\"\n"), -1);
    EXPECT_EQ(combo("RawdataFormat").text(), c.format);
    EXPECT_EQ(run().RawDataExt, std::string(".") + c.format);
    EXPECT_EQ(control<ui::CheckBox>("AllInOneSheet").visible(), c.aiosShown);
    if (c.aiosShown) {
      EXPECT_EQ(control<ui::CheckBox>("AllInOneSheet").checked(), c.aiosTicked);
    }
    EXPECT_EQ(setting("AllInOneS"), c.allInOne);
    EXPECT_EQ(setting("InstrumentName"), c.make);
    EXPECT_EQ(setting("RawDataFormO"), c.format);
    EXPECT_EQ(run().InstrumentMake.text(), c.make);
  }
  // Every pick in the format combo warns, also the same format again.
  const std::string warn = "Please consult the laboratory manager if you want to change the data type! ";
  // Every pick in the format combo shows the warning, even a pick of the format already chosen,
  // and the pick is still stored.
  EXPECT_EQ(script("answer OK \"" + warn + "\"\npick PeltrixM.RawdataFormat csv\nanswer OK \"" + warn +
                   "\"\npick PeltrixM.RawdataFormat csv\n"),
            -1);
  EXPECT_EQ(setting("RawDataFormO"), "csv");
}

TEST_F(MainSetting, LaserPrefixRules) {
  // The laser prefix is the part of the name before its first "_" or ".", so "_x.xls" gives an
  // empty prefix.
  for (const char* f : {"AB12_List.xls", "CD34.xls", "EF56", "_x.xls"}) writeFile(raw_ / f, "");
  openMainWindow();
  ASSERT_EQ(script("click PeltrixM.LaserEleContent\nset PeltrixM.Dir1 \"" + raw_.string() + "\"\n"), -1);
  const std::pair<const char*, const char*> cases[] = {
      {"AB12_List.xls", "AB12"}, {"CD34.xls", "CD34"}, {"_x.xls", ""}};
  for (auto [file, prefix] : cases) {
    SCOPED_TRACE(file);
    ASSERT_EQ(script(std::string("pick PeltrixM.File1 \"") + file + "\"\n"), -1);
    EXPECT_EQ(control<ui::TextBox>("prefile").text(), prefix);
    EXPECT_EQ(run().FilePrefix, prefix);
    EXPECT_EQ(run().SelectedFileName, file);
  }
  ASSERT_EQ(script("set PeltrixM.prefile KEEP\n"), -1);
  // A name with neither separator leaves the box as typed.
  shell::SetDataFile("EF56");  // neither "_" nor "."
  EXPECT_EQ(control<ui::TextBox>("prefile").text(), "KEEP");
  // With FirstF clicked, picking a file no longer rewrites the box and UseFirstFileName is set. No
  // laser pick sets RunName.
  ASSERT_EQ(script("click PeltrixM.FirstF\npick PeltrixM.File1 AB12_List.xls\n"), -1);
  EXPECT_EQ(control<ui::TextBox>("prefile").text(), "KEEP");
  EXPECT_TRUE(run().UseFirstFileName);
  EXPECT_TRUE(run().RunName.empty());  // a laser prefix sets no run name
}

TEST_F(MainSetting, SolutionPrefixFromTheSelectedFile) {
  for (const char* f : {"S2301-rock.xlsx", "rock2301.xls", "rock2301.xlsx", "S2301_rock.xls"}) writeFile(raw_ / f, "");
  // With "Solution Anal." chosen, the box holds the value these cases list, RunName copies the
  // box, and FilePrefix takes its first five characters. For example, "S2301-rock" gives "S2301".
  const std::pair<const char*, const char*> cases[] = {
      {"S2301-rock.xlsx", "S2301-rock"}, {"rock2301.xls", "rock2301"}, {"rock2301.xlsx", "rock2301."}};
  for (auto [file, box] : cases) {
    SCOPED_TRACE(file);
    // Windows, run state and the settings folder are reset for each case, so one case's choices
    // cannot shape the next.
    shell::InstallShellWindows();
    resetRunState();
    ui::app().reset();
    fs::remove_all(dir_ / "config");  // nothing remembered from the case before
    save("CEV", "English");
    openMainWindow();
    // Clicking "Solution Anal." with a file picked shows this warning naming that file.
    const std::string warn = std::string("Please confirm that the samples in ") + file + " are correctly displayed by TIME! ";
    ASSERT_EQ(script("set PeltrixM.Dir1 \"" + raw_.string() + "\"\npick PeltrixM.File1 \"" + file + "\"\n" +
                     "answer OK \"" + warn + "\"\nclick PeltrixM.SolutionEle\n"),
              -1);
    EXPECT_EQ(control<ui::TextBox>("prefile").text(), box);
    EXPECT_EQ(run().FilePrefix, std::string(box).substr(0, 5));
    EXPECT_EQ(run().RunName, box);
  }
  // A file clicked after "Solution Anal." follows the file-name rule and warns.
  ASSERT_EQ(script("answer OK \"Please confirm that the samples in S2301_rock.xls are correctly displayed by TIME! \"\n"
                   "pick PeltrixM.File1 S2301_rock.xls\n"),
            -1);
  EXPECT_EQ(run().FilePrefix, "S2301");
}

TEST_F(MainSetting, FractionationFactorWalksTheSampleTypes) {
  // A three-item list with Zircon first. The restored LaserIsoAge choice selects Zircon.
  writeFile(program_ / "CommonParameters" / "SampleType.txt", " 3\nZircon\nSilicate\nSulfide\n");
  save("CalDataType", "LaserIsoAge");
  openMainWindow();
  EXPECT_TRUE(option("LaserIsoAge").value());
  EXPECT_EQ(combo("SampleType").text(), "Zircon");  // set by the restored U-Pb type
  ui::app().trace().clear();
  // Clicking CalFF fires the SampleType click twice. The list file then has Silicate on top, so
  // Silicate was the last remembered pick, while the combo keeps its loaded order.
  ASSERT_EQ(script("click PeltrixM.CalFF\n"), -1);
  int sampleClicks = 0;
  for (const auto& n : ui::app().trace().names()) sampleClicks += n == "PeltrixM.SampleType Click";
  EXPECT_EQ(sampleClicks, 2);
  EXPECT_EQ(listFile("CommonParameters", "SampleType.txt"), " 3\nSilicate\nZircon\nSulfide\n");
  EXPECT_EQ(combo("SampleType").items(), (std::vector<std::string>{"Zircon", "Silicate", "Sulfide"}));
  // The processing type becomes CalFractFactor and is written to ProDataType.txt. CalDataType
  // stays LaserIsoAge, so a reopen selects the age option again.
  EXPECT_EQ(run().ProDataType, ProDataType::CalFractFactor);
  EXPECT_EQ(listFile("CommonParameters", "ProDataType.txt"), "CalFractFactor\n");
  EXPECT_EQ(setting("CalDataType"), "LaserIsoAge");
  EXPECT_TRUE(mainWindowOptions().CalFF);
  reopen();
  EXPECT_TRUE(option("LaserIsoAge").value());
}

TEST_F(MainSetting, SolutionSetUpAndBackToLaser) {
  openMainWindow();
  ASSERT_EQ(script("click PeltrixM.LaserIsoAge\n"), -1);
  // The age option sets five ratios. "Solution Anal." then zeroes every ratio count, marks the
  // counts as set, and writes Concentration to ProDataType.txt. It also chooses its own defaults:
  // internal standard In, oxide correction on, and new QC and sample types.
  EXPECT_EQ(run().RatioNum, 5);
  ASSERT_EQ(script("click PeltrixM.SolutionEle\n"), -1);
  RunState& r = run();
  EXPECT_EQ(kindText(r.DataKind), "SolutionData");
  EXPECT_EQ(r.ProDataType, ProDataType::Concentration);
  EXPECT_EQ(listFile("CommonParameters", "ProDataType.txt"), "Concentration\n");
  for (auto* m : {&r.PbRatioNum, &r.HfNdRatioNum, &r.LiRatioNum, &r.SrRatioNum, &r.SpareRatioNum, &r.OsRatioNum, &r.RatioNum})
    EXPECT_EQ(*m, 0);
  EXPECT_TRUE(r.RatioCountsSet);
  EXPECT_TRUE(option("InterStandard").value());
  EXPECT_TRUE(option("InterStandard").usable());
  EXPECT_EQ(combo("ICPQCEle").text(), "QC");
  EXPECT_EQ(combo("SampleType").text(), "Whole rock");
  EXPECT_EQ(r.OxideCorrOn, 1);
  EXPECT_EQ(r.InternalStandard, "In");
  EXPECT_TRUE(combo("InSTD").visible());
  EXPECT_FALSE(combo("ICPQCIso").enabled());
  EXPECT_EQ(setting("CalDataType"), "SolutionEle");
  // Time-drift correction is chosen together with "Solution Anal.".
  ASSERT_EQ(script("click PeltrixM.TimeDrifCorr\ncheck PeltrixM.SolutionEle True\n"), -1);
  EXPECT_TRUE(mainWindowOptions().TimeDrifCorr);
  // MultiEleSolut changes the run's type to CountsMEleStand but leaves ProDataType.txt at
  // Concentration.
  ASSERT_EQ(script("click PeltrixM.MultiEleSolut\n"), -1);
  EXPECT_EQ(r.ProDataType, ProDataType::CountsMEleStand);
  EXPECT_EQ(listFile("CommonParameters", "ProDataType.txt"), "Concentration\n");

  // Going back to a laser option disables the solution-only options, hides InSTD, locks oxide
  // correction as ticked, and clears the time-drift option.
  ASSERT_EQ(script("click PeltrixM.LaserEleContent\n"), -1);
  EXPECT_FALSE(option("InterStandard").enabled());
  EXPECT_FALSE(option("TimeDrifCorr").enabled());
  EXPECT_FALSE(combo("InSTD").visible());
  EXPECT_TRUE(control<ui::CheckBox>("OxideCor").checked());
  EXPECT_FALSE(control<ui::CheckBox>("OxideCor").enabled());
  EXPECT_EQ(r.OxideCorrOn, 1);
  EXPECT_EQ(kindText(r.DataKind), "LaserData");
  EXPECT_FALSE(mainWindowOptions().TimeDrifCorr);
}

TEST_F(MainSetting, RunCommandChecksThreeInputs) {
  // The checks run in order: instrument, file prefix, then element name when the isotope-ratio
  // option is chosen. Each failure shows its message with the exclamation icon, keeps the window
  // open, focuses the box and copies nothing into the run state.
  const std::string m1 = "Please select the instrument type for your analysis!";
  const std::string m2 = "Please select the file of analysis list (*_List.xls)!";
  const std::string m3 = "Please select the element name!";
  bool ran = false;
  shell::runDrivers().RunLaserCalculation = [&] { ran = true; };
  openMainWindow();
  EXPECT_EQ(script("answer OK \"" + m1 + "\"\nclick PeltrixM.DataCalibration\n"), -1);
  EXPECT_EQ(script("pick PeltrixM.DataForm Agilent\nanswer OK \"" + m2 + "\"\nclick PeltrixM.DataCalibration\n"), -1);
  EXPECT_EQ(script("set PeltrixM.prefile AB12\nclick PeltrixM.IsotopicRatio\nset PeltrixM.IsoRatioN \"\"\n"
                   "answer OK \"" + m3 + "\"\nclick PeltrixM.DataCalibration\n"),
            -1);
  for (const auto& m : ui::app().headless().shown()) {
    EXPECT_EQ(m.request.title, "Information");
    EXPECT_EQ(m.request.icon, ui::MsgIcon::Exclamation);
  }
  EXPECT_FALSE(ran);
  EXPECT_TRUE(main().visible());
  EXPECT_EQ(run().SampleType.text(), "");  // a failed check writes nothing
  EXPECT_EQ(control<ui::ComboBox>("IsoRatioN").hasFocus(), true);

  // Blanks pass; without the isotope-ratio option the element is not looked at.
  EXPECT_EQ(script("set PeltrixM.IsoRatioN \" \"\nclick PeltrixM.LaserEleContent\nset PeltrixM.IsoRatioN \"\"\n"
                   "click PeltrixM.DataCalibration\n"),
            -1);
  // A blank element passes. With a laser option other than isotope ratio, an empty element is not
  // checked, so the laser driver runs.
  EXPECT_TRUE(ran);
}

TEST_F(MainSetting, RunCommandCopiesChoicesAndCallsTheDriverOfItsRoad) {
  std::vector<std::string> calls;
  // The driver records whether a workbook existed when it was called and the last progress text.
  // This shows both were set before the call.
  shell::runDrivers().RunLaserCalculation = [&] {
    calls.push_back("laser " + std::to_string(run().ExcelBook ? 1 : 0) + " " + services().lastProgress);
  };
  shell::runDrivers().RunSolutionCalculation = [&] { calls.push_back("solution"); };
  // ReopenFlag is set beforehand so the test can show that the run command clears it.
  run().ReopenFlag = true;
  openMainWindow();
  ASSERT_EQ(script("pick PeltrixM.DataForm Agilent\nset PeltrixM.prefile AB12\nclick PeltrixM.IsotopicRatio\n"
                   "pick PeltrixM.IsoRatioN Sr\nset PeltrixM.ICPsname \"A. Owner\"\npick PeltrixM.ICPQCIso \"NIST SRM 987\"\n"
                   "click PeltrixM.DataCalibration\n"),
            -1);
  // Only the laser driver was called, and only once.
  EXPECT_EQ(calls, std::vector<std::string>{"laser 1 Load Parameters for Calibration!"});
  RunState& r = run();
  EXPECT_FALSE(main().visible());
  EXPECT_TRUE(main().loaded());
  EXPECT_EQ(r.SampleOwner, "A. Owner");
  EXPECT_EQ(r.AnalyzerName, "");  // emptied with its list at load
  EXPECT_EQ(r.InstrumentMake.text(), "Agilent");
  // QCElement holds the value chosen before initialisation empties the box. Sr gives three ratios
  // and the SrIsoRatio type.
  EXPECT_EQ(r.QCElement.name, "NIST-610");  // copied before the initialisation empties the box
  EXPECT_EQ(r.QCIsotope.name, "NIST SRM 987");
  EXPECT_EQ(r.ProDataType, ProDataType::SrIsoRatio);  // initialised by the run command
  EXPECT_EQ(r.RatioNum, 3);
  EXPECT_FALSE(r.ReopenFlag);
  EXPECT_EQ(shell::WelcomeF().get<ui::Label>("RunIndicator").caption(), "Load Parameters for Calibration!");
  EXPECT_EQ(setting("IsotopeRatioName"), "Sr");
  // Quits the spreadsheet so the workbook created by the run does not remain.
  frame::QuitSpreadsheet();
}

TEST_F(MainSetting, SolutionRoadAndFailedStep) {
  std::vector<std::string> calls;
  shell::runDrivers().RunSolutionCalculation = [&] { calls.push_back("solution"); };
  // The laser driver throws a RunFailure so the failure path can be followed.
  shell::runDrivers().RunLaserCalculation = [&] { throw ui::RunFailure("LoadAnalysisList", "no list"); };
  openMainWindow();
  ASSERT_EQ(script("pick PeltrixM.DataForm Agilent\nset PeltrixM.prefile S2301\nclick PeltrixM.SolutionEle\n"
                   "click PeltrixM.DataCalibration\n"),
            -1);
  EXPECT_EQ(calls, std::vector<std::string>{"solution"});
  frame::QuitSpreadsheet();

  // Windows are reinstalled and the app is reset, so the second run starts from a freshly loaded
  // main window.
  shell::InstallShellWindows();
  ui::app().reset();
  openMainWindow();
  // A failing step ends the program with code 1 and records one failure naming the step, and the
  // spreadsheet instance is quit.
  EXPECT_EQ(script("click PeltrixM.LaserEleContent\nset PeltrixM.prefile AB12\nclick PeltrixM.DataCalibration\n"), 1);
  ASSERT_EQ(ui::app().headless().failures().size(), 1u);
  EXPECT_NE(ui::app().headless().failures()[0].find("LoadAnalysisList"), std::string::npos);
  EXPECT_EQ(run().ExcelApp, nullptr);  // the spreadsheet instance was quit
}

// A road without its driver says so; the window stays open and nothing of the
// run is begun (no workbook, no driver called).
TEST_F(MainSetting, ARoadWithoutItsDriverSaysSoAndKeepsTheWindow) {
  bool laser = false;
  shell::runDrivers().RunLaserCalculation = [&] { laser = true; };
  openMainWindow();
  // No solution driver is set. Its message is shown once with the exclamation icon, no workbook is
  // created, the laser driver is not called, and the window stays visible.
  const std::string said = "The solution run is not part of this program: nothing was calculated.";
  ASSERT_EQ(script("pick PeltrixM.DataForm Agilent\nset PeltrixM.prefile S2301\nclick PeltrixM.SolutionEle\n"
                   "answer OK \"" + said + "\"\nclick PeltrixM.DataCalibration\n"),
            -1);
  EXPECT_TRUE(main().visible());
  EXPECT_EQ(run().ExcelBook, nullptr);
  EXPECT_FALSE(laser);
  ASSERT_EQ(ui::app().headless().shown().size(), 1u);
  EXPECT_EQ(ui::app().headless().shown()[0].request.icon, ui::MsgIcon::Exclamation);

  // Clearing the laser driver gives the same result on the laser road.
  shell::runDrivers().RunLaserCalculation = nullptr;
  ASSERT_EQ(script("click PeltrixM.LaserEleContent\nset PeltrixM.prefile AB12\n"
                   "answer OK \"The laser run is not part of this program: nothing was calculated.\"\n"
                   "click PeltrixM.DataCalibration\n"),
            -1);
  EXPECT_TRUE(main().visible());
}

}  // namespace
}  // namespace peltrix::testing
