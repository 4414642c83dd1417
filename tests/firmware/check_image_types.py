#!/usr/bin/env python3
"""Checks with file(1) that every firmware image has the PE32+ subsystem its loader expects."""
import argparse
import subprocess
import sys

EXPECTED = {
    "driver": "PE32+ executable (EFI boot service driver) x86-64",
    "application": "PE32+ executable (EFI application) x86-64",
}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--driver", action="append", default=[])
    parser.add_argument("--application", action="append", default=[])
    args = parser.parse_args()
    failures = 0
    for kind, paths in (("driver", args.driver), ("application", args.application)):
        for path in paths:
            result = subprocess.run(["file", "-b", path], capture_output=True, text=True, check=False)
            description = result.stdout.strip()
            ok = result.returncode == 0 and description.startswith(EXPECTED[kind])
            print(f"{'ok' if ok else 'FAIL'} {path}: {description}")
            failures += not ok
    if not args.driver and not args.application:
        print("no images given")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
