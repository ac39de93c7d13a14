#!/usr/bin/env python3
"""A scripted answering Fido mailer for the tests: it talks on its standard
input and output (one end of a socket pair or a pty), plays the called node
of a YooHoo or EMSI session with the misbehaviours a test asks for, then
runs the WaZOO batches with lrzsz (rz, then sz) and writes what it saw to a
report file (one "key value" line each).

  fido_peer.py MODE REPORT [options] [FILE...]

MODE is "yoohoo" or "emsi". FILEs (one at least) are sent in the peer's
batch; received
files land in the current directory. Options:
  --address A        our address in the hello / EMSI data (2:5020/999)
  --password P       the password we send back (secret)
  --compat C         EMSI compatibility codes (ZMO,ZAP)
  --nak-hello        answer the caller's first hello with "?"
  --nak-first        answer the caller's first EMSI_DAT with EMSI_NAK
  --req-repeats N    send EMSI_REQ N times before acknowledging
  --ack-data-one-line  send the acknowledgement and our EMSI_DAT on one line
  --bad-crc-first    send our first EMSI_DAT with a wrong CRC
  --banner           text before the asterisks of our first EMSI_DAT line
  --no-transfer      end after the handshake
Every wait is bounded; the whole run ends after 40 seconds at most.
"""

import binascii
import os
import select
import signal
import struct
import subprocess
import sys
import time

IN, OUT = 0, 1
buf = bytearray()
report = {}


def crc16(data):
    return binascii.crc_hqx(bytes(data), 0)


def send(data):
    if isinstance(data, str):
        data = data.encode("latin-1")
    while data:
        n = os.write(OUT, data)
        data = data[n:]


def fill(timeout):
    r, _, _ = select.select([IN], [], [], timeout)
    if not r:
        return False
    d = os.read(IN, 65536)
    if not d:
        raise SystemExit("line closed")
    buf.extend(d)
    return True


def getbyte(timeout=10.0):
    end = time.time() + timeout
    while not buf:
        if not fill(max(0.0, end - time.time())) and time.time() >= end:
            return None
    b = buf[0]
    del buf[0]
    return b


def readline(timeout=10.0):
    """One line up to CR or LF (control bytes dropped); None on time-out."""
    end = time.time() + timeout
    line = bytearray()
    while True:
        b = getbyte(max(0.0, end - time.time()))
        if b is None:
            return None
        if b in (13, 10):
            if line:
                return line.decode("latin-1")
            continue
        if b >= 32:
            line.append(b)


def waitfor(pred, timeout=10.0):
    end = time.time() + timeout
    while time.time() < end:
        b = getbyte(max(0.0, end - time.time()))
        if b is None:
            return None
        if pred(b):
            return b
    return None


def parseaddr(a):
    z, rest = a.split(":")
    n, rest = rest.split("/")
    if "." in rest:
        f, p = rest.split(".")
    else:
        f, p = rest, "0"
    return int(z), int(n), int(f), int(p)


def hello(address, password):
    z, n, f, p = parseaddr(address)
    h = struct.pack(
        "<5H60s20s4H8s8sH12s",
        0x6F, 1, 0x1A, 2, 5,
        b"Scripted Node", b"Peer Sysop",
        z, n, f, p, password.encode()[:8], b"", 0x800C, b"")
    assert len(h) == 128
    return h


def yoohoo(opts):
    send(b"\r")
    if waitfor(lambda b: b == 0xF1, 35) is None:
        raise SystemExit("no YOOHOO")
    report["offer"] = "yoohoo"
    send(b"\x05")
    tries = 0
    while True:
        if waitfor(lambda b: b == 0x1F, 15) is None:
            raise SystemExit("no hello")
        while len(buf) < 130:
            if not fill(10):
                raise SystemExit("hello cut short")
        pkt, crc = bytes(buf[:128]), (buf[128] << 8) | buf[129]
        del buf[:130]
        tries += 1
        if crc != crc16(pkt):
            report["badcrc"] = report.get("badcrc", 0) + 1
            send(b"?")
            continue
        if opts["nak-hello"] and tries == 1:
            send(b"?")
            continue
        send(b"\x06")
        break
    f = struct.unpack("<5H60s20s4H8s8sH12s", pkt)
    report["hellotries"] = tries
    report["callername"] = f[5].split(b"\0")[0].decode("latin-1").replace(" ", "_")
    report["calleraddr"] = "%d:%d/%d.%d" % f[7:11]
    report["callerpassword"] = f[11].split(b"\0")[0].decode("latin-1")
    report["callercaps"] = "%04X" % f[13]
    time.sleep(0.3)
    send(b"\xF1")
    if waitfor(lambda b: b == 0x05, 10) is None:
        raise SystemExit("no ENQ for our hello")
    h = hello(opts["address"], opts["password"])
    c = crc16(h)
    send(b"\x1F" + h + bytes([c >> 8, c & 0xFF]))
    if waitfor(lambda b: b == 0x06, 10) is None:
        raise SystemExit("hello not acknowledged")


def emsidat(opts):
    data = ("{EMSI}{%s}{%s}{8N1}{%s}{1A}{ScriptPeer}{1.0}{}{IDENT}{[Scripted Node][][Peer Sysop]"
            "[-Unpublished-][9600][]}" % (opts["address"], opts["password"], opts["compat"]))
    body = "EMSI_DAT%04X%s" % (len(data), data)
    return body, "%04X" % crc16(body.encode("latin-1"))


def readdat(timeout):
    """The caller's next EMSI_DAT line: (body ok?, line); lines that are no
    packet are counted by their kind."""
    while True:
        line = readline(timeout)
        if line is None:
            return None, None
        p = line.find("**")
        line = line[p:] if p >= 0 else line
        if line.startswith("**EMSI_INQ"):
            report["inq"] = report.get("inq", 0) + 1
            continue
        if line.startswith("**EMSI_DAT"):
            n = int(line[10:14], 16)
            body = line[2:14 + n]
            crc = line[14 + n:18 + n]
            return crc == "%04X" % crc16(body.encode("latin-1")), line
        report.setdefault("other", []).append(line)


def emsi(opts):
    send("**EMSI_REQA77E\r")
    # The caller offers after our request: wait for its inquiry.
    end = time.time() + 35
    while time.time() < end:
        line = readline(end - time.time())
        if line and "EMSI_INQ" in line:
            break
    else:
        raise SystemExit("no EMSI_INQ")
    report["offer"] = "emsi"
    send("**EMSI_REQA77E\r")
    dats = 0
    while True:
        ok, line = readdat(10)
        if line is None:
            raise SystemExit("no EMSI_DAT")
        dats += 1
        if not ok:
            report["badcaller"] = report.get("badcaller", 0) + 1
            send("**EMSI_NAKEEC3\r")
            continue
        if opts["nak-first"] and dats == 1:
            send("**EMSI_NAKEEC3\r")
            continue
        break
    report["dats"] = dats
    fields = line[line.find("{"):]
    report["callerpassword"] = fields.split("}{")[2]
    report["calleraddr"] = fields.split("}{")[1]
    n = opts["req-repeats"]
    if n:
        before = report.get("inq", 0)
        for _ in range(n):
            send("**EMSI_REQA77E\r")
            time.sleep(0.2)
        # Our inquiries after the third request come back now.
        time.sleep(0.5)
        while fill(0.3):
            pass
        text = buf.decode("latin-1")
        del buf[:]
        report["inqafterreq"] = text.count("**EMSI_INQC816") + report.get("inq", 0) - before
    body, crc = emsidat(opts)
    banner = "Welcome " if opts["banner"] else ""
    if opts["bad-crc-first"]:
        send("**EMSI_ACKA490\r" + banner + "**" + body + "0000\r")
        line = readline(10)
        report["nakreceived"] = int(line is not None and "EMSI_NAK" in line)
        banner = ""
        send("**" + body + crc + "\r")
    elif opts["ack-data-one-line"]:
        send("**EMSI_ACKA490" + banner + "**" + body + crc + "\r")
    else:
        send("**EMSI_ACKA490\r**EMSI_ACKA490\r" + banner + "**" + body + crc + "\r")
    end = time.time() + 10
    while time.time() < end:
        line = readline(end - time.time())
        if line and "EMSI_ACK" in line:
            report["acked"] = 1
            break
    else:
        raise SystemExit("our EMSI_DAT not acknowledged")


def wazoo(files):
    r = subprocess.run(["rz", "-b", "-q"], stdin=IN, stdout=OUT, stderr=subprocess.DEVNULL, timeout=20)
    report["rz"] = r.returncode
    s = subprocess.run(["sz", "-b", "-q"] + files, stdin=IN, stdout=OUT, stderr=subprocess.DEVNULL,
                       timeout=20)
    report["sz"] = s.returncode


def main():
    args = sys.argv[1:]
    mode, reportfile = args[0], args[1]
    opts = {"address": "2:5020/999", "password": "secret", "compat": "ZMO,ZAP", "nak-hello": False,
            "nak-first": False, "req-repeats": 0, "ack-data-one-line": False, "bad-crc-first": False,
            "banner": False, "no-transfer": False}
    files = []
    i = 2
    while i < len(args):
        a = args[i]
        if a.startswith("--") and a[2:] in ("address", "password", "compat", "req-repeats"):
            v = args[i + 1]
            opts[a[2:]] = int(v) if a == "--req-repeats" else v
            i += 2
            continue
        if a.startswith("--"):
            opts[a[2:]] = True
        else:
            files.append(a)
        i += 1
    signal.alarm(40)
    try:
        if mode == "yoohoo":
            yoohoo(opts)
        else:
            emsi(opts)
        report["handshake"] = 1
        if not opts["no-transfer"]:
            wazoo(files)
    except SystemExit as e:
        report["error"] = str(e).replace(" ", "_")
    finally:
        with open(reportfile, "w") as f:
            for k, v in report.items():
                f.write("%s %s\n" % (k, v))


if __name__ == "__main__":
    main()
