#include "shell/admin.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

#include "common/run_state.h"
#include "ui/failure.h"
#include "ui/frontend.h"
#include "ui/model.h"
#include "ui/settings.h"
#include "ui/start_state.h"

namespace peltrix::shell {

namespace {

// ---------------------------------------------------------------- SHA-256

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compress(std::uint32_t h[8], const std::uint8_t* block) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
           (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
    std::uint32_t ch = (e & f) ^ (~e & g);
    std::uint32_t t1 = k + S1 + ch + kRound[i] + w[i];
    std::uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
    std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    std::uint32_t t2 = S0 + maj;
    k = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
  }
  h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += k;
}

std::string toHex(const std::uint8_t* p, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// The bytes of hex text; none for text that is no hex (an odd length, another character).
std::optional<std::string> fromHex(std::string_view hex) {
  if (hex.size() % 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = nibble(hex[i]), low = nibble(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out += char(high * 16 + low);
  }
  return out;
}

std::string iteratedDigest(std::string_view code, const std::string& salt, int iterations) {
  std::array<std::uint8_t, 32> h = Sha256(salt + std::string(code));
  for (int i = 1; i < iterations; ++i)
    h = Sha256(std::string(reinterpret_cast<const char*>(h.data()), h.size()) + salt);
  return toHex(h.data(), h.size());
}

// The built-in record: the code "abc1234", the example form that the README
// names as the default until the laboratory sets its own (peltrix-admin-code).
constexpr std::string_view kDefaultRecord =
    "sha256i$50000$5e1c7a0d93b24f68a1e03c9d77f2b415$"
    "4c7e05d3b8ef7398d211f1fd9483d5e163a96162501d216c960d19cdf3715200";

std::function<std::chrono::year_month_day()>& dateSource() {
  static std::function<std::chrono::year_month_day()> source;
  return source;
}
const ui::StartState dateSourceAtStart(ui::Layer::Windows, [] { dateSource() = nullptr; });

std::chrono::year_month_day today() {
  if (dateSource()) return dateSource()();
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{unsigned(local.tm_mon + 1)},
                                     std::chrono::day{unsigned(local.tm_mday)}};
}

std::string lowerAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

std::string upperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool baseMatches(std::string_view typed, std::string_view tail) {
  if (!endsWith(typed, tail)) return false;
  return AdminCodeMatches(AdminCodeRecord(), typed.substr(0, typed.size() - tail.size()));
}

}  // namespace

std::array<std::uint8_t, 32> Sha256(std::string_view data) {
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::vector<std::uint8_t> msg(data.begin(), data.end());
  const std::uint64_t bits = std::uint64_t(data.size()) * 8;
  msg.push_back(0x80);
  while (msg.size() % 64 != 56) msg.push_back(0);
  for (int i = 7; i >= 0; --i) msg.push_back(std::uint8_t(bits >> (8 * i)));
  for (std::size_t off = 0; off < msg.size(); off += 64) compress(h, msg.data() + off);
  std::array<std::uint8_t, 32> out{};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = std::uint8_t(h[i] >> (24 - 8 * j));
  return out;
}

std::string Sha256Hex(std::string_view data) {
  auto d = Sha256(data);
  return toHex(d.data(), d.size());
}

std::string MakeAdminCodeRecord(std::string_view code, std::string_view saltHex, int iterations) {
  if (iterations < 1) throw std::invalid_argument("iterations must be positive");
  return "sha256i$" + std::to_string(iterations) + "$" + std::string(saltHex) + "$" +
         iteratedDigest(lowerAscii(code), fromHex(saltHex).value(), iterations);
}

bool AdminCodeMatches(std::string_view record, std::string_view candidate) {
  // Only the all-lower-case and the all-upper-case form of the code count.
  const std::string lower = lowerAscii(candidate);
  if (candidate != lower && candidate != upperAscii(candidate)) return false;
  if (candidate.empty()) return false;
  // A record that is no record of this form (edited, damaged) matches no code.
  const std::string r(record);
  const auto p1 = r.find('$'), p2 = r.find('$', p1 + 1), p3 = r.find('$', p2 + 1);
  if (p1 == std::string::npos || p2 == std::string::npos || p3 == std::string::npos) return false;
  if (r.substr(0, p1) != "sha256i") return false;
  int iterations = 0;
  const char* first = r.data() + p1 + 1;
  const char* last = r.data() + p2;
  if (const auto [end, ec] = std::from_chars(first, last, iterations); ec != std::errc() || end != last) return false;
  if (iterations < 1 || iterations > 10'000'000) return false;
  const std::optional<std::string> salt = fromHex(std::string_view(r).substr(p2 + 1, p3 - p2 - 1));
  if (!salt) return false;
  return iteratedDigest(lower, *salt, iterations) == r.substr(p3 + 1);
}

std::string AdminCodeRecord() {
  const std::string stored = ui::getSetting("VetraApp", "Startup", "AdminCode");
  return stored.empty() ? std::string(kDefaultRecord) : stored;
}

bool IsAdminCodeForm(std::string_view code) {
  if (code.size() != 7) return false;
  for (std::size_t i = 0; i < 7; ++i) {
    const char c = code[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'), digit = c >= '0' && c <= '9';
    if (i < 3 ? !letter : !digit) return false;
  }
  return true;
}

void ForgetAdminCode() { ui::saveSetting("VetraApp", "Startup", "AdminCode", ""); }

void SaveAdminCode(std::string_view code) {
  std::random_device rd;
  std::string salt;
  for (int i = 0; i < 16; ++i) salt += char(rd() & 0xff);
  const std::string saltHex = toHex(reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size());
  ui::saveSetting("VetraApp", "Startup", "AdminCode", MakeAdminCodeRecord(code, saltHex, 50000));
}

std::string AdminUserType(std::string_view typed, std::chrono::year_month_day date) {
  const std::string d = std::to_string(unsigned(date.day()));
  const std::string m = std::to_string(unsigned(date.month()));
  if (baseMatches(typed, d)) return "1";
  if (baseMatches(typed, d + m)) return "2";
  return "";
}

void SetAdminDateSource(std::function<std::chrono::year_month_day()> source) {
  dateSource() = std::move(source);
}

void DesignConfirmAdminstrator(ui::Window& w) {
  w.setCaption("Adminstrator ");
  w.setBorderStyle(ui::BorderStyle::FixedSingle);
  w.setButtons(false, false);
  w.setGeometry({0, 0, 4995, 2310});
  w.setStartPosition(ui::StartPosition::CenterScreen);
  w.setFont({"Times New Roman", 9});
  auto& prompt = w.add<ui::Label>("Label1", nullptr, {240, 240, 4455, 255});
  prompt.setCaption("Please input adminstrator password:");
  auto& code = w.add<ui::TextBox>("AdminPassword", nullptr, {240, 600, 4455, 375});
  code.setAlignment(ui::Alignment::Center);
  auto& confirm = w.add<ui::CommandButton>("ConfirmPassword", nullptr, {1680, 1200, 1575, 495});
  confirm.setCaption("Confirm");
  // Outside the visible area of the window: callers read it after the dialog.
  auto& type = w.add<ui::TextBox>("Usertype", nullptr, {6000, 600, 615, 375});
  type.setText("0");

  confirm.on(ui::Event::Click, [&w, &code] {
    const std::string level = AdminUserType(code.text(), today());
    if (level.empty()) {
      ui::msgBox("You are not the authorized administrator!", ui::MsgButtons::OK, ui::MsgIcon::None);
      code.setFocus();
      code.setText("");
      return;
    }
    w.hide();
    w.get<ui::TextBox>("Usertype").setText(level);
    code.setText("");
  });
}

}  // namespace peltrix::shell
