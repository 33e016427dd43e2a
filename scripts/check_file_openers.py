#!/usr/bin/env python3
"""Fails when product code opens a file at a place the inventory of file
openers does not name, and when the inventory names a place that no longer
opens one.

    check_file_openers.py [--root DIR] [--table FILE] [--list]

A place is a source file and the function that holds the open, as
"Class::Function" (the name before the parameter list of the innermost
function around it). The inventory is the table of tests/support/FileOpeners.h,
which the read fault tests run too. --list prints every place found, as table
rows. Exit status 0 when every open is listed, 1 with one line per fault.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_structure import sources  # noqa: E402  (the same sources the structure check reads)

# What opens a file to read or write it. Objects made from a path or handed
# one later (QFile, QSaveFile, streams), the C library's opens, Qt's readers
# and writers of files, the program's own openers and the INI reader.
OPENERS = [
    ("QFile", re.compile(r"\bQFile\s+\w+\s*[({]|\bQFile\s*\(|make_unique<QFile>|\bnew\s+QFile\b|\.setFileName\s*\(")),
    ("QFile::copy", re.compile(r"\bQFile::copy\s*\(")),
    ("QSaveFile", re.compile(r"\bQSaveFile\b")),
    ("QSettings", re.compile(r"\bQSettings\s+\w+\s*\((?!\s*\))|\bQSettings\s*\(|make_unique<QSettings>")),
    ("fopen", re.compile(r"\b(?:std::)?f(?:re)?open(?:64)?\s*\(")),
    ("open", re.compile(r"(?<![\w.>])(?:::)?open(?:at)?(?:64)?\s*\([^;]*\bO_(?:RDONLY|WRONLY|RDWR)\b")),
    ("stream", re.compile(r"\bstd::(?:i|o)?fstream\b")),
    ("QImageReader", re.compile(r"\bQImageReader\s+\w+\s*\(")),
    ("QImageWriter", re.compile(r"\bQImageWriter\s+\w+\s*\(")),
    ("image load", re.compile(r"\.load\s*\(\s*[\w:]*(?:path|file|name)\w*", re.IGNORECASE)),
    ("image file", re.compile(r"\bQ(?:Image|Pixmap)\s+\w+\s*\([^;]*(?:Folder|Path|File)\s*\(", re.IGNORECASE)),
    ("sound file", re.compile(r"\bsetSource\s*\(")),
    ("zip_open", re.compile(r"\bzip_open\s*\(|\bopen\s*\(\s*\w+\s*,\s*ZIP_")),
    ("icon file", re.compile(r"\baddFile\s*\(")),
    ("OpenRegularFile", re.compile(r"\bOpenRegularFile\s*\(")),
    ("ReadFileWhole", re.compile(r"\bRead(?:Text)?FileWhole\s*\(")),
    ("SaveFileWhole", re.compile(r"\bSaveFileWhole\s*\(")),
    ("FileSave", re.compile(r"\bFileSave\s+\w+\s*\(|make_unique<(?:platform::)?FileSave>")),
    ("TIniFile", re.compile(r"\bTIniFile\s+\w+\s*\((?![^;]*InMemory)|\bini\.emplace\s*\(")),
    ("QTemporaryFile", re.compile(r"\bQTemporaryFile\s+\w+\s*[({;]|\bQTemporaryFile\s*\(|make_unique<QTemporaryFile>|\bnew\s+QTemporaryFile\b")),
    ("QLockFile", re.compile(r"\bQLockFile\s+\w+\s*[({]|make_unique<QLockFile>|\bnew\s+QLockFile\b")),
    ("process file", re.compile(r"\bsetStandard(?:Input|Output|Error)File\s*\((?!\s*QProcess::nullDevice\s*\(\s*\)\s*[,)])")),
    ("copy_file", re.compile(r"\b(?:std::)?filesystem::copy(?:_file)?\s*\(")),
    ("library", re.compile(r"\bQLibrary\s+\w+\s*[({]|make_unique<QLibrary>|\bnew\s+QLibrary\b|\bdlopen\s*\(")),
    ("disk cache", re.compile(r"\bsetCacheDirectory\s*\(")),
]

# The openers' own definitions are the places everything else goes through.
DEFINITIONS = re.compile(r"^\s*(?:bool|std::optional<QByteArray>)\s+(?:OpenRegularFile|Read(?:Text)?FileWhole|SaveFileWhole)\s*\(")

ROW = re.compile(r'\{\s*"([^"]+)"\s*,\s*"([^"]+)"\s*,')
NOT_FUNCTIONS = ("if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof")


def blanked(text):
    """The text with comments, strings and characters blanked out, line
    breaks kept: what is left is code."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def function_name(head):
    """The function a block's head opens, or None for a block of another
    kind (a class, a namespace, a statement, a lambda, an initializer)."""
    head = "\n".join(line for line in head.split("\n") if not line.lstrip().startswith("#")).strip()
    if not head:
        return None
    if re.match(r"(?:namespace|class|struct|enum|union|extern)\b", head) or "=" in head.split("(")[0]:
        return None
    if not re.search(r"\)\s*(?:const\b|noexcept\b|override\b|final\b|->.*|:.*|\s)*$", head, re.S):
        return None
    match = re.match(r"(?:[\w:<>,*&\s~]*?\s+|[\w:<>,*&\s~]*?[*&]\s*)?([~\w:]+)\s*\(", head, re.S)
    if not match or match.group(1) in NOT_FUNCTIONS or match.group(1).split("::")[-1] in NOT_FUNCTIONS:
        return None
    if "[" in head.split("(")[0]:
        return None  # a lambda
    return match.group(1)


def places(root, path):
    """[(line number, opener, function)] for every open in one source."""
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        raw = f.read()
    code = blanked(raw)
    # The functions around each position: a stack of (name or None) per brace.
    stack = []
    found = []
    head_start = 0
    lines = code.split("\n")
    line_starts = [0]
    for line in lines:
        line_starts.append(line_starts[-1] + len(line) + 1)
    # Preprocessor lines and the openers' definitions are no opens; an open
    # whose arguments run over several lines counts on the line it starts.
    searched = "\n".join(" " * len(line) if line.lstrip().startswith("#") or DEFINITIONS.match(line) else line
                         for line in lines)
    opens = set()
    for index, (name, pattern) in enumerate(OPENERS):
        for match in pattern.finditer(searched):
            number = searched.count("\n", 0, match.start()) + 1
            opens.add((line_starts[number - 1], number, index, name))
    opens = [(start, number, name) for start, number, _, name in sorted(opens)]
    k = 0
    for i, c in enumerate(code):
        while k < len(opens) and opens[k][0] <= i:
            functions = [f for f in stack if f]
            found.append((opens[k][1], opens[k][2], functions[-1] if functions else "-"))
            k += 1
        if c == "{":
            stack.append(function_name(code[head_start:i]))
            head_start = i + 1
        elif c == "}":
            if stack:
                stack.pop()
            head_start = i + 1
        elif c == ";":
            head_start = i + 1
    while k < len(opens):
        found.append((opens[k][1], opens[k][2], "-"))
        k += 1
    return found


def table_rows(table):
    rows = set()
    with open(table, encoding="utf-8") as f:
        for line in f:
            match = ROW.search(line.split("//")[0])
            if match:
                rows.add((match.group(1), match.group(2)))
    return rows


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--table")
    parser.add_argument("--list", action="store_true", help="print every place found")
    args = parser.parse_args(argv)
    table = args.table or os.path.join(args.root, "tests", "support", "FileOpeners.h")
    seen = {}
    for path in (p.replace(os.sep, "/") for p in sources(args.root)):
        for number, opener, function in places(args.root, path):
            seen.setdefault((path, function), []).append((number, opener))
    if args.list:
        for (path, function), where in sorted(seen.items()):
            print('{"%s", "%s", ...}, // %s' % (path, function, ", ".join("%d %s" % w for w in where)))
        return 0
    listed = table_rows(table)
    faults = []
    for (path, function), where in sorted(seen.items()):
        if (path, function) not in listed:
            number, opener = where[0]
            faults.append("%s:%d: %s in %s opens a file at a place the inventory does not name"
                          % (path, number, opener, function))
    for path, function in sorted(listed - set(seen)):
        faults.append("%s: %s is in the inventory but opens no file there" % (path, function))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
