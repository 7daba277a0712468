#!/usr/bin/env python3
"""Opens the minidumps that minidump_tests left (one package per case, with
<case>.json beside it and the host's module files) with lldb, a debugger of
the build machine that shares no code with the program, and holds what it
shows against the report in the same package: the threads (their ids), the
modules (their count; without the report's table, the process's count the
host saw), the exception's code and address (item 2.2), the faulting thread
and the host's routines by name on its stack.
Prints one line per case, the dump's size among its figures, and
"N passed, N failed" at the end."""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

MODULE_FILES = ("deliveryrun_host.exe", "deliveryrun_faults.dll", "VInstallParamsClient.dll")
DUMP_ENTRY = "BugReport.dmp"


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def report_facts(report):
    """Item 2.2, the ids of the threads with a block in the call stack (the
    faulting one apart) and the number of rows of the modules table."""
    lines = report.splitlines()
    address = None
    threads, faulting, faulting_main = set(), None, False
    for line in lines:
        m = re.match(r"\s*2\.2 [^:]*: ([0-9A-F]{8})\s*$", line)
        if m and address is None:
            address = int(m.group(1), 16)
        m = re.match(r"\|(\*?)(Exception Thread|Running Thread): ID=(\d+);", line)
        if m:
            threads.add(int(m.group(3)))
            if m.group(1) == "*":
                faulting = int(m.group(3))
                faulting_main = "; [Main]" in line
    modules = 0
    if "Modules Information:" in lines:
        at = lines.index("Modules Information:") + 4  # the rule, heading, rule
        while at < len(lines) and lines[at].startswith("|"):
            modules += 1
            at += 1
    return address, threads, faulting, faulting_main, modules


def lldb_environment():
    """Debian's lldb looks for its Python part in a folder its package does
    not fill; without it every command is echoed in error."""
    environment = dict(os.environ)
    found = sorted(glob.glob("/usr/lib/llvm-*/lib/python3*/dist-packages/lldb/embedded_interpreter.py"))
    if found:
        environment["PYTHONPATH"] = os.path.dirname(os.path.dirname(found[-1]))
    return environment


def run_lldb(folder):
    commands = ["thread list", "image list", "bt"]
    argv = ["lldb", "--batch", "--no-lldbinit", "--core", DUMP_ENTRY]
    for command in commands:
        argv += ["--one-line", command]
    done = subprocess.run(argv, cwd=folder, capture_output=True, text=True, timeout=300,
                          stdin=subprocess.DEVNULL, env=lldb_environment())
    return done.stdout


def section(output, command):
    """The lines lldb printed for one command."""
    lines, inside = [], False
    for line in output.splitlines():
        if line.startswith("(lldb) "):
            inside = line == "(lldb) " + command
            continue
        if inside:
            lines.append(line)
    return lines


def check(folder, case, work):
    with zipfile.ZipFile(os.path.join(folder, case["package"])) as package:
        names = package.namelist()
        expect(names[-1] == DUMP_ENTRY and names[-2] == "Screenshot.png",
               "entries %s: the dump last, after the screenshot" % names)
        report = package.read(names[0]).decode("latin-1")
        package.extract(DUMP_ENTRY, work)
    for name in MODULE_FILES:
        shutil.copy(os.path.join(folder, name), work)
    size = os.path.getsize(os.path.join(work, DUMP_ENTRY))
    address, report_threads, faulting, faulting_main, report_modules = report_facts(report)
    expect(address is not None, "item 2.2 in the report")
    expect(faulting is not None, "the faulting thread's block in the report")
    expect(faulting_main == case["main_thread_faults"],
           "the report's faulting thread is %sthe main one" % ("" if faulting_main else "not "))

    output = run_lldb(work)
    threads = section(output, "thread list")
    tids = {int(m.group(1), 16) for m in (re.search(r"thread #\d+: tid = (0x[0-9a-f]+)", line)
                                           for line in threads) if m}
    expect(len(tids) == len(report_threads),
           "%d threads in the dump, %d in the report" % (len(tids), len(report_threads)))
    expect(tids == report_threads, "thread ids: dump %s, report %s" % (sorted(tids),
                                                                      sorted(report_threads)))
    stopped = [line for line in threads if "stop reason = Exception" in line]
    expect(len(stopped) == 1, "one thread stopped by the exception:\n" + "\n".join(threads))
    m = re.search(r"tid = (0x[0-9a-f]+).*Exception (0x[0-9a-f]+) encountered at address "
                  r"(0x[0-9a-f]+)", stopped[0])
    expect(m, "the stop reason: " + stopped[0])
    expect(int(m.group(1), 16) == faulting, "faulting thread %s, report %d" % (m.group(1), faulting))
    expect(int(m.group(2), 16) == case["code"], "code %s, expected %08X" % (m.group(2), case["code"]))
    expect(int(m.group(3), 16) == address, "address %s, report 2.2 %08X" % (m.group(3), address))

    images = [line for line in section(output, "image list") if re.match(r"\[\s*\d+\]", line)]
    if case.get("modules_table", True):
        expect(len(images) == report_modules,
               "%d modules in the dump, %d in the report" % (len(images), report_modules))
    else:
        # No table in the report: the dump keeps every module of the process.
        expect(report_modules == 0, "a modules table of %d rows in the report" % report_modules)
        expect(len(images) == case["process_modules"],
               "%d modules in the dump, %d in the process:\n%s"
               % (len(images), case["process_modules"], "\n".join(images)))

    frames = [line for line in section(output, "bt") if re.match(r"\s*\*?\s*frame #\d+:", line)]
    expect(frames, "the faulting thread's stack:\n" + output)
    first = re.search(r"frame #0: (0x[0-9a-f]+)", frames[0])
    expect(first and int(first.group(1), 16) == address, "frame #0 at 2.2: " + frames[0])
    # A routine lldb names from the module's debug information may come
    # qualified with the global scope ("::DeliveryFaultsRecurse(depth=3)").
    named = [m.group(1) for m in (re.search(r"`(?:::)?([A-Za-z_]\w*)", line) for line in frames)
             if m]
    wanted = case["routines"].split(",")
    expect(named[:len(wanted)] == wanted,
           "routines %s, expected %s first:\n%s" % (named[:8], wanted, "\n".join(frames[:8])))
    return "%d bytes, %d threads, %d modules, %s" % (size, len(tids), len(images), named[0])


def main():
    folder = sys.argv[1]
    manifests = sorted(glob.glob(os.path.join(folder, "*.json")))
    if not shutil.which("lldb"):
        print("lldb is missing (scripts/setup.sh installs it)")
        print("0 passed, %d failed" % max(1, len(manifests)))
        return 1
    passed = failed = 0
    if not manifests:
        print("no packages with a minidump in %s" % folder)
        failed += 1
    for path in manifests:
        name = os.path.basename(path)[:-5]
        with open(path) as f:
            case = json.load(f)
        work = tempfile.mkdtemp(prefix="minidump_")
        try:
            figures = check(folder, case, work)
            print("%-17s ok    %s" % (name, figures))
            passed += 1
        except (Failure, OSError, KeyError, zipfile.BadZipFile, subprocess.TimeoutExpired) as e:
            print("%-17s FAIL  %s" % (name, e))
            failed += 1
        finally:
            shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
