#!/usr/bin/python3
"""LibreOffice Calc opening one workbook, timed: run with Debian's /usr/bin/python3
(python3-uno).

usage: lo_load.py FILE.xlsx

Starts a headless soffice.bin with a private profile (lo_office.py: OOXML
recalculation on load never, so the file's saved values are shown as they
are), connects over UNO and times loadComponentFromURL(FILE) alone: the start
of soffice is not counted. Prints one JSON line: load wall and CPU seconds (soffice.bin, all
threads), the peak resident memory of soffice.bin (VmHWM) and the sheets loaded.
"""
import json
import os
import sys
import time

import lo_office

CLK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK


def peak_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024
    return None


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip(), file=sys.stdout if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else sys.stderr)
        return 0 if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else 2
    office = lo_office.start("load")
    pid = office.proc.pid
    t, c = time.time(), cpu_seconds(pid)
    doc = office.open(sys.argv[1])
    res = {"load_s": round(time.time() - t, 3), "load_cpu_s": round(cpu_seconds(pid) - c, 3),
           "peak_rss_mb": peak_mb(pid), "sheets": doc.Sheets.Count}
    doc.close(True)
    office.close()
    print(json.dumps(res))


if __name__ == "__main__":
    sys.exit(main())
