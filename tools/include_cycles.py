#!/usr/bin/env python3
"""Fails when the files of src/ include each other in a circle.

The graph is one of modules: a .cpp and the header of the same name beside it
(platform/console.cpp and platform/console.h) are one module, and a module
depends on every module whose file one of its files names in an
#include "...". A header that includes a header, or a .cpp that includes a
header whose own .cpp includes the first module's header, both make an edge;
a cycle among modules means that no file of it can be understood, or built,
without the others.

    tools/include_cycles.py [SRC_DIR]

Prints every cycle with the includes within it, and exits 1 when one of
them is not listed in ALLOWED below, or when a listed one no longer occurs
(so that the list is cut down as the cycles go).
"""

import os
import re
import sys

# Cycles that are known and that a later change is to cut; each is the set
# of the modules of one cycle, and the check fails when a cycle grows or a
# new one appears. None today: the check is strict.
ALLOWED = []

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(src):
    for directory, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(directory, name), src)


def module_of(path):
    return os.path.splitext(path)[0]


# The included file as a path under src: includes are written from src/ on,
# or else from the including file's own directory.
def resolve(src, including, name):
    for candidate in (name, os.path.join(os.path.dirname(including), name)):
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(src, candidate)):
            return candidate
    return None


# module -> {module it depends on: (including file, included file)}
def module_graph(src):
    graph = {}
    for path in source_files(src):
        edges = graph.setdefault(module_of(path), {})
        with open(os.path.join(src, path), encoding="utf-8") as f:
            for line in f:
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(src, path, match.group(1))
                if target is None or module_of(target) == module_of(path):
                    continue
                edges.setdefault(module_of(target), (path, target))
    return graph


# The strongly connected components of more than one module (Tarjan's
# algorithm, iterative so that no depth limit applies).
def cycles_of(graph):
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in sorted(graph):
        if root in index:
            continue
        work = [(root, iter(sorted(graph.get(root, {}))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = set()
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.add(member)
                    if member == node:
                        break
                if len(component) > 1:
                    found.append(component)
    return found


# The includes that join the modules of a component.
def includes_within(graph, component):
    for module in sorted(component):
        for target, include in sorted(graph[module].items()):
            if target in component:
                yield include


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    graph = module_graph(src)
    cycles = cycles_of(graph)
    failed = False
    for component in cycles:
        allowed = component in ALLOWED
        label = "allowed cycle" if allowed else "include cycle"
        print(f"{label}: {', '.join(sorted(component))}")
        for including, included in includes_within(graph, component):
            print(f"    {including} includes {included}")
        failed = failed or not allowed
    for listed in ALLOWED:
        if not any(listed <= component for component in cycles):
            print(f"no longer a cycle: {', '.join(sorted(listed))} "
                  f"(take it out of ALLOWED in {os.path.basename(__file__)})")
            failed = True
    if not cycles:
        print(f"no include cycle among the {len(graph)} modules of src/")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
