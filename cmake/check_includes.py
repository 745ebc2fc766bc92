#!/usr/bin/env python3
"""Checks the include rules of cmake/IncludeRules.cmake; prints each breach as file:line.

Usage: check_includes.py RULES.tsv SOURCE_ROOT STAMP
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A form's custom widgets become includes of the code generated from it.
FORM_HEADER = re.compile(r'^\s*<header>([^<]+)</header>')


def main(rules_path, root, stamp):
    root = os.path.realpath(root)
    targets = {}
    owner = {}
    for line in open(rules_path, encoding="utf-8"):
        name, kind, folder, links, sources = line.rstrip("\n").split("\t")
        targets[name] = {
            "folder": os.path.relpath(folder, root),
            "links": [l for l in links.split(",") if l],
            "files": set(),
        }
        for source in filter(None, sources.split(",")):
            path = os.path.relpath(source, root)
            targets[name]["files"].add(path)
            owner.setdefault(path, name)

    # A header no source list names belongs to the one library of its nearest folder.
    libraries_of = {}
    for name, t in targets.items():
        libraries_of.setdefault(t["folder"], []).append(name)

    def owner_of(path):
        if path in owner:
            return owner[path]
        folder = os.path.dirname(path)
        while folder:
            names = libraries_of.get(folder, [])
            if len(names) == 1:
                return names[0]
            if names:
                return None
            folder = os.path.dirname(folder)
        return None

    reach = {}

    def reachable(name):
        if name not in reach:
            reach[name] = {name}
            for link in targets.get(name, {}).get("links", []):
                if link in targets:
                    reach[name] |= reachable(link)
        return reach[name]

    every_file = []
    for top in sorted(os.listdir(root)):
        if top.startswith(".") or top.startswith("build"):
            continue
        for folder, _, names in os.walk(os.path.join(root, top)):
            for n in names:
                if n.endswith((".h", ".cpp", ".c", ".ui")):
                    every_file.append(os.path.relpath(os.path.join(folder, n), root))
    by_suffix = {}
    for path in every_file:
        parts = path.split("/")
        for i in range(1, len(parts)):
            by_suffix.setdefault("/".join(parts[i:]), path)

    for path in every_file:
        o = owner_of(path)
        if o and path not in targets[o]["files"]:
            targets[o]["files"].add(path)

    breaches = []
    for name, t in sorted(targets.items()):
        white_box = t["folder"].split("/")[0] in ("tests", "bench")
        for path in sorted(t["files"]):
            if not path.endswith((".h", ".cpp", ".c", ".ui")) or not os.path.exists(os.path.join(root, path)):
                continue
            pattern = FORM_HEADER if path.endswith(".ui") else INCLUDE
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                for number, text in enumerate(f, 1):
                    m = pattern.match(text)
                    if not m:
                        continue
                    wanted = m.group(1)
                    where = "%s:%d" % (path, number)
                    if wanted.startswith("."):
                        breaches.append('%s: "%s": write the include from the source root' % (where, wanted))
                        continue
                    if not os.path.isfile(os.path.join(root, wanted)):
                        meant = by_suffix.get(wanted)
                        if meant:
                            breaches.append('%s: "%s": write it from the source root, "%s"' % (where, wanted, meant))
                        continue
                    header_owner = owner_of(wanted)
                    if header_owner is None or wanted in t["files"]:
                        continue
                    # The tests' and benchmarks' own fixtures are shared among them freely.
                    if white_box and wanted.split("/")[0] in ("tests", "bench"):
                        continue
                    if header_owner not in reachable(name):
                        breaches.append('%s: "%s" belongs to %s, which %s does not link'
                                        % (where, wanted, header_owner, name))
                    elif "/private/" in wanted and not white_box:
                        breaches.append('%s: "%s" is private to %s' % (where, wanted, header_owner))
    if breaches:
        print("Include rules broken (cmake/IncludeRules.cmake):", file=sys.stderr)
        for b in breaches:
            print("  " + b, file=sys.stderr)
        return 1
    with open(stamp, "w") as f:
        f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
