#!/usr/bin/env python3
"""Checks the unity batches of a build: no two sources of one batch may
declare the same file-scope name (in an unnamed namespace, static, a type
alias or a macro). Such names are errors when they clash, but an overload
of a helper silently takes the calls of the other file's helper, so every
shared name is refused. A source listed here goes into its target's ALONE
list (tests) or QV_UNITY_ALONE (src/CMakeLists.txt), on its own or in a set
of sources that share no name (quorvane_unity_alone), which is checked too.
Usage: scripts/check_unity.py <build-folder>   (needs universal-ctags)"""
import collections
import glob
import os
import re
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
KINDS = {"function", "variable", "typedef", "struct", "class", "enum", "union", "macro", "enumerator"}


GTEST = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST", "INSTANTIATE_TEST_SUITE_P"}


def file_scope_names(paths):
    """Maps each path to its set of (file-scope name, detail) pairs."""
    out = subprocess.run(
        ["ctags", "--c++-kinds=+p", "--fields=+fKsZ", "-f", "-", "-L", "-"],
        input="\n".join(paths), capture_output=True, text=True, check=True).stdout
    names = collections.defaultdict(set)
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) < 4:
            continue
        name, path, kind = parts[0], parts[1], parts[3]
        fields = dict(p.split(":", 1) for p in parts[4:] if ":" in p)
        if kind not in KINDS or name in GTEST:
            continue
        scope = fields.get("scope", "")
        if scope.startswith("namespace:"):
            outer = scope[len("namespace:"):].split("::")
            if not outer[-1].startswith("__anon"):
                continue
            key = "::".join(n for n in outer if not n.startswith("__anon")) + "::" + name
        elif scope:
            continue  # members of types
        elif "file" in fields or kind == "macro":
            key = "::" + name
        else:
            continue
        # The same alias written the same way twice is one declaration.
        names[path].add((key, parts[2] if kind == "typedef" else path))
    return names


# Only the batches the build uses now (older ones stay on disk).
ninja = open(os.path.join(build, "build.ninja")).read()
# (A set's object path looks like its source's: only files that exist count.)
batches = sorted(set(path for path in (
    os.path.realpath(os.path.join(build, b))
    for b in re.findall(r"\S*/(?:Unity/unity_\d+_cxx|unity_sets/\w+)\.cxx", ninja))
    if os.path.exists(path)))
sources_of = {unity: re.findall(r'#include "([^"]+)"', open(unity).read()) for unity in batches}
every_name = file_scope_names(sorted(set(s for srcs in sources_of.values() for s in srcs)))
problems = 0
for unity in batches:
    sources = sources_of[unity]
    owners = collections.defaultdict(list)
    for src in sources:
        for key, detail in every_name.get(src, ()):
            owners[key].append((src, detail))
    for key, found in sorted(owners.items()):
        if len(found) > 1 and len(set(detail for _, detail in found)) > 1:
            problems += 1
            print(f"{os.path.relpath(unity, os.path.realpath(build))}: {key.lstrip(':')} in "
                  + " ".join(src for src, _ in found))
sys.exit(1 if problems else 0)
