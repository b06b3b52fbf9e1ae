/*
 * Keeps per-application settings as sections of key=value lines in a settings.ini under a
 * configuration folder. getSetting reads and parses the file without locking, relying on writes
 * that replace the file by rename. saveSetting takes an exclusive flock on a ".lock" file beside
 * it, rereads the file, changes one key and writes the whole store to a temporary file renamed
 * over the old one, so concurrent saves keep each other's keys. escape and unescape let names and
 * values round-trip through the line format, and sections and keys compare without case.
 */
#include "ui/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace peltrix::ui {

namespace {

// ASCII ordering with case ignored, so "Key" and "KEY" are one entry; is_transparent lets find
// take a string_view without building a string.
struct Caseless {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
      int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

using Section = std::map<std::string, std::string, Caseless>;
using Store = std::map<std::string, Section, Caseless>;

// Escapes: backslash, line breaks, and in names '=', '[' and ']'.
std::string escape(std::string_view s, bool name) {
  std::string r;
  // A name starting with ';' or '#' is escaped so parse does not read the line as a comment.
  if (name && !s.empty() && (s[0] == ';' || s[0] == '#')) r += '\\';  // not a comment line
  for (char c : s) {
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '=': case '[': case ']':
        if (name) r += '\\';
        r += c;
        break;
      default: r += c;
    }
  }
  return r;
}

// A backslash keeps the next character as it is, except n and r; a final lone backslash is kept.
std::string unescape(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      r += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      r += s[i];
    }
  }
  return r;
}

// Position of the first character c not escaped by a backslash.
std::size_t findUnescaped(std::string_view s, char c) {
  // The character after each backslash is skipped, so "a\=b=c" finds the second '='.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\') ++i;
    else if (s[i] == c) return i;
  }
  return std::string_view::npos;
}

// Lines before the first section header are ignored; later duplicates of a key overwrite earlier
// ones.
Store parse(const std::string& text) {
  Store store;
  Section* current = nullptr;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      std::size_t close = findUnescaped(line, ']');
      // A header without ']' is skipped and the current section stays, so the following keys go to
      // the previous section.
      if (close == std::string::npos) continue;
      current = &store[unescape(std::string_view(line).substr(1, close - 1))];
      continue;
    }
    std::size_t eq = findUnescaped(line, '=');
    if (!current || eq == std::string::npos) continue;
    (*current)[unescape(std::string_view(line).substr(0, eq))] = unescape(std::string_view(line).substr(eq + 1));
  }
  return store;
}

std::string format(const Store& store) {
  std::string out;
  for (const auto& [name, section] : store) {
    // Empty sections are dropped; sections and keys come out in caseless sorted order.
    if (section.empty()) continue;
    out += '[';
    out += escape(name, true);
    out += "]\n";
    for (const auto& [k, v] : section) out += escape(k, true) + "=" + escape(v, false) + "\n";
    out += "\n";
  }
  return out;
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A missing or unreadable file reads as empty, so getSetting returns the fallback.
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string errnoText(int e) { return std::strerror(e); }

void checkName(std::string_view what, std::string_view s) {
  if (s.empty()) throw SettingsError("empty settings " + std::string(what));
}

// An application name becomes a folder name: no separators, no "." or "..".
void checkApplication(std::string_view application) {
  // A name of "." or "..", or one holding '/' or a NUL, would leave the application's own folder.
  if (application.empty() || application == "." || application == ".." ||
      application.find('/') != std::string_view::npos || application.find('\0') != std::string_view::npos)
    throw SettingsError("invalid settings application name \"" + std::string(application) + "\"");
}

// Holds an exclusive flock for its lifetime, retrying when interrupted; not copyable, so the
// descriptor is closed once.
class FileLock {
 public:
  explicit FileLock(const fs::path& p) {
    fd_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw SettingsError("cannot open " + p.string() + ": " + errnoText(errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd_);
      throw SettingsError("cannot lock " + p.string() + ": " + errnoText(e));
    }
  }
  ~FileLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

void writeAtomically(const fs::path& target, const std::string& content) {
  fs::path tmp = target;
  // The process id in the temporary name keeps two processes from writing the same temporary file.
  tmp += ".tmp" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw SettingsError("cannot write " + tmp.string() + ": " + errnoText(errno));
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin.
    if (n <= 0) {
      int e = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      throw SettingsError("cannot write " + tmp.string() + ": " + errnoText(e));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // fsync before rename, so the renamed file already holds its data; on any failure the temporary
  // file is removed.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw SettingsError("cannot write " + tmp.string() + ": " + errnoText(e));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    throw SettingsError("cannot replace " + target.string() + ": " + errnoText(e));
  }
}

}  // namespace

fs::path settingsBaseFolder() {
  // Order: PELTRIX_CONFIG_DIR when not empty, then XDG_CONFIG_HOME when absolute, then
  // HOME/.config.
  if (const char* d = std::getenv("PELTRIX_CONFIG_DIR"); d && *d) return fs::path(d);
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x && fs::path(x).is_absolute()) return fs::path(x);
  const char* home = std::getenv("HOME");
  if (!home || !*home) throw SettingsError("no home folder for the settings (HOME is not set)");
  return fs::path(home) / ".config";
}

fs::path settingsFile(std::string_view application) {
  checkApplication(application);
  return settingsBaseFolder() / std::string(application) / "settings.ini";
}

std::string getSetting(std::string_view application, std::string_view section, std::string_view key,
                       std::string_view fallback) {
  // The file is replaced by rename, so a plain read sees either the old or
  // the new file, never a half-written one.
  Store store = parse(readAll(settingsFile(application)));
  auto s = store.find(section);
  if (s == store.end()) return std::string(fallback);
  auto k = s->second.find(key);
  return k == s->second.end() ? std::string(fallback) : k->second;
}

void saveSetting(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view value) {
  // An empty section or key is refused before anything is created or locked.
  checkName("section", section);
  checkName("key", key);
  fs::path file = settingsFile(application);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) throw SettingsError("cannot create " + file.parent_path().string() + ": " + ec.message());
  fs::path lockPath = file;
  lockPath += ".lock";
  // The lock is held from the reread until the rename, so a concurrent save cannot drop this
  // change.
  FileLock lock(lockPath);
  Store store = parse(readAll(file));
  Section& s = store[std::string(section)];
  auto it = s.find(key);
  if (it != s.end()) {
    // The file holds the value already: it is not written (and synced) again for nothing.
    if (it->second == value) return;
    it->second = std::string(value);
  } else {
    s.emplace(std::string(key), std::string(value));
  }
  writeAtomically(file, format(store));
}

// Exact, case-sensitive comparison; a missing setting yields the empty fallback, hence false.
bool englishInterfaceChosen() { return getSetting("VetraApp", "Startup", "CEV") == "English"; }

}  // namespace peltrix::ui
