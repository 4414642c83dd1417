#!/usr/bin/env python3
"""Makes the media of the OVMF recovery scenario in OUT_DIR: the content (the agent as
efi/boot/bootx64.efi and agent/agent.cfg) signed with velk-sign, the "RK_AED" FAT volume
holding it (rk_aed.img, made with mkfs.fat and mcopy), the same volume with one byte of
agent.cfg changed after signing (rk_aed_tampered.img), and the platform's recovery
configuration for the firmware-configuration file "opt/velk/recovery" (recovery.cfg:
configuration flags, trigger flags, the 256-byte signing key)."""
import argparse
import os
import shutil
import subprocess
import sys

AGENT_CONFIG = b"agent configuration\n"
# Configuration flags: bit 2 (the "RK_AED" volume is a source) and bit 3 (the embedded
# device is one; this platform has none). Trigger flags: none.
CONFIG_FLAGS = bytes([0x0C, 0, 0, 0, 0, 0, 0, 0])
TRIGGER_FLAGS = bytes(8)


def run(command, cwd=None):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"{' '.join(command)} failed: {result.stdout}{result.stderr}")


def make_volume(image, content):
    if os.path.exists(image):
        os.remove(image)
    run(["mkfs.fat", "-C", "-n", "RK_AED", image, str(32 * 1024)])
    names = sorted(os.listdir(content))
    run(["mcopy", "-s", "-i", image] + [os.path.join(content, n) for n in names] + ["::"])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--velk-sign", required=True)
    parser.add_argument("--key", required=True, help="the signing key (PEM)")
    parser.add_argument("--agent", required=True, help="the agent's .efi image")
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    content = os.path.join(args.out_dir, "content")
    shutil.rmtree(content, ignore_errors=True)
    os.makedirs(os.path.join(content, "efi", "boot"))
    os.makedirs(os.path.join(content, "agent"))
    shutil.copyfile(args.agent, os.path.join(content, "efi", "boot", "bootx64.efi"))
    with open(os.path.join(content, "agent", "agent.cfg"), "wb") as f:
        f.write(AGENT_CONFIG)
    run([args.velk_sign, "sign", content, args.key, "7"])
    key_block = os.path.join(args.out_dir, "key.bin")
    run([args.velk_sign, "pubkey", args.key, key_block])
    with open(key_block, "rb") as f:
        key = f.read()
    if len(key) != 256:
        sys.exit(f"{key_block}: {len(key)} bytes, expected 256")
    with open(os.path.join(args.out_dir, "recovery.cfg"), "wb") as f:
        f.write(CONFIG_FLAGS + TRIGGER_FLAGS + key)
    make_volume(os.path.join(args.out_dir, "rk_aed.img"), content)
    # One byte of the signed content changed: its digest no longer matches the manifest.
    tampered = bytearray(AGENT_CONFIG)
    tampered[0] ^= 0x01
    with open(os.path.join(content, "agent", "agent.cfg"), "wb") as f:
        f.write(tampered)
    make_volume(os.path.join(args.out_dir, "rk_aed_tampered.img"), content)
    print(f"recovery media in {args.out_dir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
