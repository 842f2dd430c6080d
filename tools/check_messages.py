#!/usr/bin/env python3
"""Check the message text sources of skedra.

Usage: check_messages.py [ENU.txt FRA.txt DEU.txt ...] [--numbers FILE]

Without file arguments the sources messages/ENU.txt, messages/FRA.txt and
messages/DEU.txt beside this tools folder are checked.  The file named ENU.txt
(else the first file) is the reference.  --numbers names the list of message
numbers the program uses (default: tools/message_numbers.txt beside this
script, when it exists).

Source format: UTF-8 text; blank lines and lines starting with '#' are
ignored; every other line is NUMBER<TAB>TEXT, where TEXT escapes \\n
(newline), \\t (tab) and \\\\ (backslash); a number appears once per file and
a text is shorter than 1024 bytes.

Checks:
  - every line is well formed (number, tab, text with valid escapes,
    not empty, shorter than 1024 bytes, valid UTF-8, no carriage return);
  - no number appears twice in a file;
  - every file holds the same numbers, and these are the numbers of the list;
  - every text's printf directives equal the reference text's, in order;
  - in every menu the mnemonics ('&' and the character after it) are
    unique, and a menu item has a mnemonic in every language exactly when it
    has one in the reference; a mnemonic is one ASCII letter or digit.

Exit status 0 when everything holds, 1 with one line per fault otherwise.
"""

import os
import re
import sys

MAX_TEXT_BYTES = 1023

# Menus of the menu bar, each a group of message numbers whose mnemonics must
# differ.  A message that appears in several menus is listed in each.
MENUS = {
    "menu bar": [550054, 550050, 550016, 550144, 550086, 550101, 550124,
                 550080, 550149, 550066],
    "File": [550094, 550100, 550026, 550027, 550118, 550040, 550332, 550330,
             550110, 550053],
    "Edit": [550099, 550141, 550140, 550137, 550123, 550093, 550119, 550058,
             550062, 550128],
    "Edit > Snap": [550065, 550025, 550021],
    "Analyze": [550044, 550034, 550121, 550134, 550124],
    "Analyze > Display Date": [550047, 550108, 550083, 550120],
    "Analyze > Synchronization Factor": [550076, 550145],
    "Analyze > Settings": [550035, 550122],
    "Views": [550104, 550138, 550126, 550055],
    "Views > typed submenus": [550271],
    "Links": [550055],
    "Options": [550060, 550056, 550153, 550065, 550074],
    "Options > Focus": [550115, 550116],
    "Options > Filters": [550142, 550143, 550084, 550032, 550079, 550022,
                          550046],
    "Options > Zoom": [550075, 550102, 550089, 550090],
    "Options > Grid": [550039, 550070, 550078, 550114],
    "Options > Show Information": [550098, 550052],
    "Settings": [550025, 550023, 550065, 550031, 550086, 550073, 550117],
    "Settings > Calendar": [550091, 550146],
    "Settings > Borders": [550096, 550130, 550042, 550024, 550041, 550030,
                           550029],
    "Settings > Grid": [550129, 550045, 550038],
    "Settings > Color Scale": [550064, 550112],
    "Settings > Links": [550136, 550130, 550135],
    "Settings > Info Box": [550105, 550106, 550107, 550037, 550092],
    "Window": [550151, 550150, 550152],
    "Help": [550069, 550068, 550067],
}

# The English menu texts are kept as the product has always shipped them;
# these four pairs share a mnemonic there.  Every other language keeps its
# mnemonics unique.
ENGLISH_CLASHES = {
    ("Analyze", frozenset((550121, 550124))),        # &Schedule Constraints, &Settings
    ("Options", frozenset((550060, 550056))),        # &Focus, &Filters
    ("Settings", frozenset((550025, 550031))),       # &Calendar, &Color Scale
    ("Settings > Borders", frozenset((550042, 550029))),  # &Dip, &Dark Colors
}

DIRECTIVE = re.compile(
    r"%(?:%|[-+ #0']*(?:\*|\d+)?(?:\.(?:\*|\d*))?"
    r"(?:hh|h|ll|l|L|q|j|z|t|I64|I32|I)?[diouxXeEfFgGaAcCsSpn])")


class Source:
    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        self.texts = {}    # number -> text (unescaped)
        self.lines = {}    # number -> line number
        self.faults = []

    def fault(self, lineno, msg):
        where = "%s:%d" % (self.name, lineno) if lineno else self.name
        self.faults.append("%s: %s" % (where, msg))


def unescape(raw):
    """Return (text, error) for an escaped TEXT field."""
    out = []
    i = 0
    while i < len(raw):
        c = raw[i]
        if c == "\\":
            if i + 1 >= len(raw):
                return None, "backslash at the end of the text"
            n = raw[i + 1]
            if n == "n":
                out.append("\n")
            elif n == "t":
                out.append("\t")
            elif n == "\\":
                out.append("\\")
            else:
                return None, "unknown escape '\\%s'" % n
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out), None


def read_source(path):
    src = Source(path)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        src.fault(0, "cannot read: %s" % e.strerror)
        return src
    for lineno, rawline in enumerate(data.split(b"\n"), 1):
        try:
            line = rawline.decode("utf-8")
        except UnicodeDecodeError as e:
            src.fault(lineno, "not valid UTF-8 (byte %d)" % e.start)
            continue
        if line == "" or line.startswith("#"):
            continue
        if "\r" in line:
            src.fault(lineno, "carriage return in the line")
            continue
        m = re.fullmatch(r"([0-9]+)\t(.*)", line, re.S)
        if not m:
            src.fault(lineno, "malformed line (expected NUMBER<TAB>TEXT): %r"
                      % line[:60])
            continue
        num = int(m.group(1))
        if num > 0x7FFFFFFF:
            src.fault(lineno, "message number %d out of range" % num)
            continue
        text, err = unescape(m.group(2))
        if err:
            src.fault(lineno, "message %d: %s" % (num, err))
            continue
        if text == "":
            src.fault(lineno, "message %d: empty text" % num)
        if len(text.encode("utf-8")) > MAX_TEXT_BYTES:
            src.fault(lineno, "message %d: text of %d bytes (at most %d)"
                      % (num, len(text.encode("utf-8")), MAX_TEXT_BYTES))
        if num in src.texts:
            src.fault(lineno, "message %d appears again (first at line %d)"
                      % (num, src.lines[num]))
            continue
        src.texts[num] = text
        src.lines[num] = lineno
    return src


def read_numbers(path, faults):
    nums = {}
    try:
        with open(path, encoding="utf-8") as f:
            for lineno, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if line == "" or line.startswith("#"):
                    continue
                m = re.match(r"([0-9]+)(\t|$)", line)
                if not m:
                    faults.append("%s:%d: malformed line" % (os.path.basename(path), lineno))
                    continue
                num = int(m.group(1))
                if num in nums:
                    faults.append("%s:%d: number %d appears again"
                                  % (os.path.basename(path), lineno, num))
                nums[num] = lineno
    except (OSError, UnicodeDecodeError) as e:
        faults.append("%s: cannot read: %s" % (path, e))
    return set(nums)


def directives(text):
    """The printf directives of a text in order; a '%' that starts no valid
    directive counts as a token of its own (with the character after it)."""
    out = []
    i = 0
    while True:
        i = text.find("%", i)
        if i < 0:
            return out
        m = DIRECTIVE.match(text, i)
        if m:
            out.append(m.group(0))
            i = m.end()
        else:
            out.append(text[i:i + 2])
            i += 1


def mnemonic(text):
    """The character after the first '&', '' when there is none."""
    i = text.find("&")
    if i < 0:
        return None
    return text[i + 1:i + 2]


def check(sources, numbers, faults):
    ref = next((s for s in sources if s.name.upper().startswith("ENU")), sources[0])
    for s in sources:
        faults.extend(s.faults)

    # same numbers everywhere
    if numbers is not None:
        for n in sorted(numbers - set(ref.texts)):
            faults.append("%s: message %d of the number list is missing" % (ref.name, n))
        for n in sorted(set(ref.texts) - numbers):
            faults.append("%s:%d: message %d is not in the number list"
                          % (ref.name, ref.lines[n], n))
    for s in sources:
        if s is ref:
            continue
        for n in sorted(set(ref.texts) - set(s.texts)):
            faults.append("%s: message %d is missing (present in %s)" % (s.name, n, ref.name))
        for n in sorted(set(s.texts) - set(ref.texts)):
            faults.append("%s:%d: message %d is not in %s" % (s.name, s.lines[n], n, ref.name))

    # printf directives
    for s in sources:
        if s is ref:
            continue
        for n, text in s.texts.items():
            if n not in ref.texts:
                continue
            a, b = directives(ref.texts[n]), directives(text)
            if a != b:
                faults.append("%s:%d: message %d has directives %s, %s has %s"
                              % (s.name, s.lines[n], n, " ".join(b) or "none",
                                 ref.name, " ".join(a) or "none"))

    # menu mnemonics
    for s in sources:
        for menu, nums in MENUS.items():
            seen = {}
            for n in nums:
                if n not in s.texts:
                    faults.append("%s: menu %s: message %d is missing" % (s.name, menu, n))
                    continue
                mn = mnemonic(s.texts[n])
                if s is not ref and n in ref.texts:
                    has_ref = mnemonic(ref.texts[n]) is not None
                    if (mn is not None) != has_ref:
                        faults.append("%s:%d: menu %s: message %d %s a mnemonic, %s %s"
                                      % (s.name, s.lines[n], menu, n,
                                         "has" if mn is not None else "lacks",
                                         ref.name, "has one" if has_ref else "has none"))
                if mn is None:
                    continue
                if not (mn.isascii() and mn.isalnum()):
                    faults.append("%s:%d: menu %s: message %d: mnemonic %r is not an ASCII letter or digit"
                                  % (s.name, s.lines[n], menu, n, mn))
                    continue
                key = mn.lower()
                if key in seen and seen[key] != n:
                    pair = frozenset((seen[key], n))
                    if s is ref and (menu, pair) in ENGLISH_CLASHES:
                        continue
                    faults.append("%s:%d: menu %s: mnemonic '%s' of message %d is already used by message %d"
                                  % (s.name, s.lines[n], menu, mn, n, seen[key]))
                else:
                    seen[key] = n


# Message numbers as the code writes them: the viewer's texts, the language
# names and the database library's messages.
CODE_NUMBER = re.compile(r"\b(55\d{4}|1000[78]\d|2260\d\d)\b")
CODE_DIRS = ("client/skedra/src", "utl/sqllib/src")


def check_code_numbers(root, reference, faults):
    """Every message number that the sources name exists in the reference file."""
    for folder in CODE_DIRS:
        base = os.path.join(root, folder)
        if not os.path.isdir(base):
            continue
        for dirpath, _, names in os.walk(base):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for lineno, line in enumerate(f, 1):
                        for m in CODE_NUMBER.finditer(line):
                            n = int(m.group(1))
                            if n not in reference.texts:
                                faults.append("%s:%d: message %d is not in %s"
                                              % (os.path.relpath(path, root), lineno, n,
                                                 reference.name))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    files = []
    numbers_path = None
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--numbers":
            if not args:
                print("check_messages: --numbers needs a file", file=sys.stderr)
                return 2
            numbers_path = args.pop(0)
        elif a in ("-h", "--help"):
            print(__doc__)
            return 0
        else:
            files.append(a)
    if not files:
        files = [os.path.join(root, "messages", l + ".txt") for l in ("ENU", "FRA", "DEU")]
    if numbers_path is None:
        default = os.path.join(here, "message_numbers.txt")
        if os.path.exists(default):
            numbers_path = default

    faults = []
    numbers = read_numbers(numbers_path, faults) if numbers_path else None
    sources = [read_source(p) for p in files]
    check(sources, numbers, faults)
    check_code_numbers(root, sources[0], faults)
    if faults:
        for f in faults:
            print(f, file=sys.stderr)
        print("check_messages: %d fault(s)" % len(faults), file=sys.stderr)
        return 1
    print("check_messages: %d messages in %s: ok"
          % (len(sources[0].texts), ", ".join(s.name for s in sources)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
