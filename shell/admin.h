// The administrator dialog ConfirmAdminstrator: asks for the administrator
// code and reports the administrator level in its hidden box Usertype ("0"
// none, "1" the code followed by today's day, "2" the code followed by the day
// and then the month).
//
// The code itself is not kept in the program: the persisted setting
// `AdminCode` (section "Startup") holds a salted, iterated SHA-256 record of
// it, "sha256i$<iterations>$<salt hex>$<digest hex>", which the command
// peltrix-admin-code writes; without that setting the built-in default record
// (of the code "abc1234") is used. The code is accepted in lower-case and in
// upper-case letters, never in mixed case.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace peltrix::ui {
class Window;
}

namespace peltrix::shell {

// SHA-256 of a byte string.
std::array<std::uint8_t, 32> Sha256(std::string_view data);
std::string Sha256Hex(std::string_view data);

// A record for a code with a given salt (hex) and iteration count.
std::string MakeAdminCodeRecord(std::string_view code, std::string_view saltHex, int iterations);
// Whether the base code (without the date part) matches the record: the
// lower-case code, or the upper-case form of it.
bool AdminCodeMatches(std::string_view record, std::string_view candidate);
// The record in force: the persisted one, else the built-in default.
std::string AdminCodeRecord();
// Stores a new record for `code` in the settings (a fresh random salt).
void SaveAdminCode(std::string_view code);
// Empties the setting: the built-in default record is in force again.
void ForgetAdminCode();
// Whether a text has the form of an administrator code: three letters
// followed by four digits.
bool IsAdminCodeForm(std::string_view code);

// The user type that a typed text gives on a date: "1", "2", or "" (refused).
std::string AdminUserType(std::string_view typed, std::chrono::year_month_day today);

// The date the check uses; the clock of the computer unless a test sets it.
void SetAdminDateSource(std::function<std::chrono::year_month_day()> source);

// The dialog (created by InstallShellWindows).
ui::Window& ConfirmAdminstrator();
void DesignConfirmAdminstrator(ui::Window& w);

}  // namespace peltrix::shell
