"""The cases of the golden number-format table: a date-time serial and a format
code (or a built-in format id), whose displayed text LibreOffice Calc gives
(make_formats.py). Serials are computed here from calendar dates by Python's
datetime, so the table checks the engine's calendar against two others.

Each case: (case id, date system 1900 or 1904, serial, code or built-in id).
"""
from datetime import datetime

SECONDS_PER_DAY = 86400
ORIGIN = {1900: datetime(1899, 12, 30), 1904: datetime(1904, 1, 1)}


def serial(y, mo, d, h=0, mi=0, s=0.0, system=1900):
    """The serial of a date and time; in the 1900 system from 1 March 1900 on
    (before it the system counts a 29 February 1900 that Python's calendar has not)."""
    days = (datetime(y, mo, d) - ORIGIN[system]).days
    return days + (h * 3600 + mi * 60 + s) / SECONDS_PER_DAY


def clock(h, mi=0, s=0.0):
    """A time of day (or a duration) as a fraction of days."""
    return (h * 3600 + mi * 60 + s) / SECONDS_PER_DAY


ACQUIRED = serial(2025, 3, 12, 9, 0, 0)   # an acquisition time of the sample batches
AFTERNOON = serial(2025, 11, 5, 14, 7, 3)  # a two-digit month, a one-digit day and minute, the afternoon
DURATION = clock(36, 17, 42.3414)          # more than a day, with a fraction of a second

CASES = []


def add(cid, value, code, system=1900):
    CASES.append((cid, system, value, code))


# The program's own codes: the acquisition times, the report's date.
add("acquired", ACQUIRED, "yyyy-mm-dd hh:mm:ss")
add("acquired-upper", ACQUIRED, "YYYY-MM-DD HH:MM:SS")
add("report-date", serial(2026, 1, 7), "yyyy-mm-dd")
add("acquired-afternoon", AFTERNOON, "yyyy-mm-dd hh:mm:ss")

# Years, months, days in each width.
for code in ["yy", "yyyy", "m", "mm", "mmm", "mmmm", "mmmmm", "d", "dd", "ddd", "dddd"]:
    add(f"part-{code}", ACQUIRED, code)
    add(f"part-{code}-2", AFTERNOON, code)
add("year-leading-zero", serial(2005, 6, 7), "yy/mm/dd")
# Every weekday, and every month's name.
for k in range(7):
    add(f"weekday-{k}", serial(2024, 12, 29 + k) if k < 3 else serial(2025, 1, k - 2), "dddd ddd")
for mo in range(1, 13):
    add(f"month-{mo}", serial(2023, mo, 28), "mmmm mmm mmmmm")
# The calendar: leap days, the turn of years and centuries.
for cid, args in [("leap-2024", (2024, 2, 29)), ("after-leap-2024", (2024, 3, 1)), ("no-leap-2100", (2100, 3, 1)),
                  ("leap-2000", (2000, 2, 29)), ("first-march-1900", (1900, 3, 1)), ("year-end-1999", (1999, 12, 31)),
                  ("year-start-2000", (2000, 1, 1))]:
    add(cid, serial(*args), "yyyy-mm-dd dddd")
# The last day both programs show, and the first of the 1904 system.
add("last-day", serial(9999, 12, 31, 12, 0, 0), "yyyy-mm-dd hh:mm")
add("last-second", serial(9999, 12, 31, 23, 59, 59), "yyyy-mm-dd hh:mm:ss")

# Hours, minutes, seconds; a minute's m after an hour or before a second, a month's elsewhere.
for i, code in enumerate(["h", "hh", "h:mm", "hh:mm:ss", "h m", "m:ss", "mm:ss", 'h"h"mm', "h mm m", "m d h:mm",
                          "yyyy m s", "s", "ss", "d-m-yy h:m", "[h]:mm", "[mm]:ss", "mm", "hh:mm dd/mm"]):
    add(f"clock-{i + 1}", AFTERNOON, code)
# AM/PM: midnight and noon are 12; the hour before each.
for cid, t in [("midnight", clock(0, 30)), ("morning", clock(11, 59, 30.3)), ("noon", clock(12)),
               ("after-noon", clock(12, 30)), ("evening", clock(23, 59))]:
    add(f"ampm-{cid}", ACQUIRED - clock(9) + t, "h:mm AM/PM")
    add(f"ampm-{cid}-2", ACQUIRED - clock(9) + t, "hh:mm:ss AM/PM")

# Fractions of a second, rounded to the digits shown.
for i, code in enumerate(["ss.0", "ss.00", "ss.000", "h:mm:ss.000", "yyyy-mm-dd hh:mm:ss.00"]):
    add(f"fraction-{i + 1}", ACQUIRED + DURATION, code)
# A date and time rounded to the whole second carries into the next day.
add("round-next-day", serial(2025, 3, 12, 23, 59, 59.6), "yyyy-mm-dd hh:mm:ss")
add("round-same-day", serial(2025, 3, 12, 23, 59, 59.4), "yyyy-mm-dd hh:mm:ss")
add("time-round-down", clock(9, 59, 59.4), "h:mm:ss")

# Elapsed time: hours, minutes, seconds past the day.
for i, code in enumerate(["[h]:mm:ss", "[h]", "[hh]:mm", "[mm]", "[m]:ss", "[ss]", "[h]:mm:ss.0"]):
    add(f"elapsed-{i + 1}", DURATION, code)
add("elapsed-short", clock(2, 5, 6.3), "[hh]:mm:ss")

# Literals, escapes, blanks, brackets of a locale or a colour.
for i, code in enumerate(['d "days" m', "dd.mm.yyyy", "dd/mm/yyyy", "yyyy\\-mm", 'yyyy"年"m"月"d"日"', "hh:mm_)",
                          "[$-409]h:mm AM/PM", "[Red]yyyy-mm-dd", "*-yyyy", "yyyy-mm-dd\" at \"h:mm"]):
    add(f"literal-{i + 1}", AFTERNOON, code)

# Sections: a negative value's own section shows its absolute value; zero's own; text's own.
add("section-negative-text", -3, 'yyyy-mm-dd;"neg"')
add("section-negative-time", -clock(6, 30), "0.00;hh:mm")
add("section-positive", ACQUIRED, "yyyy-mm-dd;@")
add("section-zero", 0, 'yyyy-mm-dd;;"none"')
add("section-number-first", ACQUIRED, "0.00;yyyy-mm-dd")

# The built-in date and time ids of the file format.
for fid in [14, 15, 16, 17, 18, 19, 20, 21, 22]:
    add(f"id-{fid}", AFTERNOON, fid)
for fid in [45, 46, 47]:
    add(f"id-{fid}", DURATION, fid)

# The 1904 system: its first day, a day of the samples, its last day, weekdays.
add("1904-first", 0, "yyyy-mm-dd hh:mm:ss dddd", 1904)
add("1904-second", 1.25, "yyyy-mm-dd hh:mm dddd", 1904)
add("1904-acquired", serial(2025, 3, 12, 9, 0, 0, 1904), "yyyy-mm-dd hh:mm:ss dddd", 1904)
add("1904-leap", serial(1904, 2, 29, system=1904), "yyyy-mm-dd dddd", 1904)
add("1904-last-day", serial(9999, 12, 31, 18, 0, 0, 1904), "yyyy-mm-dd hh:mm", 1904)
add("1904-id-14", serial(2025, 11, 5, system=1904), 14, 1904)

# Where the other spreadsheet programs and LibreOffice part (listed in LO_DIFFERS of make_formats.py
# with the text the others show): LibreOffice cuts a time to the digits shown where they round it.
add("time-round-up", clock(9, 59, 59.6), "h:mm:ss")
add("round-up-second", serial(2025, 3, 12, 9, 0, 0) - 1e-9, "yyyy-mm-dd hh:mm:ss")
add("time-round-minute", clock(9, 59, 59.6), "h:mm")
add("fraction-carry", clock(0, 0, 59.998), "mm:ss.00")
add("am-pm-lower", AFTERNOON, "h:mm am/pm")
add("a-p", AFTERNOON, "h:mm A/P")
add("a-p-lower", AFTERNOON, "h:mm a/p")
add("year-y", AFTERNOON, "y")
add("serial-zero", 0, "yyyy-mm-dd")
add("serial-one", 1, "yyyy-mm-dd dddd")
add("serial-leap-1900", 60, "yyyy-mm-dd dddd")
add("negative", -1, "yyyy-mm-dd")
add("negative-time", -0.25, "[h]:mm:ss")
add("after-last-day", serial(9999, 12, 31) + 1, "yyyy-mm-dd")
add("last-second-rounds-over", serial(9999, 12, 31, 23, 59, 59.7), "yyyy-mm-dd hh:mm:ss")
add("1904-negative", -1, "yyyy-mm-dd", 1904)
add("1904-negative-time", -0.25, "[h]:mm:ss", 1904)
add("1904-after-last-day", serial(9999, 12, 31, system=1904) + 1, "yyyy-mm-dd", 1904)
