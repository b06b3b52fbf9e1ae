// A private LibreOffice profile for the tests that have LibreOffice read,
// print or convert a saved workbook: a folder of the test's own, so that two
// conversions at once never share a profile.
//
// The profile counts as already used by this LibreOffice (its setting
// "ooSetupLastVersion"): on the first start of a profile with a new version
// LibreOffice runs a self-test of its drawing that costs several seconds of
// CPU, more than the conversion itself, and changes nothing the tests read
// (conversions, printed pages and values are the same without it). A version number above any release keeps
// the profile "used" whatever LibreOffice is installed.
//
// Each test's profile is a copy of one that LibreOffice has already set up:
// on an empty profile folder LibreOffice fills it and then starts itself
// again, about 0.15 CPU s more in every test that converts. The set-up
// profile is made once for all test programs and kept under the temporary
// folder (a LibreOffice started and ended at once, tests/support/shared_work.h's
// sharedFolder), one for each LibreOffice and each language of the
// environment (the language LibreOffice takes for its profile).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/shared_work.h"
#include "ui/huge_pages.h"

namespace peltrix::testing {

namespace office_profile_detail {

inline constexpr const char* kSettingsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
    "oor:op=\"fuse\"><value>99.9</value></prop></item>\n";
inline constexpr const char* kSettingsEnd = "</oor:items>";

// The settings file of a profile folder.
inline std::filesystem::path settingsOf(const std::filesystem::path& folder) {
  return folder / "user" / "registrymodifications.xcu";
}

inline void write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write the LibreOffice profile's " + file.string());
}

// What makes a set-up profile another: the LibreOffice started (the file
// `soffice` on the PATH and the program beside the file it leads to) and the
// environment's language.
inline std::string setUpIdentity() {
  namespace fs = std::filesystem;
  const std::string soffice = pathOf("soffice");
  std::error_code ec;
  const fs::path program = fs::canonical(soffice, ec).parent_path() / "soffice.bin";
  std::string identity = soffice + "|" + shared_work_detail::stamp(soffice) + "|" + shared_work_detail::stamp(program);
  for (const char* language : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
    const char* value = std::getenv(language);
    identity += std::string("|") + (value != nullptr ? value : "");
  }
  return identity + "|" + kSettingsHead;
}

// A profile folder LibreOffice has set up (started on it and ended at once).
// Its family is named after its identity as well: the test programs of other
// trees (another language) keep theirs, where sharedFolder would remove the
// folders of another identity.
inline std::filesystem::path setUpProfile() {
  const std::string identity = setUpIdentity();
  const std::string family = "peltrix_office_profile_" + shared_work_detail::hexHash(identity) + "_";
  return sharedFolder(family, identity, [](const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "user");
    write(settingsOf(folder), std::string(kSettingsHead) + kSettingsEnd + "\n");
    const std::string cmd = "timeout 120 soffice -env:UserInstallation=file://" + folder.string() +
                            " --headless --terminate_after_init >/dev/null 2>&1";
    if (runCommand(cmd) != 0 || readAll(settingsOf(folder)).find(kSettingsEnd) == std::string::npos)
      throw std::runtime_error("LibreOffice did not set up a profile in " + folder.string() + ": " + cmd);
  });
}

}  // namespace office_profile_detail

// Makes `folder` a copy of the set-up profile, with `items` (more <item>
// elements, e.g. the recalculation mode on load) added to its settings,
// unless LibreOffice already keeps its settings there (a profile used before
// by the same test), and returns soffice's argument that starts it on this
// profile.
inline std::string officeProfile(const std::filesystem::path& folder, const std::string& items = "") {
  namespace d = office_profile_detail;
  const std::string argument = "-env:UserInstallation=file://" + folder.string();
  const std::filesystem::path settings = d::settingsOf(folder);
  if (std::filesystem::exists(settings)) return argument;
  std::filesystem::create_directories(folder);
  std::filesystem::copy(d::setUpProfile() / "user", folder / "user", std::filesystem::copy_options::recursive);
  if (items.empty()) return argument;
  std::string text = readAll(settings);
  const std::size_t end = text.rfind(d::kSettingsEnd);
  if (end == std::string::npos) throw std::runtime_error("no end of the settings in " + settings.string());
  d::write(settings, text.insert(end, items));
  return argument;
}

// The shell's assignment that starts LibreOffice (put before `timeout ... soffice`)
// with the C library allocator's settings the programs give themselves
// (ui/huge_pages.h): huge pages where it asks, large blocks from its heaps
// and its heaps kept, not given back. With the C library's defaults its
// loading of a saved result spent much of its time taking fresh pages from
// the system; a 30-analysis result converted to PDF took about 1.5 times the
// CPU. What LibreOffice reads, calculates and prints is the same. Nothing
// where the environment already names allocator settings of its own.
inline std::string officeAllocator() {
  if (std::getenv("GLIBC_TUNABLES") != nullptr) return "";
  return "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=" + std::to_string(ui::kMmapThreshold) +
         ":glibc.malloc.trim_threshold=2147483647:glibc.malloc.top_pad=" + std::to_string(ui::kTopPad) + " ";
}

// The shell's command that starts LibreOffice headless on the profile `folder`
// (officeProfile, with `items`), with the allocator's settings above, given at
// most `seconds`: its arguments follow.
inline std::string officeCommand(const std::filesystem::path& folder, int seconds, const std::string& items = "") {
  return officeAllocator() + "timeout " + std::to_string(seconds) + " soffice " + officeProfile(folder, items) +
         " --headless";
}

}  // namespace peltrix::testing
