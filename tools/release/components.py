"""What trellium.exe is made of, as the release states it: each component
statically linked into the exe, how the linker's map shows it, where its
version and its notice come from (Debian's packages of this machine), and the
check that the map and this list agree."""
import re
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

DOC = Path("/usr/share/doc")


@dataclass(frozen=True)
class Component:
    name: str
    spdx_license: str
    originator: str
    # The Debian package whose version and copyright file stand for it.
    package: str
    # Archives (libfoo.a) and objects given to the linker itself, by file name.
    archives: tuple = ()
    objects: tuple = ()
    # Header-only libraries have no archive: a piece of their namespace in the
    # mangled names of the image's symbols shows them.
    symbol_marks: tuple = ()
    # Which DEP-5 paragraphs of the package's copyright file make the notice:
    # Files patterns starting with one of `include`, none with one of `exclude`.
    include: tuple = ("*",)
    exclude: tuple = ()
    # A notice made of a stretch of the copyright file instead, between two lines.
    excerpt: tuple = ()
    # The project's own code: its licence is LICENSE, not a third-party notice.
    own: bool = False
    homepage: str = ""


COMPONENTS = (
    Component(
        name="Trellium", spdx_license="MIT", originator="Organization: The Trellium authors", package="",
        archives=("libtrellium_*.a", "libtolvane.dll.a"),
        objects=("main.cc.obj", "load_config_win.cc.obj", "fault_reporting_win.cc.obj", "type_info_equality.cc.obj",
                 "trellium.rc.res"),
        own=True),
    Component(
        name="yaml-cpp", spdx_license="MIT", originator="Person: Jesse Beder", package="libyaml-cpp-dev",
        # A Debug build names its archive with a d.
        archives=("libyaml-cpp.a", "libyaml-cppd.a"), homepage="https://github.com/jbeder/yaml-cpp"),
    Component(
        name="nlohmann-json", spdx_license="MIT", originator="Person: Niels Lohmann", package="nlohmann-json3-dev",
        symbol_marks=("8nlohmann",), include=("*", "include/"), homepage="https://github.com/nlohmann/json"),
    Component(
        name="toml++", spdx_license="MIT", originator="Person: Mark Gillard", package="libtomlplusplus-dev",
        symbol_marks=("4toml2v3",), include=("*", "include/"), homepage="https://github.com/marzer/tomlplusplus"),
    Component(
        name="MinGW-w64 runtime", spdx_license="ZPL-2.1 AND LicenseRef-MinGW-w64-runtime", originator="Organization: The mingw-w64 project",
        package="mingw-w64-x86-64-dev",
        # The C runtime's start-up code and libraries, and the import libraries of
        # the Windows DLLs the exe binds.
        archives=("libmingw32.a", "libmingwex.a", "libmsvcrt.a", "libkernel32.a", "libadvapi32.a", "libntdll.a"),
        objects=("crt2u.o",), include=("*", "mingw-w64-crt/"),
        homepage="https://www.mingw-w64.org/"),
    Component(
        name="winpthreads", spdx_license="MIT AND BSD-3-Clause", originator="Organization: The mingw-w64 project",
        package="mingw-w64-x86-64-dev", archives=("libpthread.a",),
        include=("mingw-w64-libraries/winpthreads/",),
        exclude=("mingw-w64-libraries/winpthreads/tests_pthread/",), homepage="https://www.mingw-w64.org/"),
    Component(
        name="GCC runtime libraries (libstdc++, libgcc)",
        spdx_license="GPL-3.0-or-later WITH GCC-exception-3.1", originator="Organization: Free Software Foundation",
        package="gcc-mingw-w64-x86-64-posix", archives=("libstdc++.a", "libgcc.a", "libgcc_eh.a"),
        objects=("crtbegin.o", "crtend.o"),
        excerpt=("GCC RUNTIME LIBRARY EXCEPTION", "requirements of the license of GCC."),
        homepage="https://gcc.gnu.org/"),
)


def _matches(pattern, name):
    return re.fullmatch(re.escape(pattern).replace(r"\*", ".*"), name) is not None


def component_of(name, kind):
    """The component whose `kind` ("archives" or "objects") names `name`, or None."""
    for component in COMPONENTS:
        if any(_matches(pattern, name) for pattern in getattr(component, kind)):
            return component
    return None


@dataclass
class Mismatch:
    """Linked pieces no component names, and components nothing linked shows."""
    unlisted: list = field(default_factory=list)
    stale: list = field(default_factory=list)


def compare_with_link(archives, objects, symbols, components=COMPONENTS):
    """Checks the components against what the linker's maps show: the
    archives and command-line objects linked, and the image's symbol names."""
    seen, result = set(), Mismatch()
    for kind, names in (("archives", archives), ("objects", objects)):
        for name in sorted(names):
            owner = next((c for c in components if any(_matches(p, name) for p in getattr(c, kind))), None)
            if owner is None:
                result.unlisted.append(name)
            else:
                seen.add(owner.name)
    for component in components:
        if any(mark in symbol for mark in component.symbol_marks for symbol in symbols):
            seen.add(component.name)
    result.stale = [c.name for c in components if c.name not in seen]
    return result


def debian_package(package):
    """(upstream version, Debian version, source package, source version)."""
    fields = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Version}\t${source:Package}\t${source:Version}", package],
        check=True, capture_output=True, text=True).stdout.split("\t")
    version, source, source_version = fields
    return re.match(r"[0-9][0-9.]*[0-9]", version)[0], version, source, source_version
