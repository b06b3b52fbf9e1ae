"""The golden formula cases: small workbooks whose formulas are the ones the
program writes into its analysis, summary and calibration sheets, with the
placeholders of each formula filled with small concrete numbers.

Each group is one workbook. A group holds sheets (created in order), input
values and formula cells; every formula cell is a case with an id, and its
expected value is computed by make_golden.py with LibreOffice Calc.
"""
import random


class Group:
    def __init__(self, gid):
        self.id = gid
        self.sheets = []          # names in order
        self.values = []          # (sheet, row, col, value)  value: float|str|bool|None
        self.formulas = []        # (case id, sheet, row, col, R1C1 formula text)
        self._ids = set()
        self._cells = set()

    def sheet(self, name):
        self.sheets.append(name)
        return name

    def v(self, sheet, row, col, value):
        if value is None:
            return
        assert value != "", "an empty text cannot be typed in; leave the cell empty"
        assert (sheet, row, col) not in self._cells, (sheet, row, col)
        self._cells.add((sheet, row, col))
        self.values.append((sheet, row, col, value))

    def row(self, sheet, row, col, values):
        for i, x in enumerate(values):
            if x is not None:
                self.v(sheet, row, col + i, x)

    def col(self, sheet, row, col, values):
        for i, x in enumerate(values):
            if x is not None:
                self.v(sheet, row + i, col, x)

    def f(self, cid, sheet, row, col, text):
        assert cid not in self._ids, cid
        assert text.startswith("="), text
        assert (sheet, row, col) not in self._cells, (cid, sheet, row, col)
        self._cells.add((sheet, row, col))
        self._ids.add(cid)
        self.formulas.append((cid, sheet, row, col, text))

    def fill(self, cid, sheet, r1, c1, r2, c2, text):
        """One R1C1 formula written to a whole rectangle (ids get the cell)."""
        for r in range(r1, r2 + 1):
            for c in range(c1, c2 + 1):
                self.f(f"{cid}-r{r}c{c}", sheet, r, c, text)


def A(c):
    s = ""
    while c:
        c, m = divmod(c - 1, 26)
        s = chr(65 + m) + s
    return s


GROUPS = []


def group(gid):
    g = Group(gid)
    GROUPS.append(g)
    return g


# ---------------------------------------------------------------------------
# Standard analysis sheet: 4 channels in E..H (n = 4), header row H = 22,
# first reading row F0 = 23, readings in rows 23..44, flag formulas down to
# row 46 (two rows without time show the empty text).
def analysis_standard():
    g = group("ana")
    info = g.sheet("Information")
    allbk = g.sheet("AllBK")
    s = g.sheet("Ana 01")
    calc = g.sheet("Calculation")
    n, H, F0, L = 4, 22, 23, 46
    rnd = random.Random(11)
    # Information cells read by the analysis sheet
    g.v(info, 50, 3, 2)          # internal standard: second channel
    g.v(info, 82, 5, 5.3)        # fixed integration length (s); C82 empty -> personalised
    g.v(info, 79, 4, 2)          # sigma level
    # AllBK row 2: a pooled background per channel
    g.row(allbk, 2, 5, [12.5, 3.25, 0.5, 40.0])
    # header block
    g.v(s, 1, 2, 0)              # B1: use the own background
    g.v(s, 1, 3, -50)            # C1: low band value
    g.row(s, 14, 4, ["BgSig"]); g.v(s, 15, 4, 1); g.v(s, 16, 4, "Sig"); g.v(s, 17, 4, 3)
    g.v(s, 14, 2, 10)            # proposed signal start
    g.v(s, 14, 3, 1); g.v(s, 15, 3, 6)
    g.row(s, 10, 5, [0, 1, 0, 0])  # background peaks removed
    g.row(s, 11, 5, [0, 0, 2, 0])  # signal peaks removed
    g.row(s, H, 1, ["Integral", "BgSig", "Sig", "Time", "Li7", "Sr88", "Ba137", "Pb208"])
    for i, r in enumerate(range(F0, 45)):
        g.v(s, r, 4, round(0.25 * i + 0.125, 3))
        sig = 1 if 9 <= i <= 19 else 0
        for k in range(n):
            base = [10, 3, 0.5, 38][k]
            val = base + rnd.uniform(-1, 1) * (1 + base / 10) + sig * [900, 250, 0, 3000][k]
            if k == 2 and i % 5 == 0:
                val = 0                      # a channel with zero readings
            g.v(s, r, 5 + k, round(val, 4))
    # interval cells
    g.f("interval-b16", s, 16, 2, "=R14C2")
    g.f("interval-b17", s, 17, 2, "=int(Information!R82C5*2)+R16C3")
    g.f("interval-c16", s, 16, 3, "=IF(Information!R82C3=\"\",R16C2,R14C2)")
    g.f("interval-c17", s, 17, 3, "=IF(Information!R82C3=\"\",R17C2,int(Information!R82C5*2)+R16C3)")
    g.f("interval-bg-start-row", s, H - 2, 2, f"=R14C3+{H}")
    g.f("interval-bg-end-row", s, H - 1, 2, f"=R15C3+{H}")
    g.f("interval-sig-start-row", s, H - 2, 3, f"=R16C3+{H}")
    g.f("interval-sig-end-row", s, H - 1, 3, f"=R17C3+{H}")
    g.f("head-d1-large", s, 1, 4, f"=LARGE(R{F0}C5:R{L}C{n+4},1)")
    g.f("head-d2-istd", s, 2, 4, f"=IF(Information!R50C3=\"\",1,INDEX(RC5:RC{n+5},,Information!R50C3))")
    g.f("head-d3-istd", s, 3, 4, f"=IF(Information!R50C3=\"\",1,INDEX(RC5:RC{n+5},,Information!R50C3))")
    g.f("head-a18-count", s, 18, 1, f"=Count(R{F0}C4:R3000C4)")
    g.f("head-b18-max", s, 18, 2, f"=Max(R{F0}C4:R3000C4)")
    # flag columns
    g.fill("flag-bg", s, F0, 2, L, 2,
           f"=IF(RC4=\"\",\"\",IF(ROW()<=R{H-1}C2,IF(ROW()>=R{H-2}C2,1,0),0))")
    g.fill("flag-sig", s, F0, 3, L, 3,
           f"=IF(RC4=\"\",\"\",IF(ROW()<=R{H-1}C3,IF(ROW()>=R{H-2}C3,3,0),0))")
    g.fill("band", s, F0, 1, L, 1,
           "=IF(RC4=\"\",\"\",IF(RC2+RC3=1,0.5*R1C4,IF(RC2+RC3=2,R1C4,IF(RC2+RC3=3,1.2* R1C4,ABS(R1C3)/5))))")
    # statistics rows
    for c in range(5, 5 + n):
        t = A(c)
        g.f(f"stat-bg-ave-{t}", s, 1, c,
            f"=IF(RC2=1,AllBK!R2C,IF(R6C<>0,SUMIF(R{F0}C2:R{L}C2,1,R{F0}C:R{L}C)/R6C,0))")
        g.f(f"stat-bg-sigma-{t}", s, 4, c, "=R5C/SQRT(R6C)")
        g.f(f"stat-bg-std-{t}", s, 5, c, f"=DSTDEVP(R{H}C2:R{L}C,R{H}C,R14C4:R15C4)")
        g.f(f"stat-bg-num-{t}", s, 6, c, f"=COUNTIF(R{F0}C2:R{L}C2,1)-R10C")
        g.f(f"stat-sig-net-{t}", s, 2, c,
            f"=IF(SUMIF(R{F0}C3:R{L}C3,3,R{F0}C:R{L}C)/R9C<R1C,0,SUMIF(R{F0}C3:R{L}C3,3,R{F0}C:R{L}C)/R9C-R1C)")
        g.f(f"stat-sig-sigma-{t}", s, 7, c, "=R[1]C/SQRT(R[2]C)")
        g.f(f"stat-sig-std-{t}", s, 8, c, f"=DSTDEV(R{H}C3:R{L}C,R{H}C,R16C4:R17C4)")
        g.f(f"stat-sig-num-{t}", s, 9, c, f"=COUNTIF(R{F0}C3:R{L}C3,3)-R11C")
    # background-subtracted columns 3n+5 .. 4n+4 on a few rows
    for c in range(3 * n + 5, 4 * n + 5):
        g.fill(f"bgsub-{A(c)}", s, F0, c, F0 + 2, c, f"=RC[-{3*n}]-R1C[-{3*n}]")
    # Calculation sheet: the analysis row reads the sheet (quoted name)
    g.f("calc-istd-link", calc, 1, 4, "=Information!R50C3")
    g.f("calc-sigma-title", calc, 7, 1, "=Information!R79C4 & \" sigma uncertainty of sample (normalized)\"")
    g.f("calc-host-sigma-title", calc, 8, 1, "=\"Host \" & Information!R79C4 & \" sigma uncertainty (normalized)\"")
    g.f("calc-istd-d4", calc, 4, 4, "='Ana 01'!R2C4")
    for c in range(5, 5 + n):
        g.f(f"calc-norm-{A(c)}", calc, 4, c, "='Ana 01'!R2C/'Ana 01'!R2C4")
        g.f(f"calc-sigma-norm-{A(c)}", calc, 10, c, "=Information!R79C4*'Ana 01'!R7C/'Ana 01'!R2C4")
    g.f("calc-iserror-ratio", calc, 5, 5, "=IF(ISERROR('Ana 01'!R2C)=true,0,'Ana 01'!R2C)")
    g.f("calc-iserror-ratio-err", calc, 5, 7, "=IF(ISERROR('Ana 01'!R7C)=true,0,'Ana 01'!R7C)")
    g.f("calc-sigma-times", calc, 6, 5, "='Ana 01'!R7C*Information!R79C4")
    g.f("info-d82-delay", info, 82, 4, "=Int(RC5*0.02)")
    g.f("info-match-host1", info, 81, 9, f"=Match(R81C8,'Ana 01'!R{H}C5:'Ana 01'!R{H}C{n+4},0)")
    g.v(info, 81, 8, "ba137")
    g.f("info-match-host2", info, 81, 11, f"=Match(R81C10,'Ana 01'!R{H}C5:'Ana 01'!R{H}C{n+4},0)")
    g.v(info, 81, 10, "Ca44")


analysis_standard()


# ---------------------------------------------------------------------------
# Inclusion layout: flag B also marks host readings (2); host statistics.
def analysis_inclusion():
    g = group("incl")
    info = g.sheet("Information")
    s = g.sheet("S2")
    ff = g.sheet("ForFigure")
    n, H, F0, L = 3, 22, 23, 40
    rnd = random.Random(5)
    g.v(s, 14, 3, 1); g.v(s, 15, 3, 3); g.v(s, 16, 3, 9); g.v(s, 17, 3, 15)
    g.v(s, 14, 4, "BgSig"); g.v(s, 15, 4, 1); g.v(s, 16, 4, "Sig"); g.v(s, 17, 4, 3)
    g.v(s, 14, 5, "BgSig"); g.v(s, 15, 5, "2")
    g.row(s, 9, 5, [1, 0, 0])
    g.v(s, 1, 3, 12)
    g.row(s, H, 1, ["Integral", "BgSig", "Sig", "Time", "Mg24", "Ca43", "Fe57"])
    for i, r in enumerate(range(F0, 39)):
        g.v(s, r, 4, round(0.3 * i, 2))
        for k in range(n):
            g.v(s, r, 5 + k, round([200, 50, 80][k] * (1 + i % 7) + rnd.uniform(0, 5), 3))
    g.f("incl-bg-start-row", s, H - 2, 2, f"=R14C3+{H}")
    g.f("incl-bg-end-row", s, H - 1, 2, f"=R15C3+{H}")
    g.f("incl-host-start-row", s, H - 2, 1, "=R[1]C2+2")
    g.f("incl-sig-end-row", s, H - 1, 3, f"=R17C3+{H}")
    g.f("incl-sig-start-row", s, H - 2, 3, f"=R16C3+{H}")
    g.f("incl-host-end-row", s, H - 1, 1, "=R[-1]C3-2")
    g.f("incl-d1", s, 1, 4, f"=LARGE(R{F0}C5:R{L}C{n+4},1)")
    g.fill("incl-flag-b", s, F0, 2, L, 2,
           f"=IF(RC5=\"\",\"\",IF(ROW()<=R{H-1}C2,IF(ROW()>=R{H-2}C2,1,0),IF(ROW()<=R{H-1}C1,IF(ROW()>=R{H-2}C1,2,0),0)))")
    g.fill("incl-flag-c", s, F0, 3, L, 3,
           f"=IF(RC4=\"\",\"\",IF(ROW()<=R{H-1}C3,IF(ROW()>=R{H-2}C3,3,0),0))")
    g.fill("incl-band-np", s, F0, 1, F0 + 17, 1,
           "=IF(RC4=\"\",\"\",IF(RC2+RC3=1,0.5*R1C4,IF(RC2+RC3=2,R1C4,IF(RC2+RC3=3,1.5* R1C4,R1C3))))")
    for c in range(5, 5 + n):
        t = A(c)
        g.f(f"incl-bg-ave-{t}", s, 1, c, f"=IF(RC2=1,0,IF(R6C<>0,SUMIF(R{F0}C2:R{L}C2,1,R{F0}C:R{L}C)/R6C,0))")
        g.f(f"incl-host-net-{t}", s, 2, c,
            f"=IF(SUMIF(R{F0}C2:R{L}C2,2,R{F0}C:R{L}C)/(COUNTIF(R{F0}C2:R{L}C2,2)-R9C)<R1C,0,SUMIF(R{F0}C2:R{L}C2,2,R{F0}C:R{L}C)/(COUNTIF(R{F0}C2:R{L}C2,2)-R9C)-R1C)")
        g.f(f"incl-mixed-net-{t}", s, 3, c,
            f"=IF(SUMIF(R{F0}C3:R{L}C3,3,R{F0}C:R{L}C)/COUNTIF(R{F0}C3:R{L}C3,3)<R1C,0,SUMIF(R{F0}C3:R{L}C3,3,R{F0}C:R{L}C)/COUNTIF(R{F0}C3:R{L}C3,3)-R1C)")
        g.f(f"incl-mixed-sigma-{t}", s, 6, c,
            f"=DSTDEV(R{H}C3:R{L}C,R{H}C,R16C4:R17C4)/SQRT(COUNTIF(R{F0}C3:R{L}C3,3))")
        g.f(f"incl-host-sigma-{t}", s, 7, c,
            f"=(DSTDEVP(R{H}C2:R{L}C,R{H}C,R14C5:R15C5)/SQRT(COUNTIF(R{F0}C2:R{L}C2,2)))")
    # the ForFigure mirror and its means
    g.f("ff-mirror-label", ff, H, 5, "=IF(R1C=\"\",\"\",S2!RC)")
    g.v(ff, 1, 5, "x"); g.v(ff, 1, 1, "x"); g.v(ff, 1, 2, "x"); g.v(ff, 1, 4, "x")
    for c in (1, 2, 3, 4, 5):
        g.fill(f"ff-mirror-{A(c)}", ff, F0, c, L, c,
               "=IF(R1C=\"\",\"\",IF(ISNUMBER(S2!RC)=TRUE,S2!RC,\"\"))")
    g.f("ff-d15-bg-time", ff, 15, 4, f"=Averageif(R{F0}C[-2]:R{L}C[-2],1,R{F0}C:R{L}C)")
    g.f("ff-a15-bg-band", ff, 15, 1, f"=Averageif(R{F0}C[1]:R{L}C[1],1,R{F0}C:R{L}C)")
    g.f("ff-d16-host-time", ff, 16, 4, f"=Averageif(R{F0}C[-2]:R{L}C[-2],2,R{F0}C:R{L}C)")
    g.f("ff-a16-host-band", ff, 16, 1, f"=Averageif(R{F0}C[1]:R{L}C[1],2,R{F0}C:R{L}C)")
    g.f("ff-d17-sig-time", ff, 17, 4, f"=Averageif(R{F0}C[-1]:R{L}C[-1],3,R{F0}C:R{L}C)")
    g.f("ff-a17-sig-band", ff, 17, 1, f"=Averageif(R{F0}C[2]:R{L}C[2],3,R{F0}C:R{L}C)")
    g.f("ff-c20-min", ff, 20, 3, "=MIN(S2!R2C5:R2C7)")
    g.f("ff-d20-max", ff, 20, 4, "=MAX(S2!R2C5:R2C7)")
    g.v(ff, 20, 1, 0)
    g.fill("ff-scale", ff, 20, 5, 20, 7, "=IF(RC1=1,1,IF(S2!R1C + S2!R2C<=0,1,int(R20C4/S2!R2C/3)+1))")
    g.v(ff, 1, 6, "x"); g.v(ff, 1, 7, "x")
    g.fill("ff-scaled-head", ff, H, 6, H, 7, "=IF(R1C=\"\",\"\",S2!RC)&IF(R20C<>1,\"*\"&R20C,\"\")")
    g.fill("ff-scaled", ff, F0, 6, F0 + 3, 7, "=IF(R1C=\"\",\"\",IF(ISNUMBER(S2!RC)=TRUE,S2!RC*R20C,\"\"))")
    # the element curve column: INDEX with an omitted row argument
    g.v(ff, H, 9, 2)
    g.f("ff-curve-name", ff, H - 1, 9, f"=INDEX(R{H}C1:R{H}C7,,R{H}C)")
    g.fill("ff-curve", ff, F0, 9, F0 + 3, 9, f"=IF(INDEX(RC1:RC7,,R{H}C)=0,\"\",INDEX(RC1:RC7,,R{H}C))")


analysis_inclusion()


# ---------------------------------------------------------------------------
# Fractionation-factor layout: two halves of the signal.
def analysis_ff():
    g = group("ffl")
    s = g.sheet("FF1")
    H, F0, L = 22, 23, 36
    g.v(s, 14, 3, 1); g.v(s, 15, 3, 3); g.v(s, 16, 3, 5); g.v(s, 17, 3, 12)
    g.v(s, 14, 4, "Sig"); g.v(s, 15, 4, 3); g.v(s, 16, 4, "Sig"); g.v(s, 17, 4, 3)
    g.v(s, 14, 5, "BgSig"); g.v(s, 15, 5, "2")
    g.row(s, H, 1, ["Integral", "BgSig", "Sig", "Time", "Cu63", "Cu65"])
    for i, r in enumerate(range(F0, L + 1)):
        g.v(s, r, 4, i)
        g.v(s, r, 5, 1000 + 37 * ((i * 7) % 5))
        g.v(s, r, 6, 446 + 13 * ((i * 3) % 4))
    g.f("ff-first-start", s, H - 2, 1, f"=R16C3+{H}")
    g.f("ff-first-end", s, H - 1, 1, f"=int(R16C3+(R17C3-R16C3)/2)+{H}")
    g.f("ff-second-start", s, H - 2, 3, "=R[1]C1+1")
    g.f("ff-second-end", s, H - 1, 3, "=R[-1]C+int((R17C3-R16C3)/2)")
    g.f("ff-bg-start", s, H - 2, 2, f"=R14C3+{H}")
    g.f("ff-bg-end", s, H - 1, 2, f"=R15C3+{H}")
    g.fill("ff-flag-b", s, F0, 2, L, 2,
           f"=IF(RC5=\"\",\"\",IF(ROW()<=R{H-1}C2,IF(ROW()>=R{H-2}C2,1,0),IF(ROW()<=R{H-1}C1,IF(ROW()>=R{H-2}C1,2,0),0)))")
    g.fill("ff-flag-c", s, F0, 3, L, 3,
           f"=IF(RC4=\"\",\"\",IF(ROW()<=R{H-1}C3,IF(ROW()>=R{H-2}C3,3,0),0))")
    g.v(s, 1, 5, 2.5); g.v(s, 1, 6, 1.25); g.v(s, 1, 4, 0)
    g.f("ff-d2", s, 2, 4, "=R2C5")
    g.f("ff-d3", s, 3, 4, "=R3C6")
    for c in (5, 6):
        t = A(c)
        g.f(f"ff-first-half-{t}", s, 2, c,
            f"=IF(SUMIF(R{F0}C2:R{L}C2,2,R{F0}C:R{L}C)/COUNTIF(R{F0}C2:R{L}C2,2)<R1C,0,SUMIF(R{F0}C2:R{L}C2,2,R{F0}C:R{L}C)/COUNTIF(R{F0}C2:R{L}C2,2)-R1C)")
        g.f(f"ff-last-half-{t}", s, 3, c,
            f"=IF(SUMIF(R{F0}C3:R{L}C3,3,R{F0}C:R{L}C)/COUNTIF(R{F0}C3:R{L}C3,3)<R1C,0,SUMIF(R{F0}C3:R{L}C3,3,R{F0}C:R{L}C)/COUNTIF(R{F0}C3:R{L}C3,3)-R1C)")
        g.f(f"ff-factor-{t}", s, 5, c, "=(R2C/R2C4)/(R3C/R3C4)")
        g.f(f"ff-first-sigma-{t}", s, 6, c,
            f"=DSTDEVP(R{H}C2:R{L}C,R{H}C,R14C5:R15C5)/SQRT(COUNTIF(R{F0}C2:R{L}C2,2))")
        g.f(f"ff-last-sigma-{t}", s, 7, c,
            f"=DSTDEV(R{H}C3:R{L}C,R{H}C,R16C4:R17C4)/SQRT(COUNTIF(R{F0}C3:R{L}C3,3))")


analysis_ff()


# ---------------------------------------------------------------------------
# U-Pb ratio columns: channels 204..238 in E..J (n = 6), background in row 1,
# the 204 correction terms in rows H-2 / H-1.
def ratios_upb():
    g = group("upb")
    s = g.sheet("Zr 1")
    n, H, F0 = 6, 12, 13
    c204, c206, c207, c208, c232, c238 = 5, 6, 7, 8, 9, 10
    g.row(s, 1, 5, [20, 110, 15, 40, 5, 30])
    rows = [
        [50, 5000, 400, 2000, 800, 9000],
        [48, 5200, 410, 2100, 820, 9100],
        [0, 5100, 405, 2050, 810, 0],       # a zero 238 reading
        [55, 0, 398, 2000, 790, 8800],      # a zero 206 reading
        [52, 4900, 0, 1990, 805, 8900],
        [50, 110, 15, 40, 5, 30],           # equals the background: 0/0
    ]
    for i, rv in enumerate(rows):
        g.row(s, F0 + i, 5, rv)
    L = F0 + len(rows) - 1
    for c in range(n + 5, n + 10):
        g.v(s, H - 2, c, [1.5, 0.4, 0.2, 0.3, 0][c - n - 5])
        g.v(s, H - 1, c, [2.0, 1.0, 0.5, 0.25, 0][c - n - 5])
    sub = {
        n + 5: f"=IF(RC{c206}*RC{c207}=0,0,(RC{c207}-R1C{c207}-R{H-2}C)/(RC{c206}-R1C{c206}-R{H-1}C))",
        n + 6: f"=IF(RC{c207}*RC{c238}=0,\"Null\",(RC{c207}-R1C{c207}-R{H-2}C)/((RC{c238}-R1C{c238})/137.88))",
        n + 7: f"=IF(RC{c206}*RC{c238}=0,\"Null\",(RC{c206}-R1C{c206}-R{H-2}C)/(RC{c238}-R1C{c238}))",
        n + 8: f"=IF(RC{c208}*RC{c232}=0,\"Null\",(RC{c208}-R1C{c208}-R{H-2}C)/(RC{c232}-R1C{c232}))",
        n + 9: f"=IF(RC{c238}*RC{c232}=0,\"Null\",(RC{c238}-R1C{c238})/(RC{c232}-R1C{c232}))",
    }
    names = {n + 5: "207-206", n + 6: "207-235", n + 7: "206-238", n + 8: "208-232", n + 9: "238-232"}
    for c, t in sub.items():
        g.fill(f"ratio-{names[c]}-bgsub", s, F0, c, L, c, t)
    nosub = {
        n + 5: f"=IF(RC{c206}*RC{c207}=0,\"Null\",(RC{c207}-R{H-2}C)/(RC{c206}-R{H-1}C))",
        n + 7: f"=IF(RC{c206}*RC{c238}=0,\"Null\",(RC{c206}-R{H-2}C)/RC{c238})",
        n + 9: f"=IF(RC{c238}*RC{c232}=0,\"Null\",RC{c238}/RC{c232})",
    }
    s1 = g.sheet("Zr 2")
    for i, rv in enumerate(rows):
        g.row(s1, F0 + i, 5, rv)
    for c in range(n + 5, n + 10):
        g.v(s1, H - 2, c, [1.5, 0.4, 0.2, 0.3, 0][c - n - 5])
        g.v(s1, H - 1, c, [2.0, 1.0, 0.5, 0.25, 0][c - n - 5])
    for c, t in nosub.items():
        g.fill(f"ratio-{names[c]}-raw", s1, F0, c, F0 + 3, c, t)
    # the Pb-Pb layout with the 202Hg term
    g2 = group("pbpb")
    s2 = g2.sheet("Pb")
    c202, c203, c204, c205, c206, c207, c208 = 5, 6, 7, 8, 9, 10, 11
    g2.row(s2, 1, 5, [3, 2, 6, 4, 50, 40, 90])
    g2.row(s2, 2, 5, [0.1, 0.2, 0.3, 0.05, 1.0, 0.9, 2.0]); g2.v(s2, 2, 3, 1.5)
    data = [[30, 500, 60, 1200, 9000, 7400, 22000],
            [28, 510, 58, 1190, 9100, 7450, 22100],
            [31, 505, 0, 1210, 8900, 7300, 21800],
            [29, 0, 61, 1205, 9050, 7420, 22050]]
    for i, rv in enumerate(data):
        g2.row(s2, 13 + i, 5, rv)
    hg = "(RC5-R1C5-R2C5*R2C3)*0.2299"
    pb = {
        12: ("207-206", f"=IF(RC{c206}*RC{c207}=0,\"Null\",(RC{c207}-R1C{c207}-R2C{c207}*R2C3)/(RC{c206}-R1C{c206}-R2C{c206}*R2C3))"),
        13: ("208-206", f"=IF(RC{c208}*RC{c206}=0,\"Null\",(RC{c208}-R1C{c208}-R2C{c208}*R2C3)/(RC{c206}-R1C{c206}-R2C{c206}*R2C3))"),
        14: ("206-204", f"=IF(RC{c206}*RC{c204}=0,\"Null\",(RC{c206}-R1C{c206}-R2C{c206}*R2C3)/(RC{c204}-R1C{c204}-R2C{c204}*R2C3-{hg}))"),
        15: ("208-204", f"=IF(RC{c208}*RC{c204}=0,\"Null\",(RC{c208}-R1C{c208}-R2C{c208}*R2C3)/(RC{c204}-R1C{c204}-R2C{c204}*R2C3-{hg}))"),
        16: ("205-203", f"=IF(RC{c205}*RC{c203}=0,\"Null\",(RC{c205}-R1C{c205}-R2C{c205}*R2C3)/(RC{c203}-R1C{c203}-R2C{c203}*R2C3))"),
    }
    for c, (nm, t) in pb.items():
        g2.fill(f"pb-ratio-{nm}", s2, 13, c, 16, c, t)
    # lithium: no mass bias in the sheet
    g2.fill("li-ratio-7-6", s2, 13, 17, 16, 17, "=IF(RC5*RC6=0,\"\",(RC6-R1C6)/(RC5-R1C5))")


ratios_upb()


# ---------------------------------------------------------------------------
# Isotope-ratio sheets: exponential-law factors, interference columns,
# corrected isotope, ratio columns; n = 3 channels, 3n+5.. background-subtracted.
def ratios_hf():
    g = group("hf")
    s = g.sheet("Hf_01")
    n, H, F0 = 7, 20, 21
    # raw channels E..K (5..11): 171Yb 173Yb 175Lu 176 177Hf 178Hf 179Hf
    g.row(s, 1, 5, [10, 12, 8, 30, 25, 40, 15])
    data = [
        [1010, 2012, 3008, 50030, 170025, 250040, 85015],
        [990, 1980, 2950, 49500, 168000, 247000, 84000],
        [10, 12, 8, 30, 25, 40, 15],            # background only: 0 / 0
        [1000, 2000, 3000, 50000, 170000, 250000, 85000],
        [5, 6, 4, 25, 20, 30, 10],              # below background: negative
    ]
    for i, rv in enumerate(data):
        g.row(s, F0 + i, 5, rv)
    L = F0 + len(data) - 1
    b = {k: 3 * n + 5 + i for i, k in enumerate(["171", "173", "175", "176", "177", "178", "179"])}
    for c in range(3 * n + 5, 4 * n + 5):
        g.fill(f"hf-bgsub-{A(c)}", s, F0, c, L, c, f"=RC[-{3*n}]-R1C[-{3*n}]")
    dc = 4 * n + 4           # DataColNum
    K = dc + 4               # columns K+6, K+7 hold the factors in use
    # f of Hf in DataColNum+5, Yb in DataColNum+6
    g.fill("hf-f-179-177", s, F0, dc + 5, L, dc + 5,
           f"=IF(RC{b['179']}*RC{b['177']}<=0,\"\",LOG(0.7325/(RC{b['179']}/RC{b['177']}))/LOG(178.9458/176.9432))")
    g.fill("hf-f-yb-173-171", s, F0, dc + 6, L, dc + 6,
           f"=IF(RC{b['173']}*RC{b['171']}<=0,0,LOG(1.13268/(RC{b['173']}/RC{b['171']}))/LOG(172.9382/170.9363))")
    # factors in use: method 0 takes the own f; row H-1 holds the method
    g.v(s, H - 1, K + 6, 0); g.v(s, H - 2, K + 6, -1.9)
    g.v(s, H - 1, K + 7, 0); g.v(s, H - 2, K + 7, -2.0)
    g.v(s, 9, K + 6, 0)
    g.fill("hf-ff-used", s, F0, K + 6, L, K + 6,
           f"=IF(R{H-1}C=0,RC{dc+5},IF(R{H-1}C=1,SUMIF(R{F0}C3:R{L}C3,3,R{F0}C{dc+5}:R{L}C{dc+5})/(COUNTIF(R{F0}C3:R{L}C3,\"3\")-R9C),R{H-2}C))")
    g.fill("hf-ff-interf-used", s, F0, K + 7, L, K + 7,
           f"=IF(R{H-1}C=0,RC{dc+6},IF(R{H-1}C=\"CR\",RC[-1],R{H-2}C))")
    # interference columns and corrected 176
    g.fill("hf-yb176-interf", s, F0, 4 * n + 5, L, 4 * n + 5,
           f"=IF(ISERROR(RC{b['173']}*0.7938/((175.9426/172.9382)^RC{K+7}))=true,\"\",RC{b['173']}*0.7938/((175.9426/172.9382)^RC{K+7}))")
    g.fill("hf-lu176-interf", s, F0, 4 * n + 6, L, 4 * n + 6,
           f"=IF(ISERROR(RC{b['175']}*0.02656/((175.9427/174.9408)^RC{K+7}))=true,\"\",RC{b['175']}*0.02656/((175.9427/174.9408)^RC{K+7}))")
    g.fill("hf-176-cor", s, F0, 4 * n + 8, L, 4 * n + 8,
           f"=IF(R{H-1}C=\"\",RC{b['176']}-RC[-3]-RC[-2],RC{b['176']})")
    g.fill("hf-ratio-176-177", s, F0, n + 5, L, n + 5,
           f"=IF(RC{b['177']}=\"\",\"\",IF(RC{4*n+8}=\"\",\"\",(RC{4*n+8}/RC{b['177']})*(175.9414/176.9432)^RC{K+6}))")
    g.fill("hf-ratio-lu176-177", s, F0, n + 6, L, n + 6,
           f"=IF(RC{b['177']}=\"\",\"\",IF(RC{4*n+6}=\"\",\"\",(RC{4*n+6}/RC{b['177']})*(175.9427/176.9432)^RC{K+7}))")
    g.fill("hf-ratio-yb176-177", s, F0, n + 7, L, n + 7,
           f"=IF(RC{b['177']}=\"\",\"\",IF(RC{4*n+5}=\"\",\"\",(RC{4*n+5}/RC{b['177']})*(175.9426/176.9432)^RC{K+7}))")


ratios_hf()


def ratios_sr():
    g = group("sr")
    info = g.sheet("Information")
    s = g.sheet("Sr-1")
    n, H, F0 = 4, 20, 21
    # channels E..H: 84 85 86 87 (88 not needed); background row 1
    g.row(s, 1, 5, [2, 30, 5, 20])
    data = [[560, 8030, 98005, 70020], [550, 7900, 97000, 69500],
            [2, 30, 5, 20], [570, 8100, 99000, 70500], [565, 0, 98500, 70300]]
    for i, rv in enumerate(data):
        g.row(s, F0 + i, 5, rv)
        g.v(s, F0 + i, 3, [3, 3, 0, 3, 3][i])
        g.v(s, F0 + i, 2, [0, 0, 1, 0, 0][i])
    L = F0 + len(data) - 1
    b84, b85, b86, b87 = 17, 18, 19, 20
    for c in range(17, 21):
        g.fill(f"sr-bgsub-{A(c)}", s, F0, c, L, c, "=RC[-12]-R1C[-12]")
    dc = 4 * n + 4  # 20 -> f columns 25, 26
    K = 21          # K+1.. K+8 = 22..29
    g.fill("sr-f-88-86", s, F0, dc + 5, L, dc + 5,
           f"=IF(RC{b87}*RC{b86}<=0,\"\",LOG(8.375209/(RC{b87}/RC{b86}*11.7))/LOG(87.9056/85.9093))")
    g.v(s, H - 1, K + 7, "M")
    g.fill("sr-f-rb", s, F0, dc + 6, L, dc + 6,
           f"=LOG(2.593/(IF(R{H-1}C{K+7}=\"M\",RC{b87},RC{K+2})/RC{b85}))/LOG(86.9092/84.9118)")
    g.f("sr-interf-ratio-cell", s, H - 2, K + 1, "=if(Information!R52C6=\"CR\",Information!R52C7,0.385617)")
    g.v(info, 52, 6, "cr"); g.v(info, 52, 7, 0.3862)
    g.fill("sr-rb87-on-87", s, F0, K + 1, L, K + 1, f"=RC{b85}*R{H-2}C/(1.023502^RC{K+7})")
    g.fill("sr-87-cor", s, F0, K + 3, L, K + 3, f"=IF(R{H-1}C=\"\",RC{b87}-RC{K+1},RC{b87})")
    g.fill("sr-ff-used", s, F0, K + 6, L, K + 6, f"=IF(R{H-1}C=0,RC{dc+5},IF(R{H-1}C=1,SUMIF(R{F0}C3:R{L}C3,3,R{F0}C{dc+5}:R{L}C{dc+5})/(COUNTIF(R{F0}C3:R{L}C3,\"3\")-R9C),R{H-2}C))")
    g.v(s, H - 1, K + 6, 1); g.v(s, 9, K + 6, 1)
    g.fill("sr-ff-interf", s, F0, K + 7, L, K + 7, f"=IF(R{H-1}C=0,RC{dc+6},IF(R{H-1}C=\"CR\",RC[-1],R{H-2}C))")
    g.v(s, H - 2, K + 7, -1.5)
    g.fill("sr-ratio-87-86", s, F0, n + 5, L, n + 5,
           f"=IF(RC{b86}=\"\",\"\",IF(RC{K+3}=\"\",\"\",(RC{K+3}/RC{b86})*1.01162^RC{K+6}))")
    g.fill("sr-ratio-84-86", s, F0, n + 6, L, n + 6,
           f"=IF(RC{b84}=\"\",\"\",IF(RC{b86}=\"\",\"\",(RC{b84}/RC{b86})*0.97765^RC{K+6}))")
    g.fill("sr-ratio-85-86", s, F0, n + 7, L, n + 7,
           f"=IF(RC{b85}=\"\",\"\",IF(RC{b86}=\"\",\"\",(RC{b85}/RC{b86})*0.98838^RC{K+6}))")
    # integration marks and the ratio means over the "INT" readings
    cInt = 30
    g.fill("sr-int-band", s, F0, cInt, L, cInt, "=IF(RC2+RC3=3,R2C,IF(RC2+RC3=1,R2C/5,R1C))")
    g.v(s, 1, cInt, 0.5); g.v(s, 2, cInt, 10)
    g.fill("sr-int-mark", s, F0, cInt + 1, L, cInt + 3, f"=IF(RC3=0,\"\",IF(RC[-{cInt+1-(n+5)}]=\"\",\"\",\"INT\"))")
    for c in range(n + 5, n + 8):
        g.f(f"sr-ratio-mean-{A(c)}", s, 2, c, f"=AVERAGEIF(R{F0}C[{cInt+1-(n+5)}]:R{L}C[{cInt+1-(n+5)}],\"INT\",R{F0}C:R{L}C)")
    # the doubly charged corrections
    g.v(s, 1, 21, 0)
    g.fill("sr-bgsub-er", s, L + 2, 18, L + 3, 18, "=RC[-12]-R1C[-12]-RC33* 0.1491 / 0.22869-RC34* 0.02982 / 0.16103")
    g.fill("sr-bgsub-yb", s, L + 4, 18, L + 5, 18, "=RC[-12]-R1C[-12]-RC34* 0.02982 / 0.16103")
    for i in range(4):
        g.v(s, L + 2 + i, 6, 8000 + 50 * i); g.v(s, L + 2 + i, 33, 100 + i); g.v(s, L + 2 + i, 34, 40 - i)


ratios_sr()


# ---------------------------------------------------------------------------
# Finding the signal: the trace column, its maximum flag and moving STDEV.
def signal_find():
    g = group("sigfind")
    s = g.sheet("Template")
    F0, last = 21, 36
    trace = [5, 6, 5, 7, 6, 5, 40, 400, 900, 950, 940, 930, 910, 920, 20, 6]
    for i, r in enumerate(range(F0, last + 1)):
        g.row(s, r, 5, [trace[i], trace[i] * 0.5 + (i % 3), trace[i] * 2 - (i % 2)])
    c0 = 9
    g.fill("sig-trace", s, F0, c0, last, c0, "=Average(RC5:RC7)")
    g.fill("sig-max-flag", s, F0, c0 + 1, last, c0 + 1, f"=IF(RC[1]=MAX(R{F0}C[1]:R{last}C[1]),1,0)")
    g.fill("sig-stdev-fwd", s, F0, c0 + 2, last, c0 + 2,
           "=IF(ISERROR(STDEV(RC[-2]:R[3]C[-2]))=TRUE,0,STDEV(RC[-2]:R[3]C[-2]))")
    s2 = g.sheet("Template2")
    for i, r in enumerate(range(F0, last + 1)):
        g.row(s2, r, 5, [trace[i], trace[i] * 0.5 + (i % 3), trace[i] * 2 - (i % 2)])
    g.fill("sig-trace-level", s2, F0, c0, last, c0, "=Average(RC5:RC7)+12.5")
    g.fill("sig-stdev-back", s2, F0, c0 + 2, last, c0 + 2,
           "=IF(ISERROR(STDEV(RC[-2]:R[-3]C[-2]))=TRUE,0,STDEV(RC[-2]:R[-3]C[-2]))")
    g.fill("sig-rsd-fwd", s2, F0, c0 + 3, last, c0 + 3,
           "=IF(ISERROR(STDEV(RC[-3]:R[2]C[-3]))=TRUE,0,STDEV(RC[-3]:R[2]C[-3])/AVERAGE(RC[-3]:R[2]C[-3]))")
    g.fill("sig-max-flag-late", s2, F0 + 10, c0 + 1, last, c0 + 1, f"=IF(RC[1]=MAX(R{F0+10}C[1]:R{last}C[1]),1,0)")
    # interval cells of the template
    g.v(s, 18, 1, 22); g.v(s, 18, 2, 5.5)
    g.f("sig-c14-first-second", s, 14, 3, "=Int(1*R18C1/R18C2)")
    g.f("sig-c15-same", s, 15, 3, "=R14C")
    g.f("sig-c15-info", s2, 15, 3, "=if(Information!R82C8=\"\",12,Information!R82C8)")
    info = g.sheet("Information")
    g.v(info, 82, 5, 37); g.v(info, 83, 5, 37)
    g.f("sig-d82", info, 82, 4, "=Int(RC5*0.02)")
    g.f("sig-d83", info, 83, 4, "=Int(-RC5*0.02)")


signal_find()


# ---------------------------------------------------------------------------
# Pooled background over analyses: mirrors with a negative row offset.
def pooled():
    g = group("pooled")
    a1 = g.sheet("A_1")
    a2 = g.sheet("A 2")
    p = g.sheet("AllBK")
    F0 = 15
    for sh, base in ((a1, 10), (a2, 20)):
        for i in range(8):
            g.v(sh, F0 + i, 2, 1 if i < 4 else (0 if i < 7 else "x"))
            g.row(sh, F0 + i, 5, [base + i, base * 2 - i, base / 4 + i * 0.5])
    g.v(p, 11, 1, "A_1"); g.v(p, 15, 1, "A 2")
    g.fill("pool-a1", p, 11, 5, 15, 7, f"=IF(A_1!R[{F0-11}]C2=1,A_1!R[{F0-11}]C,\"\")")
    g.fill("pool-a2", p, 16, 5, 19, 7, f"=IF('A 2'!R[{F0-16+1}]C2=1,'A 2'!R[{F0-16+1}]C,\"\")")
    g.fill("pool-a2-neg", p, 20, 5, 20, 7, "=IF('A 2'!R[-3]C2=1,'A 2'!R[-3]C,\"\")")
    g.f("pool-count", p, 2, 1, "=count(R11C5:R20C5)")
    g.fill("pool-mean", p, 2, 5, 2, 7, "=AVERAGE(R11C:R20C)")
    g.fill("pool-stdev", p, 3, 5, 3, 7, "=STDEV(R11C:R20C)")


pooled()


# ---------------------------------------------------------------------------
# Time-drift correction on "Calculation": N = 6 analyses in rows 4..9,
# n = 3 elements in E..G, BlockOffset = 10, the QC rows and the drift rows.
def drift():
    g = group("drift")
    info = g.sheet("Information")
    c = g.sheet("Calculation")
    N, B = 6, 10
    g.row(c, 1, 5, ["Li", "Sc", "Ti"])
    rows = [[100, 50, 8], [102, 51, 7.9], [98, 49.5, 8.2], [105, 52, 8.1], [97, 48, "n.a."], [101, 50.5, 8.0]]
    for i, rv in enumerate(rows):
        g.v(c, 4 + i, 1, i + 1); g.v(c, 4 + i, 3, ["NIST610", "S1", "S2", "NIST610", "S3", "NIST610"][i])
        g.row(c, 4 + i, 5, rv)
    g.col(c, 4, 4, [1.02, 0.98, 1.05, 0.95, 1.0, 1.01])
    g.f("drift-istd-check", c, 1, 3, f"=IF(MAX(R4C4:R{N+3}C4)<AVERAGE(R4C4:R{N+3}C4)*1.2,IF(MIN(R4C4:R{N+3}C4)>AVERAGE(R4C4:R{N+3}C4)*0.8,\"OK\",\"ISErr\"),\"ISErr\")")
    g.f("drift-istd-check-late", c, 2, 3, f"=IF(MAX(R6C4:R{N+3}C4)<AVERAGE(R6C4:R{N+3}C4)*1.2,IF(MIN(R6C4:R{N+3}C4)>AVERAGE(R6C4:R{N+3}C4)*0.8,\"OK\",\"ISErr\"),\"ISErr\")")
    drow, qrow = 3 * B + 4, 3 * B + 8       # 34, 38
    g.fill("drift-first-qc", c, drow + 2, 5, drow + 2, 7, "=R4C")
    g.fill("drift-qc-factor-pair", c, qrow, 5, qrow + 1, 7,
           f"=IF(R{drow+2}C<>0,IF(ISERROR(R{drow+2}C/average(R6C:R7C))=TRUE,1,R{drow+2}C/average(R6C:R7C)),1)")
    g.fill("drift-qc-factor", c, qrow + 2, 5, qrow + 2, 7,
           f"=IF(R{drow+2}C<>0,IF(ISERROR(R{drow+2}C/R9C)=TRUE,1,R{drow+2}C/R9C),1)")
    g.col(c, qrow, 1, [1, 4, 6])
    g.fill("drift-qc-check", c, qrow, 4, qrow + 2, 4, "=IF(Max(RC5:RC7)<2,if(Min(RC5:RC7)>0.5,1,\"QCErr\"),\"QCErr\")")
    g.v(c, drow + 1, 5, "NoQC")
    coef = 5 * B   # CalcDriftCoefOffset block, rows 50..
    for i in range(N):
        g.v(c, coef + 3 + i, 1, i + 1)
    g.fill("drift-forecast", c, coef + 3, 5, coef + 3 + N - 1, 7,
           f"=IF(R{drow+1}C=\"NoQC\",1,FORECAST(RC1,R{qrow}C:R{qrow+1}C,R{qrow}C1:R{qrow+1}C1))")
    g.fill("drift-forecast-last", c, coef + 3 + N, 5, coef + 3 + N, 7,
           f"=IF(R{drow+1}C=\"NoQC\",1,FORECAST(RC1,R{qrow+1}C:R{qrow+2}C,R{qrow+1}C1:R{qrow+2}C1))")
    g.v(c, coef + 3 + N, 1, 9)
    corr = 6 * B   # CalcCorrectedOffset
    g.fill("drift-corrected", c, corr + 3, 5, corr + 3 + N - 1, 7,
           f"=IF(ISNUMBER(R[-{corr-1}]C)=FALSE,R[-{corr-1}]C,R[-{corr-1}]C*R[-{B}]C)")
    # sigma sub-block times the coefficient
    for i in range(N):
        g.row(c, B + 4 + i, 5, [1.5 + i * 0.1, 0.8, 0.05])
    g.fill("drift-sigma-corrected", c, corr + B + 3, 5, corr + B + 3 + 1, 7, f"=R[-{corr-1}]C*R[-{2*B}]C")
    # drift-only report mirror
    r = g.sheet("Report")
    g.v(c, corr + 1, 1, "No."); g.v(c, corr + 1, 5, "Li")
    g.fill("drift-report-mirror", r, 1, 1, 4, 5,
           f"=IF(Calculation!R[{corr}]C=\"\",\"\",Calculation!R[{corr}]C)")
    g.v(info, 80, 8, 2)


drift()


def inclusion_drift():
    g = group("kd")
    info = g.sheet("Information")
    c = g.sheet("Calculation")
    B = 6
    # host block rows 1..; inclusion block 3 blocks lower
    hosts = [[500, 20, 30], [520, 22, 31], [480, 19, 29]]
    incls = [[900, 60, 33], [950, 65, 36], [700, 40, 28]]
    for i in range(3):
        g.row(c, 10 + i, 5, hosts[i])
        g.row(c, 10 + 3 * B + i, 5, incls[i])
        g.row(c, 10 + 4 * B + i, 5, [1, 1, 1])
    g.v(info, 81, 8, "Mg"); g.v(info, 81, 9, 2); g.v(info, 81, 10, "Fe"); g.v(info, 81, 11, 3)
    g.v(info, 81, 7, "Kd(Fe/Mg)")
    g.fill("kd-common-host", c, 40, 5, 40, 7, f"=IF(Information!R80C8=\"\",0,INDEX(R[-{3*B-1}]C:R[-{2*B+2}]C,Information!R80C8,0))")
    g.fill("kd-b", c, 10 + 3 * B, 2, 12 + 3 * B, 2,
           f"=IF(Information!R81C8=0,1,Index(R[-{3*B}]C5:R[-{3*B}]C7,,Information!R81C9)/Index(RC5:RC7,,Information!R81C9))")
    g.fill("kd-c", c, 10 + 3 * B, 3, 12 + 3 * B, 3,
           f"=IF(Information!R81C10=0,1,Index(R[-{3*B}]C5:R[-{3*B}]C7,,Information!R81C11)/Index(RC5:RC7,,Information!R81C11))")
    g.fill("kd-d", c, 10 + 3 * B, 4, 12 + 3 * B, 4,
           f"=IF(Information!R81C7=\"Kd(Fe/Mg)\",RC2/RC3,INDEX(RC5:RC7,,Information!R81C9)/IF(Information!R80C8=\"\",INDEX(R[{-3*B}]C5:R[{-3*B}]C7,,Information!R81C9),INDEX(R40C5:R40C7,,Information!R81C9)))")
    c2 = g.sheet("Calc2")
    for i in range(3):
        g.row(c2, 10 + i, 5, hosts[i])
        g.row(c2, 10 + 3 * B + i, 5, incls[i])
    g.v(info, 80, 9, 2)
    g.fill("kd-common-host-set", c2, 40, 5, 40, 7, f"=IF(Information!R80C9=\"\",0,INDEX(R[-{3*B-1}]C:R[-{2*B+2}]C,Information!R80C9,0))")
    g.fill("kd-d-other", c2, 10 + 3 * B, 4, 12 + 3 * B, 4,
           f"=IF(Information!R81C12=\"Kd(Fe/Mg)\",RC2/RC3,INDEX(RC5:RC7,,Information!R81C9)/IF(Information!R80C9=\"\",INDEX(R[{-3*B}]C5:R[{-3*B}]C7,,Information!R81C9),INDEX(R40C5:R40C7,,Information!R81C9)))")


inclusion_drift()


# ---------------------------------------------------------------------------
# Calibration sheet: reference lookups on "R.V.", the standard blocks,
# SLOPE / INTERCEPT / CORREL and the content-weighted slope.
def calibration():
    g = group("cali")
    info = g.sheet("Information")
    rv = g.sheet("R.V.")
    calc = g.sheet("Calculation")
    cal = g.sheet("Calibration")
    # matrix factor table rows 52..92, key in column D
    for i, (key, f1, f2, f3) in enumerate([("Oxide/Ele", 2.1527, 1.6583, 1.6681),
                                           ("Sulfide/Ele", 1, 1, 1),
                                           ("Silicate", "Trace", "Major", "Trace"),
                                           ("oxideform", "Li2O", "Sc2O3", "TiO2")]):
        g.v(rv, 52 + i, 4, key); g.row(rv, 52 + i, 5, [f1, f2, f3])
    # reference materials rows 2..50, name in column C
    g.v(rv, 2, 3, "NIST610"); g.row(rv, 2, 5, [468, 441, 434])
    g.v(rv, 3, 3, "BCR-2G"); g.row(rv, 3, 5, [9, None, 14100])
    g.v(rv, 4, 3, "GSE-1G"); g.row(rv, 4, 5, [430, 530, 0])
    g.v(rv, 120, 3, "NIST610_Ref"); g.v(rv, 120, 5, 0.709699)
    g.v(rv, 121, 3, "BCR-2G_Ref"); g.v(rv, 121, 5, 0.705)
    g.v(info, 10, 4, "oxide/ele")
    g.v(info, 50, 2, "Sc"); g.v(info, 50, 3, 2)
    g.row(calc, 1, 5, ["Li", "Sc", "Ti"]); g.row(calc, 2, 5, ["7", "45", "49"])
    g.row(calc, 3, 5, ["Counts", "Concentration", "counts"])
    g.f("cali-matrix-key", cal, 1, 2, "=Information!R10C4")
    g.fill("cali-matrix-factor", cal, 1, 5, 1, 7, "=INDEX(R.V.!R52C:R92C,MATCH(R1C2,R.V.!R52C4:R92C4,0))")
    g.fill("cali-label", cal, 28, 5, 28, 7, "=R29C&R30C")
    g.fill("cali-label-parts", cal, 29, 5, 30, 7, "=IF(Calculation!R[-28]C=\"\",\"\",Calculation!R[-28]C)")
    # block 0 / 1 / 2 / 3 rows for three standard analyses (s = 0..2)
    B0, B1, B2, B3, B4, B5, B6, B7, B8 = 40, 45, 50, 55, 60, 65, 70, 75, 80
    names = ["NIST610", "BCR-2G", "GSE-1G"]
    obtained = [[4500, 3800, 120], [90, 0, 3900], [4100, 4600, 5]]
    dil = [1, 2, "x"]
    for sidx in range(3):
        g.v(cal, B0 + sidx, 1, sidx + 1); g.v(cal, B0 + sidx, 3, names[sidx])
        g.f(f"cali-b0-key-{sidx}", cal, B0 + sidx, 4, "=RC1&\"_\"&RC3")
        g.row(cal, B0 + sidx, 5, obtained[sidx])
        g.v(info, 101 + sidx, 4, dil[sidx])
        g.f(f"cali-b1-dilution-{sidx}", cal, B1 + sidx, 4,
            f"=IF(ISNUMBER(Information!R{101+sidx}C4)=TRUE,Information!R{101+sidx}C4,1)")
        g.fill(f"cali-b1-given-{sidx}", cal, B1 + sidx, 5, B1 + sidx, 7,
               f"=IF(R.V.!R{2+sidx}C=\"\",\"\",if(Calculation!R3C=\"Counts\",R.V.!R{2+sidx}C/RC4,R.V.!R{2+sidx}C))")
        g.v(cal, B1 + sidx, 3, names[sidx]); g.v(cal, B2 + sidx, 3, "Blank" if sidx == 2 else names[sidx])
        g.fill(f"cali-b1-laser-{sidx}", cal, 85 + sidx, 5, 85 + sidx, 7,
               f"=IF(ISERROR(R.V.!R{2+sidx}C*R1C/RC4)=TRUE,0,R.V.!R{2+sidx}C*R1C/RC4)")
        g.f(f"cali-b1-laser-istd-{sidx}", cal, 85 + sidx, 4,
            f"=IF(Information!R50C2=\"\",1,INDEX(R.V.!R{2+sidx}C5:R{2+sidx}C[3],Information!R50C3))")
        g.v(cal, B2 + sidx, 4, ["", "DAll", ""][sidx] or None)
        g.fill(f"cali-b2-obtained-use-{sidx}", cal, B2 + sidx, 5, B2 + sidx, 7,
               f"=IF(RC4=\"DAll\",\"\",IF(R[{90-B2}]C=\"\",\"\",IF(RC3=\"Blank\",0,If(R[-{B2-B0}]C=0,\"\",R[-{B2-B0}]C))))")
        g.v(cal, B3 + sidx, 3, names[sidx])
        g.fill(f"cali-b3-given-use-{sidx}", cal, B3 + sidx, 5, B3 + sidx, 7,
               f"=IF(R[-{B3-B2}]C=\"\",\"\",IF(RC4=\"DAll\",\"\",IF(R[{90-B3}]C=\"\",\"\",If(R[-{B3-B1}]C=0,IF(RC3=\"Blank\",0,\"\"),R[-{B3-B1}]C))))")
        g.row(cal, 90 + sidx, 5, [1, 1, 1] if sidx != 2 else [1, None, 1])
    R = 100
    M = 3
    for c in range(5, 8):
        t = A(c)
        g.f(f"cali-correl-{t}", cal, R, c, f"=correl(R{B2}C:R{B2+M-1}C,R{B3}C:R{B3+M-1}C)")
        g.f(f"cali-min-{t}", cal, R + 6, c, f"=Min(R{B2}C:R{B2+M}C)")
        g.f(f"cali-max-{t}", cal, R + 7, c, f"=Max(R{B2}C:R{B2+M}C)")
        g.f(f"cali-ave-obt-{t}", cal, R + 8, c, f"=average(R{B2}C:R{B2+M}C)")
        g.f(f"cali-ave-giv-{t}", cal, R + 9, c, f"=average(R{B3}C:R{B3+M}C)")
        g.f(f"cali-offset-{t}", cal, R + 11, c, "=if(RC1=\"Normal\",R[-3]C,0)")
        g.f(f"cali-offset2-{t}", cal, R + 12, c, "=if(RC1=\"Normal\",R[-3]C,0)")
        g.f(f"cali-slope-{t}", cal, R + 20, c, f"=SLOPE(R{B3}C{c}:R{B3+M}C{c},R{B2}C{c}:R{B2+M}C{c})")
        g.f(f"cali-intercept-{t}", cal, R + 21, c, f"=INTERCEPT(R{B3}C{c}:R{B3+M}C{c},R{B2}C{c}:R{B2+M}C{c})")
        g.f(f"cali-weighted-sum-{t}", cal, B8, c, f"=Sum(R{B7}C:R{B7+M}C)")
        g.f(f"cali-wslope-{t}", cal, R + 1, c, f"=R{B8}C")
        g.f(f"cali-intercept-normal-{t}", cal, R + 2, c,
            f"=IF(R{R+11}C1=\"Normal\",IF(R27C=\"I0\",0,R{R+9}C-R{R+8}C*R[-1]C),0)")
        g.f(f"cali-line-min-{t}", cal, R + 4, c, "=R[2]C*R[-3]C+R[-2]C")
        g.f(f"cali-line-max-{t}", cal, R + 5, c, "=R[2]C*R[-4]C+R[-3]C")
    g.v(cal, R + 11, 1, "normal"); g.v(cal, R + 12, 1, "Normal"); g.v(cal, 27, 6, "I0")
    for sidx in range(3):
        g.fill(f"cali-b4-{sidx}", cal, B4 + sidx, 5, B4 + sidx, 7,
               f"=IF(RC3<>\"Blank\",IF(R[-{B4-B2}]C<>\"\",IF(R[-{B4-B2}]C=\"0\",\"\",R[-{B4-B2}]C)-R{R+11}C,\"\"),\"\")")
        g.f(f"cali-b4-name-{sidx}", cal, B4 + sidx, 3, f"=R[-{B4-B2}]C")
        g.f(f"cali-b4-ave-{sidx}", cal, B4 + sidx, 1, f"=R{R+8}C")
        g.fill(f"cali-b5-{sidx}", cal, B5 + sidx, 5, B5 + sidx, 7,
               f"=IF(RC3<>\"Blank\",IF(R[-{B5-B3}]C<>\"\",IF(R[-{B5-B3}]C=\"0\",\"\",R[-{B5-B3}]C)-R{R+12}C,\"\"),\"\")")
        g.f(f"cali-b5-name-{sidx}", cal, B5 + sidx, 3, f"=R[-{B5-B3}]C")
        g.fill(f"cali-b6-weight-{sidx}", cal, B6 + sidx, 5, B6 + sidx, 7,
               f"=IF(R[-{B6-B3}]C=\"\",0,R[-{B6-B3}]C/Sum(R{B3}C:R{B3+M}C))")
        g.fill(f"cali-b7-wslope-{sidx}", cal, B7 + sidx, 5, B7 + sidx, 7,
               f"=IF(R[-{B7-B5}]C=\"\",\"\",IF(R[-{B7-B4}]C=\"\",\"\",R[-{B7-B6}]C*(R[-{B7-B5}]C/R[-{B7-B4}]C)))")
    # the chart mirror column CC
    g.v(cal, 28, 81, 2)
    g.fill("cali-chart-mirror", cal, 40, 81, 42, 81, "=IF(INDEX(RC5:RC80,R28C81)<>\"\",INDEX(RC5:RC80,R28C81),0)")
    g.fill("cali-chart-mirror-b2", cal, 50, 81, 52, 81, "=IF(INDEX(RC5:RC80,R28C81)<>\"\",INDEX(RC5:RC80,R28C81),0)")
    # the isotope reference ratio lookups
    g.v(info, 52, 4, "nist610")
    g.f("cali-ref-ratio", info, 52, 5, "=INDEX(R.V.!R120C5:R160C5,MATCH(R52C4&\"_Ref\",R.V.!R120C3:R160C3,0))")
    g.v(info, 53, 4, "GSP-2")
    g.f("cali-ref-ratio-missing", info, 53, 5, "=INDEX(R.V.!R120C5:R160C5,MATCH(R53C4&\"_Ref\",R.V.!R120C3:R160C3,0))")
    g.v(info, 101, 2, "BCR-2G"); g.v(info, 102, 2, "unknown"); g.v(info, 103, 2, "GSE-1G")
    g.fill("cali-istd-content", info, 101, 8, 103, 8,
           "=IF(ISERROR(MATCH(Information!RC2,R.V.!R2C3:R50C3,0))=TRUE,15.3,IF(INDEX(R.V.!R2C7:R50C7,MATCH(Information!RC2,R.V.!R2C3:R50C3,0))=0,0,INDEX(R.V.!R2C7:R50C7,MATCH(Information!RC2,R.V.!R2C3:R50C3,0))/10000))")
    g.fill("cali-istd-ugg", info, 101, 9, 103, 9, "=RC8*10000")
    g.fill("cali-norm-content", info, 101, 24, 103, 24,
           "=IF(ISERROR(MATCH(Information!RC2,R.V.!R2C3:R50C3,0))=TRUE,\"\",IF(INDEX(R.V.!R2C6:R50C6,MATCH(Information!RC2,R.V.!R2C3:R50C3,0))=0,\"\",INDEX(R.V.!R2C6:R50C6,MATCH(Information!RC2,R.V.!R2C3:R50C3,0))))")


calibration()


# ---------------------------------------------------------------------------
# ElementSummary: normalisation factor, raw contents, the value blocks;
# isotope ratio and U-Pb age blocks; N = 3 analyses, n = 3 elements.
def summary():
    g = group("elesum")
    info = g.sheet("Information")
    rv = g.sheet("R.V.")
    calc = g.sheet("Calculation")
    cal = g.sheet("Calibration")
    es = g.sheet("ElementSummary")
    CF = 24    # CalcFirstRow
    g.row(cal, 1, 5, [2.1527, 1.6583, 1.6681])
    g.row(cal, 120, 5, [0.5, 0.021, 1.2])       # slope row
    g.row(cal, 121, 5, [0, 0.5, "x"])           # intercept row (text in G)
    g.v(info, 50, 3, 2); g.v(info, 33, 4, "NIST610")
    for i in range(3):
        g.v(calc, CF + i, 1, i + 1); g.v(calc, CF + i, 2, f"Sp{i+1}")
        g.v(calc, CF + i, 3, ["NIST610", "Zr-9", None][i])
        g.row(calc, CF + i, 5, [[1000, 20000, 300], [1100, None, 310], [900, 18000, 0]][i])
        g.v(calc, 4 + i, 3, ["NIST610", "nist610", "X"][i])
        g.v(info, 101 + i, 6, 100); g.v(info, 101 + i, 9, [1.2, 2.5, 0.8][i])
    g.f("sum-empty-text", calc, CF + 1, 6, "=\"\"")
    g.f("sum-d10-code", es, 10, 4, "=\"ESIS\"")
    g.v(es, 10, 2, "SEC"); g.v(es, 10, 3, "AYCF")
    g.fill("sum-raw", es, 11, 5, 13, 7,
           f"=IF(ISERROR((Calculation!R[{CF-11}]C*Calibration!R120C+Calibration!R121C))=TRUE,0,(Calculation!R[{CF-11}]C*Calibration!R120C+Calibration!R121C)/10000)")
    g.fill("sum-norm-esis", es, 11, 4, 13, 4,
           f"=IF(R10C=\"SEC\",1,IF(R10C=\"AYCF\",Information!R[90]C6/SUM(RC5:RC[3]),INDEX(Calibration!R1C5:R1C7,Information!R50C3)*(Information!R[90]C9/INDEX(Calculation!R[{CF-11}]C5:R[{CF-11}]C7,Information!R50C3)/INDEX(Calibration!R120C5:R120C7,Information!R50C3))))")
    g.fill("sum-norm-sec", es, 11, 2, 13, 2,
           f"=IF(R10C=\"SEC\",1,IF(R10C=\"AYCF\",Information!R[90]C6/SUM(RC5:RC[3]),0))")
    g.fill("sum-norm-aycf", es, 11, 3, 13, 3,
           f"=IF(R10C=\"SEC\",1,IF(R10C=\"AYCF\",Information!R[90]C6/SUM(RC[2]:RC[4]),0))")
    g.fill("sum-mark", es, 11, 8, 13, 8, "=IF(Calculation!R[-7]C3=Information!R33C4,1,\"\")")
    g.fill("sum-mark-empty-arg", es, 11, 12, 13, 12, "=IF(Calculation!R[-7]C3=Information!R33C4,,\"\")")
    g.fill("sum-name", es, 11, 1, 13, 1,
           f"=IF(Calculation!R[{CF-11}]C3>0,Calculation!R[{CF-11}]C3,\"\") & IF(RC8=1,\"std\",IF(RC8=2,\"QCS\",\"\"))")
    g.row(es, 8, 5, ["Trace", "major", "Trace"]); g.row(es, 9, 5, [1, 2.5, 0.5])
    g.row(es, 1, 5, ["Li", "Sc", "Ti"]); g.row(es, 10, 5, ["Li2O", "Sc2O3", "TiO2"])
    V = 20
    g.fill("sum-value-head", es, V - 3, 5, V - 3, 7, "=IF(R8C=\"Trace\",R1C,R10C)")
    g.fill("sum-unit-head", es, V - 1, 5, V - 1, 7, "=IF(R8C=\"Trace\",\"ppm\",\"wt%\")")
    g.fill("sum-value", es, V, 5, V + 2, 7, f"=R[{11-V}]C*R[{11-V}]C4*IF(R8C=\"Trace\",10000/R9C,1)")
    g.fill("sum-names", es, V, 1, V + 2, 1, f"=IF(R[-{V-11}]C<>\"\",R[-{V-11}]C,\"\")")
    U = 30
    g.row(calc, 34, 5, [5, 80, 2])
    g.fill("sum-uncert", es, U, 5, U, 7,
           f"=(Calculation!R[{34-U}]C*Calibration!R120C+Calibration!R121C)*R[{11-U}]C4/IF(R8C=\"Trace\",R9C,10000)")
    g.fill("sum-lod", es, U + 1, 5, U + 1, 7,
           f"=(3*Calculation!R[{34-U-1}]C*Calibration!R120C+Calibration!R121C)*R[{11-U-1}]C4/IF(R8C=\"Trace\",R9C,10000)")
    # matrix table lookups with a fallback row
    for i, (key, a, b, c) in enumerate([("Silicate", "Trace", "major", "Trace"), ("Basalt", "major", "Trace", "Trace"),
                                         ("Oxide/Ele", 2.15, 1.53, 1.67), ("OxideForm", "Li2O", "Sc2O3", "TiO2")]):
        g.v(rv, 52 + i, 4, key); g.row(rv, 52 + i, 5, [a, b, c])
    g.v(info, 10, 3, "Granite"); g.v(info, 10, 4, "Oxide/Ele"); g.v(info, 10, 5, "OxideForm"); g.v(info, 10, 8, "nothing")
    g.v(info, 10, 9, "basalt")
    g.fill("sum-class-fallback", es, 40, 5, 40, 7,
           "=if(iserror(INDEX(R.V.!R52C:R92C,MATCH(Information!R10C3,R.V.!R52C4:R92C4,0)))=true,INDEX(R.V.!R52C:R92C,MATCH(\"Silicate\",R.V.!R52C4:R92C4,0)),INDEX(R.V.!R52C:R92C,MATCH(Information!R10C3,R.V.!R52C4:R92C4,0)))")
    g.fill("sum-kvalue", es, 41, 5, 41, 7,
           "=IF(ISERROR(INDEX(R.V.!R52C:R92C,MATCH(Information!R10C4,R.V.!R52C4:R92C4,0)))=TRUE,0,INDEX(R.V.!R52C:R92C,MATCH(Information!R10C4,R.V.!R52C4:R92C4,0)))")
    g.fill("sum-kvalue-missing", es, 42, 5, 42, 7,
           "=IF(ISERROR(INDEX(R.V.!R52C:R92C,MATCH(Information!R10C8,R.V.!R52C4:R92C4,0)))=TRUE,0,INDEX(R.V.!R52C:R92C,MATCH(Information!R10C8,R.V.!R52C4:R92C4,0)))")
    g.fill("sum-model", es, 43, 5, 43, 7, "=INDEX(R.V.!R52C:R92C,MATCH(Information!R10C5,R.V.!R52C4:R92C4,0))")
    g.fill("sum-host-class", es, 44, 5, 44, 7, "=INDEX(R.V.!R52C:R92C,MATCH(Information!R10C9,R.V.!R52C4:R92C4,0))")
    g.f("sum-incl-ratio-head", es, 45, 8, "=Information!R81C8&\"/\"&Information!R81C10")
    g.v(info, 81, 8, "Mg"); g.v(info, 81, 10, "Fe"); g.v(info, 81, 9, 1); g.v(info, 81, 11, 3)
    g.fill("sum-incl-ratio", es, 20, 8, 22, 8,
           "=index(RC5:RC7, Information!R81C9)/IF(Information!R81C10=\"\",1,index(RC5:RC7, Information!R81C11))")
    # Fe speciation factors
    g.v(info, 101, 7, 0.3); g.v(info, 102, 7, 1); g.v(info, 103, 7, 0)
    g.fill("sum-fe-sulfide", es, 11, 9, 13, 9,
           "=if(Information!R10C5=\"SulfideForm\",(Information!R[90]C7*55.88+32)/(Information!R[90]C7*(55.88+32)),if(Information!R10C5=\"OxideForm\",(Information!R[90]C7*(55.847+16)+(1-Information!R[90]C7)*(55.847+16*1.5))/(55.847+16),1))")
    g.fill("sum-fe-s", es, 11, 10, 13, 10, "=(Information!R[90]C7*32.066+55.847)/55.847")
    g.f("sum-fe-label", es, 10, 11, "=IF(Information!R10C5=\"OxideForm\",\"(FeO)x(FeO1.5)(1-x)/FeO\",\"Other\")")


summary()


def ratio_blocks():
    g = group("ratios")
    info = g.sheet("Information")
    calc = g.sheet("Calculation")
    es = g.sheet("ElementSummary")
    F = 30
    vals = [[0.0598, 0.7015, 0.0851], ["x", 0.69, 0.0849], [-0.1, 0.72, 0.086], [0.06, 0.0, 0.087]]
    for i, rv in enumerate(vals):
        g.row(calc, F + i, 5, rv)
        g.row(calc, F + i, 8, [0.0011, 0.013, 0.0012])
    g.v(info, 79, 4, 2); g.v(info, 17, 6, None)
    g.v(info, 78, 5, 0.0107); g.v(info, 78, 6, 0.0011)
    g.fill("ratio-row", es, 11, 5, 14, 7,
           f"=IF(ISERROR(Calculation!R[{F-11}]C)=TRUE,0,IF(Calculation!R[{F-11}]C>0,Calculation!R[{F-11}]C,0))")
    g.fill("ratio-head", es, 17, 5, 17, 7, "=R1C")
    g.row(es, 1, 5, ["207Pb/206Pb", "207Pb/235U", "206Pb/238U"])
    g.fill("ratio-sigma-head", es, 28, 5, 28, 7, "=Information!R79C4&\"sigma\"")
    V, Ub = 20, 30
    g.fill("ratio-use-flag", es, V, 8, V + 3, 8,
           f"=IF(Information!R17C6<>\"\",1,IF(R1C[1]*R[{11-V}]C[1]=1,\"\",IF(R2C[1]*R[{11-V}]C[1]=2,\"\",RC[5])))")
    g.v(es, 1, 9, 0); g.v(es, 2, 9, 1)
    g.col(es, 11, 9, [1, 2, 0, 1]); g.col(es, V, 13, [1, 1, 0, 1])
    g.fill("ratio-block1", es, V, 5, V + 3, 7, f"=IF(ISERROR(R[{11-V}]C)=TRUE,0,IF(RC8=1,R[{11-V}]C,0))")
    g.fill("ratio-block2", es, Ub, 5, Ub + 3, 7,
           f"=IF(R[{V-Ub}]C=0,0,if(iserror(Calculation!R[{F-Ub}]C[3])=true,0,Calculation!R[{F-Ub}]C[3]))")
    Q = 4
    g.fill("age-75", es, V, 10, V + 3, 10, f"=IF(RC[-{Q}]=0,\"\",Ln(1+RC[-{Q}])/9.8485*10^4)")
    g.fill("age-68", es, V, 11, V + 3, 11, f"=IF(RC[-{Q}]=0,\"\",Ln(1+RC[-{Q}])/1.55125*10^4)")
    g.fill("age-75-sigma", es, Ub, 10, Ub + 3, 10,
           f"=IF(R[-{Ub-V}]C=\"\",\"\",R[-{Ub-V}]C*SQRT(((RC[-{Q}]/(1+R[-{Ub-V}]C[-{Q}]))/LN(1+R[-{Ub-V}]C[-{Q}]))^2+(Information!R78C5)^2))")
    g.fill("concordance", es, V, 15, V + 3, 15,
           "=IF(ISERROR(INT(100*(1-ABS((RC[-5]-RC[-4])/AVERAGE(RC[-5]:RC[-4]))))&\"%\")=TRUE,\"Error\",INT(100*(1-ABS((RC[-5]-RC[-4])/AVERAGE(RC[-5]:RC[-4]))))&\"%\")")
    l5, l8 = "0.00098485", "0.000155125"
    g.fill("age-68-sigma-rho", es, Ub, 11, Ub + 2, 11,
           f"=sqrt((((EXP({l8}*R[-{Ub-V}]C)-1)^2*RC[-{Q}]^2)+((R[-{Ub-V}]C*EXP({l5}*R[-{Ub-V}]C)/137.88)^2*(Information!R78C5*{l5})^2)+((R[-{Ub-V}]C[-{Q}]*R[-{Ub-V}]C*EXP({l8}*R[-{Ub-V}]C))^2*(Information!R78C6*{l8})^2))/({l5}*EXP({l5}*R[-{Ub-V}]C)/137.88-R[-{Ub-V}]C[-{Q}]*{l8}*EXP({l8}*R[-{Ub-V}]C))^2)")
    # covariance of two ratio columns over the signal rows, over their SigSTD
    an = g.sheet("Zr_2")
    xs = [0.70, 0.71, 0.69, 0.72, 0.705, 0.698]
    ys = [0.085, 0.0855, 0.0846, 0.0862, 0.0851, 0.0849]
    for i in range(6):
        g.v(an, 30 + i, 10, xs[i]); g.v(an, 30 + i, 11, ys[i])
    g.fill("sigstd", an, 8, 10, 8, 11, "=DSTDEV(R29C10:R35C,R29C,R16C4:R17C4)")
    g.v(an, 29, 10, "r75"); g.v(an, 29, 11, "r68"); g.v(an, 16, 4, "r75"); g.v(an, 17, 4, ">0.7")
    g.f("rho-covar", es, V, 16, "=COVAR(Zr_2!R30C10:R35C10,Zr_2!R30C11:R35C11)/(Zr_2!R8C10*Zr_2!R8C11)")
    g.f("rho-correl", es, V + 1, 16, "=CORREL(Zr_2!R30C10:R35C10,Zr_2!R30C11:R35C11)")


ratio_blocks()


# ---------------------------------------------------------------------------
# Concordia grid on "R.V.": the age steps, the curve, the window flags and
# the window ages; rows 199..230 of the grid.
def concordia():
    g = group("concordia")
    info = g.sheet("Information")
    es = g.sheet("ElementSummary")
    rv = g.sheet("R.V.")
    V, N = 20, 4
    g.col(es, V, 10, [0.35, 1.2, 0.9, 0.05])     # 207Pb/235U (n + 6 = 10)
    g.col(es, V, 11, [0.048, 0.13, 0.105, 0.0075])  # 206Pb/238U
    g.col(es, 30, 10, [0.004, 0.012, 0.01, 0.0009])
    g.col(es, 30, 11, [0.0005, 0.0013, 0.0011, 0.0001])
    g.v(rv, 199, 1, 0)
    last = 230
    g.fill("grid-age", rv, 200, 1, last, 1, "=R[-1]C+if(R[-1]C<10,1, if(R[-1]C<100,10,if(R[-1]C<4800,100,0)))")
    g.fill("grid-x", rv, 200, 2, last, 2,
           f"=IF((Exp(0.00098485*RC1)-1)<Max(ElementSummary!R{V}C10:R{V+N}C10)+IF(RC1>1000,1,0.5),(Exp(0.00098485*RC1)-1),R[-1]C)")
    g.fill("grid-y", rv, 200, 3, last, 3,
           f"=IF((Exp(0.00098485*RC1)-1)<Max(ElementSummary!R{V}C10:R{V+N}C10)+IF(RC1>1000,1,0.5),(Exp(0.000155125*RC1)-1),R[-1]C)")
    g.v(rv, 197, 5, 0.2); g.v(rv, 198, 5, 0.9); g.v(rv, 197, 6, 0.03)
    g.fill("grid-g", rv, 200, 7, last, 7, "=IF(RC2<R197C5,1,0)")
    g.fill("grid-h", rv, 200, 8, last, 8, "=IF(RC2<R198C5,IF(RC2<>R[-1]C2,1,0),0)")
    g.fill("grid-i", rv, 200, 9, last, 9, "=IF(RC2<R197C6,1,0)")
    g.fill("grid-j", rv, 200, 10, last, 10, "=IF(RC2<R198C6,1,0)")
    g.f("grid-start-age", rv, 199, 5,
        f"=IF(ISERROR(INDEX(R200C1:R{last}C1,MIN(SUM(R200C7:R{last}C7),SUM(R200C9:R{last}C9))))=TRUE,0, IF(R197C5=0,0,INDEX(R200C1:R{last}C1,MIN(SUM(R200C7:R{last}C7),SUM(R200C9:R{last}C9)))))")
    g.f("grid-end-age", rv, 199, 6,
        f"=IF(R198C=0,INDEX(R200C1:R{last}C1,MATCH(MAX(R200C2:R{last}C2),R200C2:R{last}C2,0)),INDEX(R200C1:R{last}C1,MAX(SUM(R200C8:R{last}C8),SUM(R200C10:R{last}C10))))")
    g.v(rv, 199, 4, 0)
    g.fill("grid-tick-age", rv, 200, 4, 209, 4, "=INT((R199C6-R199C5)/100)*10+R[-1]C")
    g.fill("grid-tick-x", rv, 200, 5, 209, 5, "=(EXP(0.00098485*RC4)-1)")
    g.fill("grid-tick-y", rv, 200, 6, 209, 6, "=(EXP(0.000155125*RC4)-1)")
    g.v(info, 80, 4, "Zr-3"); g.v(info, 80, 3, 3)
    g.f("grid-active-name", rv, 199, 12, "=Information!R80C4")
    g.f("grid-active-index", rv, 199, 13, "=Information!R80C3")
    g.f("grid-active-x", rv, 200, 12, f"=INDEX(ElementSummary!R{V}C10:R{V+N}C10,R199C13)")
    g.f("grid-active-x2", rv, 201, 12, "=R[-1]C")
    g.f("grid-active-y", rv, 203, 13, f"=INDEX(ElementSummary!R{V}C11:R{V+N}C11,R199C13)")
    g.f("grid-active-y2", rv, 204, 13, "=R[-1]C")
    g.f("grid-bar-y-lo", rv, 200, 13,
        f"=INDEX(ElementSummary!R{V}C11:R{V+N}C11,R199C13)-IF(RC[-1]=\"\",\"\",IF(R198C6=\"\",MAX(R200C6:R209C6),R198C6))/5")
    g.f("grid-bar-y-hi", rv, 201, 13,
        f"=INDEX(ElementSummary!R{V}C11:R{V+N}C11,R199C13)+IF(RC[-1]=\"\",\"\",IF(R198C6=\"\",MAX(R200C6:R209C6),R198C6))/5")
    g.f("grid-bar-x-lo", rv, 203, 12,
        f"=INDEX(ElementSummary!R{V}C10:R{V+N}C10,R199C13)-IF(RC[1]=\"\",\"\",IF(R198C5=\"\",MAX(R200C5:R209C5),R198C5))/5")
    g.f("grid-bar-x-hi", rv, 204, 12,
        f"=INDEX(ElementSummary!R{V}C10:R{V+N}C10,R199C13)+IF(RC[1]=\"\",\"\",IF(R198C5=\"\",MAX(R200C5:R209C5),R198C5))/5")
    g.f("ellipse-x0", rv, 399, 4, f"=INDEX(ElementSummary!R{V}C10:R{V+N}C10,R199C13)")
    g.f("ellipse-y0", rv, 399, 5, f"=INDEX(ElementSummary!R{V}C11:R{V+N}C11,R199C13)")
    g.f("ellipse-sx", rv, 400, 4, f"=INDEX(ElementSummary!R30C10:R{30+N}C10,R199C13)")
    g.f("ellipse-sy", rv, 400, 5, f"=INDEX(ElementSummary!R30C11:R{30+N}C11,R199C13)")
    g.f("ellipse-r", rv, 401, 5, "=(R400C5/R399C5)/(R400C4/R399C4)")
    g.v(rv, 403, 2, 0)
    g.fill("ellipse-angle", rv, 404, 2, 406, 3, "=R[-1]C+5")
    g.v(rv, 403, 3, 0)
    g.fill("ellipse-d", rv, 403, 4, 406, 4, "=R399C4+R400C*SIN(RC[-2]*PI()/180)")
    g.fill("ellipse-e", rv, 403, 5, 406, 5, "=R399C5+R400C*SIN(RC[-2]*PI()/180)")


concordia()


# ---------------------------------------------------------------------------
# eHf(t) and model ages on "Report"; the Report formulas of the calibrated
# results: remarks with RIGHT, reference ratios, the Li delta values.
def report():
    g = group("report")
    info = g.sheet("Information")
    rv = g.sheet("R.V.")
    es = g.sheet("ElementSummary")
    calc = g.sheet("Calculation")
    cal = g.sheet("Calibration")
    rep = g.sheet("Report")
    for i, (hf, hfs, lu, lus, age) in enumerate([(0.282512, 0.000021, 0.00082, 0.00001, 1062),
                                                 (0.28165, 0.000018, 0.0011, 0.00002, 2500),
                                                 (0.28277, 0.00003, 0.0, 0.0, 0)]):
        r = 3 + i
        g.row(rep, r, 5, [hf, hfs, lu, lus]); g.v(rep, r, 18, age)
        g.f(f"ehf0-{i}", rep, r, 19, "=(RC5/0.282772-1)*10000")
        g.f(f"ehft-{i}", rep, r, 21,
            "=((RC5-RC7*(EXP(1.867E-11*RC18*10^6)-1))/(0.282772-0.0332*(EXP(1.867E-11*RC18*10^6)-1))-1)*10000")
        g.f(f"ehft-sigma-{i}", rep, r, 22,
            "=sqrt(((RC6+RC8*(EXP(1.867E-11*RC18*10^6)-1))/(RC5-RC7*(EXP(1.867E-11*RC18*10^6)-1)))^2+((1.45E-05+0.0001*(EXP(1.867E-11*RC18*10^6)-1))/(0.282772-0.0332*(EXP(1.867E-11*RC18*10^6)-1)))^2)*(RC5-RC7*(EXP(1.867E-11*RC18*10^6)-1))/(0.282772-0.0332*(EXP(1.867E-11*RC18*10^6)-1))*10000")
        g.f(f"flu-hf-{i}", rep, r, 25, "=RC7/0.0332-1")
        g.v(rep, r, 23, [1500, 2900, 10][i])
        g.f(f"tdm2-{i}", rep, r, 24, "=RC23-(RC23-RC18)*((-0.65-RC25)/(-0.8099999))")
    g.v(info, 79, 4, 2)
    g.f("sigma-head", rep, 1, 20, "=Information!R79C4 & \"σ\"")
    g.f("sigma-head-2", rep, 1, 22, "=Information!R79C4 & \"σ\"")
    b = 10
    g.row(rep, b + 3, 6, [0, 0.0384, 0.28325]); g.v(rep, b + 4, 6, 1000)
    g.f("dm-ehf", rep, b + 3, 9, f"=(Report!R{b+3}C8/0.282772-1)*10000")
    g.f("dm-ehf-j", rep, b + 3, 10, f"=Report!R{b+3}C9")
    g.f("dm-ehft", rep, b + 4, 10,
        f"=((Report!R{b+3}C8-Report!R{b+3}C7*(EXP(0.00000000001867*Report!R{b+4}C6*10^6)-1))/(0.282772-0.0332*(EXP(0.00000000001867*Report!R{b+4}C6*10^6)-1))-1)*10000")
    g.f("crust-hf", rep, b + 5, 8, f"=Report!R{b+4}C8+0.015*(EXP(0.00000000001867*R{b+4}C6*10^6)-1)")
    g.v(rep, b + 4, 8, 0.28225)
    g.f("label-mid", rep, b + 3, 13, f"=AVERAGE(R{b+3}C6:R{b+4}C6)")
    g.f("label-mid-empty", rep, b + 4, 14, f"=AVERAGE(R{b+5}C6:R{b+6}C6)")
    # the remark: comment and the standard kind from the label's last letters
    for i in range(3):
        g.v(info, 101 + i, 13, ["ok", None, "spot 2"][i])
        g.v(es, 11 + i, 3, ["NIST610Std", "Zr-1", "91500QCS"][i])
        g.v(info, 101 + i, 11, [None, "CPb", None][i])
    g.fill("remark", rep, 3, 4, 5, 4,
           "=IF(Information!R[98]C13=\"\",\"\",Information!R[98]C13)&IF(RIGHT(ElementSummary!R[8]C[-1],3)=\"Std\",\"ExtCalStd\",IF(RIGHT(ElementSummary!R[8]C[-1],3)=\"QCS\",\"QCStd\",\"\"))")
    g.fill("remark-pb", rep, 5, 26, 7, 26,
           "=IF(Information!R[96]C13=\"\",\"\",Information!R[96]C13)&IF(Information!R[96]C11=\"\",\"\",Information!R[96]C11)")
    g.fill("dilution", rep, 4, 27, 6, 27, "=IF(ISNUMBER(Information!R[97]C4)=TRUE,Information!R[97]C4,1)")
    g.v(info, 101, 4, 10); g.v(info, 102, 4, "ten")
    # reference ratios by sample name
    g.v(rv, 120, 3, "NIST610_Ref"); g.v(rv, 120, 5, 0.709699)
    g.v(rv, 121, 3, "JNdi_Ref"); g.v(rv, 121, 5, 0.512115)
    for i, nm in enumerate(["nist610", "Zr-1", "JNdi"]):
        g.v(rep, 30 + i, 3, nm); g.v(rep, 30 + i, 5, [0.70972, 0.7051, 0.51209][i])
    g.fill("ref-ratio", rep, 30, 9, 32, 9,
           "=if(iserror(Match(RC3 & \"_Ref\",R.V.!R120C3:R160C3,0))=false,Index(R.V.!R120C5:R160C5,Match(RC3 & \"_Ref\",R.V.!R120C3:R160C3,0),0),\"\")")
    g.fill("rel-dev", rep, 30, 11, 32, 11, "=if(RC9<>\"\",10000*(RC5-RC9)/RC9,\"\")")
    g.fill("li-delta", rep, 30, 15, 32, 15, "=1000*(RC5-12.17)/12.17")
    g.fill("li-delta-sigma", rep, 30, 16, 32, 16, "=1000/12.17*RC6")
    g.v(rep, 30, 6, 0.0021)
    # calibrated contents
    g.row(calc, 1, 5, ["Li", "B"]); g.row(calc, 2, 5, ["7", "11"]); g.row(calc, 3, 5, ["Counts", "Concentration"])
    g.row(cal, 26, 5, ["good fit", None])
    g.row(cal, 120, 5, [0.01, 0.5]); g.row(cal, 121, 5, [0.2, -1])
    g.row(calc, 20, 5, [1000, 30]); g.row(calc, 21, 5, [None, 40]); g.row(calc, 22, 5, [500, "n.d."])
    g.col(rep, 40, 4, [2, None, 1])
    g.fill("cal-comment", rep, 39, 5, 39, 6, "=if(Calibration!R26C=\"\",\"\",Calibration!R26C)")
    g.fill("cal-content", rep, 40, 5, 42, 6,
           "=IF(Calculation!R[-20]C=\"\",\"\",Calculation!R[-20]C*Calibration!R120C+Calibration!R121C)*IF(Calculation!R3C=\"Counts\",RC4,1)")
    g.fill("isotope-mirror-head", rep, 44, 17, 44, 18, "=Calculation!R1C[-12] & Calculation!R2C[-12]")


report()


def figures():
    g = group("figures")
    rep = g.sheet("Report")
    g.row(rep, 998, 5, [2, 3]); g.row(rep, 999, 5, [0.5, "n/a"])
    kinds = ["Rock", "ElementQC", "rock"]
    for i in range(3):
        g.v(rep, 4 + i, 3, kinds[i])
        g.row(rep, 4 + i, 5, [[10, 20, 0], [1, 2, 3], ["x", 4, 5]][i])
    g.fill("fig-flag", rep, 1001, 4, 1003, 4, "=IF(R[-997]C3=\"ElementQC\",2,1)")
    g.fill("fig-norm", rep, 1001, 5, 1003, 6,
           "=IF(RC4=1,IF(ISERROR(INDEX(R[-997]C5:R[-997]C200,,R998C)/R999C)=true,\"\",IF(ISNUMBER(R999C)=true,IF(INDEX(R[-997]C5:R[-997]C200,,R998C)/R999C<>0,INDEX(R[-997]C5:R[-997]C200,,R998C)/R999C,\"\"))),\"\")")
    # the window start age when no grid row is below the bound
    g.col(rep, 200, 1, [1, 2, 3, 4]); g.col(rep, 200, 7, [0, 0, 0, 0]); g.col(rep, 200, 9, [0, 0, 0, 0])
    g.v(rep, 197, 5, 0.5)
    g.f("fig-start-age-none", rep, 199, 5,
        "=IF(ISERROR(INDEX(R200C1:R203C1,MIN(SUM(R200C7:R203C7),SUM(R200C9:R203C9))))=TRUE,0, IF(R197C5=0,0,INDEX(R200C1:R203C1,MIN(SUM(R200C7:R203C7),SUM(R200C9:R203C9)))))")


figures()


# ---------------------------------------------------------------------------
# The list sheets: ordinals, channel names, internal-standard concentrations.
def lists():
    g = group("lists")
    info = g.sheet("Information")
    t = g.sheet("Temp1")
    names = ["STD-1", "blk_2", "s1-a", "ELE 4", "Zr", None, "x"]
    for i, nm in enumerate(names):
        g.v(info, 101 + i, 2, nm)
    g.v(info, 50, 8, 10); g.v(info, 50, 9, 25); g.v(info, 50, 10, 40)
    g.fill("list-istd-conc", info, 101, 8, 107, 8,
           "=if(OR(left(RC2,3)=\"STD\",left(RC2,3)=\"BLK\"),R50C8,IF(OR(left(RC2,2)=\"S1\",left(RC2,3)=\"ELE\"),R50C9,R50C10))")
    g.v(t, 2, 1, "No.")
    for i, nm in enumerate(["a", "b", None, "d"]):
        g.v(t, 3 + i, 2, nm)
    g.fill("list-ordinal", t, 3, 1, 6, 1, "=if(RC2=\"\",0,R[-1]C+1)")
    labels = ["Li7", None, None, "In115 ( ISTD )", None, "Ba137", "( ISTD )"]
    for i, nm in enumerate(labels):
        g.v(t, 10 + i, 3, nm)
    g.v(t, 9, 4, "first")
    g.fill("list-channel", t, 10, 4, 16, 4,
           "=if(RC3=\"\",R[-1]C,if(right(RC3,8)=\"( ISTD )\",left(RC3,Len(RC3)-9),RC3))")
    g.fill("list-mid", t, 10, 5, 13, 5, "=MID(RC3,2,3)&\"|\"&LEN(RC3)")
    # the oxide band lookups on "R.V." rows 214/216
    rv = g.sheet("R.V.")
    g.row(rv, 214, 5, ["Ca", "Ti", "Sr"]); g.row(rv, 216, 5, [56, 64, 104])
    g.row(t, 2, 8, [40, 48, 88]); g.row(t, 21, 8, [40, 72, 88])
    g.fill("oxide-band", t, 20, 8, 20, 10,
           "=IF(ISERROR(MATCH(R[1]C+16,R.V.!R216C5:R216C7,0))=TRUE,\"\",INDEX(R.V.!R214C5:R214C7,MATCH(R[1]C+16,R.V.!R216C5:R216C7,0)))")
    g.fill("oxide-band-or", t, 19, 8, 19, 10,
           "=IF(OR(ISERROR(MATCH(R[2]C,R2C8:R2C10,0))=TRUE,ISERROR(MATCH(R[2]C+16,R.V.!R216C5:R216C7,0))=TRUE),\"\",INDEX(R.V.!R214C5:R214C7,MATCH(R[2]C+16,R.V.!R216C5:R216C7,0)))")


lists()


# ---------------------------------------------------------------------------
# Semantics the formulas above rely on, in the shapes the program writes.
def semantics():
    g = group("sem")
    s = g.sheet("Data")
    o = g.sheet("Out")
    # column B: mixed values; column C: flags as text and numbers
    # (LibreOffice has no boolean cells: a TRUE in a range counts as 1 there and
    # is skipped elsewhere, so the boolean input stays out of the ranges)
    colb = [1.5, "abc", None, 0, -2.5, "3", "x y", 7]
    g.v(s, 20, 2, True)
    for i, x in enumerate(colb):
        g.v(s, 2 + i, 2, x)
    flags = [1, "1", 3, "3", None, 2, "int"]
    for i, x in enumerate(flags):
        g.v(s, 2 + i, 3, x)
    g.col(s, 2, 4, [10, 20, 30, 40, 50, 60, 70, 80])
    g.f("empty-text-cell", s, 9, 3, "=IF(1=1,\"\",0)")   # C9 holds ""
    r = 1
    cases_ = [
        ("countif-number", "=COUNTIF(Data!R2C3:R9C3,1)"),
        ("countif-text-3", "=COUNTIF(Data!R2C3:R9C3,\"3\")"),
        ("countif-number-3", "=COUNTIF(Data!R2C3:R9C3,3)"),
        ("countif-ne-empty", "=COUNTIF(Data!R2C3:R9C3,\"<>\")"),
        ("countif-empty", "=COUNTIF(Data!R2C3:R9C3,\"\")"),
        ("countif-gt0", "=COUNTIF(Data!R2C2:R9C2,\">0\")"),
        ("countif-int-text", "=COUNTIF(Data!R2C3:R9C3,\"INT\")"),
        ("sumif-3", "=SUMIF(Data!R2C3:R9C3,3,Data!R2C4:R9C4)"),
        ("sumif-ne", "=SUMIF(Data!R2C3:R9C3,\"<>\",Data!R2C4:R9C4)"),
        ("sumif-empty", "=SUMIF(Data!R2C3:R9C3,\"\",Data!R2C4:R9C4)"),
        ("averageif-int", "=AVERAGEIF(Data!R2C3:R9C3,\"INT\",Data!R2C4:R9C4)"),
        ("averageif-none", "=AVERAGEIF(Data!R2C3:R9C3,5,Data!R2C4:R9C4)"),
        ("average-skips-text", "=AVERAGE(Data!R2C2:R9C2)"),
        ("sum-skips-text", "=SUM(Data!R2C2:R9C2)"),
        ("count-numbers", "=COUNT(Data!R2C2:R9C2)"),
        ("counta-values", "=COUNTA(Data!R2C3:R9C3)"),
        ("min-range", "=MIN(Data!R2C2:R9C2)"),
        ("max-range", "=MAX(Data!R2C2:R9C2)"),
        ("median", "=MEDIAN(Data!R2C4:R9C4,5)"),
        ("small-2", "=SMALL(Data!R2C2:R9C2,2)"),
        ("large-2", "=LARGE(Data!R2C2:R9C2,2)"),
        ("stdev-range", "=STDEV(Data!R2C2:R9C2)"),
        ("stdev-one", "=STDEV(Data!R2C2)"),
        ("match-ci", "=MATCH(\"ABC\",Data!R2C2:R9C2,0)"),
        ("match-num-text", "=MATCH(3,Data!R2C2:R9C2,0)"),
        ("match-missing", "=MATCH(99,Data!R2C2:R9C2,0)"),
        ("index-row", "=INDEX(Data!R2C2:R9C4,2,3)"),
        ("index-col0", "=SUM(INDEX(Data!R2C2:R9C4,0,3))"),
        ("index-omitted", "=INDEX(Data!R3C2:R3C4,,3)"),
        ("empty-eq-zero", "=Data!R4C2=0"),
        ("empty-eq-text", "=Data!R4C2=\"\""),
        ("emptytext-eq-zero", "=Data!R9C3=0"),
        ("emptytext-eq-empty", "=Data!R9C3=\"\""),
        ("zero-eq-text", "=Data!R5C2=\"\""),
        ("empty-times", "=Data!R4C2*3"),
        ("emptytext-times", "=Data!R9C3*1"),
        ("numtext-times", "=Data!R7C2*2"),
        ("numtext-eq-num", "=Data!R7C2=3"),
        ("bool-plus", "=Data!R20C2+1"),
        ("text-ci-eq", "=\"abc\"=\"ABC\""),
        ("text-lt", "=\"abc\"<\"abd\""),
        ("num-lt-text", "=5<\"a\""),
        ("concat-num", "=1/3&\"\""),
        ("concat-big", "=1E+20&\"|\"&0.1&\"|\"&1.23456789012345E-05"),
        ("concat-bool", "=(1=1)&\"x\""),
        ("int-neg", "=INT(-2.5)"),
        ("int-neg-whole", "=INT(-3)"),
        ("int-pos", "=int(2.999999)"),
        ("log10", "=LOG(1000)"),
        ("log-ratio", "=LOG(0.7325/0.73)/LOG(178.9458/176.9432)"),
        ("ln", "=LN(2.718281828459045)"),
        ("exp", "=EXP(1.867E-11*1062*10^6)-1"),
        ("sqrt", "=SQRT(2)"),
        ("pow-precedence", "=-2^2"),
        ("pow-chain", "=2^3^2"),
        ("percent", "=50%*R1C1"),
        ("abs", "=ABS(-0.25)"),
        ("sin-pi", "=SIN(30*PI()/180)"),
        ("div0", "=1/0"),
        ("iserror-div0", "=ISERROR(1/0)=TRUE"),
        ("iserror-na", "=ISERROR(MATCH(99,Data!R2C2:R9C2,0))"),
        ("error-propagates", "=IF(1/0=1,1,2)"),
        ("error-in-sum", "=SUM(Data!R2C4:R9C4)+1/0"),
        ("isnumber-numtext", "=ISNUMBER(Data!R7C2)=TRUE"),
        ("isnumber-empty", "=ISNUMBER(Data!R4C2)"),
        ("or-text-args", "=OR(left(\"STDx\",3)=\"std\",FALSE)"),
        ("and", "=AND(1,\"TRUE\"=\"true\")"),
        ("row-fn", "=ROW()"),
        ("right-short", "=RIGHT(\"ab\",3)"),
        ("left-num", "=LEFT(12345,2)"),
        ("len-num", "=LEN(0.1+0.2)"),
        ("slope", "=SLOPE(Data!R2C4:R9C4,Data!R2C2:R9C2)"),
        ("intercept", "=INTERCEPT(Data!R2C4:R5C4,Data!R2C2:R5C2)"),
        ("forecast", "=FORECAST(4,Data!R2C4:R3C4,Data!R5C4:R6C4)"),
        ("trend", "=TREND(Data!R2C4:R5C4,Out!R1C5:R4C5,3.5)"),
        ("correl", "=CORREL(Data!R2C4:R9C4,Data!R2C2:R9C2)"),
        ("covar", "=COVAR(Data!R2C4:R9C4,Data!R2C2:R9C2)"),
        ("linest-slope", "=LINEST(Data!R2C4:R5C4,Out!R3C5:R6C5)"),
        ("dstdev-crit-num", "=DSTDEV(Data!R1C2:R9C4,Data!R1C4,Data!R12C3:R13C3)"),
        ("dstdevp-crit-text", "=DSTDEVP(Data!R1C2:R9C4,Data!R1C4,Data!R12C4:R13C4)"),
        ("dstdev-field-num", "=DSTDEV(Data!R1C2:R9C4,3,Data!R12C3:R13C3)"),
        ("dstdev-no-match", "=DSTDEV(Data!R1C2:R9C4,Data!R1C4,Data!R12C5:R13C5)"),
        ("dcount-crit-num", "=DCOUNT(Data!R1C2:R9C4,Data!R1C4,Data!R12C3:R13C3)"),
        ("dcount-mixed-field", "=DCOUNT(Data!R1C2:R9C4,1,Data!R12C4:R13C4)"),
        ("dcount-no-field", "=DCOUNT(Data!R1C2:R9C4,,Data!R12C3:R13C3)"),
        ("dcount-no-match", "=DCOUNT(Data!R1C2:R9C4,Data!R1C4,Data!R12C5:R13C5)"),
        ("whole-row", "=SUM(Data!R2)"),
        ("whole-col", "=SUM(Data!C4)"),
        ("whole-col-range", "=COUNTIF(Data!C3:C3,3)"),
        ("countif-number-pure", "=COUNTIF(Data!R2C4:R9C4,30)"),
        ("sumif-ge", "=SUMIF(Data!R2C4:R9C4,\">=40\",Data!R2C4:R9C4)"),
        ("countif-ci-text", "=COUNTIF(Data!R2C2:R9C2,\"ABC\")"),
        ("numtext-arith", "=\"3\"*1+\" 2.5e3 \"*1+\"50%\"*1"),
        ("fifteen-digits-eq", "=0.1+0.2=0.3"),
        ("ref-empty", "=Data!R4C2"),
        ("ref-emptytext", "=Data!R9C3"),
        ("text-gt-number", "=Data!R3C2>0"),
        ("empty-gt-zero", "=Data!R4C2>0"),
        ("ratio-of-sums", "=SUM(Data!R2C4:R3C4)/SUM(Data!R4C4:R5C4)"),
        # A function of single values over a range inside SUMPRODUCT: applied to each element.
        ("sumproduct-held", "=SUMPRODUCT((Data!R2C3:R9C3=1)*(Data!R2C2:R9C2<>\"\"))"),
        ("sumproduct-isnumber", "=SUMPRODUCT(ISNUMBER(Data!R2C2:R9C2)*1)"),
        ("sumproduct-len", "=SUMPRODUCT(LEN(Data!R2C2:R9C2))"),
        ("sumproduct-abs", "=SUMPRODUCT(ABS(Data!R2C4:R9C4-45))"),
        ("sumproduct-round-cond", "=SUMPRODUCT((ROUND(Data!R2C4:R9C4/7,0)>5)*1)"),
    ]
    for cid, text in cases_:
        g.f(cid, o, r, 2, text)
        r += 1
    g.row(s, 1, 2, ["Val", "Flag", "Cps"])
    g.v(s, 12, 3, "flag"); g.v(s, 13, 3, 3)
    g.v(s, 12, 4, "Flag"); g.v(s, 13, 4, ">1")
    g.v(s, 12, 5, "flag"); g.v(s, 13, 5, 42)
    g.v(o, 1, 1, 4)
    # implicit intersection of whole rows and columns
    g.col(o, 1, 5, list(range(1, 11)))
    g.f("ii-col", o, 3, 6, "=C5*2")
    g.f("ii-col-rel", o, 4, 6, "=C[-1]+0.5")
    g.f("ii-row", o, 20, 6, "=R[-1]")
    g.v(o, 19, 6, 12.5)
    g.f("ii-row-abs", o, 21, 7, "=R19+1")
    g.v(o, 19, 7, 3)
    # the least-squares block: LINEST with an empty trailing argument
    g.col(o, 31, 10, [1.0, 2.1, 2.9, 4.2])
    g.col(o, 35, 10, [2.0, 4.0, 6.0, 8.0])
    g.f("linest-no-const", o, 30, 10, "=LINEST(R[1]C:R[4]C,R[5]C:R[8]C,FALSE,)")
    g.f("linest-const", o, 30, 11, "=LINEST(R[1]C[-1]:R[4]C[-1],R[5]C[-1]:R[8]C[-1])")
    g.f("trend-point", o, 30, 12, "=TREND(R[1]C[-2]:R[4]C[-2],R[5]C[-2]:R[8]C[-2],5)")
    # blanks inside formulas and mixed-case names
    g.f("blanks", o, 1, 3, "= SUM( R1C1 , 2 ) * 3")
    g.f("mixed-case", o, 2, 3, "=iF(iSeRrOr(1/0)=tRuE,\"e\",\"n\")")


semantics()

# ---------------------------------------------------------------------------
# One table of edge cases per worksheet function that the groups above do not
# reach: the arguments typed in the formula, cell references of every kind
# (number, numeric text, text, empty, empty text, error) and ranges mixing them.
def function_edges():
    g = group("fn")
    d = g.sheet("Data")
    o = g.sheet("Out")
    # A: numbers; B: mixed cells; C: texts for the text functions.
    g.col(d, 1, 1, [2, 4, 4, 4, 5, 5, 7, 9])
    mixed = [1.5, "3", "abc", None, 0, -2.5, " ", 1e9]
    g.col(d, 1, 2, mixed)
    g.f("in-emptytext", d, 9, 2, "=\"\"")           # B9: the empty text
    g.f("in-div0", d, 10, 2, "=1/0")                 # B10: an error
    g.f("in-na", d, 11, 2, "=NA()")                  # B11: #N/A
    g.col(d, 1, 3, ["  Two  words  here ", "MiXeD Case", "\u00e9t\u00e9 \u00c5NGSTR\u00d6M", "tab\there",
                    "nbsp\u00a0end", "#N/A"])
    g.col(d, 1, 4, [1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4])
    tables = {
        "atan": ["=ATAN(1)", "=ATAN(-1)", "=ATAN(0)", "=ATAN(1E+300)", "=ATAN(-1E+300)", "=ATAN(\"2\")",
                 "=ATAN(Data!R1C2)", "=ATAN(Data!R2C2)", "=ATAN(Data!R4C2)", "=ATAN(Data!R3C2)",
                 "=ATAN(Data!R10C2)", "=ATAN(\"x\")", "=ATAN(1/0)"],
        "concatenate": ["=CONCATENATE(\"a\",\"b\",\"c\")", "=CONCATENATE(\"x\",1/3)",
                        "=CONCATENATE(1.5,\"|\",-0.25,\"|\",100)", "=CONCATENATE(Data!R4C2,\"|\",Data!R9C2,\"|\")",
                        "=CONCATENATE(Data!R1C2,Data!R2C2,Data!R3C2)", "=CONCATENATE(\"a\",Data!R10C2)",
                        "=CONCATENATE(\"a\",NA())", "=CONCATENATE(\"\")", "=LEN(CONCATENATE(Data!R1C3,Data!R2C3))",
                        "=CONCATENATE(Data!R8C2)"],
        "countblank": ["=COUNTBLANK(Data!R1C2:R11C2)", "=COUNTBLANK(Data!R1C1:R8C1)", "=COUNTBLANK(Data!R4C2)",
                       "=COUNTBLANK(Data!R9C2)", "=COUNTBLANK(Data!R20C1:R29C3)", "=COUNTBLANK(Data!R1C1:R12C4)"],
        "true-false": ["=TRUE()", "=FALSE()", "=TRUE()+1", "=FALSE()*5", "=NOT(TRUE())", "=AND(TRUE(),FALSE())",
                       "=OR(FALSE(),FALSE())", "=IF(TRUE(),\"y\",\"n\")", "=TRUE()=TRUE()", "=FALSE()<TRUE()",
                       "=TRUE()&\"\""],
        "isblank": ["=ISBLANK(Data!R4C2)", "=ISBLANK(Data!R9C2)", "=ISBLANK(Data!R5C2)", "=ISBLANK(Data!R7C2)",
                    "=ISBLANK(Data!R3C2)", "=ISBLANK(Data!R10C2)", "=ISBLANK(\"\")", "=ISBLANK(0)",
                    "=ISBLANK(Data!R30C9)"],
        "isna": ["=ISNA(NA())", "=ISNA(Data!R11C2)", "=ISNA(Data!R10C2)", "=ISNA(MATCH(99,Data!R1C1:R8C1,0))",
                 "=ISNA(MATCH(5,Data!R1C1:R8C1,0))", "=ISNA(Data!R6C3)", "=ISNA(\"#N/A\")", "=ISNA(Data!R4C2)",
                 "=ISNA(1/0)"],
        "lower-upper": ["=LOWER(Data!R2C3)", "=UPPER(Data!R2C3)", "=LOWER(\"ABC def 123\")", "=UPPER(\"abc DEF 123\")",
                        "=UPPER(1.5)", "=LOWER(-0.25)", "=UPPER(Data!R4C2)", "=LOWER(Data!R9C2)", "=UPPER(Data!R3C3)",
                        "=LOWER(Data!R3C3)", "=UPPER(Data!R10C2)", "=LOWER(1/3)"],
        "not": ["=NOT(0)", "=NOT(1)", "=NOT(-2.5)", "=NOT(0.0001)", "=NOT(Data!R4C2)", "=NOT(Data!R5C2)",
                "=NOT(Data!R1C2)", "=NOT(Data!R3C2)", "=NOT(Data!R10C2)", "=NOT(\"abc\")", "=NOT(1=1)",
                "=NOT(NOT(3))"],
        "power": ["=POWER(2,10)", "=POWER(2,-2)", "=POWER(2,0.5)", "=POWER(-8,3)", "=POWER(-8,1/3)", "=POWER(0,0)",
                  "=POWER(0,-1)", "=POWER(0,2)", "=POWER(10,308)", "=POWER(10,309)", "=POWER(10,-400)",
                  "=POWER(\"2\",3)", "=POWER(Data!R4C2,2)", "=POWER(2,Data!R4C2)", "=POWER(Data!R3C2,2)",
                  "=POWER(1.000001,1000000)", "=POWER(-2,0.5)", "=POWER(2,Data!R10C2)"],
        "stdevp": ["=STDEVP(Data!R1C1:R8C1)", "=STDEVP(2,4,4,4,5,5,7,9)", "=STDEVP(5)", "=STDEVP(Data!R1C2:R8C2)",
                   "=STDEVP(Data!R1C4:R4C4)", "=STDEVP(1,\"3\")", "=STDEVP(Data!R1C2:R10C2)",
                   "=STDEVP(Data!R3C2:R4C2)", "=STDEVP(Data!R20C1:R25C1)"],
        "var": ["=VAR(Data!R1C1:R8C1)", "=VAR(2,4,4,4,5,5,7,9)", "=VAR(5)", "=VAR(Data!R1C2:R8C2)",
                "=VAR(Data!R1C4:R4C4)", "=VAR(1,\"3\")", "=VAR(Data!R1C2:R10C2)", "=VAR(Data!R3C2:R5C2)",
                "=VAR(1E+200,-1E+200)"],
        "varp": ["=VARP(Data!R1C1:R8C1)", "=VARP(2,4,4,4,5,5,7,9)", "=VARP(5)", "=VARP(Data!R1C2:R8C2)",
                 "=VARP(Data!R1C4:R4C4)", "=VARP(1,\"3\")", "=VARP(Data!R1C2:R10C2)", "=VARP(Data!R3C2:R4C2)"],
        "search": ["=SEARCH(\"dwell\",\"Dwell time (s)\")", "=SEARCH(\"CASE\",Data!R2C3)", "=SEARCH(\"t\",Data!R3C3)",
                   "=SEARCH(\"\u00f6\",Data!R3C3)", "=SEARCH(\"w?rds\",Data!R1C3)", "=SEARCH(\"t*o\",Data!R1C3)",
                   "=SEARCH(\"~*\",\"a*b\")", "=SEARCH(\"*\",\"abc\")", "=SEARCH(\"?\",\"abc\",3)",
                   "=SEARCH(\"x\",\"abc\")", "=SEARCH(\"b\",\"abcb\",3)", "=SEARCH(\"b\",\"abcb\",2.9)",
                   "=SEARCH(\"a\",\"abc\",0)", "=SEARCH(\"a\",\"abc\",4)", "=SEARCH(\"\",\"abc\")",
                   "=SEARCH(\"\",\"abc\",3)", "=SEARCH(1,12.5)", "=SEARCH(\".\",12.5)", "=SEARCH(\"a\",Data!R10C2)",
                   "=SEARCH(Data!R4C2,\"abc\")", "=SEARCH(\"a\",Data!R4C2)", "=SEARCH(\"~\",\"a~b\")",
                   "=ISNUMBER(SEARCH(\"dwell\",Data!R2C3))"],
        "trim": ["=TRIM(Data!R1C3)", "=LEN(TRIM(Data!R1C3))", "=TRIM(\"   \")", "=TRIM(Data!R4C3)",
                 "=TRIM(Data!R5C3)", "=TRIM(12.5)", "=TRIM(Data!R4C2)", "=TRIM(Data!R7C2)", "=TRIM(Data!R10C2)",
                 "=TRIM(\" a  b \")&\"|\""],
    }
    col = 1
    for name, formulas in tables.items():
        for r, text in enumerate(formulas, start=1):
            g.f(f"{name}-{r}", o, r, col, text)
        col += 1


function_edges()
