#!/usr/bin/env python3
"""Runs the benchmarks of `make bench` and prints one table; it never fails on
a number, only when a program misbehaves.

  run_bench.py WIN_BUILD NATIVE_BUILD [--rounds N] [--warmup N] [--output FILE] [--page FILE]

WIN_BUILD holds trellium.exe, the stand-in engine and the benchmark's Windows
programs (bin/); NATIVE_BUILD the configuration-load benchmark. Every figure is
measured in this one run: baseline and subject alternate round by round, warm-up
rounds are dropped, and each cell shows the median and the spread. --page
replaces what follows the results heading of a Markdown page (the method above
it stays) with this run's table.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

import image_map

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tools" / "wine"))
import wine_launch  # noqa: E402
MIB = 1 << 20

# Library the baseline of each configuration format parses with, if any.
# Nesting of the deep JSON documents: shallow, middling, one short of the limit.
DEEP_LEVELS = [10, 50, 99]
CONFIG_FORMATS = [
    ("json", "JSON", "nlohmann json"),
    ("toml", "TOML", "toml++"),
    ("yaml", "YAML", "yaml-cpp"),
    ("hcl", "HCL", None),
    ("ini", "INI", None),
    ("properties", "Java properties", None),
    ("env", "dotenv", None),
]


def winpath(path):
    """The Windows form of a Linux path, as Wine's Z: drive shows it."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def wine_env(prefix):
    return {**os.environ, "WINEPREFIX": str(prefix), "WINEDLLOVERRIDES": "mscoree,mshtml=", "WINEDEBUG": "-all"}


def prepare_places(work):
    """Folders whose stand-in settings make Start return at once, block or
    crash."""
    shutil.rmtree(work, ignore_errors=True)
    places = {}
    for name, mode in (("return", "return"), ("block", "block"), ("service", "block"), ("crash", "crash")):
        folder = work / name
        folder.mkdir(parents=True)
        (folder / "tolvane-stand-in.txt").write_text(f"start={mode}\n")
        places[name] = folder
    return places


def run_wine_figures(win_build, rounds, warmup):
    """The Windows figures, measured by wine_bench.exe in a prefix of the
    benchmark's own that one holder process keeps warm throughout."""
    bin_dir = win_build / "bin"
    prefix = win_build / "bench-prefix"
    env = wine_env(prefix)
    subprocess.run([str(ROOT / "tools/wine/prefix.sh"), "fresh", str(prefix)], check=True)
    places = prepare_places(win_build / "bench-work")
    # Its "ready" line says Wine and its service manager run.
    holder = wine_launch.start(["wine", str(bin_dir / "holder.exe")], env, lambda process: process.stdout.readline(),
                               stdin=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if holder is None:
        sys.exit("holder.exe did not start")
    try:
        result = wine_launch.run(
            ["wine", str(bin_dir / "wine_bench.exe"), str(rounds), str(warmup), winpath(bin_dir),
             winpath(places["return"]), winpath(places["block"]), winpath(places["service"]),
             winpath(places["crash"])],
            env, timeout=1800)
    finally:
        holder.stdin.close()
        holder.wait(timeout=60)
        subprocess.run([str(ROOT / "tools/wine/prefix.sh"), "shutdown", str(prefix)], check=False)
    if result.returncode != 0:
        sys.exit(f"wine_bench.exe failed ({result.returncode}):\n{result.stderr.decode('utf-8', 'replace')}")
    return result.stdout.decode("utf-8", "replace")


def run_config_figures(native_build, rounds, warmup):
    result = subprocess.run([str(native_build / "config_load_bench"), str(rounds), str(warmup)],
                            capture_output=True, text=True, timeout=1800)
    if result.returncode != 0:
        sys.exit(f"config_load_bench failed ({result.returncode}):\n{result.stderr}")
    return result.stdout


def parse(output):
    """samples[figure][role] in round order, and the other facts by kind."""
    samples, facts = {}, {}
    for line in output.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[0] == "sample":
            samples.setdefault(fields[1], {}).setdefault(fields[2], []).append(float(fields[3]))
        elif len(fields) == 3:
            facts[(fields[0], fields[1])] = int(fields[2])
    return samples, facts


def median_range(values, unit="ms", scale=1.0, digits=1):
    values = [v * scale for v in values]
    return f"{statistics.median(values):.{digits}f} {unit} [{min(values):.{digits}f}–{max(values):.{digits}f}]"


def median_iqr(values, digits=2, unit=""):
    q1, _, q3 = statistics.quantiles(values, n=4, method="inclusive")
    suffix = f" {unit}" if unit else ""
    return f"{statistics.median(values):.{digits}f}{suffix} (IQR {q1:.{digits}f}–{q3:.{digits}f})"


def verdict(value, limit):
    return "met" if value <= limit else "missed"


def ratio_row(name, figure, limit, baseline_name, baseline_role="baseline"):
    baseline, subject = figure[baseline_role], figure["subject"]
    ratios = [s / b for b, s in zip(baseline, subject)]
    return [name, f"{baseline_name}: {median_range(baseline)}", median_range(subject), "ratio " + median_iqr(ratios),
            f"≤ {limit:.2f}", verdict(statistics.median(ratios), limit)]


def floor_row(figure):
    """What the floor host costs over the bare host, and trellium over it."""
    baseline, floor, subject = figure["baseline"], figure["floor"], figure["subject"]
    over_bare = [f / b for b, f in zip(baseline, floor)]
    over_floor = [s / f for f, s in zip(floor, subject)]
    return ["…its floor: the bare host binding advapi32 at load time, as trellium must",
            f"floor host: {median_range(floor)}", "",
            f"floor/bare {median_iqr(over_bare)}; trellium/floor {median_iqr(over_floor)}", "report", ""]


def threads_floor_row(figure, name, floor_name):
    """The floor again with idle threads made before `Start`, as many as
    trellium makes ahead: what those threads cost by being there, and
    trellium over that."""
    floor, threads, subject = figure["floor"], figure["floor-threads"], figure["subject"]
    over_floor = [t / f for f, t in zip(floor, threads)]
    over_threads = [s / t for t, s in zip(threads, subject)]
    return [name, f"{floor_name}: {median_range(threads)}", "",
            f"with threads/floor {median_iqr(over_floor)}; trellium/with threads {median_iqr(over_threads)}",
            "report", ""]


def wine_rows(samples, facts):
    rows = [
        ratio_row("Start-up to the engine's `Start`: `trellium.exe -debug`, stand-in start=return",
                  samples["startup"], 1.10, "bare host"),
        floor_row(samples["startup"]),
        threads_floor_row(samples["startup"], "…the floor host with one idle thread made before `Start`, as "
                          "trellium makes one ahead for fault reports", "floor host with a thread"),
        ratio_row("Control-mode round trip: `trellium.exe -service bogus`", samples["control"], 1.15, "bare host"),
        floor_row(samples["control"]),
    ]
    crash = samples["crash"]
    fault_to_end = [s - b for b, s in zip(crash["baseline"], crash["subject"])]
    rows.append(["Time from the fault to the end of the process: `trellium.exe -debug`, stand-in start=crash, "
                 "over the same run ending normally (report, symbols, dump)",
                 f"normal end: {median_range(crash['baseline'])}", median_range(crash["subject"]),
                 "difference " + median_iqr(fault_to_end, 0, "ms"), "≤ 2000 ms",
                 verdict(statistics.median(fault_to_end), 2000)])
    start = samples["service-start"]["subject"]
    rows.append(["Service start: `-service start` issued → engine's `start-enter`", "—", median_range(start),
                 median_iqr(start, 1, "ms"), "report", ""])
    rows.append(ratio_row("…against its floor, both started by StartServiceW alone: `floor_service.exe` "
                          "(dispatcher, control handler, RUNNING, then `Start`) → engine's `start-enter`",
                          samples["service-start-managed"], 1.10, "floor service", "floor"))
    rows.append(threads_floor_row(samples["service-start-managed"],
                                  "…the floor service with three idle threads made first, as trellium makes "
                                  "three ahead (the dispatcher's, the engine worker's, the fault reports')",
                                  "floor service with threads"))
    stop = samples["service-stop"]["subject"]
    rows.append(["Service stop: SERVICE_STOPPED → end of `-service stop`", "poll interval: 50 ms",
                 median_range(stop), median_iqr(stop, 1, "ms"), "≤ 60 ms", verdict(statistics.median(stop), 60)])
    memory = samples["memory"]
    extra = [(s - b) / MIB for b, s in zip(memory["baseline"], memory["subject"])]
    threads = samples["threads"]
    rows.append(["Private memory of the running service (engine in `Start`)",
                 "bare host: " + median_range(memory["baseline"], "MiB", 1 / MIB, 2),
                 median_range(memory["subject"], "MiB", 1 / MIB, 2), "+" + median_iqr(extra, 2, "MiB"),
                 "≤ +2 MiB", verdict(statistics.median(extra), 2.0)])
    # Wine keeps about 1 MiB of its own for every thread (a probe in the same
    # run measures it); the service has more threads than the bare host, most
    # of them the service dispatcher's.
    per_thread = facts[("check", "private-growth-per-thread")] / MIB
    beyond = [e - (s - b) * per_thread for e, b, s in zip(extra, threads["baseline"], threads["subject"])]
    rows.append([f"…the same beyond Wine's {per_thread:.2f} MiB for each thread "
                 f"({statistics.median(threads['subject']):.0f} threads against {statistics.median(threads['baseline']):.0f})",
                 "", "", "+" + median_iqr(beyond, 2, "MiB"), "≤ +2 MiB", verdict(statistics.median(beyond), 2.0)])
    return rows


def config_rows(samples, facts):
    rows = []
    for extension, title, library in CONFIG_FORMATS:
        figure = samples[f"config-{extension}"]
        size = facts[("size", f"config-{extension}")]
        keys = facts[("keys", f"config-{extension}")]
        subject = figure["subject"]
        rates = [size / 1e6 / (ms / 1000) for ms in subject]
        name = f"Configuration load, {title}, {size / MIB:.2f} MiB, {keys} keys (native)"
        if library:
            ratios = [s / b for b, s in zip(figure["baseline"], subject)]
            rows.append([name, f"{library}: {median_range(figure['baseline'])}", median_range(subject),
                         "ratio " + median_iqr(ratios) + f"; {statistics.median(rates):.1f} MB/s", "≤ 1.50",
                         verdict(statistics.median(ratios), 1.5)])
        else:
            rows.append([name, "—", median_range(subject), median_iqr(rates, 1, "MB/s"), "report", ""])
    return rows


def deep_rows(samples, facts):
    rows = []
    for depth in DEEP_LEVELS:
        figure = f"deep-{depth}"
        size, keys = facts[("size", figure)], facts[("keys", figure)]
        subject = samples[figure]["subject"]
        rates = [size / 1e6 / (ms / 1000) for ms in subject]
        rows.append([f"Configuration load, JSON {depth} levels deep, {size / 1e3:.0f} KB, {keys} keys: "
                     "read, look up and decode (native)", "—", median_range(subject), median_iqr(rates, 1, "MB/s"),
                     "report", ""])
    return rows


# The worst shape for key length (tests/shapes/amplifying_shapes.py, at the
# sizes bench/config/write_bench_shapes.py names): the base, then
# one dimension doubled at a time.
WORST_BASE = "24 maps of 240-letter names, 1,200 leaves"
WORST_DOUBLINGS = [("leaves", "leaves"), ("names", "name length"), ("maps", "depth")]


# At most 2.2 times for each dimension doubled. A file's size is not the
# measure: a linear load whose leaves cost more per byte than the header
# grows up to twice when the leaves double, though the file grows less.
WORST_GOAL = 2.2


def doubling_rows(samples, facts, title, prefix, doublings):
    """A shape's base row, then a row for each dimension doubled with its growth against the base."""
    base = f"{prefix}-base"
    base_size, base_peak = facts[("size", base)], facts[("peak", base)]
    rows = [[f"{title}, {base_size / 1e3:,.0f} KB (native)", "—", median_range(samples[base]["subject"], digits=2),
             f"peak {base_peak / MIB:.2f} MiB, {base_peak / base_size:.0f}× the file", "report", ""]]
    for variant, dimension in doublings:
        figure = f"{prefix}-{variant}"
        size_factor = facts[("size", figure)] / base_size
        # The base and its doublings took turns in each round: the ratios are per round.
        time_factor = statistics.median(
            doubled_ms / base_ms
            for doubled_ms, base_ms in zip(samples[figure]["subject"], samples[base]["subject"], strict=True))
        peak_factor = facts[("peak", figure)] / base_peak
        rows.append([f"…{dimension} doubled: the file ×{size_factor:.2f}", "—",
                     median_range(samples[figure]["subject"], digits=2),
                     f"time ×{time_factor:.2f}, peak memory ×{peak_factor:.2f}", f"≤ ×{WORST_GOAL:.2f} each",
                     verdict(max(time_factor, peak_factor), WORST_GOAL)])
    return rows


def worst_rows(samples, facts):
    rows = []
    for extension, title, _ in CONFIG_FORMATS:
        rows += doubling_rows(samples, facts, f"Worst shape, {title}: {WORST_BASE}", f"worst-{extension}",
                              WORST_DOUBLINGS)
    first = "worst-json-full-size"
    size, peak = facts[("size", first)], facts[("peak", first)]
    rows.append([f"Worst shape at full size, JSON: 99 maps of 1,000-letter names, 5,000 leaves, {size / 1e3:.0f} KB "
                 "(native)", "—", median_range(samples[first]["subject"], digits=2),
                 f"peak {peak / MIB:.2f} MiB", "< 100 ms", verdict(statistics.median(samples[first]["subject"]), 100)])
    return rows


# The shapes in which a name spelled once can serve many keys
# (tests/shapes/amplifying_shapes.py): from a base, one dimension doubled at a
# time, with the same goal as the worst shape's; then full-size files of them.
EXPANSION_SHAPES = [
    ("ini-collision", "INI section meeting a value: 24 levels of 240-letter names, 1,200 entries",
     [("levels", "levels"), ("names", "name length"), ("entries", "entries")],
     [("full-size", "at full size: 96 levels of 1,000 letters, 5,000 entries, value first"),
      ("full-size-section-first", "at full size, section first"),
      ("long-level", "one level of 200,000 letters, 5,000 entries")]),
    ("yaml-aliases", "YAML aliases: 200 letters, 1,200 aliases",
     [("text", "text length"), ("aliases", "aliases")], []),
    ("yaml-merge-chain", "YAML merge chain, refused by the expansion limit: 40 levels, each merging the one "
     "before and adding 1,000 keys", [("levels", "levels"), ("keys", "keys a level")], []),
    ("yaml-merge-chain-overriding", "YAML merge chain, loaded: 40 levels, each merging the one before and "
     "writing its 1,000 keys again", [("levels", "levels"), ("keys", "keys a level")], []),
    ("environment", "JSON of 2,000 keys against 2,000 variables of the same name length (16)",
     [("keys", "keys"), ("variables", "variables"), ("names", "name length")], []),
]


def expansion_rows(samples, facts):
    rows = []
    for prefix, title, doublings, extras in EXPANSION_SHAPES:
        rows += doubling_rows(samples, facts, title, prefix, doublings)
        for variant, description in extras:
            figure = f"{prefix}-{variant}"
            size, peak = facts[("size", figure)], facts[("peak", figure)]
            rows.append([f"…{description}, {size / 1e3:,.0f} KB", "—", median_range(samples[figure]["subject"], digits=2),
                         f"peak {peak / MIB:.2f} MiB, {peak / size:.1f}× the file", "< 100 ms",
                         verdict(statistics.median(samples[figure]["subject"]), 100)])
    refusal = "refusal-yaml-aliases"
    size = facts[("size", refusal)]
    rows.append([f"Expansion limit refusing YAML of 50,000 aliases of 40,000 letters, {size / 1e3:,.0f} KB (native)",
                 "—", median_range(samples[refusal]["subject"], digits=2), "refused", "< 1 s",
                 verdict(statistics.median(samples[refusal]["subject"]), 1000)])
    return rows


def read_image_space(win_build):
    bin_dir = win_build / "bin"
    return image_map.image_space((bin_dir / "trellium.map").read_text(),
                                 (bin_dir / "trellium.symbols.map").read_text())


def size_rows(win_build, space):
    exe = (win_build / "bin" / "trellium.exe").stat().st_size
    pdb = (win_build / "bin" / "trellium.pdb").stat().st_size
    debug = sum(size for name, size in space.sections.items() if name.startswith(".debug"))
    debug_note = "no debug sections" if debug == 0 else f"{debug / MIB:.2f} MiB of debug sections"
    return [["`trellium.exe` size (RelWithDebInfo, static)", "—", f"{exe:,} bytes",
             f"{exe / MIB:.2f} MiB; {debug_note}", "≤ 2.50 MiB", verdict(exe / MIB, 2.5)],
            ["`trellium.pdb` beside it: the debug information call stacks are named from", "—", f"{pdb:,} bytes",
             f"{pdb / MIB:.2f} MiB", "report", ""]]


def space_table(win_build, space):
    """What takes the space in trellium.exe: each archive of at least 1 % of it
    with its largest objects, the smaller archives together, the objects given
    to the linker itself, what the linker made, and headers and padding."""
    exe = (win_build / "bin" / "trellium.exe").stat().st_size

    def kib(size):
        return f"{size / 1024:,.1f} KiB"

    def row(part, size, parts):
        listed = ", ".join(f"{name} {kib(part_size)}" for name, part_size in parts)
        return [part, kib(size), f"{100 * size / exe:.1f} %", listed]

    rows, smaller, command_line = [], [], []
    for archive, size in space.archives():
        if archive == image_map.COMMAND_LINE:
            command_line = [row(archive, size, space.largest_objects(archive, 4))]
        elif size >= exe / 100:
            rows.append(row(archive, size, space.largest_objects(archive, 4)))
        else:
            smaller.append((archive, size))
    if smaller:
        rows.append(row("smaller archives", sum(size for _, size in smaller), smaller))
    rows += command_line
    rows.append(row("made by the linker (import tables and thunks, base relocations, build id) "
                    "and padding inside sections", space.in_sections() - space.from_objects(), []))
    rows.append(row("headers and padding to the 4 KiB file alignment", exe - space.in_sections(), []))
    return table(rows, ["Part of `trellium.exe`, from the linker's map", "Size", "Share", "Largest parts of it"])


def table(rows, header=("Figure", "Baseline, same run", "Trellium", "Result", "Goal", "")):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("win_build", type=Path)
    parser.add_argument("native_build", type=Path)
    parser.add_argument("--rounds", type=int, default=25)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--output", type=Path)
    parser.add_argument("--page", type=Path, help="Markdown page whose results section gets this run's table")
    args = parser.parse_args()
    win_build, native_build = args.win_build.resolve(), args.native_build.resolve()

    load_before = os.getloadavg()
    began = time.monotonic()
    print(f"bench: Windows figures under Wine, {args.rounds} rounds after {args.warmup} warm-up", flush=True)
    wine_samples, wine_facts = parse(run_wine_figures(win_build, args.rounds, args.warmup))
    print("bench: configuration load, native", flush=True)
    config_samples, config_facts = parse(run_config_figures(native_build, args.rounds, args.warmup))
    load_after = os.getloadavg()

    space = read_image_space(win_build)
    rows = (wine_rows(wine_samples, wine_facts) + config_rows(config_samples, config_facts) +
            deep_rows(config_samples, config_facts) + worst_rows(config_samples, config_facts) +
            expansion_rows(config_samples, config_facts) +
            size_rows(win_build, space))
    growth = wine_facts[("check", "private-growth-8MiB")] / MIB
    report = "\n".join([
        table(rows),
        "",
        space_table(win_build, space),
        "",
        f"{args.rounds} rounds after {args.warmup} warm-up rounds, the programs compared taking turns and "
        "the order rotating every round; cells: median [min–max]; result: median (IQR) of the per-round "
        "ratios or differences.",
        f"Check of Wine's private-memory figure: writing 8 MiB grew it by {growth:.2f} MiB.",
        f"Load average (1 min) {load_before[0]:.2f} before, {load_after[0]:.2f} after; "
        f"{os.cpu_count()} CPUs; {time.monotonic() - began:.0f} s.",
    ])
    print()
    print(report)
    if args.output:
        args.output.write_text(report + "\n")
    if args.page:
        write_results_section(args.page, report)


RESULTS_HEADING = "## Latest results"


def write_results_section(page, report):
    """Keeps the page up to its results heading and puts the report after it."""
    method, heading, _ = page.read_text().partition(RESULTS_HEADING)
    if not heading:
        raise SystemExit(f"bench: {page} has no line {RESULTS_HEADING!r}")
    page.write_text(method + RESULTS_HEADING + "\n\n" + RESULTS_SETTING + "\n\n" + report + "\n")


RESULTS_SETTING = ("Results of `make bench` on the 2-core development machine with Wine 8.0 and the build as it "
                   "ships (clang 19, lld 19, RelWithDebInfo with its PDB):")


if __name__ == "__main__":
    main()
