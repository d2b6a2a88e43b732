#!/usr/bin/env python3
"""The include graph between the folders of app/, computed from the include lines.

    python3 scripts/app_folder_graph.py [--edges] [ROOT]

A file's folder is its directory under app/ (app/core/net, app/main, app/main/tests, ...); files
of one folder include each other freely. An include names a file beside the includer or one
under app/; anything else is outside app/ and not counted. Prints every circle of folders (a
group of folders that reach each other through includes) with one include line per edge, and
exits 1 when there is one. --edges prints the whole graph instead.
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCES = ('.h', '.hpp', '.cpp', '.cc', '.in')


def folder_graph(root):
    app = os.path.join(root, 'app')
    edges = defaultdict(dict)  # from folder -> {to folder: "file:line: include"}
    for dirpath, _, names in os.walk(app):
        for name in sorted(names):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(dirpath, name)
            here = os.path.relpath(dirpath, root)
            with open(path, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = None
                    for base in (dirpath, app):
                        candidate = os.path.normpath(os.path.join(base, m.group(1)))
                        if os.path.isfile(candidate) or os.path.isfile(candidate + '.in'):
                            target = candidate
                            break
                    if target is None:
                        continue
                    there = os.path.relpath(os.path.dirname(target), root)
                    if there != here and there not in edges[here]:
                        edges[here][there] = f'{os.path.relpath(path, root)}:{number}: {line.strip()}'
    return edges


def circles(edges):
    """Strongly connected groups of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    nodes = sorted(set(edges) | {t for e in edges.values() for t in e})

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, {})):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in nodes:
        if v not in index:
            visit(v)
    return found


def main(argv):
    show_edges = '--edges' in argv
    rest = [a for a in argv if a != '--edges']
    root = rest[0] if rest else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    edges = folder_graph(root)
    if show_edges:
        for here in sorted(edges):
            for there in sorted(edges[here]):
                print(f'{here} -> {there}')
        return 0
    found = circles(edges)
    for group in found:
        print('circle of includes between ' + ', '.join(group), file=sys.stderr)
        members = set(group)
        for here in group:
            for there, where in sorted(edges[here].items()):
                if there in members:
                    print(f'  {here} -> {there}  ({where})', file=sys.stderr)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
