#!/usr/bin/env python3
"""Packs the resource module: "locales", one empty directory per language but en,
"resource.xml" and "cert_bundle.pem", as a ZIP archive."""
import argparse
import zipfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--locales", required=True)
    parser.add_argument("--resource-xml", required=True)
    parser.add_argument("--cert-bundle", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    with open(args.locales, encoding="utf-8") as f:
        locales = f.read().strip()
    codes = [c for c in locales.split(",") if c]
    # A fixed time stamp keeps the archive identical from build to build.
    stamp = (2026, 11, 1, 0, 0, 0)

    def entry(name, data, directory=False):
        info = zipfile.ZipInfo(name, date_time=stamp)
        info.compress_type = zipfile.ZIP_STORED if directory else zipfile.ZIP_DEFLATED
        info.external_attr = (0o40755 << 16 | 0x10) if directory else (0o100644 << 16)
        archive.writestr(info, data)

    with zipfile.ZipFile(args.output, "w") as archive:
        entry("locales", locales)
        for code in codes:
            if code != "en":
                entry(code + "/", b"", directory=True)
        with open(args.resource_xml, "rb") as f:
            entry("resource.xml", f.read())
        with open(args.cert_bundle, "rb") as f:
            entry("cert_bundle.pem", f.read())


if __name__ == "__main__":
    main()
