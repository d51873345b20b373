"""The import graph of the Java sources, by package: which package's
classes name which other package's, read from each file's package line,
its imports and the fully qualified names in its code (comments and
strings left out). Used by test_java_packages.py; run it alone to print
the graph:

    python3 tests/tree/java_packages.py [ROOT]
"""
import re
import sys
from pathlib import Path

PACKAGE = re.compile(r"^\s*package\s+([\w.]+)\s*;", re.M)
IMPORT = re.compile(r"^\s*import\s+(?:static\s+)?([\w.]+)(?:\.\*)?\s*;", re.M)
# A name that starts as the project's packages do, anywhere in the code.
QUALIFIED = re.compile(r"\b(vrelrt(?:\.[a-z]\w*)+)\.[A-Z]\w*")
COMMENTS_AND_STRINGS = re.compile(r'/\*.*?\*/|//[^\n]*|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.S)


def package_of(name, packages):
    """The longest known package that a qualified name (a class or a package) falls in, or None."""
    parts = name.split(".")
    for end in range(len(parts), 0, -1):
        candidate = ".".join(parts[:end])
        if candidate in packages:
            return candidate
    return None


def graph(root):
    """{package: {package it depends on: [(file, the name that makes the arrow)]}} for every .java under root."""
    files = {}
    for path in sorted(Path(root).rglob("*.java")):
        text = path.read_text(encoding="utf-8")
        found = PACKAGE.search(text)
        if found:
            files[path] = (found.group(1), text)
    packages = {package for package, _ in files.values()}
    edges = {package: {} for package in packages}
    for path, (package, text) in files.items():
        code = COMMENTS_AND_STRINGS.sub(" ", text)
        names = IMPORT.findall(code) + QUALIFIED.findall(code)
        for name in names:
            target = package_of(name, packages)
            if target is not None and target != package:
                edges[package].setdefault(target, []).append((path, name))
    return edges


def cycles(edges):
    """The strongly connected groups of more than one package (Tarjan), each sorted."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in edges.get(node, {}):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return found


if __name__ == "__main__":
    tree = graph(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "java")
    for package in sorted(tree):
        print(package, "->", ", ".join(sorted(tree[package])) or "-")
    print("cycles:", cycles(tree) or "none")
