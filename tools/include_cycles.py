#!/usr/bin/env python3
"""Fails when the files of src/ include each other in a circle, or a folder
includes one above it.

The folders stand in layers, each including only its own and those below:

    run -> input, analysis, format (the stages) -> screens -> platform -> host

where run/run_state.h, the one record of the run, and run/keywords.h, its
table of keywords, are for every folder above the platform to include, and a
system's folder of the host (host/posix, host/win32) includes none of the
other's.

The graph is one of modules: a .cpp and the header of the same name beside it
(platform/console.cpp and platform/console.h) are one module, and a module
depends on every module whose file one of its files names in an
#include "...". A header that includes a header, or a .cpp that includes a
header whose own .cpp includes the first module's header, both make an edge;
a cycle among modules means that no file of it can be understood, or built,
without the others.

    tools/include_cycles.py [SRC_DIR]

Prints every cycle with the includes within it, and every include across
the layers, and exits 1 when a cycle is not listed in ALLOWED below, when a
listed one no longer occurs (so that the list is cut down as the cycles go),
or when an include goes up a layer.
"""

import os
import re
import sys

# Cycles that are known and that a later change is to cut; each is the set
# of the modules of one cycle, and the check fails when a cycle grows or a
# new one appears. None today: the check is strict.
ALLOWED = []

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')

# Layer of each top folder: a file may include only a layer as deep or deeper.
LAYERS = {"run": 0, "input": 1, "analysis": 1, "format": 1, "screens": 2, "platform": 3,
          "host": 4}
SHARED = {"run/run_state.h", "run/keywords.h"}


def layer_error(including, included):
    top, target_top = including.split(os.sep)[0], included.split(os.sep)[0]
    if top not in LAYERS or target_top not in LAYERS:
        return None
    if included in SHARED and LAYERS[top] < LAYERS["platform"]:
        return None
    if LAYERS[target_top] < LAYERS[top]:
        return f"{including} includes {included}, a layer above it"
    parts, target_parts = including.split(os.sep), included.split(os.sep)
    if top == "host" and len(parts) > 2 and len(target_parts) > 2 and parts[1] != target_parts[1]:
        return f"{including} includes {included}, another system's host"
    return None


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


def layer_errors(src):
    for path in source_files(src):
        with open(os.path.join(src, path), encoding="utf-8") as f:
            for line in f:
                match = INCLUDE.match(line)
                target = resolve(src, path, match.group(1)) if match else None
                error = layer_error(path, target) if target else None
                if error:
                    yield error


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src")
    graph = module_graph(src)
    cycles = cycles_of(graph)
    failed = False
    for error in layer_errors(src):
        print(f"include across the layers: {error}")
        failed = True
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
    if not cycles and not failed:
        print(f"no include cycle among the {len(graph)} modules of src/, "
              "and no include up a layer")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
