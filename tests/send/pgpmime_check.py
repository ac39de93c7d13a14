"""Splits a PGP/MIME message with Python's email package and checks its
structure.

  pgpmime_check.py signed MSG PART SIG   writes the signed part (raw bytes
                                          between the boundaries) and the
                                          detached signature
  pgpmime_check.py received MSG PART SIG as signed, for a message whose
                                          line ends a transport changed: its
                                          lines are made CR LF first, as a
                                          receiver does (RFC 3156)
  pgpmime_check.py encrypted MSG ENC     writes the encrypted payload
Exit code 0 when the structure is sound.
"""
import email
import email.policy
import sys


def fail(msg):
    print(msg, file=sys.stderr)
    sys.exit(1)


def main():
    mode, name = sys.argv[1], sys.argv[2]
    raw = open(name, "rb").read()
    if mode == "received":
        raw = raw.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        mode = "signed"
    msg = email.message_from_bytes(raw, policy=email.policy.compat32)
    parts = msg.get_payload()
    if not msg.is_multipart() or len(parts) != 2:
        fail("not a two-part multipart: %s" % msg.get_content_type())
    boundary = msg.get_boundary().encode()
    if mode == "signed":
        if msg.get_content_type() != "multipart/signed":
            fail(msg.get_content_type())
        if msg.get_param("protocol") != "application/pgp-signature":
            fail("protocol %s" % msg.get_param("protocol"))
        if not (msg.get_param("micalg") or "").startswith("pgp-"):
            fail("micalg %s" % msg.get_param("micalg"))
        if parts[1].get_content_type() != "application/pgp-signature":
            fail(parts[1].get_content_type())
        # The signed text is the first part's bytes exactly (RFC 3156):
        # between the first delimiter line and the CR LF before the next.
        body = raw[raw.index(b"\r\n\r\n") + 4:]
        start = body.index(b"--" + boundary + b"\r\n") + len(boundary) + 4
        end = body.index(b"\r\n--" + boundary + b"\r\n", start)
        signed = body[start:end]
        # Signed data travels 7-bit clean (RFC 3156): every byte below 128,
        # no line longer than 998 characters.
        if any(b > 127 for b in signed):
            fail("8-bit bytes in the signed part")
        if any(len(l) > 998 for l in signed.split(b"\r\n")):
            fail("overlong line in the signed part")
        open(sys.argv[3], "wb").write(signed)
        open(sys.argv[4], "wb").write(parts[1].get_payload(decode=True))
    else:
        if msg.get_content_type() != "multipart/encrypted":
            fail(msg.get_content_type())
        if msg.get_param("protocol") != "application/pgp-encrypted":
            fail("protocol %s" % msg.get_param("protocol"))
        if parts[0].get_content_type() != "application/pgp-encrypted":
            fail(parts[0].get_content_type())
        if parts[0].get_payload().strip() != "Version: 1":
            fail(repr(parts[0].get_payload()))
        if parts[1].get_content_type() != "application/octet-stream":
            fail(parts[1].get_content_type())
        open(sys.argv[3], "wb").write(parts[1].get_payload(decode=True))


main()
