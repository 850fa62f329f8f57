#!/usr/bin/env bash
# qra among signals and things swapped in: a closed pipe (SIGPIPE), the file size limit
# (SIGXFSZ), Ctrl-\ and Ctrl-C mid-run, a FIFO or a device put in place of the archive after the
# passphrase check, a call blocked on a full pipe. In each the output folder ends as it was
# before (a replaced file back, the same file), and qra ends as documented: exit 1 for a failed
# write, the signal itself for a cancel.
# Usage: qra_signals_test.sh QRA MAKE_STUB_IMAGE
set -u
qra=$(realpath "${1:?usage: qra_signals_test.sh QRA MAKE_STUB_IMAGE}")
make_stub=$(realpath "${2:?usage: qra_signals_test.sh QRA MAKE_STUB_IMAGE}")
source "$(dirname "$0")/check_steps.sh"
cd "$work"

# Every entry of a folder with its type, size, inode and bytes: equal before and after a run
# means the run left nothing and the user's files are their own (a moved file comes back with
# its inode).
snapshot() { (cd "$1" && find . -printf '%p %y %s %i\n' | sort && find . -type f -exec md5sum {} + | sort); }

mkdir -p many/sub bigtree/inner
for i in $(seq -w 1 40); do head -c 200000 /dev/urandom > "many/sub/f$i"; done
head -c 20000000 /dev/urandom > bigtree/inner/big.bin
printf 'signals and pipes\n' > pass && chmod 600 pass
"$make_stub" stub.exe
archive() { "$qra" create -q --stub stub.exe --level 0 --iterations 5 --passphrase-file pass "$@"; }
check "create many.qra.exe" archive -o many.qra.exe many
check "create big.qra.exe" archive -o big.qra.exe bigtree
check "create the pair big" archive -o pair --decoder bigtree
# Damaged near its end: the run writes most files before it finds out.
python3 -c "
d = bytearray(open('many.qra.exe', 'rb').read()); d[len(d) * 9 // 10] ^= 0x40
open('bad.qra.exe', 'wb').write(d)"
# The output folder with a file of the user's; with --overwrite, where the archive has one.
user_folder() {  # user_folder [--overwrite]
  rm -rf out && mkdir -p out/many/sub out/bigtree/inner && echo mine > out/keep.txt
  if [ -n "${1:-}" ]; then echo mine > out/many/sub/f07 && echo mine > out/bigtree/inner/big.bin; fi
  snapshot out > before.txt
}
unchanged() { snapshot out | diff before.txt - >/dev/null; }

# A closed pipe on stderr (`2>&1 | head -n1` once head has gone) or on stdout. The reader
# closes its end first, then hands qra its passphrase through a FIFO, so qra writes to a pipe
# that has no reader already: today's SIGPIPE at that write ended qra before its rollback.
rm -f pw.fifo && mkfifo pw.fifo
feed_passphrase() { timeout 30 sh -c 'cat pass > pw.fifo'; }  # ends even if qra never asks
for overwrite in "" --overwrite; do
  user_folder $overwrite
  "$qra" extract -C out $overwrite --passphrase-file pw.fifo bad.qra.exe 2>&1 |
    { exec 0<&-; feed_passphrase; }
  got=${PIPESTATUS[0]}
  check "damaged archive, stderr a closed pipe $overwrite: exit 1 (got $got)" test "$got" = 1
  check "damaged archive, stderr a closed pipe $overwrite: the output folder is as it was" unchanged
done
"$qra" list --passphrase-file pw.fifo many.qra.exe 2>stderr.txt | { exec 0<&-; feed_passphrase; }
got=${PIPESTATUS[0]}
check "list, stdout a closed pipe: exit 1 (got $got)" test "$got" = 1
check "list, stdout a closed pipe: the reason on stderr" grep -q 'cannot write to standard output: Broken pipe' stderr.txt

# A file size limit below the archive's large file: the write fails with EFBIG (today SIGXFSZ
# ended qra and left the cut file), the run says so and rolls back; create keeps no partial
# archive.
for overwrite in "" --overwrite; do
  user_folder $overwrite
  (ulimit -f 1000; exec "$qra" extract -C out $overwrite --passphrase-file pass big.qra.exe 2>stderr.txt)
  got=$?
  check "ulimit -f $overwrite: exit 1 (got $got)" test "$got" = 1
  check "ulimit -f $overwrite: the reason is given" grep -q 'File too large' stderr.txt
  check "ulimit -f $overwrite: the output folder is as it was" unchanged
done
rm -rf made && mkdir made
(ulimit -f 1000; cd made && exec "$qra" create -o big.qra.exe --stub ../stub.exe --level 0 --iterations 5 --passphrase-file ../pass ../bigtree 2>../stderr.txt)
got=$?
check "ulimit -f, create: exit 1 (got $got)" test "$got" = 1
empty_made() { [ -z "$(ls -A made)" ]; }
check "ulimit -f, create: no archive and no partial one" empty_made

# A signal once the run writes the large file (the user's file moved aside or the new file
# there): Ctrl-\ as Ctrl-C, a cancel with rollback, then qra ends by that signal.
signal_run() {  # signal_run SIGNAL FOLDER-TO-WATCH QRA-ARGUMENTS...: prints how qra ended
  work=$work python3 - "$@" <<'PY'
import os, resource, signal, subprocess, sys, time
name, watched, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
def reset():
    for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
        signal.signal(s, signal.SIG_DFL)
    if os.environ.get('ignored'):  # as nohup leaves it
        signal.signal(getattr(signal, name), signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT's core is not wanted here
entries = lambda: set(os.listdir(watched)) if os.path.isdir(watched) else set()
stderr = open(os.path.join(os.environ['work'], 'signal-stderr.txt'), 'w')
before = entries()
run = subprocess.Popen(arguments, stderr=stderr, preexec_fn=reset)
deadline = time.time() + 120
while entries() == before and run.poll() is None and time.time() < deadline:
    time.sleep(0.0005)
run.send_signal(getattr(signal, name))
try:
    code = run.wait(timeout=30)
except subprocess.TimeoutExpired:
    run.kill()
    code = 'hung'
print(code)
PY
}
for signal in SIGQUIT SIGINT; do
  number=$(python3 -c "import signal; print(int(signal.$signal))")
  user_folder --overwrite
  code=$(signal_run "$signal" out/bigtree/inner "$qra" extract -C out --overwrite --passphrase-file pass big.qra.exe)
  if [ "$code" = 0 ]; then
    echo "note: $signal came after the run had ended; not counted"
  else
    check "$signal mid-run: qra ends by the signal (got $code)" test "$code" = "-$number"
    check "$signal mid-run: says it cancelled" grep -q 'cancelled' signal-stderr.txt
    check "$signal mid-run: the output folder is as it was" unchanged
  fi
  rm -rf made && mkdir made
  code=$(cd made && signal_run "$signal" . "$qra" create -o big.qra.exe --stub ../stub.exe --level 0 --iterations 5 --passphrase-file ../pass ../bigtree)
  if [ "$code" = 0 ]; then
    echo "note: $signal came after create had ended; not counted"
  else
    check "$signal during create: qra ends by the signal (got $code)" test "$code" = "-$number"
    check "$signal during create: no archive and no partial one" empty_made
  fi
done

# A signal ignored when qra started stays ignored: the run goes on to its end.
user_folder --overwrite
code=$(ignored=1 signal_run SIGQUIT out/bigtree/inner "$qra" extract -C out --overwrite --passphrase-file pass big.qra.exe)
check "SIGQUIT ignored from the start: the run ends well (got $code)" test "$code" = 0
check "SIGQUIT ignored from the start: the file is extracted" cmp -s bigtree/inner/big.bin out/bigtree/inner/big.bin

# A FIFO or a device put in place of the archive (or of a decoder's data file) after qra found
# it and while it reads the passphrase, from a FIFO: the helper's open of that FIFO returns
# once qra waits for the passphrase, so the swap always falls between the two. Today's qra
# waited on the FIFO for ever; a device was read as data.
swap_run() {  # swap_run ARCHIVE FILE-TO-SWAP fifo|device: prints qra's exit status
  rm -f pw.fifo && mkfifo pw.fifo
  (exec 3>pw.fifo
   mv "$2" "$2.kept"
   if [ "$3" = fifo ]; then mkfifo "$2"; else ln -s /dev/zero "$2"; fi
   cat pass >&3) &
  local helper=$!
  timeout -k 5 20 "$qra" extract -C out --overwrite --passphrase-file pw.fifo "$1" 2>stderr.txt
  echo $?
  kill "$helper" 2>/dev/null; wait "$helper" 2>/dev/null
  rm -f "$2" && mv "$2.kept" "$2"
}
while IFS='|' read -r archive swapped kind message; do
  user_folder --overwrite
  got=$(swap_run "$archive" "$swapped" "$kind")
  check "$kind for $swapped: refused at once, exit 1 (got $got)" test "$got" = 1
  check "$kind for $swapped: \"$message\"" grep -qF "$message" stderr.txt
  check "$kind for $swapped: the output folder is as it was" unchanged
done <<TABLE
big.qra.exe|big.qra.exe|fifo|'big.qra.exe' is a FIFO, not an archive file
big.qra.exe|big.qra.exe|device|'big.qra.exe' is a device, not an archive file
pair.decoder.qra.exe|pair.qra.exe|fifo|'pair.qra.exe' is a FIFO, not an archive file
pair.decoder.qra.exe|pair.qra.exe|device|'pair.qra.exe' is a device, not an archive file
TABLE

# A call that waits is interrupted by Ctrl-C, not made again: list blocked on a full pipe that
# nobody reads ends by SIGINT at once (it used to wait for ever, the signal only noted).
mkdir -p names/a-folder-with-a-long-enough-name
for i in $(seq -w 1 3000); do : > "names/a-folder-with-a-long-enough-name/an-empty-file-$i"; done
check "create names.qra.exe" archive -o names.qra.exe names
code=$(python3 - "$qra" <<'PY'
import fcntl, os, signal, subprocess, sys, termios, time, array
qra = sys.argv[1]
read_end, write_end = os.pipe()
run = subprocess.Popen([qra, 'list', '--passphrase-file', 'pass', 'names.qra.exe'], stdout=write_end,
                       stderr=subprocess.DEVNULL,
                       preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
os.close(write_end)
capacity = fcntl.fcntl(read_end, 1032)  # F_GETPIPE_SZ
def waiting():
    count = array.array('i', [0])
    fcntl.ioctl(read_end, termios.FIONREAD, count)
    return count[0]
deadline = time.time() + 60
while waiting() < capacity and run.poll() is None and time.time() < deadline:
    time.sleep(0.001)
time.sleep(0.2)  # the pipe is full: qra's next write waits
run.send_signal(signal.SIGINT)
try:
    print(run.wait(timeout=20))
except subprocess.TimeoutExpired:
    run.kill()
    print('hung')
PY
)
check "list blocked on a full pipe ends by SIGINT (got $code)" test "$code" = -2

finish
