#include "setup/folder_setup.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>

#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/process.h"
#include "ui/program.h"
#include "ui/settings.h"
#include "ui/start_state.h"

namespace fs = std::filesystem;

namespace peltrix::setup {

namespace {

constexpr const char* kRecordApp = "Ostrelle";
constexpr const char* kRecordSection = "Setup";
constexpr const char* kRecordKey = "FoldersSet";

std::unique_ptr<ui::Window>& window() {
  ui::app();  // constructed first, so the application outlives the windows
  static std::unique_ptr<ui::Window> w;
  return w;
}

const ui::StartState folderSetupWindowAtStart(ui::Layer::Windows, [] {
  window().reset();
  programFolderSource() = ui::appFolder;
});

fs::path programFolder() { return programFolderSource()(); }

// This program run: the window shown, the folders written.
bool windowShown = false, foldersWritten = false;

// Replaces the file whole: the lines, each ended by CR LF, go to a temporary
// file beside it, which is then renamed over the old one.
void writeSettingFile(const fs::path& file, const std::string& line1, const std::string& line2) {
  const fs::path temp = file.parent_path() / (file.filename().string() + ".tmp" + std::to_string(::getpid()));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) throw ui::StatementFailure("cannot write " + file.string());
    out << line1 << "\r\n" << line2 << "\r\n";
    out.close();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      throw ui::StatementFailure("cannot write " + file.string());
    }
  }
  std::error_code ec;
  fs::rename(temp, file, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw ui::StatementFailure("cannot write " + file.string() + ": " + ec.message());
  }
}

// Makes a result folder ready for the results: a full path, created with its
// parents where missing, and writable (a file is created in it and removed
// again). Returns what keeps it from being used, or "".
std::string prepareResultFolder(const std::string& text) {
  const fs::path folder(text);
  if (!folder.is_absolute()) return "it is not a full folder path";
  std::error_code ec;
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) return "it names a file, not a folder";
  fs::create_directories(folder, ec);
  if (ec) return "it cannot be created (" + ec.message() + ")";
  std::string probe = (folder / ".peltrix_write_test.XXXXXX").string();
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return std::string("nothing can be written into it (") + std::strerror(errno) + ")";
  ::close(fd);
  ::unlink(probe.c_str());
  return {};
}

// The record that the folders are set, read at the next start; a settings
// file that cannot be written only means the question comes again then.
void recordFoldersSet() {
  ui::ignoreFailure([] { ui::saveSetting(kRecordApp, kRecordSection, kRecordKey, "1"); });
}

void next(ui::Window& w) {
  const std::string laser = w.get<ui::TextBox>("LaserDir").text();
  const std::string solution = w.get<ui::TextBox>("SolutionDir").text();
  const auto blank = [](const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; };
  if (blank(laser) || blank(solution)) {
    ui::msgBox("Please set the correct folder to save the calculated data!", ui::MsgButtons::OK,
               ui::MsgIcon::Question, "Informatoin");
    return;
  }
  // The folders are created now, so that the first result can be saved there.
  for (const auto& [folder, kind] : {std::pair{laser, "laser"}, std::pair{solution, "solution"}}) {
    if (const std::string problem = prepareResultFolder(folder); !problem.empty()) {
      ui::msgBox("The " + std::string(kind) + " result folder " + folder + " cannot be used: " + problem +
                     ". Please choose another folder.",
                 ui::MsgButtons::OK, ui::MsgIcon::Exclamation, "Information");
      return;
    }
  }
  const fs::path file = programFolder() / "PersonalizedSetting" / "Setting.txt";
  const bool written = ui::handleFailure([&] { writeSettingFile(file, laser, solution); },
                                         [&](const std::exception& e) {
                                           ui::msgBox(std::string("The result folders could not be saved: ") + e.what(),
                                                      ui::MsgButtons::OK, ui::MsgIcon::Critical, "Information");
                                         });
  if (!written) return;
  foldersWritten = true;
  recordFoldersSet();
  ui::endProgram(0);
}

void design(ui::Window& w) {
  using namespace ui;
  w.setCaption("Setting Peltrix");
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::CenterScreen);
  w.setGeometry({0, 0, 10155, 6900});
  w.setFont({"Times New Roman", 9});
  auto& drive = w.add<DriveListBox>("Drive1", nullptr, {480, 480, 4095, 345});
  auto& dir = w.add<DirListBox>("Dir1", nullptr, {480, 840, 4095, 5190});
  auto& heading = w.add<Label>("Label1", nullptr, {4680, 480, 4935, 255});
  heading.setCaption("Please set the default folders for saving the calculated data file");
  heading.setForeColor(colors::Blue);
  w.add<Label>("Label2", nullptr, {4680, 840, 4935, 255}).setCaption("Default folder for solutoin analysis data");
  auto& solution = w.add<TextBox>("SolutionDir", nullptr, {4680, 1080, 4935, 375});
  solution.setToolTip("溶液数据备份文件夹");
  w.add<Label>("Label3", nullptr, {4680, 1680, 4935, 255}).setCaption("Default folder for laser analysis data");
  auto& laser = w.add<TextBox>("LaserDir", nullptr, {4680, 1920, 4935, 375});
  laser.setToolTip("激光数据备份文件夹");
  auto& nextButton = w.add<CommandButton>("SetupPeltrixP", nullptr, {6480, 5400, 1575, 500});
  nextButton.setCaption("Next");
  auto& cancel = w.add<CommandButton>("Command1", nullptr, {8280, 5400, 1335, 495});
  cancel.setCaption("Cancel");
  auto& help = w.add<Label>("Label4", nullptr, {480, 6360, 9135, 255});
  help.setCaption("Browse to a folder in the list and click into a box to take it. The folders can be changed "
                  "later in PersonalizedSetting/Setting.txt.");
  help.setForeColor(colors::Red);

  drive.on(Event::Change, [&dir, &drive] { dir.setPath(drive.drive()); });
  solution.on(Event::Click, [&dir, &solution] { solution.setText(dir.path()); });
  laser.on(Event::Click, [&dir, &laser] { laser.setText(dir.path()); });
  nextButton.on(Event::Click, [&w] { next(w); });
  cancel.on(Event::Click, [] { ui::endProgram(0); });
}

void load(ui::Window& w) {
  const fs::path folder = programFolder();
  w.get<ui::TextBox>("SolutionDir").setText((folder / "CalibratedData_SOL").string());
  w.get<ui::TextBox>("LaserDir").setText((folder / "CalibratedData_LA").string());
  w.get<ui::DriveListBox>("Drive1").setDrive(folder.string());
  w.get<ui::DirListBox>("Dir1").setPath(folder.string());
}

}  // namespace

std::function<fs::path()>& programFolderSource() {
  static std::function<fs::path()> source = ui::appFolder;
  return source;
}

bool FoldersAreSet() {
  return ui::valueOr(false, [] { return ui::getSetting(kRecordApp, kRecordSection, kRecordKey) == "1"; });
}

void InstallSetupWindow() {
  window().reset();
  window() = std::make_unique<ui::Window>("SetupPeltrix");
  ui::Window& w = *window();
  w.setDesign(design);
  w.onLoad([&w] { load(w); });
  w.onUnload([](bool& cancel) {
    if (ui::msgBox("Do you want to close the window?", ui::MsgButtons::OKCancel, ui::MsgIcon::Question,
                   "Information") == ui::MsgOK)
      ui::endProgram(0);
    cancel = true;
  });
}

ui::Window& SetupPeltrix() {
  if (!window()) throw ui::StatementFailure("the setup window is not installed");
  return *window();
}

bool SettingFileNamesTwoFolders(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string line;
  for (int i = 0; i < 2; ++i) {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos || !fs::path(line).is_absolute()) return false;
    std::error_code ec;
    if (fs::exists(line, ec) && !fs::is_directory(line, ec)) return false;
  }
  return true;
}

bool StartFolderSetup() {
  // A Setting.txt that names the two folders is kept: the program ends at once
  // (also for settings of a new user or a new settings folder). The record
  // alone is not enough: without Setting.txt (deleted to choose the folders
  // anew, or lost) the window is shown again.
  const fs::path file = programFolder() / "PersonalizedSetting" / "Setting.txt";
  if (SettingFileNamesTwoFolders(file)) {
    recordFoldersSet();
    return false;
  }
  std::error_code ec;
  if (FoldersAreSet() && fs::exists(file, ec)) return false;
  windowShown = true;
  foldersWritten = false;
  SetupPeltrix().show();
  return true;
}

bool FolderSetupLeftUndone() { return windowShown && !foldersWritten; }

}  // namespace peltrix::setup
