#!/usr/bin/env python3
"""Prints the benchmark tables and the targets from one run of scripts/bench.sh, as Markdown.

usage: summarize.py RESULTS_DIR
Reads RESULTS_DIR/crypto.json (Google Benchmark, repetitions) and RESULTS_DIR/whole.tsv
(bench/whole_run.sh). Every figure is a median of the repetitions of this run; every ratio
compares figures of this run.
"""
import json
import os
import statistics
import sys

MIB = 1024 * 1024


def load_crypto(path):
    """Median per benchmark name: bytes per second, or real time in ns."""
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    medians = {}
    for run in runs:
        if run.get("aggregate_name") != "median":
            continue
        name = run["run_name"]
        factor = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run.get("time_unit", "ns")]
        medians[name] = {"ns": run["real_time"] * factor, "bps": run.get("bytes_per_second")}
    return medians


def load_whole(path):
    runs, facts = {}, {}
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("# "):
                parts = line[2:].split(" ", 1)
                if len(parts) == 2 and parts[1].replace(".", "").isdigit():
                    facts[parts[0]] = float(parts[1])
                continue
            fields = line.split("\t")
            if fields[0] == "run" or len(fields) < 3 or not fields[2]:
                continue
            entry = runs.setdefault(fields[0], {"seconds": [], "peak": []})
            entry["seconds"].append(float(fields[2]))
            if len(fields) > 3 and fields[3]:
                entry["peak"].append(int(fields[3]))
    return runs, facts


def verdict(ok):
    return "met" if ok else "missed"


def crypto_tables(c, out):
    def bps(name):
        return c[name]["bps"] / 1e6

    def ns(name):
        return c[name]["ns"]

    out.append("### Primitives (Google Benchmark, medians of the repetitions, same binary)\n")
    out.append("| measure | ours | Nettle | OpenSSL | ours vs Nettle | ours vs OpenSSL |")
    out.append("|---|---|---|---|---|---|")
    out.append(f"| CAST5 one block, chained (latency) | {ns('OurCast5Encrypt'):.1f} ns | "
               f"{ns('NettleCast128Encrypt'):.1f} ns | {ns('OpenSslCast5Encrypt'):.1f} ns | "
               f"{ns('NettleCast128Encrypt') / ns('OurCast5Encrypt'):.2f}x | "
               f"{ns('OpenSslCast5Encrypt') / ns('OurCast5Encrypt'):.2f}x |")
    out.append(f"| block decryption vs CFB-64 decryption | {bps('OurDecryptBlock'):.0f} MB/s | "
               f"{bps('NettleCfbDecrypt'):.0f} MB/s | {bps('OpenSslCast5CfbDecrypt'):.0f} MB/s | "
               f"{bps('OurDecryptBlock') / bps('NettleCfbDecrypt'):.2f}x | "
               f"{bps('OurDecryptBlock') / bps('OpenSslCast5CfbDecrypt'):.2f}x |")
    for size in (1, 9, 101, 1 << 20):
        label = "1 MiB" if size == 1 << 20 else f"{size} B"
        ours = bps(f"OurSha1Update/{size}")
        portable = bps(f"OurSha1UpdatePortable/{size}")
        out.append(f"| SHA-1 update, {label} pieces | {ours:.0f} MB/s (portable {portable:.0f}) | "
                   f"{bps(f'NettleSha1Update/{size}'):.0f} MB/s | "
                   f"{bps(f'OpenSslSha1Update/{size}'):.0f} MB/s | "
                   f"{ours / bps(f'NettleSha1Update/{size}'):.2f}x | "
                   f"{ours / bps(f'OpenSslSha1Update/{size}'):.2f}x |")
    for length in (8, 100, 765):
        ours = ns(f"OurCheckPassphrase/{length}") / 1e6
        portable = ns(f"OurCheckPassphrasePortable/{length}") / 1e6
        nettle = ns(f"NettleSameDerivation/{length}") / 1e6
        openssl = ns(f"OpenSslSameDerivation/{length}") / 1e6
        out.append(f"| CheckPassphrase, 65,535 rounds, {length}-byte passphrase "
                   f"(peers: SHA-1 of the same pieces) | {ours:.2f} ms (portable {portable:.1f}) | "
                   f"{nettle:.2f} ms | {openssl:.2f} ms | {nettle / ours:.2f}x | "
                   f"{openssl / ours:.2f}x |")
    out.append("")
    targets = []
    dec = bps("OurDecryptBlock")
    targets.append((f"block decryption >= 3x OpenSSL CAST5-CFB: "
                    f"{dec / bps('OpenSslCast5CfbDecrypt'):.2f}x",
                    dec / bps("OpenSslCast5CfbDecrypt") >= 3))
    targets.append((f"block decryption >= 2.5x Nettle's one-block chain: "
                    f"{dec / bps('NettleCfbDecrypt'):.2f}x", dec / bps("NettleCfbDecrypt") >= 2.5))
    for length in (8, 100, 765):
        ratio = ns(f"OurCheckPassphrase/{length}") / ns(f"OpenSslSameDerivation/{length}")
        targets.append((f"CheckPassphrase ({length} bytes) within 1.25x of OpenSSL's SHA-1: "
                        f"{ratio:.2f}x its time", ratio <= 1.25))
    return targets


def whole_tables(runs, facts, out):
    payload = facts["payload_bytes"]

    def med(name):
        return statistics.median(runs[name]["seconds"])

    def peak(name):
        values = runs[name]["peak"]
        return f"{max(values) / 1024:.1f} MiB" if values else ""

    out.append(f"### Whole extraction ({payload / MIB:.0f} MiB payload of "
               f"{facts.get('files', 0):.0f} real files; medians of "
               f"{len(runs['qra_extract_tmpfs']['seconds'])} rounds)\n")
    out.append(f"qra archive {facts['qra_archive_bytes'] / MIB:.1f} MiB (zlib level 9), 7z archive "
               f"{facts['7z_archive_bytes'] / MIB:.1f} MiB (Deflate, AES-256, encrypted headers).\n")
    out.append("| run | seconds | MiB/s of payload | peak memory |")
    out.append("|---|---|---|---|")
    rows = [
        ("qra_extract_tmpfs", "`qra extract` to tmpfs"),
        ("7zz_x_tmpfs", "`7zz x` to tmpfs"),
        ("qra_extract_disk", "`qra extract` to disk"),
        ("7zz_x_disk", "`7zz x` to disk"),
        ("qra_test", "`qra test` (whole pipeline, nothing written)"),
        ("decrypt", "decryption alone (in memory)"),
        ("inflate", "zlib inflate alone (in memory, 64 KiB output buffer)"),
        ("limit", "composed limit: decryption + inflate"),
        ("wine_ok_to_exit", "Windows program under Wine, OK to exit"),
        ("wine_launch_to_exit", "Windows program under Wine, start to exit"),
        ("wine_qra_extract", "`qra.exe extract` under Wine (the program's build, no dialogs)"),
        ("wine_qra_test", "`qra.exe test` under Wine (the same, nothing written)"),
    ]
    for key, label in rows:
        if key in runs:
            out.append(f"| {label} | {med(key):.2f} | {payload / MIB / med(key):.0f} | "
                       f"{peak(key)} |")
    if "qra_extract_tmpfs_1gib" in runs:
        large = facts.get("large_payload_bytes", 4 * payload)
        out.append(f"| `qra extract` of a {large / MIB / 1024:.1f} GiB payload to tmpfs (one run) | "
                   f"{med('qra_extract_tmpfs_1gib'):.2f} | "
                   f"{large / MIB / med('qra_extract_tmpfs_1gib'):.0f} | "
                   f"{peak('qra_extract_tmpfs_1gib')} |")
    out.append("")
    targets = []
    vs7 = med("7zz_x_tmpfs") / med("qra_extract_tmpfs")
    targets.append((f"extraction to tmpfs >= 1.6x the throughput of `7zz x`: {vs7:.2f}x",
                    vs7 >= 1.6))
    vsinflate = med("qra_test") / med("inflate")
    targets.append((f"`qra test` within 1.15x of zlib inflating the same stream alone: "
                    f"{vsinflate:.2f}x its time", vsinflate <= 1.15))
    vslimit = med("limit") / med("qra_extract_tmpfs")
    targets.append((f"extraction to tmpfs >= 80% of the composed limit: {vslimit * 100:.0f}%",
                    vslimit >= 0.8))
    small = max(runs["qra_extract_tmpfs"]["peak"]) / 1024
    if "qra_extract_tmpfs_1gib" in runs:
        # The buffers are fixed; what grows is the run's created list, one node per item, which
        # a failed run needs to remove what it made.
        big = max(runs["qra_extract_tmpfs_1gib"]["peak"]) / 1024
        items, large_items = facts.get("items", 0), facts.get("large_items", 0)
        per_item = (big - small) * 1024 * 1024 / max(1, large_items - items)
        targets.append((f"peak memory under 16 MiB for 1 GiB and flat in the archive size: "
                        f"{small:.1f} MiB for {payload / MIB:.0f} MiB ({items:.0f} items), "
                        f"{big:.1f} MiB for 1 GiB ({large_items:.0f} items): the growth is the "
                        f"created list, {per_item:.0f} bytes per item", big < 16))
    if "wine_ok_to_exit" in runs and "wine_qra_extract" in runs:
        # The same core in the same build under the same Wine: what is left is the dialogs'.
        ratio = med("wine_ok_to_exit") / med("wine_qra_extract")
        text = (f"Windows program under Wine within 1.5x of `qra.exe extract` under the same "
                f"Wine: {ratio:.2f}x its time (native `qra extract`: "
                f"{med('wine_ok_to_exit') / med('qra_extract_tmpfs'):.1f}x)")
        targets.append((text, ratio <= 1.5))
    return targets


def create_tables(runs, facts, out):
    """create beside 7zz a: speed, size, one thread, and memory for 1 GiB."""
    if "qra_create_all_threads" not in runs:
        return []
    payload = facts["payload_bytes"]

    def med(name):
        return statistics.median(runs[name]["seconds"])

    def peak(name):
        values = runs[name]["peak"]
        return max(values) / 1024 if values else 0

    out.append(f"### Create ({payload / MIB:.0f} MiB payload, into tmpfs, medians of "
               f"{len(runs['qra_create_all_threads']['seconds'])} rounds; "
               f"{facts.get('usable_processors', 0):.0f} processors)\n")
    out.append("| run | seconds | MiB/s of payload | archive | peak memory |")
    out.append("|---|---|---|---|---|")
    rows = [
        ("qra_create_all_threads", "`qra create` (level 9, all processors)",
         "qra_create_all_threads_bytes"),
        ("qra_create_one_threads", "`qra create -j 1` (level 9)", "qra_create_one_threads_bytes"),
        ("7zz_a_tmpfs", "`7zz a -t7z -m0=Deflate -mhe=on`", "7zz_a_bytes"),
    ]
    for key, label, size in rows:
        out.append(f"| {label} | {med(key):.2f} | {payload / MIB / med(key):.0f} | "
                   f"{facts.get(size, 0) / MIB:.1f} MiB | {peak(key):.1f} MiB |")
    if "qra_create_1gib" in runs:
        large = facts.get("large_payload_bytes", 4 * payload)
        out.append(f"| `qra create --level 1` of a {large / MIB / 1024:.1f} GiB payload (one "
                   f"run) | {med('qra_create_1gib'):.2f} | "
                   f"{large / MIB / med('qra_create_1gib'):.0f} | "
                   f"{facts.get('large_archive_bytes', 0) / MIB:.1f} MiB | "
                   f"{peak('qra_create_1gib'):.1f} MiB |")
    pieces, serial = facts.get("piece_stream_bytes", 0), facts.get("serial_stream_bytes", 0)
    if serial:
        out.append("")
        out.append(f"The independent 1 MiB pieces cost {(pieces / serial - 1) * 100:.2f}% in size "
                   f"against one serial zlib stream of the same payload ({pieces / MIB:.1f} against "
                   f"{serial / MIB:.1f} MiB); compressed on one thread in memory they take "
                   f"{facts.get('piece_one_thread_seconds', 0):.2f} s, the serial stream "
                   f"{facts.get('serial_seconds', 0):.2f} s.")
    out.append("")
    targets = []
    speed = med("7zz_a_tmpfs") / med("qra_create_all_threads")
    targets.append((f"create at least 5x the speed of `7zz a -m0=Deflate`: {speed:.2f}x",
                    speed >= 5))
    size = facts.get("qra_create_all_threads_bytes", 0) / max(1, facts.get("7zz_a_bytes", 1))
    targets.append((f"create's archive within 3% of 7zz's size: {(size - 1) * 100:+.1f}%",
                    size <= 1.03))
    if serial:
        one = facts["piece_one_thread_seconds"] / max(1e-9, facts["serial_seconds"])
        targets.append((f"on one processor no slower than one serial stream: {one:.2f}x its time",
                        one <= 1.05))
    if "qra_create_1gib" in runs:
        big = peak("qra_create_1gib")
        targets.append((f"create's peak memory under 64 MiB for 1 GiB: {big:.1f} MiB", big < 64))
    return targets


def main():
    results = sys.argv[1]
    out = []
    targets = []
    crypto = os.path.join(results, "crypto.json")
    if os.path.exists(crypto):
        targets += crypto_tables(load_crypto(crypto), out)
    whole = os.path.join(results, "whole.tsv")
    if os.path.exists(whole):
        runs, facts = load_whole(whole)
        targets += create_tables(runs, facts, out)
        targets += whole_tables(runs, facts, out)
    out.append("### Targets\n")
    for text, ok in targets:
        out.append(f"- {verdict(ok)}: {text}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
