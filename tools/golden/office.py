"""A headless LibreOffice Calc over UNO for the tools that compare the engine with it.

Run with Debian's Python, which has the uno module (python3-uno, libreoffice-calc-nogui).
"""

import os
import shutil
import subprocess
import time


def start_office(tmp, port):
    """Starts soffice with a profile of its own under tmp, listening on port; returns (process, desktop)."""
    import uno

    prof = "file://" + os.path.join(tmp, "profile")
    proc = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         "-env:UserInstallation=" + prof, f"--accept=socket,host=127.0.0.1,port={port};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    res = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(120):
        try:
            ctx = res.resolve(f"uno:socket,host=127.0.0.1,port={port};urp;StarOffice.ComponentContext")
            break
        except Exception:
            time.sleep(0.5)
    else:
        proc.kill()
        raise RuntimeError("LibreOffice did not start")
    desk = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    return proc, desk


def stop_office(proc, desk, tmp):
    """Ends the office start_office started and removes its folder tmp."""
    try:
        desk.terminate()
    except Exception:
        pass
    try:
        proc.wait(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
    shutil.rmtree(tmp, ignore_errors=True)
