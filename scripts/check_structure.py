#!/usr/bin/env python3
"""Draws which folder uses which (from the sources' #include lines) and fails
when a folder uses one on a higher floor, when folders of one floor use each
other in a circle, when files include each other in a circle, or when
classes (a header and its source, named alike in one folder) use each other
in a circle.

    check_structure.py [--root DIR] [--dot FILE]

Exit status 0 when the structure holds, 1 with one line per fault otherwise.
"""
import argparse
import fnmatch
import os
import re
import sys

# The floors, lowest first. A folder may use folders on its own floor or
# below. Patterns name rooms; a file belongs to the longest room that holds it.
FLOORS = [
    ("platform", ["platform"]),
    ("common", ["common/*"]),
    # The libraries the program loads at run time; the program sees only
    # their entry-point headers.
    ("libraries", ["darav", "rudovo", "routedesk", "view3d"]),
    # Widget-free units of each area and the bindings to the libraries.
    ("area units", ["app/*/model", "app/*/protocol", "app/*/flash",
                    "app/link/online", "app/hub/joystick", "app/hub/sound",
                    "app/hub/view3d", "app/navigation/mapsources",
                    "app/navigation/routedesk"]),
    ("windows", ["app/*/windows"]),
    ("startup", ["app/startup"]),
]

TOPS = ["platform", "common", "app", "darav", "rudovo", "routedesk", "view3d"]
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def sources(root):
    found = []
    for top in TOPS:
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    found.append(os.path.relpath(os.path.join(folder, name), root))
    return found


def room_of(path):
    """(room, floor index) of a file, or (None, None) when no floor holds it."""
    folder = os.path.dirname(path).replace(os.sep, "/")
    best = (None, None)
    for index, (_, patterns) in enumerate(FLOORS):
        for pattern in patterns:
            depth = pattern.count("/") + 1
            parts = folder.split("/")
            if len(parts) < depth:
                continue
            candidate = "/".join(parts[:depth])
            if fnmatch.fnmatchcase(candidate, pattern):
                if best[0] is None or len(candidate) > len(best[0]):
                    best = (candidate, index)
    return best


def resolve(root, including, name):
    """The file an #include names: beside the includer, from the root, or
    (for the program's areas) from app/."""
    for candidate in (os.path.join(os.path.dirname(including), name), name,
                      os.path.join("app", name)):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None  # a system or generated header


def includes(root, files):
    """[(file, line number, included file, spelling)] for every include of a
    source file that names one of the sources."""
    found = []
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if match:
                    target = resolve(root, path, match.group(1))
                    if target:
                        found.append((path, number, target, match.group(1)))
    return found


def class_of(path):
    """A header and its source are one class: the path without its ending."""
    return os.path.splitext(path)[0].replace(os.sep, "/")


def circles(edges):
    """Strongly connected groups of more than one node (Tarjan), each as a
    list of edges (node, where, next node) that closes a circle through the
    group. edges: (node, where, next node)."""
    graph = {}
    for source, where, target in edges:
        graph.setdefault(source, []).append((target, where))
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    counter = [0]

    def visit(start):
        # Iterative, so a long chain of includes cannot exhaust the stack.
        work = [(start, iter(graph.get(start, [])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child, _ in children:
                if child not in index:
                    index[child] = low[child] = counter[0]
                    counter[0] += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(graph.get(child, []))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1 or any(t == node for t, _ in graph.get(node, [])):
                    groups.append(set(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)

    found = []
    for group in groups:
        # Walk from the first member along includes inside the group until a
        # file repeats: that is one circle to name.
        start = min(group)
        path, seen, node = [], {}, start
        while node not in seen:
            seen[node] = len(path)
            target, number = min((t, n) for t, n in graph[node] if t in group)
            path.append((node, number, target))
            node = target
        found.append(path[seen[node]:])
    return found


def dot(rooms, uses):
    lines = ["digraph structure {", "  rankdir=BT;", "  node [shape=box];"]
    for index, (floor, _) in enumerate(FLOORS):
        members = sorted(r for r, f in rooms.items() if f == index)
        if members:
            lines.append('  subgraph "cluster_%d" { label="%s"; rank=same; %s }'
                         % (index, floor, " ".join('"%s";' % m for m in members)))
    for (user, used), count in sorted(uses.items()):
        lines.append('  "%s" -> "%s" [label="%d"];' % (user, used, count))
    lines.append("}")
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--dot", help="write the folders and their uses as a Graphviz file")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)

    files = sources(root)
    edges = includes(root, files)
    faults, rooms, uses = [], {}, {}
    for path in files:
        room, floor = room_of(path)
        if room is None:
            faults.append("%s: the folder is on no floor; place it in FLOORS in %s"
                          % (path, os.path.basename(__file__)))
        else:
            rooms[room] = floor
    for source, number, target, spelling in edges:
        (user, low), (used, high) = room_of(source), room_of(target)
        if user is None or used is None or user == used:
            continue
        uses[(user, used)] = uses.get((user, used), 0) + 1
        if high > low:
            faults.append('%s:%d: #include "%s": %s (%s) uses %s (%s), a floor above it'
                          % (source, number, spelling, user,
                             FLOORS[low][0], used, FLOORS[high][0]))
    for circle in circles([(s, n, t) for s, n, t, _ in edges]):
        faults.append("circle of includes: " + " -> ".join(
            "%s:%d" % (source, number) for source, number, _ in circle)
            + " -> " + circle[0][0])
    # A class is its header and its source: two classes whose sources include
    # each other's headers are one knot, though no file circle shows it.
    file_circles = [set(class_of(s) for s, _, _ in c) for c in circles([(s, n, t) for s, n, t, _ in edges])]
    class_edges = [(class_of(s), "%s:%d" % (s, n), class_of(t)) for s, n, t, _ in edges
                   if class_of(s) != class_of(t)]
    for circle in circles(class_edges):
        if set(c for c, _, _ in circle) in file_circles:
            continue
        faults.append("circle of classes: " + " -> ".join(
            "%s (%s)" % (cls, where) for cls, where, _ in circle)
            + " -> " + circle[0][0])
    room_edges = []
    for source, number, target, _ in edges:
        user, used = room_of(source)[0], room_of(target)[0]
        if user and used and user != used:
            room_edges.append((user, "%s:%d" % (source, number), used))
    for circle in circles(room_edges):
        faults.append("circle of folders: " + " -> ".join(
            "%s (%s)" % (room, where) for room, where, _ in circle)
            + " -> " + circle[0][0])

    if args.dot:
        with open(args.dot, "w", encoding="utf-8") as out:
            out.write(dot(rooms, uses))
    for fault in faults:
        print(fault)
    if not faults:
        print("%d files, %d folders, %d uses between folders: structure holds"
              % (len(files), len(rooms), len(uses)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
