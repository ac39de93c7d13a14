#!/usr/bin/env python3
"""The layer checks of src/, on the table as the build reads it.

  layers_check.py includes READING SRCDIR
      every #include "folder/..." and #include <folder/...> of a file of
      SRCDIR names its own folder or one its folder links, directly or
      through others;
  layers_check.py nettypes SRCDIR
      no file of SRCDIR but the net-type unit (msgformat/nettype.*) compares
      a net type with a number or a named net-type number: the others ask
      the unit's predicates;
  layers_check.py flags SRCDIR
      no file of SRCDIR but the message base's table unit (msgbase/schema.*)
      reads or writes the flag words USER UserFlags and BRETTER Flags (by
      field number or by name): the others ask its named accessors;
  layers_check.py hooks SRCDIR
      no file of SRCDIR declares a hook (Hook<...>) or asks whether one is
      installed (installed()): a lower layer calls up through a typed
      interface (base/seam.h), which always has an implementation in force;
  layers_check.py commands SRCDIR
      no file of SRCDIR puts a value into the text of a shell command: no
      shellquote() or hand-made single-quote escape outside the unit that
      defines it (platform/system.*), no placeholder found and replaced by
      hand, and no command joined with "+" in the call that runs it; a
      value reaches a command as a reference to the child's environment
      (CommandValues, platform/shellsubst.h);
  layers_check.py symbols READING LIBDIR
      every symbol a library libdunrik_<folder>.a of LIBDIR leaves undefined
      and another of them defines is defined in a library the folder links.

READING is the table as cmake/layertable.cmake prints it ("folder: links",
existing folders only), so the checks and the build read it alike. Each
prints its findings and exits 1 on any that is not a known exception below.
"""
import os
import re
import subprocess
import sys

# ---------------------------------------------------------------------------
# KNOWN EXCEPTIONS: uses across a missing edge that the tree has today and
# that a move under way will take away. One line each; empty these as they
# go. An entry no longer found is reported, so that it can be struck.

# file (below src/), folder it includes from
KNOWN_INCLUDES = """
""".split("\n")

# folder | symbol (demangled) | folder that defines it
KNOWN_SYMBOLS = """
""".split("\n")

# file (below src/) | how many net-type comparisons it still makes (the two
# left test a record field and a reference for "none", not a net type)
KNOWN_NETTYPES = """
browser/expiry.cpp | 1
send/dosend.cpp | 1
""".split("\n")

# file (below src/) | how many raw uses of the USER/BRETTER flag words it makes
KNOWN_FLAGS = """
""".split("\n")
# ---------------------------------------------------------------------------


def known(text, fields):
    out = set()
    for line in text:
        line = line.strip()
        if line and not line.startswith("#"):
            parts = tuple(p.strip() for p in line.split("|"))
            if len(parts) != fields:
                sys.exit(f"layers_check: bad known exception: {line}")
            out.add(parts)
    return out


def reading(path):
    """The folders in table order and each one's direct links."""
    links = {}
    for line in open(path):
        m = re.match(r"^([a-z]+):(.*)$", line.strip())
        if m:
            links[m.group(1)] = m.group(2).split()
    return links


def closure(links, folder):
    seen, todo = {folder}, [folder]
    while todo:
        for d in links.get(todo.pop(), []):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def report(found, exceptions, what):
    """Prints findings and stale exceptions; the number that count."""
    bad = 0
    for key, text in sorted(found.items()):
        if key in exceptions:
            print(f"known: {text}")
        else:
            print(text)
            bad += 1
    for key in sorted(exceptions - found.keys()):
        print(f"known exception no longer found ({what}): {' | '.join(key)}")
    return bad


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def check_includes(links, src):
    found = {}
    folders = {d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d))}
    for dirpath, _, files in os.walk(src):
        for f in sorted(files):
            if not f.endswith((".h", ".cpp", ".inc")):
                continue
            p = os.path.join(dirpath, f)
            rel = os.path.relpath(p, src)
            folder = rel.split(os.sep)[0]
            if folder not in links:
                found[(rel, "")] = f"{p}: folder {folder} is not in the table (or not read)"
                continue
            allowed = closure(links, folder)
            for n, line in enumerate(open(p, encoding="latin-1"), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(2)
                if ".." in name.split("/"):  # relative to the including file
                    name = os.path.relpath(os.path.normpath(os.path.join(dirpath, name)), src)
                    if name.startswith(".."):
                        continue
                if "/" not in name:
                    continue
                target = name.split("/")[0]
                if target in folders and target not in allowed:
                    found.setdefault((rel, target), f"{p}:{n}: {folder} includes from {target}")
    return found


# A net-type value: a variable or member named for one, or the look-up of
# a server's or the current message's net type.
NT_VALUE = (r"(?:\b(?:ntboxnetztyp|mbnetztyp|boxnetztyp)\([^()]*\)"
            r"|(?:[A-Za-z_]\w*(?:\.|->))*\b(?:nt|ntyp|netztyp|nettyp|mapsnt|beznet|netztype|\w*netztyp\w*|\w+_nt)\b"
            r"(?:\(\))?)")
NT_NUMBER = r"(?:\b\d+\b|\bnt_[a-z0-9]+\b)"
NT_COMPARE = re.compile(rf"{NT_VALUE}\s*(?:==|!=|<=|>=|<(?!<)|>(?!>))\s*{NT_NUMBER}"
                        rf"|{NT_NUMBER}\s*(?:==|!=|<=|>=|<|>)\s*{NT_VALUE}")
NT_UNIT = ("msgformat/nettype.h", "msgformat/nettype.cpp")


def sources(src):
    """The source files of src: each one's path and its path below src."""
    for dirpath, _, files in os.walk(src):
        for f in sorted(files):
            if f.endswith((".h", ".cpp", ".inc")):
                p = os.path.join(dirpath, f)
                yield p, os.path.relpath(p, src)


def counted(places, what):
    """The findings of places ((file, path below src, line, text) each),
    one per file with how many it has and the first of them."""
    counts, first = {}, {}
    for p, rel, n, text in places:
        counts[rel] = counts.get(rel, 0) + 1
        first.setdefault(rel, f"{p}:{n}: {text}")
    return {(rel, str(c)): f"{first[rel]}: {c} {what}" for rel, c in counts.items()}


def count_matches(src, pattern, unit, what):
    """Files of src outside unit where pattern matches, with how many
    matches each has (comments after // do not count)."""
    return counted(((p, rel, n, m.group(0))
                    for p, rel in sources(src) if rel not in unit
                    for n, line in enumerate(open(p, encoding="latin-1"), 1)
                    for m in pattern.finditer(line.split("//")[0])), what)


def check_nettypes(src):
    """Files outside the net-type unit that compare net-type numbers, with
    how many comparisons each makes."""
    return count_matches(src, NT_COMPARE, NT_UNIT, "net-type comparison(s) outside the net-type unit")


FLAG_USE = re.compile(r'\b(?:ub_userflags|bb_flags)\b|"userflags"', re.IGNORECASE)
FLAG_UNIT = ("msgbase/schema.h", "msgbase/schema.cpp")


def check_flags(src):
    """Files outside the table unit that touch the USER or BRETTER flag
    words themselves, with how many uses each makes."""
    return count_matches(src, FLAG_USE, FLAG_UNIT, "raw flag-word use(s) outside the table unit")


HOOK_USE = re.compile(r"\bHook\s*<|\binstalled\s*\(\s*\)")


def check_hooks(src):
    """Files that declare hooks or ask whether one is installed, with how
    many uses each makes."""
    return count_matches(src, HOOK_USE, (), "hook use(s): call up through a typed interface (base/seam.h)")


# Quoting a value for the shell: the quoting function, or the escape of a
# single quote ('\\'') written by hand.
QUOTE_USE = re.compile(r"\bshellquote\s*\(|'\\\\''")
QUOTE_UNIT = ("platform/system.h", "platform/system.cpp")
# A placeholder replaced by hand: found and replaced on one line.
HAND_PLACEHOLDER = re.compile(r"^(?=.*(?:\bfind\s*\(\s*\"\$[A-Za-z]|\bfindplaceholder\s*\())(?=.*\.replace\s*\().*$",
                              re.MULTILINE)
# The calls that run a shell command, their command the first argument.
RUN_CALL = re.compile(r"\b(?:runshell|shell|sysshell|sysshelltrackcwd|syspipeto|sysexec|shellntracknewfiles|dwwinshell"
                      r"|runpgp)\s*\(")


def blanked(text, literals):
    """The text with its comments blanked, and with literals the insides of
    its string and character literals too; offsets and line breaks stay."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i) or text.startswith("/*", i):
            j = text.find("\n" if text[i + 1] == "/" else "*/", i + 2)
            j = n if j < 0 else j if text[i + 1] == "/" else j + 2
        elif c == '"' and i > 0 and text[i - 1] == "R":  # R"delim( ... )delim"
            delim = text[i + 1:text.find("(", i)]
            j = text.find(")" + delim + '"', i)
            j = n if j < 0 else j + len(delim) + 2
            if not literals:
                out.append(text[i:j])
                i = j
                continue
        elif c in "\"'" and not (c == "'" and i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1 if j < n and text[j] == c else j, n)
            if not literals:
                out.append(text[i:j])
                i = j
                continue
        else:
            out.append(c)
            i += 1
            continue
        out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
        i = j
    return "".join(out)


def joined_commands(code):
    """The run calls of code (comments and literals blanked) whose first
    argument joins pieces with "+" at its own level, each with the offset
    of its call."""
    found = []
    for m in RUN_CALL.finditer(code):
        depth, i = 0, m.end()
        while i < len(code):
            c = code[i]
            if c in "([{":
                depth += 1
            elif c in ")]}":
                if depth == 0:
                    break
                depth -= 1
            elif c == "," and depth == 0:
                break
            elif c == "+" and depth == 0:
                found.append(m.start())
                break
            i += 1
    return found


def check_commands(src):
    """Files that quote values for the shell or join a command in the call
    that runs it, with how many such places each has."""
    def places():
        for p, rel in sources(src):
            text = open(p, encoding="latin-1").read()
            code = blanked(text, False)
            found = [] if rel in QUOTE_UNIT else [m.start() for m in QUOTE_USE.finditer(code)]
            found += [m.start() for m in HAND_PLACEHOLDER.finditer(code)]
            found += joined_commands(blanked(text, True))
            lines = text.split("\n")
            for at in sorted(found):
                n = text.count("\n", 0, at) + 1
                yield p, rel, n, lines[n - 1].strip()
    return counted(places(), "value(s) put into command text: pass them through CommandValues")


def nm(lib):
    """The global symbols a static library defines and the ones it needs."""
    out = subprocess.run(["nm", "-g", "-P", lib], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or len(parts[1]) != 1 or line.endswith(":"):
            continue
        name, kind = parts[0], parts[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in "wv":
            defined.add(name)
    return defined, undefined - defined


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True, text=True,
                         check=True).stdout.splitlines()
    return dict(zip(names, out))


def check_symbols(links, libdir):
    libs = {}
    for folder in links:
        path = os.path.join(libdir, f"libdunrik_{folder}.a")
        if os.path.exists(path):
            libs[folder] = nm(path)
    owner = {}
    for folder, (defined, _) in libs.items():
        for s in defined:
            owner.setdefault(s, []).append(folder)
    uses = []
    for folder, (_, undefined) in libs.items():
        allowed = closure(links, folder)
        for s in undefined:
            where = [m for m in owner.get(s, []) if m != folder]
            if where and not allowed.intersection(where):
                uses.append((folder, s, sorted(where)[0]))
    names = demangle(sorted({s for _, s, _ in uses}))
    found = {}
    for folder, s, target in uses:
        d = names[s]
        found[(folder, d, target)] = f"{folder} uses {d} from {target}, which it does not link"
    return found, len(libs)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "nettypes":
        sys.exit(1 if report(check_nettypes(sys.argv[2]), known(KNOWN_NETTYPES, 2), "nettypes") else 0)
    if len(sys.argv) == 3 and sys.argv[1] == "hooks":
        sys.exit(1 if report(check_hooks(sys.argv[2]), set(), "hooks") else 0)
    if len(sys.argv) == 3 and sys.argv[1] == "commands":
        sys.exit(1 if report(check_commands(sys.argv[2]), set(), "commands") else 0)
    if len(sys.argv) == 3 and sys.argv[1] == "flags":
        sys.exit(1 if report(check_flags(sys.argv[2]), known(KNOWN_FLAGS, 2), "flags") else 0)
    if len(sys.argv) != 4 or sys.argv[1] not in ("includes", "symbols"):
        sys.exit(__doc__)
    links = reading(sys.argv[2])
    if sys.argv[1] == "includes":
        bad = report(check_includes(links, sys.argv[3]), known(KNOWN_INCLUDES, 2), "includes")
    else:
        found, nlibs = check_symbols(links, sys.argv[3])
        if nlibs == 0:
            sys.exit(f"layers_check: no libdunrik_*.a in {sys.argv[3]}")
        bad = report(found, known(KNOWN_SYMBOLS, 3), "symbols")
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
