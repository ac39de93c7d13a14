#!/usr/bin/env bash
# Runs `dunrik Torvik -uz` of two builds over the same inputs and compares
# what they make: the ZConnect buffer, the exit code, the tool's output and
# the files set aside in "BAD". Meant for speed work on the converter: the
# new build must make the same bytes as the reference build.
#   bench/torvik_uz_compare.sh REFERENCE_BINARY [NEW_BINARY [DAMAGED [ARTICLES...]]]
# NEW_BINARY defaults to the release build in build/bench (built here);
# DAMAGED (default 300) is the number of damaged batches; ARTICLES (default
# 30000 100000) the sizes of the large generated batches. Inputs: the test
# spool, generated articles with quoted-printable, base64 and 8-bit bodies
# and encoded words in several charsets, a 30 MB article, a 2 MB
# "References:" line, a 50 MB article, header lines of 2 MB (these also
# timed, to show no work grows with the square of a message or a line) and damaged batches
# (cut and bytes flipped at random places). Everything lives in a temp dir.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup" bench
. "$root/bench/lib.sh"
ref=$(realpath "${1:?usage: $0 REFERENCE_BINARY [NEW_BINARY [DAMAGED [ARTICLES...]]]}")
if [ $# -ge 2 ]; then
  new=$(realpath "$2")
else
  bench_build dunrik
  new="$build/dunrik"
fi
damaged=${3:-300}
sizes=("${@:4}")
[ ${#sizes[@]} -gt 0 ] || sizes=(30000 100000)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$ref" "$new" "$work" "$root/tests/data/torvik_uz/mkinput.py" "$damaged" "${sizes[@]}" <<'PY'
import base64, filecmp, os, quopri, random, re, shutil, subprocess, sys, time

ref, new, work, mkinput, damaged = sys.argv[1:6]
sizes = [int(a) for a in sys.argv[6:]]
damaged = int(damaged)
inputs = os.path.join(work, "in")
os.makedirs(inputs)
failures = []

def run(binary, name, files):
    """Runs one build in a fresh directory over copies of files."""
    d = os.path.join(work, name)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(os.path.join(d, "sp"))
    for f in files:
        shutil.copy(f, os.path.join(d, "sp"))
    t = time.perf_counter()
    p = subprocess.run([binary, "Torvik", "-uz", "sp/*", "out.zc", "my.site"], cwd=d,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return d, p, time.perf_counter() - t

def samefiles(a, b):
    la = sorted(os.listdir(a)) if os.path.isdir(a) else []
    lb = sorted(os.listdir(b)) if os.path.isdir(b) else []
    return la == lb and all(filecmp.cmp(os.path.join(a, f), os.path.join(b, f), shallow=False) for f in la)

def compare(label, files, timed=False):
    dr, pr, tr = run(ref, "ref", files)
    dn, pn, tn = run(new, "new", files)
    problems = []
    if pr.returncode != pn.returncode:
        problems.append(f"exit code {pr.returncode} / {pn.returncode}")
    # Progress counts are shown by the clock: only the last of a run counts.
    progress = re.compile(rb"(?:\x08{5}[^\x08]{5})*(\x08{5}[^\x08]{5})")
    # The banner names the time each build was compiled.
    built = re.compile(rb"^Compiled at [^\n]*", re.M)
    if built.sub(b"", progress.sub(rb"\1", pr.stdout)) != built.sub(b"", progress.sub(rb"\1", pn.stdout)):
        problems.append("tool output differs")
    if os.path.exists(os.path.join(dr, "out.zc")) != os.path.exists(os.path.join(dn, "out.zc")) or (
            os.path.exists(os.path.join(dr, "out.zc")) and
            not filecmp.cmp(os.path.join(dr, "out.zc"), os.path.join(dn, "out.zc"), shallow=False)):
        problems.append("buffer differs")
    if not samefiles(os.path.join(dr, "BAD"), os.path.join(dn, "BAD")):
        problems.append("BAD differs")
    if problems:
        failures.append(label)
        keep = os.path.join("/tmp", "torvik_uz_compare_" + label.replace(" ", "_"))
        shutil.rmtree(keep, ignore_errors=True)
        shutil.copytree(os.path.dirname(files[0]), keep)
        print(f"DIFFERENT {label}: {', '.join(problems)} (inputs kept in {keep})")
    elif timed:
        print(f"same      {label}: reference {tr:.3f} s, new {tn:.3f} s")
    shutil.rmtree(dr, ignore_errors=True)
    shutil.rmtree(dn, ignore_errors=True)

def case(label, contents, timed=False):
    d = os.path.join(inputs, label.replace(" ", "_"))
    os.makedirs(d)
    paths = []
    for name, data in contents.items():
        p = os.path.join(d, name)
        with open(p, "wb") as f:
            f.write(data)
        paths.append(p)
    compare(label, paths, timed)
    shutil.rmtree(d)

def rnews(*articles):
    return b"".join(b"#! rnews %d\n" % len(a) + a for a in articles)

def article(header, body, enc="8bit", charset="ISO-8859-1", ctype="text/plain"):
    h = [b"From: Karl <karl@example.org>", b"Newsgroups: de.test", b"Message-ID: <x@example.org>",
         b"Date: Wed, 01 Jan 2020 12:34:56 +0100", b"MIME-Version: 1.0",
         b"Content-Type: %s; charset=%s" % (ctype.encode(), charset.encode()),
         b"Content-Transfer-Encoding: " + enc.encode()] + header
    return b"\n".join(h) + b"\n\n" + body

# The test spool: mail, batched SMTP, a client mail file and a batch.
d = os.path.join(inputs, "spool")
os.makedirs(d)
subprocess.run([sys.executable, mkinput, "spool", d], check=True)
compare("test spool", [os.path.join(d, f) for f in sorted(os.listdir(d))])
shutil.rmtree(d)

# Bodies and header words in the charsets met in practice.
rnd = random.Random(7)
texts = {"ISO-8859-1": "Gr\xfc\xdfe aus M\xfcnchen \xe4\xf6\xfc \xc4\xd6\xdc \xa4",
         "ISO-8859-15": "Preis 10 \u20ac, \u0160koda \u017e\xe4",
         "windows-1252": "\u201eZitat\u201c \u2013 \u20ac \u2122 \xe9",
         "UTF-8": "\u00fcber \u4e2d\u6587 \u20ac \U0001f600 \u00e9"}
arts = []
for cs, text in texts.items():
    raw = (text + "\n") * 5
    b = raw.encode(cs.lower().replace("windows-", "cp"))
    crlf = b.replace(b"\n", b"\r\n")
    for enc, body in (("8bit", b), ("8bit", crlf), ("quoted-printable", quopri.encodestring(b)),
                      ("quoted-printable", quopri.encodestring(b).replace(b"\n", b"\r\n")),
                      ("base64", base64.encodebytes(crlf)), ("base64", base64.encodebytes(b)[:-3] + b"\n"),
                      ("7bit", b"plain\n\x1a ctrl-z\r\nmid\rcr\nlast line without end")):
        qword = b"=?" + cs.encode() + b"?Q?" + quopri.encodestring(text.encode(cs.lower().replace("windows-", "cp")),
                                                                    header=True) + b"?="
        bword = b"=?" + cs.encode() + b"?B?" + base64.b64encode(text.encode(cs.lower().replace("windows-", "cp"))) + b"?="
        hdr = [b"Subject: " + qword + b" " + bword, b"Organization: " + text.encode(cs.lower().replace("windows-", "cp")),
               b"X-Extra: raw " + text.encode("utf-8") + b" " + qword, b"Keywords: a (comment) b",
               b"References: <a@b> (c) <d@e>\n\t<f@g>"]
        arts.append(article(hdr, body, enc, cs))
arts.append(article([], b"--b\nContent-Type: text/plain\n\nx\n--b--\n", "base64", "x", "multipart/mixed; boundary=b"))
arts.append(article([], b"AAECAwQF\n", "base64", "x", "application/octet-stream; name=\"a.bin\""))
case("charsets and encodings", {"batch": rnews(*arts)})
case("charsets as mail", {"m.mail": b"From karl@example.org Tue Feb  2 11:00:00 2021\n" + arts[0] + b"\n" +
                          b"From karl@example.org Tue Feb  2 11:00:00 2021\n" + arts[3]})

# Large messages and lines; each timed.
line = b"The quick brown fox jumps over the lazy dog; Gr\xfc\xdfe =3D M\xfcller.\n"
case("article of 30 MB", {"batch": rnews(article([], line * ((30 << 20) // len(line))))}, True)
case("article of 30 MB quoted-printable",
     {"batch": rnews(article([], quopri.encodestring(line * ((30 << 20) // len(line) // 2)), "quoted-printable"))}, True)
refs = b"\n\t".join(b" ".join(b"<ref%d.%d@example.org>" % (i, rnd.randrange(10**9)) for i in range(k, k + 10))
                    for k in range(0, 70000, 10))
case("References line of 2 MB", {"batch": rnews(article([b"References: " + refs], b"body\n"))}, True)
def folded(name, items, per):
    return name + b": " + b",\n\t".join(b",".join(items[k:k + per]) for k in range(0, len(items), per))
case("Newsgroups line of 2 MB", {"batch": rnews(article([folded(b"Newsgroups", [b"de.test.g%d" % i for i in range(130000)], 10)], b"b\n"))}, True)
case("Keywords line of 2 MB", {"batch": rnews(article([folded(b"Keywords", [b" Wort%d" % i for i in range(200000)], 10)], b"b\n"))}, True)
case("Cc line of 2 MB", {"batch": rnews(article([folded(b"Cc", [b'"U, %d" <u%d@example.org>' % (i, i) for i in range(50000)], 5)], b"b\n"))}, True)
case("To line of 2 MB in a mail", {"m.mail": b"From karl@example.org Tue Feb  2 11:00:00 2021\n" + article(
    [folded(b"To", [b'"U, %d" <u%d@example.org>' % (i, i) for i in range(50000)], 5)], b"b\n")}, True)
names = [b'"Unclosed \\"name <a@b.c>', b'"Two \\\\" <a@b.c>', b'"Joe \\"Q\\" Public" <joe@x.org>',
         b'"\\"lead" <a@b.c>', b'"a" <a@b.c> "b"', b'"' + b'\\"' * 5 + b'" <a@b.c>']
case("quoted names", {"batch": rnews(*[article([b"From: " + n, b"Reply-To: " + n, b"Cc: " + n + b", " + n], b"b\n")
                                       for n in names])})
case("quoted name of 2 MB", {"batch": rnews(article([b"Reply-To: \"" + b"\n\t".join([b"\\\"x" * 1000] * 700) +
                                                     b"\" <a@b.c>"], b"b\n"))}, True)
case("article of 50 MB", {"batch": rnews(article([], line * ((50 << 20) // len(line))))}, True)
case("line of 3 MB", {"batch": rnews(article([], b"x" * (3 << 20) + b"\n"))}, True)

# The generated batches, whole and damaged.
for n in sizes:
    p = os.path.join(inputs, f"b{n}")
    subprocess.run([sys.executable, mkinput, "articles", str(n), p, "55"], check=True)
    d = os.path.join(inputs, f"batch_{n}")
    os.makedirs(d)
    shutil.move(p, os.path.join(d, "batch"))
    compare(f"batch of {n} articles", [os.path.join(d, "batch")], True)
    shutil.rmtree(d)
p = os.path.join(inputs, "small")
subprocess.run([sys.executable, mkinput, "articles", "60", p, "20"], check=True)
good = open(p, "rb").read()
os.remove(p)
for i in range(damaged):
    data = bytearray(good)
    kind = i % 4
    if kind == 0:
        data = data[:rnd.randrange(len(data))]
    else:
        for _ in range(1 + rnd.randrange(20)):
            pos = rnd.randrange(len(data))
            data[pos] = rnd.choice([0, 10, 13, 26, 35, 61, 32, 58, rnd.randrange(256)]) if kind < 3 else data[pos] ^ 0xFF
        if kind == 3:
            data = data[:rnd.randrange(len(data))]
    case(f"damaged batch {i}", {"batch": bytes(data)})

print(f"{len(failures)} differing case(s)" if failures else "all outputs the same")
sys.exit(1 if failures else 0)
PY
