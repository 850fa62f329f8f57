#!/usr/bin/env python3
"""Copies a payload of real files from this machine into one folder, for the whole-run benchmark.

usage: collect_payload.py DESTINATION [MIB]

Text (headers, documentation) and binaries (programs, shared libraries), taken in sorted order
from fixed places until each place's share of the total is used, so the same machine gives the
same payload every time. Only names that every extractor under test can write back unchanged are
taken: printable ASCII, nothing Windows refuses, no two paths that differ only in case (Wine's
file system ignores case, and a clash would stop the run with a dialog).
"""
import os
import shutil
import sys

# (source folder, share of the total, name in the payload)
SOURCES = [
    ("/usr/include", 0.25, "include"),
    ("/usr/share/doc", 0.15, "doc"),
    ("/usr/bin", 0.25, "bin"),
    ("/usr/lib/x86_64-linux-gnu", 0.35, "lib"),
]
REFUSED_CHARACTERS = set('\\:*?"<>|')
DEVICE_NAMES = {"con", "prn", "aux", "nul"} | {f"com{i}" for i in range(10)} | {
    f"lpt{i}" for i in range(10)}
LONGEST_PATH = 180  # leaves room for any output folder below Windows' 260 characters


def acceptable(relative):
    if len(relative) > LONGEST_PATH:
        return False
    for part in relative.split("/"):
        if not part or part in (".", "..") or part[-1] in ". ":
            return False
        if any(ord(c) < 0x20 or ord(c) > 0x7E or c in REFUSED_CHARACTERS for c in part):
            return False
        if part.split(".")[0].lower() in DEVICE_NAMES:
            return False
    return True


def prefixes(target):
    parts = target.split("/")
    return ["/".join(parts[:i]) for i in range(2, len(parts) + 1)]


def unique_ignoring_case(target, seen):
    """True when no path taken so far, nor any folder on the way, differs from it only in case."""
    if target.lower() in seen:
        return False
    return all(seen.get(prefix.lower(), prefix) == prefix for prefix in prefixes(target)[:-1])


def remember(target, seen):
    for prefix in prefixes(target):
        seen[prefix.lower()] = prefix


def collect(source, budget, destination, seen):
    taken = 0
    count = 0
    for folder, directories, files in os.walk(source):
        directories.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            relative = os.path.relpath(path, source)
            target = os.path.join(destination, relative)
            if not acceptable(relative) or not unique_ignoring_case(target, seen):
                continue
            if not os.access(path, os.R_OK):
                continue
            size = os.path.getsize(path)
            if taken + size > budget:
                continue
            remember(target, seen)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(path, target)
            taken += size
            count += 1
    return taken, count


def main():
    destination = sys.argv[1]
    total = int(sys.argv[2] if len(sys.argv) > 2 else 256) * 1024 * 1024
    if os.path.exists(destination):
        shutil.rmtree(destination)
    seen = {}
    files = 0
    size = 0
    for source, share, name in SOURCES:
        taken, count = collect(source, int(total * share), os.path.join(destination, name), seen)
        size += taken
        files += count
    print(f"payload: {files} files, {size / 1048576:.1f} MiB in {destination}")


if __name__ == "__main__":
    main()
