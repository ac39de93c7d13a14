# The messages a `dunrik Torvik -zu` spool holds, for the tmux runs to read
# back with Python's email package (imported by their Python, not a test).
import email
import email.policy
import glob


def mails(spool, subject):
    """The articles of the rnews batches and the mails of SPOOL whose
    subject is SUBJECT, as email messages."""
    msgs = []
    for fn in glob.glob(spool + "/D-*"):
        data = open(fn, "rb").read()
        if data.startswith(b"#! rnews "):
            pos = 0
            while pos < len(data):
                nl = data.index(b"\n", pos)
                n = int(data[pos + 9:nl])
                msgs.append(data[nl + 1:nl + 1 + n])
                pos = nl + 1 + n
        elif b"Subject:" in data:
            msgs.append(data)
    parsed = [email.message_from_bytes(m, policy=email.policy.default) for m in msgs]
    return [m for m in parsed if m["Subject"] == subject]
