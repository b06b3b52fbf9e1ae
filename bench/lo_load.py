#!/usr/bin/python3
"""LibreOffice Calc opening one workbook, timed: run with Debian's /usr/bin/python3
(python3-uno).

usage: lo_load.py FILE.xlsx

Starts a headless soffice.bin with a private profile (OOXML recalculation on
load: never, so the file's saved values are shown as they are), connects over
UNO and times loadComponentFromURL(FILE) alone: the start of soffice is not
counted. Prints one JSON line: load wall and CPU seconds (soffice.bin, all
threads), the peak resident memory of soffice.bin (VmHWM) and the sheets loaded.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

SOFFICE_BIN = "/usr/lib/libreoffice/program/soffice.bin"
CLK = os.sysconf("SC_CLK_TCK")
XCU = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>1</value></prop></item>
</oor:items>
"""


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
    import uno
    from com.sun.star.beans import PropertyValue

    path = os.path.abspath(sys.argv[1])
    profile = tempfile.mkdtemp(prefix="peltrix-lo-profile-")
    os.makedirs(os.path.join(profile, "user"))
    with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
        f.write(XCU)
    pipe = "peltrixload%d" % os.getpid()
    args = [SOFFICE_BIN, "-env:UserInstallation=file://" + profile, "--headless", "--invisible", "--nologo",
            "--norestore", "--nodefault", "--nolockcheck",
            "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe]
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = None
    for _ in range(1200):
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            break
        except Exception:
            if proc.poll() is not None:
                if proc.returncode == 81:  # first start of a new profile: soffice restarts itself
                    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    continue
                raise SystemExit("soffice.bin exited with %s" % proc.returncode)
            time.sleep(0.05)
    if ctx is None:
        proc.kill()
        raise SystemExit("could not connect to soffice.bin")
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True
    t, c = time.time(), cpu_seconds(proc.pid)
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (hidden,))
    res = {"load_s": round(time.time() - t, 3), "load_cpu_s": round(cpu_seconds(proc.pid) - c, 3),
           "peak_rss_mb": peak_mb(proc.pid), "sheets": doc.Sheets.Count}
    doc.close(True)
    try:
        desktop.terminate()
    except Exception:
        pass
    try:
        proc.wait(timeout=120)
    except subprocess.TimeoutExpired:
        proc.kill()
    subprocess.run(["rm", "-rf", profile])
    print(json.dumps(res))


if __name__ == "__main__":
    main()
