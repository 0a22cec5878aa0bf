"""Checks of what the build gives a desktop, run from ctest:

  install <build dir> <scratch dir>: `cmake --install` puts the program, its task-service
      module, its launcher entry, its icon and its software-centre description in place, and
      the entry and description pass the desktop's own validators.
  notices <notices file> <program or module>...: every library outside the C and C++ runtimes
      that the built program or its module needs has a section in the licence notices
      (scripts/update-notices).
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# The toolchain's runtimes and the sanitizers are no outside component of the program.
RUNTIMES = {"libc", "libm", "libstdc++", "libgcc_s", "libasan", "libubsan", "libpthread", "libdl",
            "ld-linux-x86-64"}


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def run(args):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        fail("%s failed:\n%s%s" % (" ".join(args), result.stdout, result.stderr))
    return result.stdout


def install(build, scratch):
    prefix = os.path.join(scratch, "prefix")
    shutil.rmtree(prefix, ignore_errors=True)
    run(["cmake", "--install", build, "--prefix", prefix])
    program = os.path.join(prefix, "bin", "lumivane")
    if not os.access(program, os.X_OK):
        fail("no program at " + program)
    # Where the program looks for its modules: its library folder, beside the program's folder.
    for module in ("liblumivane-tasks.so", "liblumivane-online.so"):
        modules = glob.glob(os.path.join(prefix, "lib*", "**", "lumivane", module), recursive=True)
        if len(modules) != 1:
            fail("the module %s is not installed once in a library folder: %r" % (module, modules))
    share = os.path.join(prefix, "share")
    entry = os.path.join(share, "applications", "com.lumivane.app.desktop")
    run(["desktop-file-validate", entry])
    with open(entry) as f:
        text = f.read()
    for line in ("Exec=lumivane", "Icon=com.lumivane.app", "Type=Application"):
        if line not in text.splitlines():
            fail("the launcher entry has no line " + line)
    run(["appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo", "com.lumivane.app.metainfo.xml")])
    icon = os.path.join(share, "icons", "hicolor", "scalable", "apps", "com.lumivane.app.svg")
    if not ElementTree.parse(icon).getroot().tag.endswith("svg"):
        fail("the icon is no SVG drawing")
    if not os.path.isfile(os.path.join(share, "doc", "lumivane", "THIRD_PARTY_NOTICES.md")):
        fail("the licence notices are not installed")


def notices(notices_file, binaries):
    needed = []
    for binary in binaries:
        found = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run(["readelf", "-d", binary]))
        if not found:
            fail("readelf found no libraries in " + binary)
        needed += found
    with open(notices_file, encoding="utf-8") as f:
        listed = set()
        for line in f:
            if line.startswith("Libraries: "):
                listed.update(name.strip() for name in line[len("Libraries: "):].split(","))
    missing = []
    for soname in needed:
        stem = soname.split(".so")[0]
        if stem not in RUNTIMES and stem not in listed:
            missing.append(stem)
    if missing:
        fail("no notice for %s: add them to scripts/update-notices and run it" % ", ".join(missing))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "install":
        install(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 4 and sys.argv[1] == "notices":
        notices(sys.argv[2], sys.argv[3:])
    else:
        fail("usage: desktop_integration.py install <build> <scratch> | notices <notices> <binary>...")
    print("PASSED")


if __name__ == "__main__":
    main()
