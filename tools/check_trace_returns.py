#!/usr/bin/env python3
"""Check that every traced function that reports a value returns through the trace.

Usage: check_trace_returns.py [FILE_OR_FOLDER ...]

A function traced with QGS_TRACE, QGS_TRACE_ARGS, HV_TRACE or HV_TRACE_ARGS
and a return kind other than HV_RET_NONE must leave by HV_RETURN(value): a
plain `return` skips the trace's record of the value, and the exit line
then prints 0 (or FAUX) whatever the function returned. Returns inside a
lambda or a local class of such a function belong to those and are not
looked at.

Without arguments the C++ sources under client/, utl/, supplement/ and
bench/ beside this tools folder are checked. Exit status 0 when every such
function returns through the trace, 1 with one line per plain return
(file:line: function) otherwise.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h")
DEFAULT_FOLDERS = ("client", "utl", "supplement", "bench")

TRACE = re.compile(r"\b(QGS_TRACE|QGS_TRACE_ARGS|HV_TRACE|HV_TRACE_ARGS)\s*\(")
RETURN = re.compile(r"\breturn\b")
# What precedes the "{" of a lambda body: the capture list, the parameters,
# specifiers and a trailing return type.
LAMBDA_HEAD = re.compile(
    r"\[[^\[\]]*\]\s*(\((?:[^()]|\([^()]*\))*\))?\s*"
    r"((mutable|constexpr|noexcept)\s*)*(->\s*[\w:<>,*&\s]+)?\s*$")
LOCAL_CLASS_HEAD = re.compile(r"\b(struct|class|union)\b[^;{}()]*$")


def blank_out(text):
    """The text with comments and the insides of literals replaced by blanks
    (newlines kept), so that offsets and line numbers stay the same."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            for k in range(i + m.end(), j - len(m.group(1)) - 2 if end >= 0 else j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


def split_arguments(text, start):
    """The top-level arguments of the call whose "(" is at start, and the
    offset after its ")"."""
    depth, args, current = 0, [], start + 1
    i = start
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append(text[current:i])
                return args, i + 1
        elif c == "," and depth == 1:
            args.append(text[current:i])
            current = i + 1
        i += 1
    return args, len(text)


def enclosing_body(code, offset):
    """Offsets of the "{" and "}" of the block that holds offset."""
    depth = 0
    i = offset
    while i >= 0:
        if code[i] == "}":
            depth += 1
        elif code[i] == "{":
            if depth == 0:
                break
            depth -= 1
        i -= 1
    if i < 0:
        return None
    open_at, depth = i, 0
    for j in range(open_at, len(code)):
        if code[j] == "{":
            depth += 1
        elif code[j] == "}":
            depth -= 1
            if depth == 0:
                return open_at, j
    return None


def statement_head(code, brace):
    """The text from the end of the previous statement or block to brace."""
    i = brace - 1
    while i >= 0 and code[i] not in ";{}":
        i -= 1
    return code[i + 1:brace]


def plain_returns(code, open_at, close_at):
    """Offsets of the returns of the function body itself."""
    found = []
    foreign = []  # per open brace: whether it starts a lambda or a local class
    i = open_at + 1
    while i < close_at:
        c = code[i]
        if c == "{":
            head = statement_head(code, i)
            foreign.append(bool(LAMBDA_HEAD.search(head) or LOCAL_CLASS_HEAD.search(head)))
        elif c == "}":
            if foreign:
                foreign.pop()
        elif c == "r" and RETURN.match(code, i) and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
            if not any(foreign):
                found.append(i)
            i += len("return")
            continue
        i += 1
    return found


def check_file(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code = blank_out(text)
    faults = []
    for m in TRACE.finditer(code):
        line_start = code.rfind("\n", 0, m.start()) + 1
        if code[line_start:m.start()].lstrip().startswith("#"):
            continue  # the macros' own definitions
        args, _ = split_arguments(code, m.end() - 1)
        kind_index = 1 if m.group(1).startswith("QGS") else 3
        if len(args) <= kind_index:
            continue
        kind = args[kind_index].strip()
        if kind == "HV_RET_NONE":
            continue
        body = enclosing_body(code, m.start())
        if body is None:
            continue
        name_args, _ = split_arguments(text, m.end() - 1)
        name = name_args[kind_index - 1].strip() if len(name_args) > kind_index - 1 else "?"
        for offset in plain_returns(code, *body):
            line = code.count("\n", 0, offset) + 1
            faults.append(f"{path}:{line}: {name} returns without HV_RETURN")
    return faults


def sources(arguments):
    for argument in arguments:
        if os.path.isdir(argument):
            for folder, _, files in os.walk(argument):
                for name in sorted(files):
                    if name.endswith(SOURCE_SUFFIXES):
                        yield os.path.join(folder, name)
        else:
            yield argument


def main(argv):
    arguments = argv[1:]
    if not arguments:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        arguments = [os.path.join(root, folder) for folder in DEFAULT_FOLDERS]
    faults = []
    for path in sources(arguments):
        faults.extend(check_file(path))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
