#!/usr/bin/env python3
# A scripted line server for the tests of the TCP mail clients: it listens on
# a free loopback port (printed on standard output), takes one client and
# plays the script given as the first argument, one step per line:
#   < TEXT     send TEXT and CR LF
#   > PREFIX   read a line; it must begin with PREFIX
#   .          read lines up to a line "." (the text of SMTP DATA)
#   close      close the connection
#   flood N TEXT    send TEXT and CR LF again and again, N bytes at most
#                   (or until the client goes)
#   trickle S TEXT  send TEXT and CR LF every tenth of a second, for S
#                   seconds at most (or until the client goes)
#   quit TEXT  the answer to a QUIT after the script (default "221 bye")
# Every line received is appended to the transcript file (second argument)
# as it came, without CR LF. A line that does not match the script is
# written as "!! unexpected: LINE" and ends the conversation. After the last
# step (or a mismatch), lines are still recorded until the client closes,
# and a QUIT is answered. Every wait is
# bounded (10 seconds), so a stuck test never leaves the server behind.
import socket
import sys
import time

script = open(sys.argv[1], encoding="latin-1").read().split("\n")
transcript = open(sys.argv[2], "w", encoding="latin-1")

srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.bind(("127.0.0.1", 0))
srv.listen(1)
srv.settimeout(10)
print(srv.getsockname()[1], flush=True)
try:
    conn, _ = srv.accept()
except OSError:  # no client came: nothing to record
    transcript.close()
    sys.exit(0)
conn.settimeout(10)
reader = conn.makefile("rb")


def readline():
    raw = reader.readline()
    if not raw:
        return None
    line = raw.decode("latin-1").rstrip("\r\n")
    transcript.write(line + "\n")
    transcript.flush()
    return line


quit = "221 bye"
for step in script:
    if step.startswith("quit "):
        quit = step[5:]


def main():
    for step in script:
        if not step or step.startswith("quit "):
            continue
        if step.startswith("< "):
            conn.sendall(step[2:].encode("latin-1") + b"\r\n")
        elif step.startswith(">"):
            line = readline()
            if line is None or not line.startswith(step[2:]):
                transcript.write("!! unexpected: %s\n" % line)
                break
        elif step == ".":
            while True:
                line = readline()
                if line is None or line == ".":
                    break
        elif step == "close":
            return
        elif step.startswith("flood "):
            _, n, text = step.split(" ", 2)
            line = text.encode("latin-1") + b"\r\n"
            chunk = line * max(1, 65536 // len(line))
            left = int(n)
            try:
                while left > 0:
                    conn.sendall(chunk[:left])
                    left -= len(chunk)
            except OSError:
                return
        elif step.startswith("trickle "):
            _, secs, text = step.split(" ", 2)
            until = time.monotonic() + float(secs)
            try:
                while time.monotonic() < until:
                    conn.sendall(text.encode("latin-1") + b"\r\n")
                    time.sleep(0.1)
            except OSError:
                return
    try:
        while True:
            line = readline()
            if line is None:
                break
            if line.startswith("QUIT"):
                conn.sendall(quit.encode("latin-1") + b"\r\n")
    except OSError:
        pass


try:
    main()
except OSError as e:
    transcript.write("!! %s\n" % e)
transcript.close()
try:
    conn.shutdown(socket.SHUT_RDWR)
except OSError:
    pass
conn.close()
