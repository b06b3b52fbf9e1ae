#!/usr/bin/env python3
"""The literal check: no judgement number written into a condition of a step.

A limit that a step's check judges by (how far, how many, how long) is a row of
the threshold table, common/thresholds.h: its name, value, unit and reason, read
by the check (thresholds::kX.value), printed by its message and docs from the
row. This check lists every numeric literal that stands in a comparison (<, >,
<=, >=, ==, !=: in an if, a while, a return, a ternary's condition, a lambda) of
the production files of the step folders of layers.txt (import analysis
calibration results isotopes solution inclusions charts reports, their tests/
left out), and fails on each that is none of these:
  - 0 and 1 (an empty or a first item, a sign, a flag, a share of the whole);
  - a bound of a loop: the condition of a for statement;
  - an index: a literal inside a subscript ([2]) or among the arguments of a
    call (s.value(r, 5), t.substr(0, 2)), which is a position, a row or column,
    a length, not the value compared (inside abs, fabs, round and a cast it is
    the value compared);
  - a bit pattern written in hexadecimal (0x80, 0xD800: a byte or code point of
    a text encoding);
  - a statement checked as the code compiles (static_assert);
  - a site of ALLOWED below, by its file and the text of its comparison, under
    the reason that makes its number structural, never a judgement: the fewest
    values that have a spread, a step or a pair; a row, column or position of a
    fixed layout; the calendar and the clock; the length of a fixed word or the
    fields of a fixed format; the capacity of a table, sheet or list; the
    digits of a number. An entry that matches no comparison any longer is a
    finding too, so that the list holds only what the code still writes.
A number named in the file (constexpr kLongest = 40, frame::analysisRow(1)) is
no literal: a structural number may be named where it stands; a judgement
number belongs in the table. Not seen: a literal set into a variable apart from
the comparison that reads it.

  scripts/check_literals.py [REPOSITORY]   exit code 0 when every literal of a condition is allowed
  scripts/check_literals.py --self-test    the check against its probes
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from repo_files import code_files  # noqa: E402

STEPS = ("import", "analysis", "calibration", "results", "isotopes", "solution", "inclusions", "charts", "reports")

TOKEN = re.compile(r"""
 (?P<num>(?<![\w.])(?:0[xX][0-9a-fA-F']+|(?:\d[\d']*\.?[\d']*|\.\d[\d']*)(?:[eE][+-]?\d+)?)[uUlLfF]*)
|(?P<id>[A-Za-z_]\w*)
|(?P<op><<=|>>=|<=>|->\*|::|->|\+\+|--|<<|>>|<=|>=|==|!=|&&|\|\||\+=|-=|\*=|/=|%=|&=|\|=|\^=|\.\.\.|[^\s\w])
""", re.X)
COMPARISONS = {"<", ">", "<=", ">=", "==", "!="}
# Where an operand of a comparison ends, at its own depth of brackets.
BOUNDARY = {",", ";", "{", "}", "&&", "||", "?", ":", "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=",
            ">>=", "return", "and", "or", "not", "<<", ">>", "case", "throw", "co_return"} | COMPARISONS
KEYWORDS = {"if", "while", "return", "sizeof", "switch", "for", "static_assert"}
CASTS = {"static_cast", "dynamic_cast", "reinterpret_cast", "const_cast", "template", "bit_cast"}
# Calls whose argument is the value compared.
TRANSPARENT = {"abs", "fabs", "round", "floor", "ceil", "lround", "llround", "trunc", "double", "float", "int"}

# Plainly structural numbers in conditions, each site by its file and the text of its comparison (blanks
# squeezed, as the findings print it), under the reason its number is no judgement.
ALLOWED = (
    ("2 (3 with an end taken away): the fewest values with a spread, a median or a step between them, the fewest "
     "that make a pair, a line or a list, the fewest threads worth starting", (
        ("analysis/calculation_sheet.cpp", "threads < 2"),
        ("analysis/channel_checks.cpp", "n < 2"),
        ("analysis/interval.cpp", "N < 2"),
        ("analysis/interval_rule.cpp", "b - a + 1 < 2"),
        ("analysis/statistics.cpp", "N >= 2"),
        ("analysis/time_axis.cpp", "axes[k].readings >= 2"),
        ("analysis/time_axis.cpp", "a.readings < 2"),
        ("calibration/drift_axis.cpp", "order.size() < 3"),
        ("calibration/drift_axis.cpp", "keptCount >= 2"),
        ("calibration/drift_notices.cpp", "n >= 2"),
        ("calibration/drift_notices.cpp", "qcs.size() >= 2"),
        ("calibration/drift_notices.cpp", "n < 2"),
        ("calibration/element_choices.cpp", "m < 2"),
        ("calibration/element_choices.cpp", "g.N < 2"),
        ("calibration/element_choices.cpp", "count >= 2"),
        ("calibration/qc_noise.cpp", "v.size() < 2"),
        ("calibration/qc_noise.cpp", "kept < 2"),
        ("calibration/time_drift.cpp", "in.qcCount >= 2"),
        ("import/all_in_one.cpp", "slices < 2"),
        ("import/all_in_one.cpp", "block.size() >= 2"),
        ("import/isotope_labels.cpp", "n >= 2"),
        ("import/isotope_labels.cpp", "t.lineCount() < 2"),
        ("import/laser_import.cpp", "count < 2"),
        ("import/laser_raw_file.cpp", "out.names.size() >= 2"),
        ("import/list_text.cpp", "fields < 2"),
        ("reports/duplicates.cpp", "found.size() == 2"),
        ("results/internal_standard_checks.cpp", "factor.size() < 2"),
        ("solution/classification.cpp", "N >= 2"),
        ("solution/classification.cpp", "members.size() >= 2"),
        ("solution/oxide_feasibility.cpp", "lines.size() >= 2"),
    )),
    ("a row, column or position of a fixed layout (a sheet's block, an export's lines and columns), an analysis' "
     "or a ratio's number, a code of the layout", (
        ("analysis/interval_rule.cpp", "m.start < 2"),
        ("analysis/interval_rule.cpp", "m.start - 2 >= kLeastNoiseSteps"),
        ("analysis/statistics.cpp", "m.col1 >= n_ + 5"),
        ("analysis/statistics.cpp", "regionEnd_ >= n_ + 5"),
        ("analysis/statistics.cpp", "regionEnd >= n + 5"),
        ("analysis/statistics.cpp", "in.first >= 2"),
        ("analysis/statistics.cpp", "in.first <= 2"),
        ("calibration/element_choices.cpp", "col < 5"),
        ("calibration/element_choices.cpp", "at.geometry.calcDriftRow < 2"),
        ("calibration/element_choices.cpp", "g.calcQCListRow < 2"),
        ("calibration/external_calibration.cpp", "g.n + 8 < 81"),
        ("calibration/external_calibration.cpp", "cc == 81"),
        ("calibration/qc_noise.cpp", "g.K != 3"),
        ("calibration/raw_sheets.cpp", "r.col2 >= 115"),
        ("calibration/raw_sheets.cpp", "used >= 5 + offset"),
        ("calibration/raw_sheets.cpp", "5 + offset <= lastSourceCol"),
        ("import/all_in_one.cpp", "last < 4"),
        ("import/neptune.cpp", "open + 2 > t.size() - 1"),
        ("import/nu_plasma.cpp", "c == 6"),
        ("import/nu_plasma.cpp", "v.number() == 10"),
        ("import/nu_plasma.cpp", "r - 2 >= 9"),
        ("import/raw_text.cpp", "k + 3 < b.size()"),
        ("import/reference_materials.cpp", "files.size() == 4"),
        ("import/solution_unify.cpp", "S >= 3"),
        ("import/solution_unify.cpp", "F != 2"),
        ("import/solution_unify.cpp", "M != 2"),
        ("import/solution_unify.cpp", "D != 2"),
        ("import/standards.cpp", "c == 3"),
        ("import/standards.cpp", "c == 2"),
        ("import/standards.cpp", "isotopeCols >= 5"),
        ("import/standards.cpp", "eleRows >= 2"),
        ("isotopes/common_pb.cpp", "j == 2"),
        ("isotopes/isotope_calibration.cpp", "g.calcDriftRow < 2"),
        ("reports/duplicates.cpp", "pos > 4"),
        ("reports/laser_report.cpp", "right + 1 <= n + 25"),
        ("reports/number_formats.cpp", "k < 3"),
        ("reports/number_formats.cpp", "r < 4"),
        ("reports/printed_pages.cpp", "t.linesFirst - r < 3"),
        ("reports/printed_pages.cpp", "linesFirst - r < 3"),
        ("results/calibrated_report.cpp", "g.H >= 2"),
        ("results/element_contents.cpp", "lastUsed < 151"),
        ("results/isotope_ratios.cpp", "g.calcDriftRow < 2"),
        ("results/isotope_ratios.cpp", "g.summaryValueRow > 3"),
        ("results/isotope_ratios.cpp", "g.summaryUncertRow > 3"),
        ("results/uthpb_ages.cpp", "g.summaryValueRow <= 3"),
        ("results/uthpb_ages.cpp", "g.summaryUncertRow <= 3"),
        ("solution/oxide_correction.cpp", "2 * S < N + 6"),
        ("solution/run_bridge.cpp", "replicateKeyColumn(rs.InstrumentMake) == 3"),
    )),
    ("the calendar and the clock: 12 months, 24 hours, 60 minutes and seconds, February and the leap years, the "
     "parts of hh:mm:ss", (
        ("calibration/drift_axis.cpp", "d > 12"),
        ("import/acquisition_time.cpp", "hour > 12"),
        ("import/acquisition_time.cpp", "hour > 23"),
        ("import/acquisition_time.cpp", "minute > 59"),
        ("import/acquisition_time.cpp", "second > 59"),
        ("import/acquisition_time.cpp", "a > 12"),
        ("import/acquisition_time.cpp", "b > 12"),
        ("import/neptune.cpp", "parts < 3"),
        ("import/neptune.cpp", "v > 23"),
        ("import/neptune.cpp", "parts == 2"),
        ("import/neptune.cpp", "part.size() != 2"),
        ("import/neptune.cpp", "v > 59"),
        ("import/neptune.cpp", "parts == 3"),
        ("import/neptune.cpp", "parts == 4"),
    )),
    ("the length of a fixed word or mark of a text (\"Time\", \"(LR)\", \"QC\", \".D\", a byte-order mark, a "
     "character of UTF-8, a pair of UTF-16 units) or the fields of a fixed format's line", (
        ("import/laser_import.cpp", "listed.size() > prefix.size() + 3"),
        ("import/laser_raw_file.cpp", "t.size() < 4"),
        ("import/laser_raw_file.cpp", "v.size() % 2 == 1"),
        ("import/material_names.cpp", "t.size() >= 2"),
        ("import/nu_plasma.cpp", "text.size() > 6"),
        ("import/raw_file_messages.cpp", "label.size() < 5"),
        ("import/raw_text.cpp", "text.size() >= 2"),
        ("import/reference_materials.cpp", "t.lines[0].size() < 7"),
        ("import/reference_materials.cpp", "t.lines[0].size() < 3"),
        ("import/standards.cpp", "x.size() >= 2"),
        ("import/standards.cpp", "x.size() <= 4"),
        ("import/standards.cpp", "x.size() <= 6"),
        ("reports/printed_pages.cpp", "len >= 3"),
    )),
    ("the capacity of a table, sheet, list or palette: the spreadsheet's 31 characters of a sheet's name and 56 "
     "colours, its page scale of 10 to 100 %, the sheets' rows, the lists' and tables' entries, the names a "
     "message lists", (
        ("charts/chart_support.cpp", "k > 1000"),
        ("import/laser_import.cpp", "name.size() > 31"),
        ("import/laser_import.cpp", "pairs.size() > 10"),
        ("import/nu_plasma.cpp", "list.count > 20"),
        ("import/reference_materials.cpp", "n >= 100"),
        ("isotopes/isotope_calibration.cpp", "s > 15"),
        ("isotopes/isotope_calibration.cpp", "out.materialIndex <= 15"),
        ("isotopes/run_bridge.cpp", "s <= 15"),
        ("reports/duplicates.cpp", "2 + i > 56"),
        ("reports/exports.cpp", "lastRow >= 5000"),
        ("reports/printed_pages.h", "scale * points < 100 * kLeastPrintedPoints"),
        ("reports/printed_pages.h", "scale < 10"),
        ("reports/printed_pages.h", "scale > 100"),
        ("reports/report_settings.cpp", "n >= 50"),
        ("solution/solution_run.cpp", "k > 19"),
    )),
    ("the digits of a number: a decimal digit below 10, the 15 significant digits a double holds exactly, the "
     "spreadsheet engine's own count of cells from which an aggregate runs", (
        ("analysis/interval_rule.cpp", "hi - lo + 1 >= 16"),
        ("import/raw_lines.cpp", "++digits > 15"),
        ("import/raw_lines.cpp", "(*p - ) < 10"),
        ("import/raw_lines.cpp", "(*digits - ) < 10"),
        ("import/raw_lines.cpp", "digits <= 15"),
    )),
    ("the arguments of a program", (
        ("reports/template_main.cpp", "argc != 2"),
    )),
)


def blank(text):
    """The text with comments, strings, character literals and preprocessor lines blanked (lengths and lines
    kept)."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                         re.S)
    code = pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    return re.sub(r"(?m)^[ \t]*#.*$", lambda m: " " * len(m.group(0)), code)


def tokens(code):
    """(kind, text, position) of each token."""
    return [(m.lastgroup, m.group(m.lastgroup), m.start()) for m in TOKEN.finditer(code)]


def template_closer(toks, i):
    """The index of the '>' that closes a template's '<' at i, or None where that '<' compares."""
    kind, text, _ = toks[i - 1] if i else ("", "", 0)
    if kind != "id":
        return None
    cast = text in CASTS
    angle, depth = 1, 0
    for j in range(i + 1, len(toks)):
        t = toks[j][1]
        if t in ("(", "["):
            depth += 1
        elif t in (")", "]"):
            if depth == 0:
                return None
            depth -= 1
        elif t == "<":
            angle += 1
        elif t in (">", ">>"):
            angle -= 1 if t == ">" else 2
            if angle <= 0:
                return j
        elif t in (";", "{", "}"):
            return None
        elif depth == 0 and not cast and t in ("&&", "||", "?", "=", "==", "!=", "<=", ">=", "return"):
            return None
    return None


def bracketed(toks, keyword):
    """The token ranges (open, close) of the parentheses after each `keyword`."""
    ranges = []
    for i, (_, text, _) in enumerate(toks):
        if text != keyword or i + 1 >= len(toks) or toks[i + 1][1] != "(":
            continue
        depth = 0
        for j in range(i + 1, len(toks)):
            t = toks[j][1]
            if t in ("(", "[", "{"):
                depth += 1
            elif t in (")", "]", "}"):
                depth -= 1
                if depth == 0:
                    ranges.append((i + 1, j))
                    break
    return ranges


def loop_conditions(toks):
    """The token ranges of the conditions of for statements (between the two ';' of the header)."""
    ranges = []
    for a, b in bracketed(toks, "for"):
        depth, semis = 0, []
        for j in range(a, b):
            t = toks[j][1]
            if t in ("(", "[", "{"):
                depth += 1
            elif t in (")", "]", "}"):
                depth -= 1
            elif t == ";" and depth == 1:
                semis.append(j)
        if len(semis) == 2:
            ranges.append((semis[0], semis[1]))
    return ranges


def operand_span(toks, i, step):
    """The token indices of the operand of the comparison at i, to its left (step -1) or right (step 1)."""
    opening, closing = (("(", "["), (")", "]")) if step > 0 else ((")", "]"), ("(", "["))
    depth, j, span = 0, i + step, []
    while 0 <= j < len(toks):
        t = toks[j][1]
        if t in opening:
            depth += 1
        elif t in closing:
            if depth == 0:
                break
            depth -= 1
        elif depth == 0 and t in BOUNDARY:
            break
        span.append(j)
        j += step
    return span


def arguments(toks, span):
    """The token indices of span inside a subscript or among the arguments of a call (a position, a row or column,
    a length): not the value compared. Inside abs, fabs, round and their kin, and a cast, they are the value."""
    inside, stack = set(), []
    for j in sorted(span):
        t = toks[j][1]
        if t in ("[", "("):
            prev = toks[j - 1] if j else ("", "", 0)
            call = t == "[" or (prev[0] == "id" and prev[1] not in TRANSPARENT and prev[1] not in KEYWORDS) or \
                prev[1] == ">"
            stack.append(call or (stack[-1] if stack else False))
        elif t in ("]", ")"):
            if stack:
                stack.pop()
        elif stack and stack[-1]:
            inside.add(j)
    return inside


def number_value(text):
    t = text.replace("'", "")
    try:
        return float(int(t, 16)) if t.lower().startswith("0x") else float(t.rstrip("uUlLfF"))
    except ValueError:
        return None


def findings(text):
    """(line, literal, comparison) of each numeric literal of a comparison that is no 0 or 1, no loop bound, no
    index, no bit pattern and no compile-time check."""
    code = blank(text)
    toks = tokens(code)
    closers = set()
    for i, (_, t, _) in enumerate(toks):
        if t == "<":
            c = template_closer(toks, i)
            if c is not None:
                closers.update((i, c))
    skipped = loop_conditions(toks) + bracketed(toks, "static_assert")
    seen, out = set(), []
    for i, (_, t, _) in enumerate(toks):
        if t not in COMPARISONS or i in closers or any(a < i < b for a, b in skipped):
            continue
        span = operand_span(toks, i, -1) + [i] + operand_span(toks, i, 1)
        skip = arguments(toks, span)
        first, last = toks[min(span)], toks[max(span)]
        comparison = " ".join(code[first[2]:last[2] + len(last[1])].split())
        for j in span:
            kind, literal, position = toks[j]
            if kind != "num" or j in skip or j in seen or literal.lower().startswith("0x"):
                continue
            if number_value(literal) in (0.0, 1.0):
                continue
            seen.add(j)
            out.append((code.count("\n", 0, position) + 1, literal, comparison))
    return out


def check(root, groups=ALLOWED):
    """The findings of the step folders less the allowed sites, and the allowed sites that match nothing."""
    allowed = {(path, text) for _, sites in groups for path, text in sites}
    used, faults = set(), []
    for path in code_files(root):
        if path.split("/", 1)[0] not in STEPS or "/tests/" in path:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for line, literal, comparison in findings(f.read()):
                if (path, comparison) in allowed:
                    used.add((path, comparison))
                else:
                    faults.append((path, line, literal, comparison))
    return faults, sorted(allowed - used)


# Probes: a piece of code and the literals the check finds in it.
PROBES = (
    ("if (x > 10) f();", ["10"]),
    ("return r > 0.046 && r < 0.69;", ["0.046", "0.69"]),
    ("if (std::fabs(x * 100) > y) f();", ["100"]),
    ("if (a < b && c > 7) f();", ["7"]),
    ("if (static_cast<int>(x) < 5) f();", ["5"]),
    ("std::map<int, int> m; if (m.size() > 20) f();", ["20"]),
    ("auto big = [](double v) { return v > 1e4; };", ["1e4"]),
    ("if (x < kLimit * 1e4) f();", ["1e4"]),
    ("if (k < 1 || k > 1000) f();", ["1000"]),
    ("const bool on = std::abs(beta) > 10 ? a : b;", ["10"]),
    ("if (std::vector<double>(3).size() < n + 3) f();", ["3"]),
    ("for (int i = 0; i < 10; ++i) f(i);", []),
    ("if (v[3] > 0) f();", []),
    ("if (n == 0 || n == 1 || n != -1) f();", []),
    ("if (s.value(r, 5) > y) f();", []),
    ("if (t.substr(0, 2) == u) f();", []),
    ("x = c >= 0x80 && c <= 0xBF;", []),
    ("static_assert(kReadableScale == 78);", []),
    ("// if (x > 10) f();\nconst char* t = \"x > 10\";", []),
    ("const int k = a ? 3 : 4; std::array<double, 5> v;", []),
    ("std::vector<std::vector<int>> g; if (g.size() == n) f();", []),
)


def self_test():
    bad = 0
    for code, expected in PROBES:
        got = [literal for _, literal, _ in findings(code)]
        if got != expected:
            bad += 1
            print(f"self-test: {expected} expected, {got} found in: {code}")
    # On a small tree: an allowed site passes, a literal of no site is a finding, a site the code no longer
    # writes is named, a test folder is not read.
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "import", "tests"))
        with open(os.path.join(root, "import", "example.cpp"), "w", encoding="utf-8") as f:
            f.write("void f(int n, int x) {\n  if (n < 2) g();\n  if (x > 10) g();\n}\n")
        with open(os.path.join(root, "import", "tests", "example_test.cpp"), "w", encoding="utf-8") as f:
            f.write("void t(int x) { if (x > 11) g(); }\n")
        faults, stale = check(root, (("a reason", (("import/example.cpp", "n < 2"), ("import/example.cpp", "m < 3"))),))
        if [(p, line, literal) for p, line, literal, _ in faults] != [("import/example.cpp", 3, "10")] or \
                stale != [("import/example.cpp", "m < 3")]:
            bad += 1
            print(f"self-test: on a small tree {faults} and {stale}")
    print(f"self-test: {len(PROBES) + 1 - bad} of {len(PROBES) + 1} cases as expected")
    return 1 if bad else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print("usage: python3 scripts/check_literals.py [REPOSITORY | --self-test]\n")
        print(__doc__)
        return 0
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults, stale = check(root)
    for path, line, literal, comparison in faults:
        print(f"{path}:{line}: {literal} in \"{comparison}\": a judgement number is a row of common/thresholds.h, "
              "read by its check; a structural number is named where it stands, or allowed in ALLOWED with its reason")
    for path, text in stale:
        print(f"{path}: \"{text}\" is allowed in ALLOWED but no comparison of the file reads so: take it out")
    if faults or stale:
        print(f"check_literals: {len(faults)} literal(s) in conditions of the steps outside the threshold table, "
              f"{len(stale)} allowed site(s) no longer in the code")
        return 1
    print("check_literals: no judgement number stands in a condition of the steps outside the threshold table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
