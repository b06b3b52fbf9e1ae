// Number-format codes as the spreadsheet reads them ("0.0000", "0.00_ ",
// "0E+00", "#,##0.00", "0%", "@", "General", sections "0.0;-0.0;0", dates and
// times "yyyy-mm-dd hh:mm:ss") and the text a value shows through such a code.
#pragma once

#include <string>
#include <string_view>

#include "sheet/value.h"

namespace peltrix::sheet {

// How a workbook counts its dates: the 1900 system of the file format (serial
// 1 is 1 January 1900, serial 60 the 29 February 1900 that the year did not
// have, serial 61 is 1 March 1900; serial 0 shows as 0 January 1900) or the
// 1904 system of workbooks that say so (serial 0 is 1 January 1904).
enum class DateSystem { From1900, From1904 };

// What a date or time code shows for a serial its date system cannot show
// (negative in the 1900 system, after 31 December 9999), as the spreadsheet
// fills such a cell.
inline constexpr std::string_view kUnshownSerial = "########";

// The displayed text of a value under a format code, as the cell shows it in a
// wide enough column: numbers rounded half away from zero on their 15
// significant digits, "_x" as one blank, quoted and escaped literals, "%"
// scaling, trailing "," scaling by 1000, thousands separators, scientific
// "E+"/"E-", up to four sections (positive; negative; zero; text). Text
// values show through "@" or the text section, else as they are; booleans as
// TRUE/FALSE; errors as their error text. Unknown codes fall back to General.
// Dates and times: years y/yy (two digits) and yyy/yyyy; months m, mm, mmm
// ("Mar"), mmmm ("March"), mmmmm ("M"); m and mm are minutes right after an
// hour or right before a second; days d, dd, ddd ("Wed"), dddd ("Wednesday");
// hours h, hh (12-hour with AM/PM, am/pm, A/P or a/p, shown as written);
// seconds s, ss with up to three decimals (ss.000); elapsed [h], [mm], [ss]
// counting past the day, the hour, the minute; brackets of a locale or a
// colour ("[$-409]", "[Red]") ignored. The serial is rounded to the shown
// fraction of a second (a whole second without one) before any part is taken,
// so 09:59:59.6 shows as 10:00 under "h:mm". A negative value with a section
// of its own shows its absolute value there.
std::string formatValue(const Value& v, std::string_view code, DateSystem system = DateSystem::From1900);

// The locale-free form of a code: the local names of General ("G/通用格式",
// "常规") become "General"; other codes stand as they are.
std::string normalizeFormatCode(std::string_view code);

// The built-in format ids of the workbook file format: the code of an id
// ("" when the id is not built in) and the id of a code (-1 when none). The
// date ids whose form follows the reader's locale have the form spreadsheet
// programs show in English: 14 "m/d/yyyy", 22 "m/d/yyyy h:mm".
std::string_view builtinFormatCode(int id);
int builtinFormatId(std::string_view code);

}  // namespace peltrix::sheet
