"""A headless LibreOffice over UNO for the benches that open workbooks in it
(lo_load.py, lo_cells.py): run with Debian's /usr/bin/python3 (python3-uno).

start() runs a fresh soffice.bin on a private profile of its own (a new
temporary folder), with recalculation of .xlsx files on load off (the values
shown are the ones the file holds), and returns once it answers over UNO.
The profile counts as already used by this LibreOffice ("ooSetupLastVersion"):
on the first start of a profile with a new version LibreOffice runs a self-test
of its drawing, seconds of CPU on its main thread that would otherwise run
beside the first workbook it opens.
"""
import os
import subprocess
import tempfile
import time

SOFFICE_BIN = "/usr/lib/libreoffice/program/soffice.bin"
XCU = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.9</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>1</value></prop></item>
</oor:items>
"""


class Office:
    """A running soffice.bin: proc (its process), desktop (the UNO Desktop), profile (its folder, removed
    by close() when the office made it)."""

    def __init__(self, proc, desktop, profile, own_profile=True):
        self.proc, self.desktop, self.profile, self.own_profile = proc, desktop, profile, own_profile

    def open(self, path):
        """The workbook at path, loaded hidden (loadComponentFromURL)."""
        import uno
        from com.sun.star.beans import PropertyValue
        hidden = PropertyValue()
        hidden.Name, hidden.Value = "Hidden", True
        return self.desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
                                                 (hidden,))

    def close(self):
        """Ends soffice.bin (killed after 120 s) and removes the profile it made."""
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        if self.own_profile:
            subprocess.run(["rm", "-rf", self.profile])


def start(name, profile=None):
    """A fresh soffice.bin listening on a pipe named after name and this process; exits the
    program with a message when it ends or does not answer within a minute. Its profile: the
    folder `profile` as it stands and kept (a test's own, tests/support/office_profile.h), or by
    default a new one with the settings above."""
    import uno

    own_profile = profile is None
    if own_profile:
        profile = tempfile.mkdtemp(prefix="peltrix-lo-%s-" % name)
        os.makedirs(os.path.join(profile, "user"))
        with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
            f.write(XCU)
    pipe = "peltrix%s%d" % (name, os.getpid())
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
                if own_profile:
                    subprocess.run(["rm", "-rf", profile])
                raise SystemExit("soffice.bin exited with %s" % proc.returncode)
            time.sleep(0.05)
    if ctx is None:
        proc.kill()
        proc.wait()
        if own_profile:
            subprocess.run(["rm", "-rf", profile])
        raise SystemExit("could not connect to soffice.bin")
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    return Office(proc, desktop, profile, own_profile)
