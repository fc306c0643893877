#!/usr/bin/env python3
"""Sums the results of the ctest runs of one or more build directories.

Every ctest test counts by its own GoogleTest-style XML report when it wrote
one (test-results/<name>.xml: one case per test case), and as a single case
otherwise. A test whose process failed counts one failure more when its
report shows none (a crash after the report, a non-zero exit). A build with
no ctest report at all counts as one failure: it did not run.
Prints a summary per build and the final line "N passed, N failed".
"""
import os
import sys
import xml.etree.ElementTree as ET


def ctest_results(build):
    path = os.path.join(build, "ctest-junit.xml")
    if not os.path.exists(path):
        return None
    cases = []
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status", "")
        failed = status not in ("run", "notrun-disabled") or case.find("failure") is not None
        cases.append((case.get("name"), failed, status))
    return cases


def own_report(build, name):
    path = os.path.join(build, "test-results", name + ".xml")
    if not os.path.exists(path):
        return None
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError:
        return None
    tests = int(root.get("tests", "0"))
    failed = int(root.get("failures", "0")) + int(root.get("errors", "0"))
    disabled = int(root.get("disabled", "0")) + int(root.get("skipped", "0"))
    return tests - disabled, failed


def main(builds):
    total_pass = total_fail = 0
    for build in builds:
        name = os.path.basename(build.rstrip("/"))
        cases = ctest_results(build)
        if cases is None:
            print(f"{name}: no test results")
            total_fail += 1
            continue
        passed = failed = 0
        for test, process_failed, status in cases:
            report = own_report(build, test)
            if report is None:
                n, f = 1, 1 if process_failed else 0
            else:
                n, f = report
                if process_failed and f == 0:
                    n, f = n + 1, 1
            passed += n - f
            failed += f
            if process_failed:
                print(f"  FAILED {name}/{test} ({status})")
        print(f"{name}: {passed} passed, {failed} failed")
        total_pass += passed
        total_fail += failed
    print(f"{total_pass} passed, {total_fail} failed")
    return 1 if total_fail else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
