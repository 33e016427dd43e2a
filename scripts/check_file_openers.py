#!/usr/bin/env python3
"""Fails when product code opens a file at a place the inventory of file
openers does not name, opens more files there than the inventory counts, or
when the inventory names a place that no longer opens one.

    check_file_openers.py --build DIR [--root DIR] [--table FILE] [--list] [--jobs N]

The opens are found in the code as the compiler parses it (libclang over the
build's compilation database): every call of a function, method or
constructor that opens, reads or runs a file by its path or handle. A place
is a source file and the function that holds the open, as "Class::Function"
(the innermost named function around it; a lambda counts as its function's).
The inventory is the table of tests/support/FileOpeners.h, which the read
fault tests run too; a row counts one open unless its fifth field says more.
A source no unit of the build compiles is parsed alone with the flags of the
build's units. --list prints every place found, as table rows. Exit status 0
when every open is listed, 1 with one line per fault, 2 when the code cannot
be parsed.
"""
import argparse
import hashlib
import json
import multiprocessing
import os
import re
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_structure import sources  # noqa: E402  (the same sources the structure check reads)

try:
    import clang.cindex as cindex
except ImportError:  # an interpreter beside the system's: Debian's python3-clang
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as cindex

for _library in ("/usr/lib/llvm-14/lib/libclang-14.so.1", "/usr/lib/llvm-14/lib/libclang.so.1"):
    if os.path.exists(_library) and not cindex.Config.loaded:
        cindex.Config.set_library_file(_library)
        break

K = cindex.CursorKind

# Functions of the C library and the system: matched where a system header
# declares them, never a function of the program with the same name.
SYSTEM_CALLS = {
    "fopen": "fopen", "fopen64": "fopen", "freopen": "fopen", "fdopen": "fdopen", "tmpfile": "fopen",
    "open": "open", "open64": "open", "openat": "open", "openat64": "open", "creat": "open",
    "popen": "popen", "system": "system", "mmap": "mmap", "mmap64": "mmap", "dlopen": "library",
    "execv": "exec", "execve": "exec", "execvp": "exec", "execl": "exec", "execlp": "exec", "execle": "exec",
    "posix_spawn": "exec", "posix_spawnp": "exec", "zip_open": "zip_open", "zip_fdopen": "zip_open",
    "copy_file": "copy_file", "copy": "copy_file",
}
# copy and copy_file only in std::filesystem.
FILESYSTEM_ONLY = {"copy", "copy_file"}

# Methods that open, read, write or run a file, by class and name.
METHODS = {
    ("QFile", "open"): "QFile", ("QSaveFile", "open"): "QSaveFile", ("QTemporaryFile", "open"): "QTemporaryFile",
    ("QFile", "copy"): "QFile::copy", ("QLockFile", "lock"): "QLockFile", ("QLockFile", "tryLock"): "QLockFile",
    ("QImage", "load"): "image load", ("QPixmap", "load"): "image load", ("QImage", "save"): "image save",
    ("QPixmap", "save"): "image save", ("QImageReader", "setFileName"): "QImageReader",
    ("QImageWriter", "setFileName"): "QImageWriter", ("QMovie", "setFileName"): "QMovie",
    ("QIcon", "addFile"): "icon file", ("QSoundEffect", "setSource"): "sound file",
    ("QMediaPlayer", "setSource"): "sound file", ("QNetworkDiskCache", "setCacheDirectory"): "disk cache",
    ("QProcess", "start"): "QProcess", ("QProcess", "startDetached"): "QProcess",
    ("QProcess", "execute"): "QProcess", ("QProcess", "startCommand"): "QProcess",
    ("QProcess", "setStandardInputFile"): "process file", ("QProcess", "setStandardOutputFile"): "process file",
    ("QProcess", "setStandardErrorFile"): "process file", ("basic_ifstream", "open"): "stream", ("basic_ofstream", "open"): "stream",
    ("basic_fstream", "open"): "stream",
    # The program's own openers.
    ("FileSave", "Open"): "FileSave",
}

# Classes whose constructor given a path (or a folder) opens, reads or lists
# it; a library is counted where it is named, not again where it is loaded.
PATH_CONSTRUCTORS = {
    "QImage": "QImage", "QPixmap": "QPixmap", "QIcon": "QIcon", "QMovie": "QMovie",
    "QImageReader": "QImageReader", "QImageWriter": "QImageWriter", "QDirIterator": "QDirIterator",
    "QSettings": "QSettings", "QLibrary": "library", "QPluginLoader": "library",
    "basic_ifstream": "stream", "basic_ofstream": "stream", "basic_fstream": "stream",
    "TIniFile": "TIniFile",
}
# QSettings opens its store whatever it is given.
ANY_CONSTRUCTOR = {"QSettings"}
PATH_TYPES = re.compile(r"\bQString\b|\bchar\s*\*|\bstd::(?:__cxx11::)?basic_string\b|\bstd::string\b|\bQDir\b|"
                        r"\bfilesystem::path\b|\bpath\b")

# The program's own opener functions, by name where the program declares them.
PROGRAM_OPENERS = {
    "OpenRegularFile": "OpenRegularFile", "ReadFileWhole": "ReadFileWhole", "ReadTextFileWhole": "ReadFileWhole",
    "SaveFileWhole": "SaveFileWhole", "OpenUserSettings": "OpenUserSettings", "OpenSettingsFile": "OpenUserSettings",
}

# Bumped whenever what a unit's entry in the cache holds changes.
CACHE_FORM = 4

FUNCTIONS = (K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.FUNCTION_TEMPLATE, K.CONVERSION_FUNCTION)
CLASSES = (K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION)

ROW = re.compile(r'\{\s*"([^"]+)"\s*,\s*"([^"]+)"\s*,\s*Opens::(\w+)\s*,\s*"[^"]*"\s*(?:,\s*(\d+)\s*)?\}')


def class_of(decl):
    parent = decl.semantic_parent
    return parent.spelling if parent is not None and parent.kind in CLASSES else None


def in_std_filesystem(decl):
    parent = decl.semantic_parent
    names = []
    while parent is not None and parent.kind == K.NAMESPACE:
        names.append(parent.spelling)
        parent = parent.semantic_parent
    return "filesystem" in names


def declared_outside(decl, root):
    where = decl.location.file
    return where is None or not os.path.abspath(where.name).startswith(root + os.sep)


def made_class(call):
    """The class std::make_unique, std::make_shared or an optional's emplace
    makes in a call, or None."""
    decl = call.referenced
    if decl.spelling in ("make_unique", "make_shared"):
        made = call.type.spelling
    elif decl.spelling == "emplace":
        children = list(call.get_children())
        objects = list(children[0].get_children()) if children else []
        made = objects[0].type.spelling if objects else ""
    else:
        return None
    match = re.search(r"<(?:const\s+)?(?:[\w]+::)*(\w+)\s*>", made)
    return match.group(1) if match else None


def path_argument(types, cls):
    """Whether the first of the argument types is a path (not a copy of the class)."""
    if not types or not PATH_TYPES.search(types[0]):
        return False
    return cls not in types[0].replace("const", "").replace("&", "").strip().split("::")[-1:]


def opener_of(call, root):
    """The kind of open a call makes, or None."""
    decl = call.referenced
    if decl is None:
        return None
    name = decl.spelling
    if "InMemory" in (t.spelling for t in call.get_tokens()):
        return None  # an INI text in memory, no file
    made = made_class(call)
    if made in PATH_CONSTRUCTORS:
        types = [a.type.spelling for a in call.get_arguments()]
        return PATH_CONSTRUCTORS[made] if made in ANY_CONSTRUCTOR or path_argument(types, made) else None
    if decl.kind == K.FIELD_DECL and name in SYSTEM_CALLS:
        return SYSTEM_CALLS[name]  # a function of a library loaded by hand
    if decl.kind == K.CONSTRUCTOR:
        cls = class_of(decl)
        if cls not in PATH_CONSTRUCTORS:
            return None
        if cls in ANY_CONSTRUCTOR:
            return PATH_CONSTRUCTORS[cls]
        return PATH_CONSTRUCTORS[cls] if path_argument([a.type.spelling for a in decl.get_arguments()], cls) else None
    if decl.kind in (K.CXX_METHOD, K.FUNCTION_TEMPLATE) and class_of(decl):
        kind = METHODS.get((class_of(decl), name))
        if kind == "process file" and "nullDevice" in " ".join(t.spelling for t in call.get_tokens()):
            return None  # the null device is no file of the program's
        return kind
    if decl.kind in (K.FUNCTION_DECL, K.FUNCTION_TEMPLATE):
        outside = declared_outside(decl, root)
        if name in SYSTEM_CALLS and outside and (name not in FILESYSTEM_ONLY or in_std_filesystem(decl)):
            return SYSTEM_CALLS[name]
        if name in PROGRAM_OPENERS and not outside:
            return PROGRAM_OPENERS[name]
    return None


def function_name(cursor):
    cls = class_of(cursor)
    if cls is None and cursor.semantic_parent is not None and cursor.semantic_parent.kind in CLASSES:
        cls = cursor.semantic_parent.spelling
    return "%s::%s" % (cls, cursor.spelling) if cls else cursor.spelling


def walk(cursor, function, root, wanted, found, calls):
    for child in cursor.get_children():
        where = child.location.file
        if where is None:
            continue
        path = os.path.abspath(where.name)
        if path not in wanted:
            continue
        inner = function
        if child.kind in FUNCTIONS and child.is_definition():
            inner = function_name(child)
        if child.kind == K.CALL_EXPR:
            kind = opener_of(child, root)
            if kind:
                found.add((wanted[path], child.location.line, child.location.column, kind, inner or "-"))
            elif child.referenced is not None and child.referenced.kind in FUNCTIONS and inner \
                    and not declared_outside(child.referenced, root):
                calls.add((wanted[path], inner, function_name(child.referenced)))
        walk(child, inner, root, wanted, found, calls)


def parse_unit(job):
    """(the unit's places, the files it read), or an error text."""
    file, arguments, directory, root, wanted = job
    index = cindex.Index.create()
    cwd = os.getcwd()
    try:
        os.chdir(directory)
        # The walk reads the code as written, never a template's instances:
        # the instances the end of a unit would make are left out, a fifth
        # of the parse.
        tu = index.parse(file, args=arguments, options=cindex.TranslationUnit.PARSE_INCOMPLETE)
    except cindex.TranslationUnitLoadError as error:
        return "%s: cannot be parsed (%s)" % (file, error)
    finally:
        os.chdir(cwd)
    errors = [d for d in tu.diagnostics if d.severity >= cindex.Diagnostic.Error]
    if errors:
        return "%s: %s" % (file, errors[0])
    found, calls = set(), set()
    walk(tu.cursor, None, root, wanted, found, calls)
    files = sorted({os.path.abspath(i.include.name) for i in tu.get_includes()} | {os.path.abspath(file)})
    return sorted(found), sorted(calls), files


def unit_arguments(entry):
    words = entry.get("arguments") or shlex.split(entry["command"])
    out = []
    skip = False
    for word in words[1:]:
        if skip:
            skip = False
            continue
        if word in ("-o", "-c", "--"):
            skip = word == "-o"
            continue
        if word == entry["file"] or word.endswith((".cpp", ".cxx", ".cc", ".c")) and os.path.abspath(
                os.path.join(entry["directory"], word)) == os.path.abspath(os.path.join(entry["directory"], entry["file"])):
            continue
        # Options of the compiler that libclang does not take, and warnings
        # made errors (the build's compiler judges those).
        if word.startswith(("-fdiagnostics-color", "-fno-fat-lto", "-flto", "-Werror", "-Winvalid-pch")):
            continue
        out.append(word)
    # The build's precompiled header is the compiler's own: its header is
    # read as text in its place.
    for i, word in enumerate(out[:-1]):
        if word == "-include" and out[i + 1].endswith("cmake_pch.hxx"):
            try:
                with open(os.path.join(entry["directory"], out[i + 1]), encoding="utf-8") as f:
                    included = re.findall(r'#include\s+"([^"]+)"', f.read())
            except OSError:
                included = []
            out[i + 1] = included[0] if included else out[i + 1]
    return out


def fingerprint(files):
    digest = hashlib.sha1()
    for name in files:
        try:
            stat = os.stat(name)
            digest.update(("%s %d %d\n" % (name, stat.st_mtime_ns, stat.st_size)).encode())
        except OSError:
            digest.update(("%s gone\n" % name).encode())
    return digest.hexdigest()


def find_places(root, build, jobs):
    """{(path, function): [(line, opener)]}, {(path, function): {functions of the
    program it calls}}, and the faults that stop the parse."""
    root = os.path.abspath(root)
    product = [p.replace(os.sep, "/") for p in sources(root)]
    wanted = {os.path.join(root, p): p for p in product}
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        database = json.load(f)
    units = []
    covered = set()
    for entry in database:
        file = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        try:
            with open(file, encoding="utf-8", errors="replace") as source:
                text = source.read()
        except OSError:
            continue  # made by the build (moc), not yet there
        # A unit of the product: it is, or includes, a product source.
        holds = {p for p in wanted if p == file or '"%s"' % p in text}
        if not holds:
            continue
        covered |= holds
        units.append((file, unit_arguments(entry), entry["directory"]))
    # A source alone takes the flags of the unit that sees the most headers.
    widest = max(database, key=lambda e: len(unit_arguments(e)), default=None)
    flags = unit_arguments(widest) if widest else ["-std=c++20"]
    directory = widest["directory"] if widest else root
    for path in sorted(wanted):
        if path not in covered and path.endswith((".cpp", ".cc", ".cxx")):
            units.append((path, flags, directory))
    # What each unit opened, kept until a file it read changes; one cache per tree.
    cache_file = os.path.join(build, "file_openers_cache_%s.json" % hashlib.sha1(root.encode()).hexdigest()[:12])
    try:
        with open(cache_file, encoding="utf-8") as f:
            cache = json.load(f)
    except (OSError, ValueError):
        cache = {}
    key_of = {}
    todo = []
    for file, arguments, directory in units:
        key = hashlib.sha1(json.dumps([CACHE_FORM, file, arguments, root]).encode()).hexdigest()
        key_of[file] = key
        hit = cache.get(key)
        if hit and fingerprint(hit["files"]) == hit["fingerprint"]:
            continue
        todo.append((file, arguments, directory, root, wanted))
    faults = []
    if todo:
        with multiprocessing.Pool(max(1, min(jobs, len(todo)))) as pool:
            for job, result in zip(todo, pool.imap(parse_unit, todo)):
                if isinstance(result, str):
                    faults.append(result)
                    continue
                found, calls, files = result
                cache[key_of[job[0]]] = {"files": files, "fingerprint": fingerprint(files), "found": found,
                                         "calls": calls}
        try:
            with open(cache_file, "w", encoding="utf-8") as f:
                json.dump(cache, f)
        except OSError:
            pass
    if faults:
        return None, None, faults
    opens, calls = set(), {}
    for file, _, _ in units:
        opens.update(tuple(o) for o in cache[key_of[file]]["found"])
        for path, caller, callee in cache[key_of[file]]["calls"]:
            calls.setdefault((path, caller), set()).add(callee)
    seen = {}
    for path, line, _, kind, function in sorted(opens):
        seen.setdefault((path, function), []).append((line, kind))
    return seen, calls, []


def table_rows(table):
    """{(file, function): (count, kind)}"""
    rows = {}
    with open(table, encoding="utf-8") as f:
        for line in f:
            match = ROW.search(line.split("//")[0])
            if match:
                count = int(match.group(4) or 1)
                key = (match.group(1), match.group(2))
                rows[key] = (rows.get(key, (0, ""))[0] + count, match.group(3))
    return rows


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--build", required=True, help="a build folder with compile_commands.json")
    parser.add_argument("--table")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--list", action="store_true", help="print every place found")
    args = parser.parse_args(argv)
    table = args.table or os.path.join(args.root, "tests", "support", "FileOpeners.h")
    seen, calls, faults = find_places(args.root, args.build, args.jobs)
    if faults:
        for fault in faults:
            print(fault)
        return 2
    if args.list:
        for (path, function), where in sorted(seen.items()):
            print('{"%s", "%s", ...%s}, // %s' % (path, function, ", %d" % len(where) if len(where) > 1 else "",
                                                 ", ".join("%d %s" % w for w in where)))
        return 0
    listed = table_rows(table)
    for (path, function), where in sorted(seen.items()):
        count = listed.get((path, function), (0, ""))[0]
        if count == 0:
            number, opener = where[0]
            faults.append("%s:%d: %s in %s opens a file at a place the inventory does not name"
                          % (path, number, opener, function))
        elif len(where) > count:
            number, opener = where[count]
            faults.append("%s:%d: %s in %s opens a file the inventory does not count there (%d listed, %d found)"
                          % (path, number, opener, function, count, len(where)))
    opening = {function for _, function in seen}
    for (path, function), (_, kind) in sorted(listed.items()):
        # A decoder's row names where bytes already read are decoded; a
        # place may open through a helper of its own (listed too).
        through = calls.get((path, function), set()) & opening
        if (path, function) not in seen and kind != "Decoder" and not through:
            faults.append("%s: %s is in the inventory but opens no file there" % (path, function))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
