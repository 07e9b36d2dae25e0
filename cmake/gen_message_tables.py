#!/usr/bin/env python3
"""Generates the message-key enumeration and the per-language text tables.

Catalogue: tab-separated lines `Name<TAB>text<TAB>text...`, one text per language in the
order of the `@languages` line; `#` starts a comment line; `\\t`, `\\n` and `\\\\` are
escapes inside texts.

Table layout (little-endian 32-bit words): total size at 0, the stamp 12030 at 4, then one
entry per key at the key's offset holding the distance from the entry to the key's text;
the zero-terminated UTF-16 texts follow.
"""
import argparse
import re
import struct
import sys

STAMP = 12030
FIRST_KEY_OFFSET = 8
NAME_RE = re.compile(r"^[A-Z][A-Za-z0-9]*$")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({"t": "\t", "n": "\n", "\\": "\\"}.get(nxt, "\\" + nxt))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_catalog(path):
    languages, keys, seen = None, [], set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            if cells[0] == "@languages":
                languages = cells[1:]
                continue
            if languages is None:
                sys.exit(f"{path}:{number}: @languages must come first")
            name = cells[0]
            if not NAME_RE.match(name):
                sys.exit(f"{path}:{number}: bad key name {name!r}")
            if name in seen:
                sys.exit(f"{path}:{number}: duplicate key {name}")
            if len(cells) != 1 + len(languages):
                sys.exit(f"{path}:{number}: {name} needs {len(languages)} texts")
            seen.add(name)
            keys.append((name, [unescape(t) for t in cells[1:]]))
    return languages, keys


def build_table(texts):
    entries_end = FIRST_KEY_OFFSET + 4 * len(texts)
    blob = bytearray(entries_end)
    for index, text in enumerate(texts):
        entry = FIRST_KEY_OFFSET + 4 * index
        struct.pack_into("<I", blob, entry, len(blob) - entry)
        blob += text.encode("utf-16-le") + b"\0\0"
    while len(blob) % 4:
        blob += b"\0"
    struct.pack_into("<II", blob, 0, len(blob), STAMP)
    return bytes(blob)


def write_if_changed(path, content):
    import os
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == content:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(content)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--catalog", required=True)
    parser.add_argument("--keys-header", required=True)
    parser.add_argument("--tables-source", required=True)
    args = parser.parse_args()

    languages, keys = read_catalog(args.catalog)

    header = [
        "// Message keys of the text bundle; generated from core/common/messages.tsv.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        "namespace Common {",
        "",
        "// Each value is the offset of the key's entry in the text table.",
        "enum class MessageKey : std::uint32_t {",
    ]
    for index, (name, _) in enumerate(keys):
        header.append(f"  {name} = {FIRST_KEY_OFFSET + 4 * index},")
    header += ["};", "", f"inline constexpr std::uint32_t kMessageKeyCount = {len(keys)};", "",
               "}  // namespace Common", ""]
    write_if_changed(args.keys_header, "\n".join(header))

    source = [
        "// Text tables of every language; generated from core/common/messages.tsv.",
        '#include "host/qvd_text_bundle/text_tables.h"',
        "",
        "namespace HostTextBundle {",
        "namespace {",
    ]
    for lang_index, lang in enumerate(languages):
        table = build_table([texts[lang_index] for _, texts in keys])
        source.append(f"alignas(4) const unsigned char kTable_{lang}[{len(table)}] = {{")
        for i in range(0, len(table), 16):
            source.append("  " + ", ".join(f"0x{b:02x}" for b in table[i:i + 16]) + ",")
        source.append("};")
    source += ["}  // namespace", "", "const TextTable kTextTables[] = {"]
    for lang in languages:
        source.append(f'  {{"{lang}", kTable_{lang}}},')
    source += ["};", f"const unsigned kTextTableCount = {len(languages)};", "",
               "}  // namespace HostTextBundle", ""]
    write_if_changed(args.tables_source, "\n".join(source))


if __name__ == "__main__":
    main()
