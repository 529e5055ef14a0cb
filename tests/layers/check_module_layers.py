"""Checks that the modules under src/ include only the modules below them.

A module is a folder directly under src/; `#include "module/..."` in any of
its files is a dependency on that module. LAYERS is the one statement of which
module may use which. The check fails on any include that LAYERS does not
allow, and on any cycle, either in LAYERS or among the includes themselves,
printing the cycle with a file and line for each step of it.

    python3 check_module_layers.py SRC_DIR
"""

import pathlib
import re
import sys

# Each module with the modules it may include, top of the program first.
LAYERS = {
    "cmd": {"injector", "gateway", "config", "servicemanager", "os", "diagnostics", "winapi"},
    "injector": {"gateway", "config", "servicemanager", "os", "diagnostics", "winapi"},
    "gateway": {"config", "servicemanager", "os", "diagnostics", "winapi"},
    "config": {"os", "diagnostics", "winapi"},
    "servicemanager": {"os", "diagnostics", "winapi"},
    "os": {"diagnostics", "winapi"},
    "diagnostics": {"winapi"},
    "winapi": set(),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')


def module_includes(src):
    """(module, included module) -> the first "file:line" that includes it."""
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cc") or not path.is_file():
            continue
        module = path.relative_to(src).parts[0]
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            found = INCLUDE.match(line)
            if found and found.group(1) != module:
                edges.setdefault((module, found.group(1)), f"{path.relative_to(src)}:{number}")
    return edges


def find_cycle(graph):
    """A list of modules that leads back to its first, or None."""
    state = {}
    path = []

    def visit(node):
        state[node] = "open"
        path.append(node)
        for after in sorted(graph.get(node, ())):
            if state.get(after) == "open":
                return path[path.index(after):] + [after]
            if after not in state:
                cycle = visit(after)
                if cycle:
                    return cycle
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def main():
    src = pathlib.Path(sys.argv[1])
    problems = []

    cycle = find_cycle(LAYERS)
    if cycle:
        problems.append("LAYERS itself has a cycle: " + " -> ".join(cycle))

    edges = module_includes(src)
    graph = {}
    for (module, used), where in sorted(edges.items()):
        graph.setdefault(module, set()).add(used)
        if module not in LAYERS:
            problems.append(f"{where}: module {module} is not in LAYERS")
        elif used not in LAYERS[module]:
            problems.append(f"{where}: {module} includes {used}, which LAYERS does not allow")

    cycle = find_cycle(graph)
    if cycle:
        steps = [f"  {a} -> {b} ({edges[(a, b)]})" for a, b in zip(cycle, cycle[1:])]
        problems.append("include cycle: " + " -> ".join(cycle) + "\n" + "\n".join(steps))

    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"{len(edges)} module dependencies, all allowed, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
