#!/usr/bin/env python3
"""Layer check of the driver's code (UI/ and GDIUM/).

Fails when a file
  - sits in a folder that floors.txt does not list,
  - includes a folder that its folder's line in floors.txt does not allow,
  - includes a header in angle brackets that is neither a Windows header of platform/include nor
    one of the compiler's own headers listed in floors.txt (so no C++ library, POSIX or Linux
    header),
  - uses the C++ library (std::), exceptions (throw, try, catch) or a char16_t literal (u"...",
    u'...'; driver code writes TEXT("...")).

Usage: check_layers.py <source root>
"""
import os
import re
import sys

DRIVER_ROOTS = ("UI", "GDIUM")
SOURCE_SUFFIXES = (".h", ".cpp")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
BANNED = [
    (re.compile(r"\bstd::"), "uses the C++ library (std::)"),
    (re.compile(r"\b(throw|try|catch)\b"), "uses C++ exceptions"),
    (re.compile(r'(?<![A-Za-z0-9_])u8?["\']'), 'writes a u"..." literal (use TEXT("..."))'),
]


def read_table(path):
    floors = {}
    compiler_headers = set()
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "compiler-headers":
                compiler_headers.update(words[1:])
                continue
            if words[0] in floors:
                sys.exit(f"{path}:{number}: {words[0]} is listed twice")
            floors[words[0]] = words[1:]
    return floors, compiler_headers


def find_cycle(floors):
    """A folder that can reach itself through the table, or None."""
    by_name = {}
    for folder in floors:
        by_name.setdefault(folder.split("/", 1)[1], []).append(folder)

    def below(folder):
        root = folder.split("/", 1)[0]
        for name in floors[folder]:
            # A name means the folder of that name in the same library, else the other one's.
            same = f"{root}/{name}"
            yield same if same in floors else by_name.get(name, [None])[0]

    state = {}

    def visit(folder, path):
        if folder is None or state.get(folder) == "done":
            return None
        if state.get(folder) == "open":
            return " -> ".join(path + [folder])
        state[folder] = "open"
        for lower in below(folder):
            cycle = visit(lower, path + [folder])
            if cycle:
                return cycle
        state[folder] = "done"
        return None

    for folder in floors:
        cycle = visit(folder, [])
        if cycle:
            return cycle
    return None


def strip_comments(text):
    """The text with comments blanked out and string and character literals emptied (lines kept)."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            # Keep the quotes so that a prefix such as u" stays visible; drop what is inside.
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    here = os.path.dirname(os.path.abspath(__file__))
    floors, compiler_headers = read_table(os.path.join(here, "floors.txt"))
    problems = []

    cycle = find_cycle(floors)
    if cycle:
        problems.append(f"floors.txt: the floors form a cycle: {cycle}")

    platform_include = os.path.join(root, "platform", "include")
    windows_headers = set()
    for dirpath, _, names in os.walk(platform_include):
        for name in names:
            windows_headers.add(os.path.relpath(os.path.join(dirpath, name), platform_include))

    # Folder names of each library, for include paths written from the include root.
    folder_of_name = {}
    for lib in DRIVER_ROOTS:
        lib_dir = os.path.join(root, lib)
        for name in sorted(os.listdir(lib_dir)):
            if os.path.isdir(os.path.join(lib_dir, name)):
                folder_of_name.setdefault((lib, name), f"{lib}/{name}")

    def resolve(lib, name):
        for candidate in (lib,) + tuple(r for r in DRIVER_ROOTS if r != lib):
            if (candidate, name) in folder_of_name:
                return folder_of_name[(candidate, name)]
        return None

    for lib in DRIVER_ROOTS:
        lib_dir = os.path.join(root, lib)
        for dirpath, _, names in os.walk(lib_dir):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                parts = rel.split(os.sep)
                if len(parts) < 3:
                    problems.append(f"{rel}: sits in no folder of {lib}/")
                    continue
                folder = f"{parts[0]}/{parts[1]}"
                if folder not in floors:
                    problems.append(f"{rel}: folder {folder} has no line in tools/checks/floors.txt")
                    continue
                allowed = set(floors[folder])
                with open(path, encoding="utf-8", errors="replace") as source:
                    text = source.read()
                for match in INCLUDE.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    kind, target = match.groups()
                    where = f"{rel}:{line}"
                    if kind == "<":
                        if target not in windows_headers and target not in compiler_headers:
                            problems.append(f"{where}: includes <{target}>, which is not a Windows "
                                            f"header of platform/include")
                        continue
                    if "/" not in target:
                        if not os.path.exists(os.path.join(dirpath, target)):
                            problems.append(f'{where}: includes "{target}", which is not in its folder')
                        continue
                    top = target.split("/", 1)[0]
                    if top == "..":
                        problems.append(f'{where}: includes "{target}" by a relative path')
                        continue
                    included = resolve(parts[0], top)
                    if included is None:
                        problems.append(f'{where}: includes "{target}" from no folder of UI/ or GDIUM/')
                    elif included != folder and top not in allowed:
                        problems.append(f'{where}: includes "{target}": {folder} may not use {included}')
                code = strip_comments(text)
                for line_number, line_text in enumerate(code.split("\n"), 1):
                    for pattern, message in BANNED:
                        if pattern.search(line_text):
                            problems.append(f"{rel}:{line_number}: {message}")

    for problem in problems:
        print(problem)
    if problems:
        print(f"layer check: {len(problems)} problem(s)")
        return 1
    print("layer check: UI/ and GDIUM/ keep their floors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
