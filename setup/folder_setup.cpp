#include "setup/folder_setup.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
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

// The window's texts and messages in the interface language Peltrix keeps
// (a fresh configuration: Chinese).
struct Texts {
  const char* caption;
  const char* heading;
  const char* solutionLabel;
  const char* laserLabel;
  const char* solutionTip;
  const char* laserTip;
  const char* next;
  const char* cancel;
  const char* help;
  const char* title;         // of the message boxes
  const char* emptyFolder;
  const char* closeQuestion;
  const char* unusable;      // %1 the kind, %2 the folder, %3 why
  const char* laser;
  const char* solution;
  const char* notFullPath;
  const char* namesFile;
  const char* cannotCreate;  // %1 the system's reason
  const char* cannotWrite;   // %1 the system's reason
  const char* notSaved;      // %1 the reason
};

constexpr Texts kEnglish{
    "Setting Peltrix",
    "Please set the default folders for saving the calculated data file",
    "Default folder for solutoin analysis data",
    "Default folder for laser analysis data",
    "Backup folder of the solution data",
    "Backup folder of the laser data",
    "Next",
    "Cancel",
    "Browse to a folder in the list and click into a box to take it. The folders can be changed later in "
    "PersonalizedSetting/Setting.txt.",
    "Information",
    "Please set the correct folder to save the calculated data!",
    "Do you want to close the window?",
    "The %1 result folder %2 cannot be used: %3. Please choose another folder.",
    "laser",
    "solution",
    "it is not a full folder path",
    "it names a file, not a folder",
    "it cannot be created (%1)",
    "nothing can be written into it (%1)",
    "The result folders could not be saved: %1",
};

constexpr Texts kChinese{
    "设置 Peltrix",
    "请设置保存计算数据文件的默认文件夹",
    "溶液分析数据的默认文件夹",
    "激光分析数据的默认文件夹",
    "溶液数据备份文件夹",
    "激光数据备份文件夹",
    "下一步",
    "取消",
    "在左侧列表中选择文件夹，再点击文本框即可填入。以后可在 PersonalizedSetting/Setting.txt 中修改这两个文件夹。",
    "提示信息",
    "请设置保存计算数据的正确文件夹！",
    "是否关闭窗口？",
    "%1结果文件夹 %2 无法使用：%3。请选择其他文件夹。",
    "激光",
    "溶液",
    "不是完整的文件夹路径",
    "这是一个文件，不是文件夹",
    "无法创建（%1）",
    "无法写入（%1）",
    "无法保存结果文件夹：%1",
};

const Texts& texts() { return ui::englishInterfaceChosen() ? kEnglish : kChinese; }

// The text with %1, %2, ... replaced by the arguments in turn.
std::string filled(std::string text, std::initializer_list<std::string> args) {
  int n = 1;
  for (const std::string& a : args) {
    const std::string mark = "%" + std::to_string(n++);
    if (const std::size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), a);
  }
  return text;
}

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
  const Texts& t = texts();
  const fs::path folder(text);
  if (!folder.is_absolute()) return t.notFullPath;
  std::error_code ec;
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) return t.namesFile;
  fs::create_directories(folder, ec);
  if (ec) return filled(t.cannotCreate, {ec.message()});
  std::string probe = (folder / ".peltrix_write_test.XXXXXX").string();
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return filled(t.cannotWrite, {std::strerror(errno)});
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
  const Texts& t = texts();
  const std::string laser = w.get<ui::TextBox>("LaserDir").text();
  const std::string solution = w.get<ui::TextBox>("SolutionDir").text();
  const auto blank = [](const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; };
  if (blank(laser) || blank(solution)) {
    // The English box keeps the title the window was designed with.
    ui::msgBox(t.emptyFolder, ui::MsgButtons::OK, ui::MsgIcon::Question,
               ui::englishInterfaceChosen() ? "Informatoin" : t.title);
    return;
  }
  // The folders are created now, so that the first result can be saved there.
  for (const auto& [folder, kind] : {std::pair{laser, t.laser}, std::pair{solution, t.solution}}) {
    if (const std::string problem = prepareResultFolder(folder); !problem.empty()) {
      ui::msgBox(filled(t.unusable, {kind, folder, problem}), ui::MsgButtons::OK, ui::MsgIcon::Exclamation, t.title);
      return;
    }
  }
  const fs::path file = programFolder() / "PersonalizedSetting" / "Setting.txt";
  const bool written = ui::handleFailure([&] { writeSettingFile(file, laser, solution); },
                                         [&](const std::exception& e) {
                                           ui::msgBox(filled(t.notSaved, {e.what()}), ui::MsgButtons::OK,
                                                      ui::MsgIcon::Critical, t.title);
                                         });
  if (!written) return;
  foldersWritten = true;
  recordFoldersSet();
  ui::endProgram(0);
}

void design(ui::Window& w) {
  using namespace ui;
  const Texts& t = texts();
  w.setCaption(t.caption);
  w.setBorderStyle(BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setStartPosition(StartPosition::CenterScreen);
  w.setGeometry({0, 0, 10155, 6900});
  w.setFont({"Times New Roman", 9});
  auto& drive = w.add<DriveListBox>("Drive1", nullptr, {480, 480, 4095, 345});
  auto& dir = w.add<DirListBox>("Dir1", nullptr, {480, 840, 4095, 5190});
  auto& heading = w.add<Label>("Label1", nullptr, {4680, 480, 4935, 255});
  heading.setCaption(t.heading);
  heading.setForeColor(colors::Blue);
  w.add<Label>("Label2", nullptr, {4680, 840, 4935, 255}).setCaption(t.solutionLabel);
  auto& solution = w.add<TextBox>("SolutionDir", nullptr, {4680, 1080, 4935, 375});
  solution.setToolTip(t.solutionTip);
  w.add<Label>("Label3", nullptr, {4680, 1680, 4935, 255}).setCaption(t.laserLabel);
  auto& laser = w.add<TextBox>("LaserDir", nullptr, {4680, 1920, 4935, 375});
  laser.setToolTip(t.laserTip);
  auto& nextButton = w.add<CommandButton>("SetupPeltrixP", nullptr, {6480, 5400, 1575, 500});
  nextButton.setCaption(t.next);
  auto& cancel = w.add<CommandButton>("Command1", nullptr, {8280, 5400, 1335, 495});
  cancel.setCaption(t.cancel);
  auto& help = w.add<Label>("Label4", nullptr, {480, 6360, 9135, 255});
  help.setCaption(t.help);
  help.setForeColor(colors::Red);

  drive.on(Event::Change, [&dir, &drive] { dir.setPath(drive.drive()); });
  solution.on(Event::Click, [&dir, &solution] { solution.setText(dir.path()); });
  laser.on(Event::Click, [&dir, &laser] { laser.setText(dir.path()); });
  nextButton.on(Event::Click, [&w] { next(w); });
  cancel.on(Event::Click, [] { ui::endProgram(0); });
}

void load(ui::Window& w) {
  // The boxes' buttons in the window's language.
  ui::app().setButtonLanguage(ui::englishInterfaceChosen() ? ui::ButtonLanguage::English : ui::ButtonLanguage::Chinese);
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
    if (ui::msgBox(texts().closeQuestion, ui::MsgButtons::OKCancel, ui::MsgIcon::Question, texts().title) ==
        ui::MsgOK)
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
