#!/usr/bin/env bash
# A killed extraction loses nothing: qra extract is killed (SIGKILL) at moments spread over its
# run into a folder of the user's files, some at the archive's names and some not, with and
# without --overwrite. Right after each kill every byte of the user's files is still in the
# folder; the next run, or `qra recover`, gives the folder back exactly as it was, and a run with
# --overwrite then leaves exactly the tree an uninterrupted one leaves. Also: two runs at once,
# a damaged journal, a file of the journal's name that is no journal, and (with strace) the
# order of flushes and deletions of a successful --overwrite run.
# Usage: qra_journal_test.sh QRA MAKE_STUB_IMAGE
set -u
qra=$(realpath "${1:?usage: qra_journal_test.sh QRA MAKE_STUB_IMAGE}")
make_stub=$(realpath "${2:?usage: qra_journal_test.sh QRA MAKE_STUB_IMAGE}")
source "$(dirname "$0")/check_steps.sh"
cd "$work"

# Big files, for moments inside a file's writing, and many small ones, for moments between.
mkdir -p tree/big tree/small/a tree/small/b
for i in 1 2 3 4; do head -c 6000000 /dev/urandom > tree/big/part$i.bin; done
for i in $(seq 1 200); do echo "small $i" > tree/small/a/f$i.txt; echo "other $i" > tree/small/b/g$i.txt; done
printf 'pass phrase\n' > pass && chmod 600 pass
"$make_stub" stub.exe
check "create" "$qra" create -o a.qra.exe --stub stub.exe --iterations 5 --level 1 --passphrase-file pass tree

# The user's folder: files at the archive's names (one of them a big one), files of its own.
mkdir -p mine/tree/big mine/tree/small/b
printf 'MY PRECIOUS WORK\n' > mine/tree/big/part2.bin
head -c 100000 /dev/urandom > mine/tree/small/a-file-of-mine.bin
echo 'my notes' > mine/notes.txt
echo 'my g7' > mine/tree/small/b/g7.txt
cp -a mine reference
check "an uninterrupted --overwrite run" "$qra" extract -q -C reference --overwrite --passphrase-file pass a.qra.exe

snapshot() {  # every entry of a folder: kind, path, and for a file its size and digest
  (cd "$1" && find . -mindepth 1 \( -type d -printf 'd %p\n' \) -o \( -type f -printf 'f %p %s ' -exec sh -c 'sha256sum < "$1" | cut -c1-64' _ {} \; \) -o -printf '? %p\n' | sort)
}
snapshot mine > mine.snapshot
snapshot reference > reference.snapshot

kill_rounds() {  # kill_rounds OVERWRITE(0/1): prints a FAILED line per fault, then "landed N"
  python3 - "$qra" "$1" <<'PY'
import hashlib, os, shutil, signal, subprocess, sys, time
qra, overwrite = sys.argv[1], sys.argv[2] == "1"
def digests(folder):
    found = set()
    for top, dirs, files in os.walk(folder):
        for name in files:
            found.add(hashlib.sha256(open(os.path.join(top, name), "rb").read()).hexdigest())
    return found
def snapshot(folder):
    return subprocess.run(["bash", "-c", "source /dev/stdin; snapshot " + folder],
                          input=os.environ["SNAPSHOT_FUNCTION"], capture_output=True,
                          text=True).stdout
mine_bytes = digests("mine")
mine_tree, reference_tree = open("mine.snapshot").read(), open("reference.snapshot").read()
extract = [qra, "extract", "-q", "-C", "out", "--passphrase-file", "pass", "a.qra.exe"]
arguments = extract + (["--overwrite"] if overwrite else [])
# How long one run takes, so that the kills spread over it.
shutil.rmtree("out", ignore_errors=True); shutil.copytree("mine", "out", symlinks=True)
start = time.time(); subprocess.run(arguments, stderr=subprocess.DEVNULL); length = time.time() - start
rounds, landed, failures = 24, 0, 0
def fault(text):
    global failures
    failures += 1
    print("FAILED: " + text)
for k in range(rounds):
    shutil.rmtree("out", ignore_errors=True); shutil.copytree("mine", "out", symlinks=True)
    run = subprocess.Popen(arguments, stderr=subprocess.DEVNULL)
    time.sleep(length * (k + 0.5) / rounds)
    if run.poll() is not None:
        continue
    run.send_signal(signal.SIGKILL); run.wait(); landed += 1
    moment = "kill %d (overwrite %s, after %.0f ms)" % (k, overwrite, 1000 * length * (k + 0.5) / rounds)
    missing = mine_bytes - digests("out")
    # The next run puts the folder back first: recover, or an extract that then stops at the
    # first existing file (without --overwrite).
    repair = [qra, "recover", "out"] if k % 2 == 0 else extract
    repaired = subprocess.run(repair, capture_output=True, text=True)
    after = snapshot("out")
    if overwrite and ("complete now" in repaired.stderr or after == reference_tree):
        # Killed once it had succeeded, as it let the replaced files go: it is finished.
        if after != reference_tree:
            fault(moment + ": a run killed after success is not completed")
        continue
    if missing:
        fault(moment + ": %d of the user's files are nowhere in the folder" % len(missing))
    if after != mine_tree:
        fault(moment + ": after %s the folder is not as before:\n%s" % (repair[1], repaired.stderr))
        continue
    if k % 3 == 0:
        subprocess.run(arguments[:] + ([] if overwrite else ["--overwrite"]), stderr=subprocess.DEVNULL)
        if snapshot("out") != reference_tree:
            fault(moment + ": an --overwrite run after the repair leaves another tree")
print("landed %d" % landed)
sys.exit(1 if failures else 0)
PY
}
export SNAPSHOT_FUNCTION="$(declare -f snapshot)"
for overwrite in 0 1; do
  kill_rounds $overwrite > rounds.txt
  check "kills (overwrite $overwrite): nothing lost, the folder put back" test $? = 0
  grep FAILED rounds.txt | head -5
  grep landed rounds.txt
  landed=$(sed -n 's/^landed //p' rounds.txt)
  check "kills (overwrite $overwrite): most kills landed during the run ($landed)" test "${landed:-0}" -ge 12
done

# Two runs into one folder at once: the second is refused, as is recover; the first goes on.
rm -rf out && cp -a mine out
python3 - "$qra" > concurrent.txt <<'PY'
import os, subprocess, sys, time
qra = sys.argv[1]
base = [qra, "extract", "-q", "-C", "out", "--overwrite", "--passphrase-file", "pass", "a.qra.exe"]
first = subprocess.Popen(base, stderr=subprocess.DEVNULL)
while not os.path.exists("out/~ZEMqra.jnl") and first.poll() is None:
    time.sleep(0.0005)
second = subprocess.run(base, capture_output=True, text=True)
recover = subprocess.run([qra, "recover", "out"], capture_output=True, text=True)
alive = first.poll() is None
print("second", second.returncode, "another run" in second.stderr)
print("recover", recover.returncode, "another run" in recover.stderr)
print("first", first.wait(), alive)
PY
if grep -q "first 0 True" concurrent.txt; then
  check "concurrent: the second run is refused with a message" grep -q "second 1 True" concurrent.txt
  check "concurrent: recover is refused while a run goes on" grep -q "recover 1 True" concurrent.txt
  snapshot out > out.snapshot
  check "concurrent: the first run's tree is whole" cmp -s out.snapshot reference.snapshot
else
  echo "note: the first run ended before the second began; not counted"; cat concurrent.txt
fi

# A journal left by a kill: wait until the user's big file has been moved aside, then kill.
kill_when_aside() {
  rm -rf out && cp -a mine out
  python3 - "$qra" <<'PY'
import os, signal, subprocess, sys, time
qra = sys.argv[1]
run = subprocess.Popen([qra, "extract", "-q", "-C", "out", "--overwrite", "--passphrase-file", "pass", "a.qra.exe"])
while not os.path.exists("out/tree/big/part3.bin") and run.poll() is None:
    time.sleep(0.0002)
run.send_signal(signal.SIGKILL); run.wait()
PY
}
kill_when_aside
if [ -f out/~ZEMqra.jnl ]; then
  # Its header damaged: no journal qra reads; left as it is, and nothing is extracted.
  cp out/~ZEMqra.jnl journal.copy
  printf 'X' | dd of=out/~ZEMqra.jnl bs=1 seek=0 conv=notrunc status=none
  cp out/~ZEMqra.jnl damaged.copy
  "$qra" recover out 2> stderr.txt
  check "damaged header: recover refuses" test $? = 1
  check "damaged header: says it was left alone" grep -q "left alone" stderr.txt
  check "damaged header: the file is untouched" cmp -s out/~ZEMqra.jnl damaged.copy
  "$qra" extract -q -C out --overwrite --passphrase-file pass a.qra.exe 2> stderr.txt
  check "damaged header: extract refuses" test $? = 1
  check "damaged header: extract leaves it too" cmp -s out/~ZEMqra.jnl damaged.copy
  # Cut short in its last record: rolled back as far as it reads.
  head -c $(( $(stat -c %s journal.copy) - 1 )) journal.copy > out/~ZEMqra.jnl
  "$qra" recover out 2> stderr.txt
  check "cut short: recover settles it" test $? = 0
  check "cut short: says so" grep -q "were removed and your files put back" stderr.txt
  check "cut short: the journal is gone" test ! -e out/~ZEMqra.jnl
  check "cut short: what the readable records made is gone" test ! -e out/tree/big/part1.bin
  check "cut short: the user's big file is somewhere" bash -c "grep -rlq 'MY PRECIOUS WORK' out"
else
  echo "FAILED: no journal after a kill"; failures=$((failures + 1))
fi

# A file of the journal's name that is none: a file of the user's, a folder, a link.
for kind in file folder link; do
  rm -rf out && cp -a mine out
  case $kind in
    file) echo 'my own notes' > out/~ZEMqra.jnl ;;
    folder) mkdir out/~ZEMqra.jnl ;;
    link) ln -s notes.txt out/~ZEMqra.jnl ;;
  esac
  snapshot out > before.snapshot
  "$qra" extract -q -C out --overwrite --passphrase-file pass a.qra.exe 2> stderr.txt
  check "foreign $kind: extract refuses" test $? = 1
  check "foreign $kind: says it was left alone" grep -q "left alone" stderr.txt
  "$qra" recover out 2> /dev/null
  check "foreign $kind: recover refuses" test $? = 1
  snapshot out > after.snapshot
  check "foreign $kind: the folder is untouched" cmp -s before.snapshot after.snapshot
done

# A successful --overwrite run puts each replacing file on the disk before the user's copy goes.
if command -v strace > /dev/null; then
  rm -rf out && cp -a mine out
  # (A leak check cannot run under a tracer: the sanitizer build's is left out here.)
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -f -y -o trace.txt -e trace=fsync,fdatasync,renameat,renameat2,unlinkat \
    "$qra" extract -q -C out --overwrite --passphrase-file pass a.qra.exe
  check "traced: the run succeeded" test $? = 0
  python3 - > order.txt <<'PY'
import re
aside = {}      # the copy's path: the path of the file put in its place
flushed = set()
faults, pairs = [], 0
journal_flushed = False  # since the last move aside
for line in open("trace.txt"):
    if re.search(r'fsync\(\d+<[^>]*~ZEMqra\.jnl>\)\s+= 0', line):
        journal_flushed = True
    m = re.search(r'renameat2?\(\d+<([^>]*)>, "([^"]+)", \d+<([^>]*)>, "(~ZEMqra\d+\.tmp)"', line)
    if m:
        aside[m.group(3) + "/" + m.group(4)] = m.group(1) + "/" + m.group(2)
        if not journal_flushed:
            faults.append("%s moved aside before its record was on the disk" % m.group(2))
        journal_flushed = False
    m = re.search(r'f(?:data)?sync\(\d+<([^>]*)>\)\s+= 0', line)
    if m:
        flushed.add(m.group(1))
    m = re.search(r'unlinkat\(\d+<([^>]*)>, "(~ZEMqra\d+\.tmp)"', line)
    if m:
        pairs += 1
        replacing = aside.get(m.group(1) + "/" + m.group(2))
        if replacing not in flushed:
            faults.append("%s deleted before %s was flushed" % (m.group(2), replacing))
print("pairs", pairs)
for fault in faults:
    print("FAILED:", fault)
PY
  check "traced: both replaced files' copies were deleted" grep -qx "pairs 2" order.txt
  check "traced: each move aside journaled on the disk first, each replacing file flushed before its copy went" bash -c "! grep -q FAILED order.txt"
  grep FAILED order.txt
else
  echo "note: no strace; the order of flushes is not traced"
fi

finish
