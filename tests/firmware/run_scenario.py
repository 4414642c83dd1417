#!/usr/bin/env python3
"""Runs one firmware scenario: builds a FAT disk image holding the test application (as
\\EFI\\BOOT\\BOOTX64.EFI) and the given images (in \\velk\\), boots it in OVMF under QEMU,
follows the application's report on the debug console, captures the screen over QMP when
asked, and fails on a missing pass marker, a failed check, a wrong exit code, a screen
that differs from what the application drew or from a reference image, or a time-out."""
import argparse
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from png_image import read_png  # noqa: E402
from screen_compare import compare_screens  # noqa: E402

MARKER = "VELK-FW: "
EXIT_PASS = (0x10 << 1) | 1  # the application writes 0x10 to isa-debug-exit
TIMEOUT_STATUS = 124  # timeout(1)


class Qmp:
    """A minimal QMP client: one command at a time, events skipped."""

    def __init__(self, path, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except (FileNotFoundError, ConnectionRefusedError):
                self.sock.close()
                if time.monotonic() > deadline:
                    raise RuntimeError("QMP socket never appeared")
                time.sleep(0.1)
        self.stream = self.sock.makefile("rw", encoding="utf-8")
        json.loads(self.stream.readline())  # greeting
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        self.stream.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.stream.flush()
        while True:
            reply = json.loads(self.stream.readline())
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise RuntimeError(f"QMP {name}: {reply['error']}")

    def close(self):
        self.sock.close()


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed: {result.stderr.strip()}")


def make_disk(path, app, files):
    if os.path.exists(path):
        os.remove(path)
    run(["mkfs.fat", "-C", "-n", "VELKTEST", path, str(32 * 1024)])
    run(["mmd", "-i", path, "::/EFI", "::/EFI/BOOT", "::/velk"])
    run(["mcopy", "-i", path, app, "::/EFI/BOOT/BOOTX64.EFI"])
    for f in files:
        run(["mcopy", "-i", path, f, "::/velk/" + os.path.basename(f)])


def kvm_usable(args):
    return args.kvm and os.access("/dev/kvm", os.R_OK | os.W_OK)


# What QEMU prints when KVM cannot run the firmware (a nested host without what it needs);
# the VM stops there, and the runner starts it again under TCG.
KVM_FAILURE = "KVM internal error"


def qemu_command(args, disk, vars_copy, log, qmp_path, kvm):
    return [
        "timeout", str(args.timeout), args.qemu,
        "-nodefaults", "-machine", "q35", "-accel", "kvm" if kvm else "tcg", "-m", str(args.memory), "-nic", "none",
        "-display", "none", "-vga", "std",
        "-drive", f"if=pflash,format=raw,unit=0,readonly=on,file={args.ovmf_code}",
        "-drive", f"if=pflash,format=raw,unit=1,file={vars_copy}",
        "-drive", f"format=raw,file={disk}",
        "-debugcon", f"file:{log}", "-global", "isa-debugcon.iobase=0x402",
        "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04",
        "-device", "qemu-xhci", "-device", "usb-kbd",
        "-qmp", f"unix:{qmp_path},server=on,wait=off",
        "-fw_cfg", f"name=opt/velk/scenario,string={args.scenario}",
    ] + [option for path in args.disk for option in ("-drive", f"format=raw,file={path}")] + \
        [option for item in args.fw_cfg_file for option in ("-fw_cfg", f"name={item}")] + \
        [option for item in args.smbios for option in ("-smbios", item)]


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode(errors="replace")


def harness_lines(log):
    with open(log, "rb") as f:
        text = f.read().decode("latin-1")
    return [line[len(MARKER):].strip() for line in text.splitlines() if line.startswith(MARKER)]


def screen_requests(lines):
    """(name, the lines logged since the previous request) for each SCREENSHOT request."""
    requests, start = [], 0
    for i, line in enumerate(lines):
        if line.startswith("SCREENSHOT "):
            requests.append((line.split()[1], lines[start:i]))
            start = i + 1
    return requests


def check_pixels(png_path, lines):
    """Compares each "PIXEL x y rrggbb" line with the capture; returns the mismatches."""
    image = read_png(png_path)
    problems = []
    for line in lines:
        if not line.startswith("PIXEL "):
            continue
        _, x, y, colour = line.split()
        want = tuple(bytes.fromhex(colour))
        seen = image.pixel(int(x), int(y))
        if seen != want:
            problems.append(f"pixel {x},{y}: captured {bytes(seen).hex()}, drawn {colour}")
    return problems


# Script key names (as velk-sim's input scripts spell them) and the QMP key codes they send.
QCODES = {"enter": "ret", "esc": "esc", "up": "up", "down": "down", "left": "left", "right": "right",
          "tab": "tab", "space": "spc", "f1": "f1", "f9": "f9", "f10": "f10"}


def read_steps(path):
    """[(capture name or None, [key, ...])] from a key-step file: one step a line, the capture
    name ("-" for none) and then the keys pressed before it; "#" starts a comment."""
    steps = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            words = raw.split("#", 1)[0].split()
            if not words:
                continue
            for key in words[1:]:
                if key.lower() not in QCODES:
                    raise ValueError(f"{path}:{number}: unknown key {key!r}")
            steps.append((None if words[0] == "-" else words[0], [k.lower() for k in words[1:]]))
    return steps


def settled_screendump(qmp, png, deadline, changed_from=None, settle=0.4, interval=0.4):
    """Captures the screen once it differs from changed_from (the capture before the keys;
    None: any screen) and has stayed the same for `settle` seconds: the firmware has drawn
    the keys' result. Returns the capture's bytes."""
    previous, since = None, None
    while time.monotonic() < deadline:
        qmp.command("screendump", filename=png, format="png")
        with open(png, "rb") as f:
            current = f.read()
        now = time.monotonic()
        if current != previous:
            previous, since = current, now
        elif current != changed_from and now - since >= settle:
            return current
        time.sleep(interval)
    raise RuntimeError(f"the screen never settled on a new picture for {png}")


def play_steps(qmp, steps, work_dir, deadline, settle):
    """Presses each step's keys and captures the screen it settles on; returns the captures.
    Every step with a capture must change the screen."""
    captures, last = [], None
    for name, keys in steps:
        for key in keys:
            qmp.command("send-key", keys=[{"type": "qcode", "data": QCODES[key]}])
            time.sleep(0.15)
        if name is None:
            continue
        png = os.path.join(work_dir, f"{name}.png")
        last = settled_screendump(qmp, png, deadline, changed_from=last, settle=settle)
        print(f"screen captured: {png}")
        captures.append((name, png))
    return captures


def cpu_position(qmp):
    """RIP and RSP of the stuck guest, to set against the image base the application logs."""
    registers = qmp.command("human-monitor-command", **{"command-line": "info registers"})
    found = re.findall(r"\b(RIP|RSP)=([0-9a-f]+)", registers)
    return ", ".join(f"{name}={value}" for name, value in found) or "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--scenario", required=True)
    parser.add_argument("--app", required=True, help="the test application .efi")
    parser.add_argument("--file", action="append", default=[], help="an image to put in \\velk\\")
    parser.add_argument("--ovmf-code", required=True)
    parser.add_argument("--ovmf-vars", required=True)
    parser.add_argument("--work-dir", required=True)
    parser.add_argument("--timeout", type=int, default=90, help="seconds")
    parser.add_argument("--memory", type=int, default=512, help="guest memory in MiB")
    parser.add_argument("--qemu", default="qemu-system-x86_64")
    parser.add_argument("--expect-screen", action="append", default=[], metavar="NAME=PNG",
                        help="the capture NAME must equal this PNG pixel for pixel")
    parser.add_argument("--key-steps", help="a key-step file played once the application logs SESSION")
    parser.add_argument("--expect-dir", help="each capture of --key-steps must equal the PNG of its name here")
    parser.add_argument("--kvm", action="store_true", help="use KVM when /dev/kvm is usable")
    parser.add_argument("--settle", type=float, default=0.4,
                        help="seconds a --key-steps capture must stand still before it is taken")
    parser.add_argument("--steps-delay", type=float, default=0,
                        help="seconds between SESSION and the first --key-steps step")
    parser.add_argument("--disk", action="append", default=[], help="a further raw disk image (read-write)")
    parser.add_argument("--fw-cfg-file", action="append", default=[], metavar="NAME,file=PATH",
                        help="a firmware-configuration file passed to the firmware")
    parser.add_argument("--smbios", action="append", default=[], metavar="type=N,FIELD=VALUE",
                        help="SMBIOS values QEMU gives the firmware")
    parser.add_argument("--forbid-marker", action="append", default=[],
                        help="fail when a harness line starts with this")
    args = parser.parse_args()
    references = {}
    for item in args.expect_screen:
        name, _, path = item.partition("=")
        if not name or not path:
            print(f"--expect-screen wants NAME=PNG, not {item!r}")
            return 1
        references[name] = path

    for path in [args.app, args.ovmf_code, args.ovmf_vars] + args.file + args.disk + list(references.values()) + \
            ([args.key_steps] if args.key_steps else []):
        if not os.path.isfile(path):
            print(f"missing input file: {path}")
            return 1
    steps = read_steps(args.key_steps) if args.key_steps else []
    if args.expect_dir:
        for name, _ in steps:
            if name is not None:
                references[name] = os.path.join(args.expect_dir, f"{name}.png")
    os.makedirs(args.work_dir, exist_ok=True)
    for name in references:  # a diff image left by an earlier run would mislead
        stale = os.path.join(args.work_dir, f"{name}-diff.png")
        if os.path.exists(stale):
            os.remove(stale)
    disk = os.path.join(args.work_dir, "disk.img")
    vars_copy = os.path.join(args.work_dir, "vars.fd")
    log = os.path.join(args.work_dir, "debug.log")
    if os.path.exists(log):
        os.remove(log)
    make_disk(disk, args.app, args.file)
    # The firmware may write to the further disks; each run gets its own copy.
    copies = []
    for i, path in enumerate(args.disk):
        copies.append(os.path.join(args.work_dir, f"disk{i + 1}.img"))
        shutil.copyfile(path, copies[-1])
    args.disk = copies
    qemu_output = os.path.join(args.work_dir, "qemu.out")

    socket_dir = tempfile.mkdtemp(prefix="velk-qmp-")  # socket paths must be short
    qmp_path = os.path.join(socket_dir, "qmp.sock")
    # The runner gives up a little before timeout(1) would, to record where the CPU was.
    deadline = time.monotonic() + max(args.timeout - 5, 1)
    kvm = kvm_usable(args)

    def start_qemu():
        for stale in (log, qmp_path):
            if os.path.exists(stale):
                os.remove(stale)
        shutil.copyfile(args.ovmf_vars, vars_copy)
        with open(qemu_output, "wb") as out:
            return subprocess.Popen(qemu_command(args, disk, vars_copy, log, qmp_path, kvm),
                                    stdout=out, stderr=subprocess.STDOUT)

    qemu = start_qemu()
    problems, screenshots = [], []
    steps_played = not steps
    timed_out = False
    qmp = None
    try:
        qmp = Qmp(qmp_path, deadline)
        while qemu.poll() is None and time.monotonic() < deadline:
            if kvm and KVM_FAILURE in read_text(qemu_output):
                print("KVM cannot run the firmware here; running it under TCG")
                qmp.close()
                qemu.terminate()
                qemu.wait(10)
                kvm = False
                qemu = start_qemu()
                qmp = Qmp(qmp_path, deadline)
                continue
            lines = harness_lines(log) if os.path.exists(log) else []
            for name, drawn in screen_requests(lines)[len(screenshots):]:
                png = os.path.join(args.work_dir, f"{name}.png")
                qmp.command("screendump", filename=png, format="png")
                screenshots.append(png)
                print(f"screen captured: {png}")
                problems += check_pixels(png, drawn)
                if name in references:
                    diff = os.path.join(args.work_dir, f"{name}-diff.png")
                    problems += compare_screens(png, references.pop(name), diff)
                qmp.command("send-key", keys=[{"type": "qcode", "data": "ret"}])
            if not steps_played and "SESSION" in lines:
                steps_played = True
                time.sleep(args.steps_delay)
                for name, png in play_steps(qmp, steps, args.work_dir, deadline, args.settle):
                    if name in references:
                        diff = os.path.join(args.work_dir, f"{name}-diff.png")
                        problems += compare_screens(png, references.pop(name), diff)
            time.sleep(0.2)
        if qemu.poll() is None:
            timed_out = True
            problems.append(f"time-out after {args.timeout} s; CPU at {cpu_position(qmp)} (RIP minus the image "
                            "base logged at START is an offset in the image's .map in build/efi)")
    except (RuntimeError, OSError, ValueError) as error:
        problems.append(f"runner: {error}")
    finally:
        if qmp:
            qmp.close()
        if qemu.poll() is None:
            # timeout(1) passes SIGTERM on to QEMU; SIGKILL would orphan it.
            qemu.terminate()
            try:
                qemu.wait(10)
            except subprocess.TimeoutExpired:
                qemu.kill()
        qemu.wait()
        output = read_text(qemu_output).strip()
        shutil.rmtree(socket_dir, ignore_errors=True)

    lines = harness_lines(log) if os.path.exists(log) else []
    print("\n".join(MARKER + l for l in lines))
    if output:
        print("qemu:", output)
    status = qemu.returncode
    if status == TIMEOUT_STATUS and not timed_out:
        problems.append(f"time-out after {args.timeout} s")
    elif status != EXIT_PASS and not timed_out:
        problems.append(f"QEMU exit status {status}, expected {EXIT_PASS}")
    if not lines or lines[-1] != "PASS":
        problems.append("no PASS marker")
    problems += [f"check failed: {l}" for l in lines if l.startswith("FAIL ")]
    problems += [f"forbidden line: {l}" for l in lines for m in args.forbid_marker if l.startswith(m)]
    problems += [f"no capture {name} to compare with {path}" for name, path in references.items()]
    for p in problems:
        print("FAIL", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
