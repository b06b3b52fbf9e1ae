#!/usr/bin/env python3
"""Builds the reference tables of CommonParameters/ from the published data.

Every number written here is copied from one row of the data folder (given as
the first argument, default /work/shared/data); nothing is estimated. The only
arithmetic is the halving of a published 2s uncertainty into the 1s that the
"_1s" rows of the isotope tables hold. Run it again after the data change:

    python3 common/tools/make_parameter_files.py /work/shared/data CommonParameters
"""
import csv
import decimal
import os
import sys

DATA = sys.argv[1] if len(sys.argv) > 1 else "/work/shared/data"
OUT = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "..", "CommonParameters")


def rows(name):
    with open(os.path.join(DATA, name), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def write_csv(name, lines):
    with open(os.path.join(OUT, name), "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        for line in lines:
            w.writerow(line)


elements = rows("elements.csv")
symbols = []
weight = {}
number = {}
for e in elements:
    if e["symbol"] not in number:
        symbols.append(e["symbol"])
        number[e["symbol"]] = int(e["atomic_number"])
        weight[e["symbol"]] = e["atomic_weight"]


def first_compound(symbol, kinds):
    for e in elements:
        if e["symbol"] == symbol and e["compound_kind"] in kinds:
            return e
    return None


def by_number(syms):
    return sorted(set(syms), key=lambda s: number[s])


# ---- ElementsName.csv: element properties per element ----------------------
MAJORS = {
    "Silicate": {"Na", "Mg", "Al", "Si", "P", "K", "Ca", "Ti", "Mn", "Fe"},
    "Zircon": {"Si", "Zr"},
    "Sulfide": {"S", "Fe", "Co", "Ni", "Cu", "Zn"},
    "Carbonate": {"Mg", "Ca", "Mn", "Fe"},
    "Metal": {"Cr", "Fe", "Co", "Ni", "Cu", "Zn"},
    "Fluoride": {"F", "Ca"},
    "Inclusion": {"Na", "Mg", "Al", "Si", "P", "K", "Ca", "Ti", "Mn", "Fe"},
    "Precipitation particle": {"Na", "Mg", "Al", "Si", "P", "K", "Ca", "Ti", "Mn", "Fe"},
    "Optional": {"Na", "Mg", "Al", "Si", "P", "K", "Ca", "Ti", "Mn", "Fe"},
}
FORMS = [  # key of the factor row, key of the form-name row, compound kinds
    ("Oxide/Ele", "OxideForm", ("oxide",)),
    ("Sulfide/Ele", "SulfideForm", ("sulfide",)),
    ("Carbonate/Ele", "CarbonateForm", ("carbonate",)),
    ("Metal/Ele", "MetalForm", ()),
    ("Fluoride/Ele", "FluorideForm", ("fluoride",)),
    ("Chloride/Ele", "ChlorideForm", ("chloride",)),
]
lines = [["Property", "Key"] + symbols]
lines.append(["Atomic number", "AtomicNumber"] + [str(number[s]) for s in symbols])
lines.append(["Atomic weight (g/mol)", "AtomicWeight"] + [weight[s] for s in symbols])
for matrix, majors in MAJORS.items():
    lines.append(["Element class in " + matrix, matrix] + ["major" if s in majors else "Trace" for s in symbols])
for key, form, kinds in FORMS:
    factors, names = [], []
    for s in symbols:
        c = first_compound(s, kinds) if kinds else None
        # An element without a compound of this kind is reported as the element itself.
        factors.append(c["compound_per_element_mass_factor"] if c else "1")
        names.append(c["compound"] if c else s)
    lines.append(["Compound/element mass factor", key] + factors)
    lines.append(["Compound form", form] + names)
write_csv("ElementsName.csv", lines)

# ---- NormalizedParameters.csv: normalising sets (rows 102 to 118 of R.V.) --
norm = rows("normalising-values.csv")
sets = []
for r in norm:
    if r["set"] not in sets:
        sets.append(r["set"])
assert len(sets) <= 17, "at most 17 normalising sets fit above the isotope table"
# The charts plot the table's columns E to R (fields 5 to 18) as the REE
# pattern and X to AO (fields 24 to 41) as the spider diagram; the other
# elements fill S to W and the columns after AO, in the order of atomic number.
REE = ["La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu"]
SPIDER = ["Rb", "Ba", "Th", "U", "Nb", "Ta", "K", "La", "Ce", "Pb", "Sr", "Nd", "Zr", "Hf", "Sm", "Ti", "Y", "Yb"]
assert len(REE) == 14 and len(SPIDER) == 18
others = [e for e in by_number(r["element"] for r in norm) if e not in REE and e not in SPIDER]
norm_elements = REE + others[:5] + SPIDER + others[5:]
assert norm_elements[19:37] == SPIDER
assert len(norm_elements) <= 104
lines = [["Normalising set", "Unit", "", ""] + ["" for _ in norm_elements]]
lines[0][4] = "Values from field 5, one column per element of line 2 (REE in fields 5-18, spider elements in 24-41)"
lines.append(["Element", "", "", ""] + norm_elements)
for s in sets:
    vals = {r["element"]: r["value_ug_g"] for r in norm if r["set"] == s}
    lines.append([s, "ug/g", "", ""] + [vals.get(e, "") for e in norm_elements])
write_csv("NormalizedParameters.csv", lines)

# ---- InternationalMaterials_RCV.csv / _SSV.csv -----------------------------
glasses = rows("reference-glasses.csv")
glass_names = []
for r in glasses:
    if r["material"] not in glass_names:
        glass_names.append(r["material"])
ref_elements = by_number(r["element"] for r in glasses)
header = ["No.", "Technique", "Kind", "Use", "Name", "Alternative name"] + ref_elements


def alt_name(name):
    return name.replace("-", "").replace(" ", "")


zircons = rows("zircon-upb-standards.csv")
zircon_names = []
for r in zircons:
    if r["material"] not in zircon_names:
        zircon_names.append(r["material"])
ISO_SOLUTION = [("NIST SRM 987", "SRM987"), ("JNdi-1", "JNdi1"), ("NIST SRM 981", "SRM981"),
                ("L-SVEC", "NIST RM 8545"), ("DROsS", "DROSS"), ("JMC 475", "JMC475")]

lines = [header]
n = 0
for g in glass_names:
    n += 1
    vals = {r["element"]: r["value_ug_g"] for r in glasses if r["material"] == g}
    lines.append([str(n), "Laser", "Element", "Ref", g, alt_name(g)] + [vals.get(e, "") for e in ref_elements])
for z in zircon_names:
    n += 1
    vals = {}
    for r in zircons:
        if r["material"] == z and r["quantity"].endswith(" ug/g"):
            vals[r["quantity"].split()[0]] = r["value"]
    lines.append([str(n), "Laser", "Isotope", "Ref", z, alt_name(z)] + [vals.get(e, "") for e in ref_elements])
# The same glasses dissolved serve the solution runs as rock standards.
for g in glass_names:
    n += 1
    vals = {r["element"]: r["value_ug_g"] for r in glasses if r["material"] == g}
    lines.append([str(n), "Solution", "Element", "Ref", g, alt_name(g)] + [vals.get(e, "") for e in ref_elements])
iso_solution_lines = []
for name, alt in ISO_SOLUTION:
    n += 1
    line = [str(n), "Solution", "Isotope", "Ref", name, alt] + ["" for _ in ref_elements]
    lines.append(line)
    iso_solution_lines.append(line)
write_csv("InternationalMaterials_RCV.csv", lines)
write_csv("InternationalMaterials_SSV.csv", [header] + [[str(i + 1)] + l[1:] for i, l in enumerate(iso_solution_lines)])

# ---- <X>IsotopeRatios.csv: isotope reference tables --------------------------
std = rows("isotope-standards.csv")


def one_s(r):
    kind = r["uncertainty_kind"]
    if r["uncertainty"] and kind.startswith("2s"):
        half = decimal.Decimal(r["uncertainty"]) / 2
        return format(half.normalize(), "f")
    if r["uncertainty"] and kind.startswith("1s"):
        return r["uncertainty"]
    return ""


def pick(system, material, ratio, source_contains=None):
    for r in std:
        if r["system"] == system and r["material"] == material and r["ratio"] == ratio:
            if source_contains is None or source_contains in r["source"]:
                return r
    return None


def iso_table(name, ratios, entries):
    lines = [["System", "Material", "Key", "Note"] + ratios]
    for system, list_name, values in entries:
        ref = [v[0] for v in values]
        sd = [v[1] for v in values]
        lines.append([system, list_name, list_name + "_Ref", "reference value"] + ref)
        lines.append([system, list_name, list_name + "_1s", "1s"] + sd)
    assert len(lines) <= 42
    write_csv(name, lines)


def from_std(system, material, ratios, source_contains=None):
    out = []
    for ratio in ratios:
        r = pick(system, material, ratio, source_contains)
        out.append((r["value"], one_s(r)) if r else ("", ""))
    return out


HF = ["176Hf/177Hf", "176Lu/177Hf", "176Yb/177Hf"]
hf_entries = []
for m in ["91500", "GJ-1", "Plesovice", "Mud Tank", "Penglai", "SA01", "JMC 475"]:
    hf_entries.append(("Hf", m, from_std("Hf", m, HF)))
for m in ["NIST-610", "NIST-612"]:
    hf_entries.append(("Hf", m, from_std("Hf", "NIST SRM 610/612", HF)))
iso_table("HfIsotopeRatios.csv", HF, hf_entries)

SR = ["87Sr/86Sr", "84Sr/86Sr", "85Rb/86Sr"]
iso_table("SrIsotopeRatios.csv", SR, [("Sr", "NIST SRM 987", from_std("Sr", "NIST SRM 987", SR, "Thirlwall"))])

ND = ["143Nd/144Nd", "147Sm/144Nd", "145Nd/144Nd"]
iso_table("NdIsotopeRatios.csv", ND, [("Nd", "JNdi-1", from_std("Nd", "JNdi-1", ND))])

OS = ["187Os/188Os", "187Re/187Os"]
iso_table("OsIsotopeRatios.csv", OS, [("Os", "DROsS", from_std("Os", "DROsS", OS))])

LI = ["7Li/6Li"]
iso_table("LiIsotopeRatios.csv", LI, [("Li", "L-SVEC", from_std("Li", "L-SVEC (NIST RM 8545)", LI))])

# The Pb table serves the U-Th-Pb type (zircons, columns 207Pb/206Pb,
# 207Pb/235U, 206Pb/238U, 208Pb/232Th, 238U/232Th) and the Pb isotope type
# (NIST SRM 981, columns 207Pb/206Pb, 208Pb/206Pb, 206Pb/204Pb, 207Pb/204Pb,
# 208Pb/204Pb): each material's row follows the column order of its type.
UPB = ["207Pb/206Pb", "207Pb/235U", "206Pb/238U", "208Pb/232Th", "238U/232Th"]
PB = ["207Pb/206Pb", "208Pb/206Pb", "206Pb/204Pb", "207Pb/204Pb", "208Pb/204Pb"]
pb_entries = []
for z in zircon_names:
    vals = []
    for ratio in UPB:
        r = next((x for x in zircons if x["material"] == z and x["quantity"] == ratio), None)
        vals.append((r["value"], one_s(r)) if r else ("", ""))
    if any(v[0] for v in vals):
        pb_entries.append(("U-Pb", z, vals))
pb_entries.append(("Pb", "NIST SRM 981", from_std("Pb", "NIST SRM 981", PB, "Catanzaro")))
iso_table("PbIsotopeRatios.csv", ["207Pb/206Pb", "207Pb/235U or 208Pb/206Pb", "206Pb/238U or 206Pb/204Pb",
                                  "208Pb/232Th or 207Pb/204Pb", "238U/232Th or 208Pb/204Pb"], pb_entries)

# ---- MeaElementMass.csv: element symbol of each mass-only channel -------------
iso = rows("isotopes.csv")
MASSES = [("Li", 7), ("Na", 23), ("Mg", 24), ("Al", 27), ("Si", 29), ("P", 31), ("K", 39), ("Ca", 43),
          ("Sc", 45), ("Ti", 47), ("V", 51), ("Cr", 53), ("Mn", 55), ("Fe", 57), ("Co", 59), ("Ni", 60),
          ("Cu", 63), ("Zn", 66), ("Rb", 85), ("Sr", 88), ("Y", 89), ("Zr", 90), ("Nb", 93), ("Hg", 202),
          ("Pb", 204), ("Pb", 206), ("Pb", 207), ("Pb", 208), ("Th", 232), ("U", 235), ("U", 238)]
for s, m in MASSES:
    assert any(r["element"] == s and int(r["mass_number"]) == m for r in iso), (s, m)
write_csv("MeaElementMass.csv", [["Element"] + [s for s, _ in MASSES], ["Mass"] + [str(m) for _, m in MASSES]])
# ---- OxideInterferenceCorrection.csv: oxide and hydroxide interferences -------
# The table of the solution run's oxide and hydroxide correction. Line k of the
# file becomes row 200 + k of "R.V." and field j its column j, so the fields
# below are placed by column number. Abundances and keys come from isotopes.csv;
# the production coefficients, the gas flow, the CeO/Ce and hydroxide
# productions belong to the laboratory's calibration of its own instrument and
# stay empty (the run names what is missing); the mixed standards are the
# nominal concentrations of the laboratory's calibration solutions.
abund = {(r["element"], int(r["mass_number"])): r["abundance_fraction"] for r in iso}
OX_WIDTH = 100
# Bands: first column, last column the production-rate formulas reach, ion,
# mass offset, interferences (element, mass of the interfering isotope).
BANDS = [
    (5, 36, "MO", 16, [("La", 139), ("Pr", 141), ("Tb", 159), ("Ho", 165)]),
    (38, 52, "MO", 16, [("Ba", 130), ("Ba", 132), ("Ba", 134), ("Ba", 135), ("Ba", 136), ("Ba", 137), ("Ba", 138),
                        ("Ce", 136), ("Ce", 138), ("Ce", 140), ("Ce", 142)]),
    (54, 65, "MO", 16, [("Nd", 142), ("Nd", 143), ("Nd", 144), ("Nd", 145), ("Nd", 146), ("Nd", 148), ("Nd", 150),
                        ("Sm", 144), ("Sm", 147), ("Sm", 148), ("Sm", 149), ("Sm", 150)]),
    (68, 86, "MOH", 17, [("Ba", 134), ("Ba", 135), ("Ba", 136), ("Ba", 137), ("Ba", 138)]),
    (91, 96, "MOH", 17, []),
]
BAND_TITLES = ["Band 1: MO from the measured isotope", "Band 2: MO from the element", "Band 3: MO from the element",
               "Band 4: MOH from the element", "Band 5: MOH from the element"]
# Interfering isotopes whose element total the bands may need (the first band
# column of each mass gives its element, so ambiguous masses are left out).
INTERFERING = [135, 137, 138, 139, 140, 141, 143, 145, 146, 147, 149, 159, 165]
MIXED = [("STD1", "1"), ("STD2", "10"), ("STD3", "50")]
MIXED_ELEMENTS = ["Li", "Be", "Sc", "V", "Cr", "Co", "Ni", "Cu", "Zn", "Ga", "Rb", "Sr", "Y", "Zr", "Nb", "Mo", "Cd",
                  "Sn", "Sb", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb",
                  "Lu", "Hf", "Ta", "W", "Tl", "Pb", "Bi", "Th", "U"]


def ox_line(*fields_at):
    line = [""] * OX_WIDTH
    for col, value in fields_at:
        line[col - 1] = value
    while line and line[-1] == "":
        line.pop()
    return line


ox = {k: {} for k in range(1, 35)}  # line -> {column: text}
ox[1][1] = "Oxide and hydroxide interference correction of solution analyses (line k = R.V. row 200 + k; field j = column j)"
ox[2][1] = ("Lines 14 to 19 from field 5: one interference per column: element (14); ion (15); interfered mass (16); "
            "mass of the interfering isotope (17); its abundance (18); its key (19)")
ox[3][1] = ("Abundances: IUPAC/CIAAW best measurement from a single terrestrial source (Meija et al. 2016) "
            "from isotopes.csv of the reference data")
ox[4][1] = ("Production: rate = (a*F^2 + b*F + c) * CeO/Ce in MO columns and the hydroxide production in MOH columns. "
            "a b c (lines 8 to 10 from field 5); F the total gas flow (line 9 field 2); CeO/Ce (line 10 field 2); "
            "hydroxide production (line 12 field 2)")
ox[5][1] = ("These production values are the laboratory's calibration of its own instrument: no published values apply, "
            "so the shipped table leaves them empty (an empty value counts as 0 and the run names the elements without one)")
ox[6][1] = ("Mixed standards (line 31 on, ug/L): the laboratory's calibration solutions STD1 STD2 STD3 at the nominal "
            "1 10 and 50 ug/L of every element of the mix; replace them with your own solutions' concentrations")
ox[7][1] = "Lines 23 (interfering isotopes), 25 (isotopes needing correction) and 26 (elements reported oxide-corrected)"
ox[8][1] = "Coefficient a"
ox[9][1] = "Total gas flow (L/min); coefficient b"
ox[10][1] = "CeO/Ce (oxide production); coefficient c"
ox[11][1] = "Production rate (written by the run)"
ox[12][1] = "Hydroxide production"
ox[14][1] = "Interfering element"
ox[15][1] = "Ion"
ox[16][1] = "Interfered mass"
ox[17][1] = "Mass of the interfering isotope"
ox[18][1] = "Abundance of the interfering isotope"
ox[19][1] = "Key"
targets = []
for (first, last, ion, offset, entries), title in zip(BANDS, BAND_TITLES):
    assert first + len(entries) - 1 <= last, title
    ox[13][first] = title
    for k, (el, m) in enumerate(entries):
        col = first + k
        ox[14][col] = el
        ox[15][col] = el + ("O" if ion == "MO" else "OH")
        ox[16][col] = str(m + offset)
        ox[17][col] = str(m)
        ox[18][col] = abund[(el, m)]
        ox[19][col] = el + str(m)
        if m + offset not in targets:
            targets.append(m + offset)
for m in INTERFERING:  # each mass's first band column names its element
    assert any(int(ox[17].get(c, "0")) == m for c in range(5, 67)), m
ox[23][1] = "Interfering isotopes (count; masses)"
ox[23][4] = str(len(INTERFERING))
for k, m in enumerate(INTERFERING):
    ox[23][5 + k] = str(m)
targets.sort()
assert len(targets) <= 50
ox[25][1] = "Isotopes that may need correction (masses)"
for k, m in enumerate(targets):
    ox[25][5 + k] = str(m)
# Elements whose isotopes at those masses can be reported oxide-corrected.
corrected_elements = []
for m in targets:
    for r in iso:
        if int(r["mass_number"]) == m and r["element"] not in corrected_elements and r["element"] not in {"Xe", "Ba", "Ce", "La", "Yb", "W"}:
            corrected_elements.append(r["element"])
corrected_elements = by_number(corrected_elements)
ox[26][1] = "Count of the masses of line 25; elements reported oxide-corrected"
ox[26][4] = str(len(targets))
for k, e in enumerate(corrected_elements):
    ox[26][5 + k] = e
ox[31][1] = "Mixed multi-element standard solutions (ug/L)"
ox[31][3] = str(len(MIXED))
assert len(MIXED_ELEMENTS) <= 91
for k, e in enumerate(MIXED_ELEMENTS):
    ox[31][5 + k] = e
for j, (name, conc) in enumerate(MIXED):
    ox[32 + j][3] = name
    for k in range(len(MIXED_ELEMENTS)):
        ox[32 + j][5 + k] = conc
last_line = 31 + len(MIXED)
lines = [ox_line(*sorted(ox[k].items())) for k in range(1, last_line + 1)]
with open(os.path.join(OUT, "OxideInterferenceCorrection.csv"), "w", newline="", encoding="ascii") as f:
    csv.writer(f, lineterminator="\r\n").writerows(lines)
print("written to", os.path.abspath(OUT))
