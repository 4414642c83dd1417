#!/usr/bin/env python3
"""Renders on the host (velk-sim) every capture of a setup-session key-step file: for each
step, one velk-sim run plays the keys of all steps up to it and writes the last frame as
OUT_DIR/<capture>.png, the reference the OVMF capture of the same step must equal."""
import argparse
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from run_scenario import read_steps  # noqa: E402

# velk-sim's spelling of the step file's keys.
SIM_KEYS = {"enter": "Enter", "esc": "Esc", "up": "Up", "down": "Down", "left": "Left", "right": "Right",
            "tab": "Tab", "space": "Space", "f1": "F1", "f9": "F9", "f10": "F10"}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--velk-sim", required=True)
    parser.add_argument("--steps", required=True)
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    steps = read_steps(args.steps)
    os.makedirs(args.out_dir, exist_ok=True)
    script = ["wait 1s"]
    for name, keys in steps:
        script += [f"{SIM_KEYS[k]} wait 500ms" for k in keys]
        if name is None:
            continue
        png = os.path.join(args.out_dir, f"{name}.png")
        with tempfile.TemporaryDirectory(prefix="velk-session-") as state:
            result = subprocess.run([args.velk_sim, "boot", "--setup", "--state", state, "--keys",
                                     " ".join(script + ["wait 1s"]), "--screenshot", png],
                                    capture_output=True, text=True, check=False)
        # Status 3: the script ran out while setup waited for the next key, as it should.
        if result.returncode != 3 or not os.path.isfile(png):
            print(f"velk-sim for {name} ended with status {result.returncode}:\n{result.stdout}{result.stderr}")
            return 1
        print(f"host render: {png}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
