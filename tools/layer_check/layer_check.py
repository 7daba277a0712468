#!/usr/bin/env python3
"""Checks that the layers say who uses whom.

Reads every vipc_layer() call of the source tree (its HEADERS globs, SOURCES and
DEPENDS), finds the layers whose headers each layer's files include, and fails
when a DEPENDS list names a layer whose headers the layer never includes or
misses one it does include. Then it checks the README's layer table: one row
per layer, in the table's order each layer below every layer that uses it,
with the same folder and the same uses as the build.

    layer_check.py <source root>
"""
import glob
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SKIPPED_FOLDERS = ('build', '.git', 'tests', 'bench', 'tools', 'examples', 'cmake', 'scripts')


def cmake_files(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(SKIPPED_FOLDERS))
        if 'CMakeLists.txt' in files and folder != root:
            yield os.path.join(folder, 'CMakeLists.txt')


def read_layers(root):
    layers = {}
    for cmake in cmake_files(root):
        folder = os.path.relpath(os.path.dirname(cmake), root)
        text = re.sub(r'#.*', '', open(cmake).read())
        for call in re.finditer(r'vipc_layer\((\w+)(.*?)\)', text, re.S):
            name, words = call.group(1), call.group(2).split()
            parts = {'HEADERS': [], 'SOURCES': [], 'DEPENDS': []}
            section = None
            for word in words:
                if word in parts:
                    section = word
                elif word not in ('OBJECT', 'INTERFACE') and section:
                    parts[section].append(word)
            headers = set()
            for pattern in parts['HEADERS']:
                headers.update(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, pattern)))
            layers[name] = {
                'folder': folder,
                'headers': headers,
                'sources': [os.path.normpath(os.path.join(folder, s)) for s in parts['SOURCES']],
                'depends': parts['DEPENDS'],
            }
    return layers


def used_layers(root, layers):
    owner = {h: name for name, layer in layers.items() for h in layer['headers']}
    used = {}
    for name, layer in layers.items():
        found = set()
        for path in sorted(layer['headers']) + layer['sources']:
            for included in INCLUDE.findall(open(os.path.join(root, path), errors='replace').read()):
                if owner.get(included, name) != name:
                    found.add(owner[included])
        used[name] = found
    return used


def readme_rows(root):
    """The layer table of the README: {target: (row index, folder text, uses)}."""
    rows = {}
    text = open(os.path.join(root, 'README.md'), encoding='utf-8').read()
    table = re.search(r'\n\| Layer \|.*?\n\n', text, re.S)
    if not table:
        return rows
    for index, line in enumerate(table.group(0).strip().split('\n')[2:]):
        cells = [c.strip() for c in line.strip('|').split('|')]
        target = re.sub(r'[`\s]', '', cells[0])
        uses = set('vipc_' + u for u in re.findall(r'`(\w+)`', cells[-1]))
        rows[target] = (index, cells[1], uses)
    return rows


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    layers = read_layers(root)
    used = used_layers(root, layers)
    faults = []
    for name in sorted(layers):
        named = set(d for d in layers[name]['depends'] if d in layers)
        for extra in sorted(named - used[name]):
            faults.append(f'{name}: DEPENDS names {extra}, whose headers it never includes')
        for missing in sorted(used[name] - named):
            faults.append(f'{name}: includes headers of {missing}, which its DEPENDS does not name')
    rows = readme_rows(root)
    if not rows:
        faults.append('README.md: no layer table (a table whose first column is "Layer")')
    for name in sorted(layers):
        if name not in rows:
            faults.append(f'README.md: the layer table has no row for {name}')
            continue
        index, folder, uses = rows[name]
        if not any(path.startswith(layers[name]['folder'] + '/') for path in re.findall(r'`([^`]+)`', folder)):
            faults.append(f'README.md: the row of {name} does not name its folder `{layers[name]["folder"]}/`')
        if uses != used[name]:
            faults.append(f'README.md: the row of {name} says it uses {sorted(uses)}, the build {sorted(used[name])}')
        for user in used[name]:
            if user in rows and rows[user][0] > index:
                faults.append(f'README.md: {name} stands below {user}, which it uses')
    for name in sorted(set(rows) - set(layers)):
        faults.append(f'README.md: the layer table names {name}, which is no layer')
    for fault in faults:
        print(fault)
    print(f'{len(layers)} layers checked, {len(faults)} faults')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
