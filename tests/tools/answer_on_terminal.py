#!/usr/bin/env python3
"""Runs a command on a pseudo-terminal (its standard input, output and error) and types one
answer after each question it asks: a prompt ending in "[r]ename: " or "new name: ".
Usage: answer_on_terminal.py ANSWERS COMMAND...   (ANSWERS: the lines to type, '|' between)
Prints everything the command wrote and exits with its status."""
import os
import pty
import select
import sys

QUESTIONS = (b"[r]ename: ", b"new name: ")


def main():
    answers = [a for a in sys.argv[1].split("|")] if sys.argv[1] else []
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[2], sys.argv[2:])
    seen = b""
    asked = 0
    while True:
        ready, _, _ = select.select([terminal], [], [], 30)
        if not ready:
            sys.stdout.write("answer_on_terminal: no output for 30 s\n")
            os.kill(pid, 9)
            break
        try:
            chunk = os.read(terminal, 4096)
        except OSError:  # the command closed the terminal: it has ended
            break
        if not chunk:
            break
        seen += chunk
        waiting = sum(seen.count(q) for q in QUESTIONS)
        while asked < waiting:
            answer = answers[asked] if asked < len(answers) else None
            asked += 1
            if answer is None:
                os.write(terminal, b"\x04")  # end of input
            else:
                os.write(terminal, answer.encode() + b"\n")
    _, status = os.waitpid(pid, 0)
    sys.stdout.write(seen.decode("utf-8", "replace").replace("\r\n", "\n"))
    sys.exit(os.waitstatus_to_exitcode(status))


main()
