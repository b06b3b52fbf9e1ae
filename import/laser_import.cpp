#include "import/laser_import.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/parameter_files.h"
#include "common/paths.h"
#include "common/services.h"
#include "common/text_query_import.h"
#include "common/thresholds.h"
#include "frame/analysis_cells.h"
#include "frame/cell_map.h"
#include "frame/formula_text.h"
#include "frame/summary_cells.h"
#include "frame/run_notes.h"
#include "import/acquisition_time.h"
#include "import/all_in_one.h"
#include "import/analysis_list.h"
#include "import/isotope_labels.h"
#include "import/laser_raw_file.h"
#include "import/list_text.h"
#include "import/neptune.h"
#include "import/raw_file_prefetch.h"
#include "sheet/decor.h"
#include "sheet/io/files.h"
#include "sheet/io/zip.h"
#include "sheet/operations.h"
#include "sheet/side_by_side.h"
#include "sheet/textimport.h"
#include "sheet/workbook.h"
#include "ui/failure.h"
#include "ui/program.h"

namespace peltrix {
namespace fs = std::filesystem;
using sheet::Sheet;
using sheet::Value;

// ---- Shared by the import steps ---------------------------------------------

void leaveOutLineCutAtTheEnd(ValueGrid& grid, const fs::path& file, const std::string& title, Talk& talk) {
  if (grid.empty() || !fileEndsInsideLine(file) ||
      std::all_of(grid.back().begin(), grid.back().end(), [](const Variant& v) { return variantIsBlank(v); }))
    return;
  if (!talk.yes(rawFileCutInsideLineQuestion(file, static_cast<int>(grid.size())), title)) talk.end();
  grid.pop_back();
}

ValueGrid readDelimitedText(const fs::path& file, const TextImportSettings& settings) {
  sheet::TextQuerySettings q;
  q.tab = settings.tab;
  q.comma = settings.comma;
  q.codePage = settings.codePage936 ? 936 : 65001;
  // No instrument writes a minus after the digits ("500.00-"): such a field
  // stays the text it is, a damaged value, never -500.
  q.trailingMinusNumbers = false;
  const std::string bytes = sheet::readFileBytes(file.string(), sheet::readLimits().maxFileBytes);
  // A file saved again as UTF-16 (by an editor or a spreadsheet program) is read as such.
  const std::string text = isUtf16Text(bytes) ? decodeRawText(bytes) : sheet::decodeText(bytes, q.codePage, file.string());
  ValueGrid grid;
  for (const auto& fields : sheet::splitDelimited(text, q)) {
    std::vector<Variant> row;
    row.reserve(fields.size());
    for (const auto& f : fields) row.push_back(sheet::importedValue(f, q.trailingMinusNumbers));
    while (!row.empty() && row.back().isEmpty()) row.pop_back();
    grid.push_back(std::move(row));
  }
  return grid;
}

void placeGrid(Sheet& s, int row, int col, const ValueGrid& grid) {
  std::size_t width = 0;
  for (const auto& r : grid) width = std::max(width, r.size());
  if (grid.empty() || width == 0) return;
  // Written as read (no padded copy of the grid): the cells right of a shorter row are cleared.
  s.cells(row, col, row + static_cast<int>(grid.size()) - 1, col + static_cast<int>(width) - 1).setValues(grid);
  for (std::size_t r = 0; r < grid.size(); ++r)
    if (grid[r].size() < width)
      s.cells(row + static_cast<int>(r), col + static_cast<int>(grid[r].size()), row + static_cast<int>(r),
              col + static_cast<int>(width) - 1)
          .clearContents();
}

void placeDelimitedText(Sheet& s, int row, int col, const fs::path& file, const TextImportSettings& settings) {
  if (settings.codePage936) {
    placeGrid(s, row, col, readDelimitedText(file, settings));
    return;
  }
  TextImportOptions options;
  options.tab = settings.tab;
  options.comma = settings.comma;
  TextQueryImport(s, row, col, file, options);
}

void placeCommaText(Sheet& s, int row, int col, const fs::path& file) {
  placeDelimitedText(s, row, col, file, TextImportSettings{false, true, false});
}

void refuseOversizedSheetParts(const fs::path& file) {
  const std::string ext = sheet::lowerCaseExtension(file.string());
  if (ext != ".xlsx" && ext != ".xlsm") return;
  std::string bytes;
  try {
    bytes = sheet::readFileBytes(file.string(), sheet::readLimits().maxFileBytes);
  } catch (const sheet::FileError&) {
    return;  // the reader says why
  }
  std::unique_ptr<sheet::io::ZipReader> zip;
  try {
    zip = std::make_unique<sheet::io::ZipReader>(file.string(), std::move(bytes));
  } catch (const sheet::FileError&) {
    return;  // no zip: the reader says why
  }
  const auto isText = [](const std::string& part) {
    const auto endsWith = [&](std::string_view tail) {
      return part.size() >= tail.size() && part.compare(part.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".xml") || endsWith(".rels") || endsWith(".vml");
  };
  std::uint64_t total = 0, largest = 0;
  std::string largestPart;
  for (const std::string& part : zip->names()) {
    if (!isText(part)) continue;
    const std::uint64_t size = zip->statedSize(part);
    total += size;
    if (size > largest) {
      largest = size;
      largestPart = part;
    }
  }
  if (total <= kMaxInputSheetPart) return;
  const std::string limit =
      ", more than an input of the program holds (at most " + std::to_string(kMaxInputSheetPart >> 20) + " MB)";
  if (largest > kMaxInputSheetPart)
    throw sheet::FileError(file.string(), "its sheet part " + largestPart + " unpacks to " +
                                              std::to_string(largest >> 20) + " MB" + limit);
  throw sheet::FileError(file.string(), "its parts unpack to " + std::to_string(total >> 20) +
                                            " MB together (the largest, " + largestPart + ", to " +
                                            std::to_string(largest >> 20) + " MB)" + limit);
}

std::vector<std::vector<std::string>> readListSheetTexts(const fs::path& file, int rows, int cols,
                                                         std::pair<int, int>* lastUsed,
                                                         std::vector<sheet::CellRect>* merges) {
  refuseOversizedSheetParts(file);
  sheet::Application app;
  sheet::Workbook& wb = openTableFile(app, file, true);
  Sheet* s = nullptr;
  for (int k = 0; k < wb.sheetCount() && !s; ++k)
    if (wb.sheetAt(k).visibility() == sheet::Visibility::Visible) s = &wb.sheetAt(k);
  if (!s) throw ui::StatementFailure("the list workbook has no visible sheet");
  const sheet::CellRect used = s->usedRange();
  std::vector<std::vector<std::string>> out;
  if (lastUsed) *lastUsed = used.rows() > 0 ? std::pair<int, int>{used.row2, used.col2} : std::pair<int, int>{0, 0};
  if (merges) *merges = s->decor().merges;
  if (used.rows() <= 0) return out;
  const int lastRow = std::min(rows, used.row2);
  const int lastCol = std::min(cols, used.col2);
  out.resize(lastRow);
  for (int r = used.row1; r <= lastRow; ++r) {
    out[r - 1].resize(lastCol);
    for (int c = used.col1; c <= lastCol; ++c) out[r - 1][c - 1] = s->text(r, c);
  }
  return out;
}

// ---- The laser import ---------------------------------------------------------

AnalysisNaming analysisSheetName(std::string_view listed, int i, std::string_view prefix, bool useFirst,
                                 peltrix::ProDataType proDataType) {
  if (useFirst) return {std::string(kindText(proDataType)) + std::to_string(i), true};
  if (listed.size() > prefix.size() + 3) return {std::string(prefix) + "_" + std::to_string(i), true};
  return {std::string(listed), false};
}

fs::path laserDataFile(const fs::path& rawFolder, std::string_view name, std::string_view ext,
                       const InstrumentMake& make) {
  // The analysis name itself must name a file (a space at its end would make
  // "<name> .csv" of it); the lookup refuses it in the words of fileInFolder.
  (void)fileInFolder(rawFolder, name);
  const std::string file = std::string(name) + std::string(ext);
  if (make == MakeKind::Agilent) return fileInFolder(fileInFolder(rawFolder, std::string(name) + ".D"), file);
  // Instruments write the extension in any case (Thermo's "…RN.FIN2", a copy's
  // "…RN.Fin2"): where the file is not there as the format writes it, upper or
  // lower case is taken, else the folder's file of that name whose extension
  // differs in case only (the first in name order, where there are several).
  const fs::path asWritten = fileInFolder(rawFolder, file);
  std::error_code ec;
  if (!fs::exists(asWritten, ec)) {
    std::string upper(ext), lower(ext);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& e : {upper, lower})
      if (e != ext)
        if (const fs::path other = fileInFolder(rawFolder, std::string(name) + e); fs::exists(other, ec)) return other;
    std::string found;
    for (fs::directory_iterator it(rawFolder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string candidate = it->path().filename().string();
      if (candidate.size() != file.size() || candidate.compare(0, name.size(), name) != 0 ||
          !sheet::textEqualsIgnoreCase(std::string_view(candidate).substr(name.size()), ext))
        continue;
      if (found.empty() || candidate < found) found = candidate;
    }
    if (!found.empty()) return fileInFolder(rawFolder, found);
  }
  return asWritten;
}

std::string acquisitionYear(const fs::path& file) {
  std::error_code ec;
  const auto ft = fs::last_write_time(file, ec);
  if (ec) return {};
  const auto sys = std::chrono::file_clock::to_sys(ft);
  const std::time_t t = std::chrono::system_clock::to_time_t(sys);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return {};
  return std::to_string(tm.tm_year + 1900);
}

std::string makeRunName(std::string_view year, std::string_view code, std::string_view prefix,
                        peltrix::ProDataType proDataType) {
  std::string_view p = prefix;
  if (proDataType == ProDataType::HfIsoRatio && p.substr(0, 2) == "Hf") p.remove_prefix(2);
  return std::string(year) + std::string(code) + std::string(p);
}

bool isValidSheetName(std::string_view name) {
  if (name.empty() || name.size() > 31) return false;
  if (name.find_first_of(":\\/?*[]") != std::string_view::npos) return false;
  return name.front() != '\'' && name.back() != '\'';
}

std::string noDataQuestion(std::string_view analysisName) {
  return "No data was found for analysis of " + std::string(analysisName) +
         "! Do you want to continue the following calculation?";
}

std::string sheetNameRefusedMessage(std::string_view analysisName) {
  return "The analysis name " + std::string(analysisName) +
         " cannot name a sheet (more than 31 characters, a character a sheet name cannot hold, or a "
         "name already in use). Please correct the analysis list!";
}

namespace {

// COUNT(E1:E10000): the numeric cells of the first channel column.
int countReadings(Sheet& s) {
  int n = 0;
  const sheet::CellRect u = s.usedRange();
  constexpr int channel = frame::analysis_sheet_columns::kFirstChannel;
  if (u.rows() <= 0 || u.col1 > channel || u.col2 < channel) return 0;
  for (int r = std::max(1, u.row1); r <= std::min(10000, u.row2); ++r)
    if (s.value(r, channel).isNumber()) ++n;
  return n;
}

// What the import of one-file-per-analysis exports carries from file to file.
struct RawFileChecks {
  std::vector<std::string> runLabels;  // the channel labels of the first file with readings
  std::vector<std::size_t> dropped;    // the channels (positions among the labels) left out of the run
  std::string firstWithLabels;         // its analysis
  std::vector<std::string> notes;      // lines left out, shown once after the import
  // Raw files that may have been cut short after a line end (nothing in the
  // file proves them whole): one notice after the import, and a note of the
  // run kept in "Report".
  std::vector<std::string> mayBeCut;
  // The readings of each analysis imported from a file of its own (0: none).
  std::vector<std::pair<std::string, int>> readings;  // (file, readings) per analysis; -1: said to be cut
  std::vector<int> analysis;       // the analysis of each entry of `readings`
  std::vector<bool> endsInSignal;  // per analysis: its last readings stand far above its gas blank
  std::vector<bool> rises;         // per analysis: some readings stand far above its first ones (its gas blank)
  std::vector<double> startLevel, endLevel;  // per analysis: the level of its first and last readings (0: none read)
  // Agilent, Neptune, Nu Plasma: the files with readings that end with the closing line
  // (lines), and the analyses whose file ends without it.
  int withClosingLine = 0;
  std::vector<std::pair<int, fs::path>> withoutClosingLine;
  // The fingerprint of each file's readings, with its analysis (as listed) and file.
  struct Fingerprint {
    std::uint64_t readings;
    int analysis;
    std::string listed;
    fs::path file;
  };
  std::vector<Fingerprint> fingerprints;
};

// Raw files of two analyses that hold the same readings: one file copied under
// another analysis' name, or listed twice. No two measurements give the same
// readings, so at most one of the two is the analysis its name says. Named in
// one question (Yes goes on, and both analyses carry a note; No ends the run).
void askAboutIdenticalReadings(const RawFileChecks& check, Sheet* info, const std::string& title, Talk& talk) {
  std::vector<std::string> pairs;
  std::vector<std::pair<const RawFileChecks::Fingerprint*, const RawFileChecks::Fingerprint*>> found;
  for (std::size_t a = 0; a < check.fingerprints.size(); ++a)
    for (std::size_t b = a + 1; b < check.fingerprints.size(); ++b)
      if (check.fingerprints[a].readings == check.fingerprints[b].readings) {
        const auto& x = check.fingerprints[a];
        const auto& y = check.fingerprints[b];
        pairs.push_back(x.listed + " (" + x.file.string() + ") and " + y.listed + " (" + y.file.string() + ")");
        found.emplace_back(&x, &y);
      }
  if (pairs.empty()) return;
  std::string text = "Raw files of two analyses hold identical readings, which no two measurements give (one raw "
                     "file copied under another analysis' name, or listed twice): ";
  for (std::size_t k = 0; k < pairs.size() && k < 10; ++k) text += (k ? "; " : "") + pairs[k];
  if (pairs.size() > 10) text += "; and " + std::to_string(pairs.size() - 10) + " more";
  text += ". At most one analysis of each pair is the one its name says. Do you want to continue the following "
          "calculation?";
  if (!talk.yes(text, title)) talk.end();
  for (const auto& [x, y] : found) {
    frame::addRunNote("Identical readings: the analyses " + x->listed + " and " + y->listed + " (raw files " +
                      x->file.string() + " and " + y->file.string() + "); at most one of them is the analysis its name "
                      "says.");
    if (info) {
      frame::addAnalysisComment(*info, x->analysis, "Identical readings with " + y->listed);
      frame::addAnalysisComment(*info, y->analysis, "Identical readings with " + x->listed);
    }
  }
}

// An analysis whose raw file holds clearly fewer readings than the batch's
// others (below kCutShortShare of their median, and kLengthQuartileSpreads
// times the spread of their middle half below its lower quartile), while those
// agree on their length (their middle half within kUsualLengthSpread of it: an
// acquisition method of one length; common/thresholds.h), and whose last
// readings stand far above its gas blank (the acquisition stopped during the
// ablation, where a short spot ends in its washout), or that holds no signal at
// all while most of the batch's rise above their gas blanks (it stopped before
// the ablation; a session without gas blanks, the laser on from the first
// reading, rises nowhere and shows no such cut; a file whose first readings
// already stand as far above the gas blank of the batch's rising files as an
// ablation rises holds signal from its start, a file begun inside its rise,
// and is judged against that gas blank): its file may have been cut short after
// a line end. Returns the analyses so marked.
std::vector<int> compareAcquisitionLengths(RawFileChecks& check) {
  std::vector<int> marked;
  std::vector<int> counts;
  std::vector<double> blanks;  // the first readings' levels of the files that rise from them
  int rising = 0;
  for (std::size_t i = 0; i < check.readings.size(); ++i)
    if (check.readings[i].second > 0) {
      counts.push_back(check.readings[i].second);
      rising += check.rises[i];
      if (check.rises[i]) blanks.push_back(check.startLevel[i]);
    }
  std::sort(blanks.begin(), blanks.end());
  const double gasBlank = blanks.empty() ? 0.0 : blanks[blanks.size() / 2];
  const auto farAbove = [&](double level) {
    return !blanks.empty() && level > thresholds::kAblationRise.value * gasBlank + 1;
  };
  if (counts.size() < static_cast<std::size_t>(thresholds::kLeastLengthsCompared.value)) return marked;
  const bool gasBlanks = rising > thresholds::kRisingBatchShare.value * static_cast<double>(counts.size());
  std::vector<int> sorted = counts;
  std::sort(sorted.begin(), sorted.end());
  const double usual = sorted[sorted.size() / 2];
  const double q1 = sorted[sorted.size() / 4], q3 = sorted[sorted.size() * 3 / 4];
  // The lengths vary: nothing to compare with.
  if (q3 - q1 > thresholds::kUsualLengthSpread.value * usual) return marked;
  const double shortest =
      std::min(thresholds::kCutShortShare.value * usual, q1 - thresholds::kLengthQuartileSpreads.value * (q3 - q1));
  for (std::size_t i = 0; i < check.readings.size(); ++i) {
    const auto& [file, n] = check.readings[i];
    // A file begun inside its rise is judged against the batch's gas blank.
    const bool beginsInSignal = farAbove(check.startLevel[i]);
    const bool endsInSignal = check.endsInSignal[i] || (beginsInSignal && farAbove(check.endLevel[i]));
    const bool noSignal = gasBlanks && !check.rises[i] && !beginsInSignal;
    if (n <= 0 || !(n < shortest) || !(endsInSignal || noSignal)) continue;
    check.mayBeCut.push_back("the raw file " + file + " holds " + std::to_string(n) +
                             " readings, where the batch's analyses hold " + std::to_string(static_cast<int>(usual)) +
                             (endsInSignal ? ", and ends while its signal stands far above its gas blank"
                                           : ", and ends before any signal rises above its gas blank"));
    marked.push_back(check.analysis[i]);
  }
  return marked;
}

std::string mayBeCutNotice(const std::vector<std::string>& files) {
  std::string text = "These raw files may have been cut short after a line end (nothing in them shows their end): ";
  for (std::size_t i = 0; i < files.size(); ++i) text += (i ? "; " : "") + files[i];
  return text + ". Their results are marked in the notes of \"Report\"; please check them or export them again.";
}

// The labels a run leaves out or ends on: those that name no element of the
// tables, but the clock times and the ratio columns a multi-collector writes.
bool notAChannel(std::string_view l) { return isInstrumentRatioLabel(l) || sheet::textEqualsIgnoreCase(l, "Time"); }

// A raw file with more channel labels than a run takes ends the run.
[[noreturn]] void tooManyChannels(const fs::path& file, const std::string& count, const std::string& title,
                                  Talk& talk) {
  talk.stop("The raw file " + file.string() + " holds " + count + " channel labels, more than a run takes (at most " +
                std::to_string(kMaxChannels) +
                "): please export the analysis with the channels of the method. The calculation stops.",
            MsgStyle::OKWarning, title);
}

// The channel labels of a raw file: names the reader cannot take (a
// sector-field instrument's export) named where they stand; the first file's
// labels, a channel named twice refused, become the run's, those that name no
// element of the tables left out where the analyst agrees; every later file's
// the run's.
void checkChannelLabels(const fs::path& file, const std::string& listed, const LaserRawFile& raw,
                        RawFileChecks& check, const std::string& title, Talk& talk) {
  if (const LaserRawFile::ChannelNames& n = raw.unreadableNames; n.line > 0)
    talk.stop(unreadableChannelNamesMessage(file, raw.labelLine, raw.labels, n.line, n.names, n.suffixes),
              MsgStyle::OKWarning, title);
  if (!check.firstWithLabels.empty()) {
    if (raw.labels != check.runLabels)
      talk.stop(channelMismatchMessage(file, raw.labels, check.runLabels, check.firstWithLabels),
                MsgStyle::OKWarning, title);
    return;
  }
  // Two channels of one label: no later step can tell their values apart.
  if (const auto twice = labelledTwice(raw.labels))
    talk.stop(channelLabelledTwiceMessage(file, raw.labels, *twice), MsgStyle::OKWarning, title);
  check.runLabels = raw.labels;
  check.firstWithLabels = listed;
  // Labels that name no element of the tables (the reader found them by the
  // tables `rawFileLimits` read): their channels go only where the analyst agrees.
  check.dropped = raw.leftOutLabels;
  if (check.dropped.empty()) return;
  std::vector<std::string> names;
  for (const std::size_t k : check.dropped) names.push_back(raw.labels[k]);
  if (!talk.yes(unknownChannelQuestion(file.string(), names), title)) talk.end();
  std::string list;
  for (const auto& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
  frame::addRunNote("Left out of the run: the channel" + std::string(names.size() == 1 ? " " : "s ") + list +
                    " of the raw files (from " + file.string() + "), which name no element of the element tables.");
}

// Reads the raw file of analysis i into its sheet from D25. A file that
// another instrument make would keep there (the wrong make chosen), or whose
// channels differ from the run's, stops the run with its message; readings
// that cannot be used ask whether to go on. A missing or unreadable file, or
// one without readings, leaves the sheet empty for the no-data question and
// returns what is wrong with it. `regularFile`: whether the file is there (a
// regular file). `raw` receives the reading (`read`); what is left of it after
// the placing is the caller's to free.
std::string importRawFile(Sheet& s, int i, const fs::path& file, bool regularFile, const std::string& listed,
                          const LaserImportInputs& in, RawFileChecks& check, LaserRawFile& raw,
                          const std::function<LaserRawFile()>& read) {
  const InstrumentMake& make = in.make;
  const std::string& title = in.messageTitle;
  Talk& talk = *in.talk;
  std::error_code ec;
  if (!regularFile) {
    const fs::path other = laserDataFile(in.rawFolder, listed, in.rawDataExt,
                                         InstrumentMake(make == MakeKind::Agilent ? "" : "Agilent"));
    if (!other.empty() && fs::is_regular_file(other, ec)) {
      talk.stop(wrongMakeMessage(listed, make.text(), file, other), MsgStyle::OKWarning, title, RunEnd::Withdrawn);
    }
    return "The raw file " + file.string() + " does not exist.";
  }
  std::string unread;
  ui::handleFailure([&] { raw = read(); },
                    [&](const std::exception& e) {
                      unread = "The raw file " + file.string() + " cannot be read (" + e.what() + ").";
                    });
  if (!unread.empty()) return unread;
  if (raw.decimalComma.line > 0) {
    talk.stop(rawFileDecimalCommaMessage(file, raw.decimalComma), MsgStyle::OKWarning, title);
  }
  if (raw.tooManyLabels.line > 0) tooManyChannels(file, raw.tooManyLabels.what, title, talk);
  if (raw.tooLong) {
    talk.stop(rawFileTooLongMessage(file, listed, RawFileLimits{}.maxLines), MsgStyle::OKWarning, title);
  }
  // Readings without their labels are not placed: the sheet stays empty for
  // the no-data question.
  if (raw.unlabelledReading > 0) return rawFileUnlabelledMessage(file, raw.unlabelledReading);
  if (raw.labelLine == 0) {
    sheet::placeColumns(s, 4, raw.lines);
    return "The raw file " + file.string() + " holds no readings (no line with a time and values below a line of "
           "channel labels).";
  }
  if (raw.labels.size() > static_cast<std::size_t>(kMaxChannels))
    tooManyChannels(file, std::to_string(raw.labels.size()), title, talk);
  checkChannelLabels(file, listed, raw, check, title, talk);
  // The channels left out, from the last: the readings keep the others' columns.
  // (What the reader found of each column goes with it.)
  for (auto k = check.dropped.rbegin(); k != check.dropped.rend(); ++k)
    if (*k + 1 < raw.lines.cols.size()) {
      if (raw.lines.lastUsed.size() == raw.lines.cols.size())
        raw.lines.lastUsed.erase(raw.lines.lastUsed.begin() + static_cast<std::ptrdiff_t>(*k + 1));
      raw.lines.cols.erase(raw.lines.cols.begin() + static_cast<std::ptrdiff_t>(*k + 1));
    }
  if (raw.timeNotIncreasing.line > 0) {
    talk.stop(rawFileTimeMessage(file, raw.timeNotIncreasing), MsgStyle::OKWarning, title);
  }
  if (raw.truncatedLine > 0 || !raw.badReadings.empty()) {
    if (!talk.yes(rawFileProblemQuestion(file, raw), title)) talk.end();
  }
  // MassHunter closes an export with its "Printed:" line, though not every
  // export carries one, a Neptune with its "***" summary lines, a Nu Plasma
  // with "End of data": a whole file without them is marked once the batch
  // shows whether its other files carry them.
  if ((make == MakeKind::Agilent || make == MakeKind::Neptune || make == MakeKind::NuPlasma) &&
      raw.truncatedLine == 0) {
    if (raw.closingLine)
      ++check.withClosingLine;
    else
      check.withoutClosingLine.emplace_back(i, file);
  }
  if (!raw.skipped.empty()) check.notes.push_back(rawFileSkippedNote(file, raw.skipped));
  // A file already named as cut (its last line) is not compared again.
  check.readings.back().second = raw.truncatedLine > 0 ? -1 : raw.readings;
  if (raw.readingsFingerprint != 0) check.fingerprints.push_back({raw.readingsFingerprint, i, listed, file});
  // Far above its gas blank: as far as an ablation rises (kAblationRise).
  check.endsInSignal.back() = raw.endLevel > thresholds::kAblationRise.value * raw.startLevel + 1;
  check.rises.back() = raw.peakLevel > thresholds::kAblationRise.value * raw.startLevel + 1;
  check.startLevel.back() = raw.startLevel;
  check.endLevel.back() = raw.endLevel;
  sheet::placeColumns(s, 4, raw.lines);
  return {};
}

// One pass of the laser import over the batch: its inputs, the workbook it
// writes, the checks carried from file to file and what it has found so far.
struct ImportPass {
  ImportPass(sheet::Workbook& b, const LaserImportInputs& i, LaserImportResult& o)
      : book(b), info(b.sheet("Information")), in(i), out(o) {}
  sheet::Workbook& book;
  Sheet* info;  // "Information", where the workbook has one
  const LaserImportInputs& in;
  LaserImportResult& out;
  RawFileChecks check;
  std::vector<std::pair<std::string, std::string>> noData;  // analyses without data the run goes on without, and why
  // The analyses the run keeps, in their order: analysis i stands in row
  // rowOf[i] of the run's tables (0: left out, without data).
  std::vector<int> rowOf;
  std::vector<std::string> rowName;  // the sheet name of each row kept
  std::vector<std::optional<import::AcquisitionStamp>> acquired;  // the acquisition time of each row kept
  std::vector<int> labelLine;  // the line of each row kept's raw file that holds its labels (0: not read here)
  fs::path firstFile;

  void infoSet(int r, int c, const Variant& v) {
    if (info) info->setValue(r, c, v);
  }
  void infoPut(frame::CellId id, const Variant& v) {
    if (info) frame::writeCell(*info, id, v);
  }
  const std::string& title() const { return in.messageTitle; }
  Talk& talk() const { return *in.talk; }
};

RawFileLimits rawFileLimits(const LaserImportInputs& in) {
  RawFileLimits limits;
  limits.clockTimes = in.make == MakeKind::Neptune;
  limits.valuesAlone = valuesLeftOutAlone(in.proDataType);
  // The element tables read here, once: the reading threads judge the labels by them.
  limits.leftOutLabels = [tables = elementSymbols(in.programFolder)](const std::vector<std::string>& labels) {
    return unknownChannelLabels(labels, tables, notAChannel);
  };
  if (!in.allInOne && in.make != MakeKind::Varian) {
    try {
      limits.maxCountRate = countRateLimit(in.programFolder);
    } catch (const ParameterFileError& e) {
      in.talk->stop(ParameterFileMessage(e), MsgStyle::OKWarning, in.messageTitle);
    }
  }
  return limits;
}

// One raw file per analysis: read ahead on other threads (none where the
// batch stands in one file, or is loaded analysis by analysis).
std::unique_ptr<RawFilePrefetch> startPrefetch(const LaserImportInputs& in, const RawFileLimits& limits) {
  const InstrumentMake& make = in.make;
  const int count = static_cast<int>(in.analyses.size());
  const bool oneFileEach = !in.onlineMode && make != MakeKind::Varian && !(make == MakeKind::ThermoX2 && in.allInOne);
  if (!oneFileEach || count < 2) return nullptr;
  // Every core but the import's own locates and parses files, at most eight. Files read ahead hold
  // what their sheets will hold anyway; the window is wide enough that a file read slowly (fresh
  // memory, a thread the machine gives to other work) does not stop the other threads behind it,
  // and bounded so that large files are not read far ahead of a question that may end the run.
  const std::size_t cores = std::max(2u, sheet::processors());
  return std::make_unique<RawFilePrefetch>(
      static_cast<std::size_t>(count),
      [p = &in](std::size_t i) { return laserDataFile(p->rawFolder, p->analyses[i].name, p->rawDataExt, p->make); },
      std::min<std::size_t>(cores - 1, 8), 64, std::size_t{64} << 20, limits);
}

// The sheet of one analysis, placed in front of the previous one, so that
// analyses 1..N stand in the tab order N..1 ahead of the sheets that were
// there before.
Sheet& addAnalysisSheet(sheet::Workbook& book) {
  std::string temp = "Sheet" + std::to_string(book.sheetCount() + 1);
  for (int k = 2; book.sheet(temp); ++k) temp = "Sheet" + std::to_string(book.sheetCount() + k);
  return book.addSheet(temp, 0);
}

// Analysis i: its readings into a sheet of its own, the sheet named, its
// rows of "Information" written; without data, the question whether the run
// goes on without it (and its sheet removed).
void importAnalysis(ImportPass& pass, int i, AllInOneSplit& split, RawFilePrefetch* prefetch,
                    const RawFileLimits& limits) {
  const LaserImportInputs& in = pass.in;
  const InstrumentMake& make = in.make;
  sheet::Workbook& book = pass.book;
  Sheet& s = addAnalysisSheet(book);
  const ListedAnalysis& analysis = in.analyses[static_cast<std::size_t>(i - 1)];

  bool placeholder = false;
  std::optional<std::string> named;  // the sheet name the naming rules gave
  std::string listedName;  // the listed name of an analysis the naming rules renamed
  fs::path thisFile;       // its raw file
  std::string why;         // what is wrong with the analysis' raw file
  std::optional<import::AcquisitionStamp> acquired;  // its raw file's acquisition time
  int labelLine = 0;                                  // its raw file's line of labels
  if (in.onlineMode && i > pass.out.loadedAnalysisCount) {
    // Not loaded yet: its status stays empty until "Load Data" brings it in.
    placeholder = true;
  } else if (make == MakeKind::Varian) {
    pass.out.sliceNum = split.varianBlock(i, s);
  } else if (make == MakeKind::ThermoX2 && in.allInOne) {
    pass.out.sliceNum = split.thermoX2Block(i, s);
  } else {
    const std::string& listed = analysis.name;
    fs::path file;
    ui::handleFailure(
        [&] {
          file = prefetch ? prefetch->file(static_cast<std::size_t>(i - 1))
                          : laserDataFile(in.rawFolder, listed, in.rawDataExt, make);
          thisFile = file;
        },
        [&](const std::exception& e) { why = e.what(); });
    RawFileChecks& check = pass.check;
    check.readings.emplace_back(file.string(), 0);
    check.analysis.push_back(i);
    check.endsInSignal.push_back(false);
    check.rises.push_back(false);
    check.startLevel.push_back(0);
    check.endLevel.push_back(0);
    if (!file.empty()) {
      std::error_code ec;
      const bool regular =
          prefetch ? prefetch->isRegularFile(static_cast<std::size_t>(i - 1), file) : fs::is_regular_file(file, ec);
      LaserRawFile raw;
      why = importRawFile(s, i, file, regular, listed, in, check, raw, [&] {
        return prefetch ? prefetch->take(static_cast<std::size_t>(i - 1), file) : readLaserRawFile(file, limits);
      });
      acquired = raw.acquired;
      labelLine = raw.labelLine;
      if (prefetch) prefetch->giveBack(static_cast<std::size_t>(i - 1), std::move(raw));
    }
    const AnalysisNaming naming = analysisSheetName(listed, i, in.filePrefix, in.useFirstFileName, in.proDataType);
    named = naming.name;
    if (naming.renamed) listedName = listed;
    if (make == MakeKind::Neptune) neptuneHeaderFix(s);
  }

  const std::string name = named ? *named : analysis.name;
  const int readings = countReadings(s);
  if (!placeholder) {
    // No data: nothing at D25 and F26, or not one reading in the first channel column.
    const bool empty = variantIsBlank(s.value(kRawFileFirstRow, frame::analysis_sheet_columns::kTime)) &&
                       variantIsBlank(s.value(kRawFileFirstRow + 1, frame::analysis_sheet_columns::kTime + 2));
    if (empty || readings == 0) {
      // A raw file missing, unreadable or without readings: Yes goes on
      // without the analysis, No gives the run up. An empty analysis would
      // take part in every step after the import as readings of nothing
      // (zeros, errors, a calibration point of no signal): it leaves the
      // run, its sheet removed and the analyses after it moved up, and is
      // named once after the import and in the notes of "Report".
      const std::string question = why.empty() ? noDataQuestion(name) : why + " " + noDataQuestion(name);
      if (!pass.talk().yes(question, pass.title())) pass.talk().end(RunEnd::Withdrawn);
      pass.noData.emplace_back(listedName.empty() ? name : listedName,
                               why.empty() ? "its raw file holds no readings" : why);
      book.removeSheet(s);
      return;
    }
  }
  pass.out.kept.push_back({i, named});
  pass.rowName.push_back(name);
  pass.acquired.push_back(acquired);
  pass.labelLine.push_back(labelLine);
  const int k = static_cast<int>(pass.out.kept.size());
  pass.rowOf[static_cast<std::size_t>(i)] = k;
  if (k == 1) pass.firstFile = thisFile;
  if (!listedName.empty())
    pass.infoSet(frame::analysisRow(k), frame::analysis_columns::kListedName, Value(listedName));

  if (!isValidSheetName(name) || (book.sheet(name) && book.sheet(name) != &s)) {
    pass.talk().stop(sheetNameRefusedMessage(name), MsgStyle::OKWarning, pass.title());
  }
  s.rename(name);
  pass.infoSet(frame::analysisRow(k), frame::analysis_columns::kSheetName, Value(name));
  pass.infoSet(frame::analysisRow(k), frame::analysis_columns::kSampleName, Variant(analysis.sample));

  pass.out.templateSliceNum = readings;
  if (readings > pass.out.dataRowCount.value_or(0)) pass.out.dataRowCount = readings;
}

// The labels of every raw file on one row of its sheet, the lowest: a file
// with fewer lines above its labels (one without its "Acquired" line) gets
// empty rows just above them, its lines above staying where every file's
// stand. The run takes its label row and first reading row from its first
// analysis and reads every analysis there: a file whose labels stood a row
// higher had its labels and first reading read as a reading and as the
// labels, and its statistics of the readings by label were errors.
void alignLabelRows(ImportPass& pass) {
  const int lowest = pass.labelLine.empty() ? 0 : *std::max_element(pass.labelLine.begin(), pass.labelLine.end());
  for (std::size_t k = 0; k < pass.labelLine.size(); ++k) {
    const int line = pass.labelLine[k];
    if (line == 0 || line == lowest) continue;
    if (Sheet* s = pass.book.sheet(pass.rowName[k])) s->insertRows(kRawFileFirstRow - 1 + line, lowest - line);
  }
}

// The analyses the run goes on without: named once, and in the notes of
// "Report". The run's tables hold the analyses kept, in their order.
void leaveOutAnalysesWithoutData(ImportPass& pass) {
  if (pass.noData.empty()) return;
  const int kept = static_cast<int>(pass.out.kept.size());
  if (kept == 0) {
    pass.talk().stop("No analysis of the analysis list " + pass.in.listFile + " holds data: nothing is left to calculate.",
                     MsgStyle::OKWarning, pass.title(), RunEnd::Withdrawn);
  }
  RawFileChecks& check = pass.check;
  for (auto& entry : check.withoutClosingLine) entry.first = pass.rowOf[static_cast<std::size_t>(entry.first)];
  for (int& a : check.analysis) a = pass.rowOf[static_cast<std::size_t>(a)];
  std::string text = "The run goes on without " + std::to_string(pass.noData.size()) +
                     (pass.noData.size() == 1 ? " analysis of the list that holds" : " analyses of the list that hold") +
                     " no data (named in the notes of \"Report\"):";
  for (const auto& [name, why] : pass.noData) {
    frame::addRunNote(std::string(kNoDataComment) + ": " + name + " (" + why + ")");
    text += "\n  " + name + ": " + why;
  }
  check.notes.push_back(text);
}

// The sheet of the analysis in row i of the run's tables, where it stands.
Sheet* keptSheet(ImportPass& pass, int i) {
  if (i < 1 || i > static_cast<int>(pass.rowName.size())) return nullptr;
  return pass.book.sheet(pass.rowName[static_cast<std::size_t>(i - 1)]);
}

// What the batch as a whole shows of its raw files: identical readings, files
// without the closing line the others carry, lines left out, files that may
// have been cut short.
void reportBatchFindings(ImportPass& pass) {
  RawFileChecks& check = pass.check;
  // Raw files with the same readings, by their rows in the run's tables.
  for (auto& f : check.fingerprints) f.analysis = pass.rowOf[static_cast<std::size_t>(f.analysis)];
  askAboutIdenticalReadings(check, pass.info, pass.title(), pass.talk());

  // Files without the closing line the batch's other files carry: marked on
  // their sheets and in their comments (which the Report shows), and named in
  // the batch's note.
  if (check.withClosingLine > 0 && !check.withoutClosingLine.empty()) {
    std::vector<fs::path> files;
    for (const auto& [i, file] : check.withoutClosingLine) {
      files.push_back(file);
      if (pass.info) frame::addAnalysisComment(*pass.info, i, kNoClosingLineComment);
      if (Sheet* s = keptSheet(pass, i))
        s->decor().setComment(kRawFileFirstRow, frame::analysis_sheet_columns::kTime,
                              sheet::Comment{kNoClosingLineComment, "Peltrix"});
      frame::addRunNote(std::string(kNoClosingLineComment) + ": the raw file " + file.string() + ".");
      for (auto& [read, n] : check.readings)
        if (read == file.string()) n = -1;  // named already: not compared again
    }
    check.notes.push_back(rawFilesWithoutClosingLineNote(files, check.withClosingLine, pass.in.make.text()));
  }

  // Lines left out of the readings, once for the whole batch.
  if (!check.notes.empty()) {
    std::string text;
    for (const auto& note : check.notes) text += (text.empty() ? "" : "\n") + note;
    pass.talk().notice(text, MsgStyle::OK, pass.title());
  }
  // Files that may be cut short, once for the whole batch; each a note of the run.
  // Each such analysis carries the mark in its comment (which the Report
  // shows beside its results) and on its sheet.
  for (const int i : compareAcquisitionLengths(check)) {
    if (pass.info) frame::addAnalysisComment(*pass.info, i, kMayBeCutComment);
    if (Sheet* s = keptSheet(pass, i))
      s->decor().setComment(kRawFileFirstRow, frame::analysis_sheet_columns::kTime,
                            sheet::Comment{kMayBeCutComment, "Peltrix"});
  }
  if (!check.mayBeCut.empty()) {
    for (const auto& f : check.mayBeCut) frame::addRunNote("May be cut short: " + f + ".");
    pass.talk().notice(mayBeCutNotice(check.mayBeCut), MsgStyle::OKWarning, pass.title());
  }
}

// The ActiveSam flag and value of every analysis row of "Information".
void writeActiveSampleColumns(ImportPass& pass) {
  namespace ac = frame::analysis_columns;
  pass.infoSet(ac::kHeaderRow, ac::kActiveMarker, Value("ActiveSam"));
  pass.infoSet(ac::kHeaderRow, ac::kActiveValue, Value("ActiveSamValue"));
  const int kept = static_cast<int>(pass.out.kept.size());
  if (kept < 1 || !pass.info) return;
  const std::string shown = frame::r1c1(frame::CellId::ActiveSampleName);
  const int last = frame::analysisRow(kept);
  const std::string sheetName = frame::colR1C1(ac::kSheetName);
  // The analysis' first value on "Report": its row there, the table's row of the analysis less 98.
  const std::string reportValue =
      std::string(frame::kReportSheet) + "!" +
      frame::r1c1(frame::rowOffset(frame::report_rows::kRatioFirstRow - 1 - ac::kHeaderRow),
                  frame::atCol(frame::report_columns::kFirstElement));
  pass.info->cells(frame::analysisRow(1), ac::kActiveMarker, last, ac::kActiveMarker)
      .setFormula("=if(" + sheetName + "=" + shown + ",1,0)");
  pass.info->cells(frame::analysisRow(1), ac::kActiveValue, last, ac::kActiveValue)
      .setFormula("=if(" + sheetName + "=" + shown + "," + reportValue + ",\"\")");
}

// The order of day and month in which a make writes the dates of its exports
// between slashes, where its exports always write them so: a Nu Plasma ".run"
// export writes its date field day first ("12/03/2025","09:00:00 AM"), as the
// published readers of the format read it. Either for every other make: its
// software writes the date as the instrument computer's settings have it
// (MassHunter "17/05/2016" and "9/30/2015" alike).
import::DateOrder slashedDateOrder(const LaserImportInputs& in) {
  if (in.make == MakeKind::NuPlasma && sheet::textEqualsIgnoreCase(in.rawDataExt, ".run"))
    return import::DateOrder::DayFirst;
  return import::DateOrder::Either;
}

// The acquisition time of each analysis whose raw file carries one, in the
// column "Acquired" of the table of the analyses, as a date-time; the column
// as wide as its dates and times show. A batch whose order of day and month
// nothing settles says so in a note of the run.
import::BatchTimes writeAcquisitionTimes(ImportPass& pass) {
  namespace ac = frame::analysis_columns;
  import::BatchTimes batch = import::batchAcquisitionTimes(
      pass.acquired, {slashedDateOrder(pass.in), import::modificationDateTime(pass.firstFile)});
  const std::vector<std::optional<double>>& times = batch.times;
  if (!pass.info || std::none_of(times.begin(), times.end(), [](const auto& t) { return t.has_value(); }))
    return batch;
  if (batch.unsettled) frame::addRunNote(import::unsettledDateOrderNote(*batch.unsettled, batch.order));
  pass.infoSet(ac::kHeaderRow, ac::kAcquired, Value("Acquired"));
  for (std::size_t k = 0; k < times.size(); ++k)
    if (times[k]) pass.infoSet(frame::analysisRow(static_cast<int>(k) + 1), ac::kAcquired, Value(*times[k]));
  pass.info->decor().setNumberFormat(
      sheet::CellRect{frame::analysisRow(1), ac::kAcquired, frame::analysisRow(static_cast<int>(times.size())), ac::kAcquired},
      import::kAcquiredFormat);
  sheet::autoFitColumns(*pass.info, ac::kAcquired, ac::kAcquired);
  return batch;
}

// The run name from the year the batch was acquired in (its files' acquisition
// dates; without one, the first data file's modification date), and the
// longest reading count.
void nameRun(ImportPass& pass, const fs::path& allInOneFile, const std::vector<std::optional<double>>& times) {
  const LaserImportInputs& in = pass.in;
  LaserImportResult& out = pass.out;
  out.currentDataPath = in.allInOne ? allInOneFile.string() : pass.firstFile.string();
  if (const std::optional<int> acquired = import::batchYear(times)) out.fileYear = std::to_string(*acquired);
  else if (const std::string year = acquisitionYear(out.currentDataPath); !year.empty()) out.fileYear = year;
  out.runName = makeRunName(out.fileYear.value_or(in.acquisitionYear), in.calcCode, in.filePrefix, in.proDataType);
  pass.infoPut(frame::CellId::RunName, Value(out.runName));
  // The readings of the longest analysis; empty while no analysis held a reading.
  pass.infoPut(frame::CellId::DataRowCount, out.dataRowCount ? Variant(*out.dataRowCount) : Variant());
}

}  // namespace

LaserImportResult importLaserBatch(sheet::Workbook& book, const LaserImportInputs& in) {
  LaserImportResult out;
  out.dataRowCount = in.dataRowCount;
  ImportPass pass(book, in, out);
  const int count = static_cast<int>(in.analyses.size());

  std::vector<std::string> names, samples;
  for (const ListedAnalysis& a : in.analyses) {
    names.push_back(a.name);
    samples.push_back(a.sample);
  }
  AllInOneSplit split(std::move(names), std::move(samples), in.filePrefix, in.messageTitle, *in.talk, in.materials);
  split.setValuesAlone(valuesLeftOutAlone(in.proDataType));
  const fs::path allInOneFile = fileInFolder(in.rawFolder, in.filePrefix + in.rawDataExt);
  if (in.allInOne) {
    out.dataRowCount = split.prepare(allInOneFile, out.dataRowCount);
    out.isotopeNum = split.channelCount();
  }
  out.loadedAnalysisCount = 1;

  const RawFileLimits limits = rawFileLimits(in);
  const std::unique_ptr<RawFilePrefetch> prefetch = startPrefetch(in, limits);
  pass.rowOf.assign(static_cast<std::size_t>(count) + 1, 0);
  for (int i = 1; i <= count; ++i) {
    setProgress("Loading Analyses (" + std::to_string(i) + " of " + std::to_string(count) + " was FINISHED!)");
    importAnalysis(pass, i, split, prefetch.get(), limits);
  }
  leaveOutAnalysesWithoutData(pass);
  alignLabelRows(pass);
  reportBatchFindings(pass);
  writeActiveSampleColumns(pass);
  const import::BatchTimes times = writeAcquisitionTimes(pass);
  nameRun(pass, allInOneFile, times.times);
  return out;
}

}  // namespace peltrix
