#!/usr/bin/env python3
"""Reads an export file back the way other programs read it and prints what it found as JSON.

  read_export.py csv <file>    rows of Python's csv module (RFC 4180), read under the locale of
                               the environment
  read_export.py xlsx <file>   rows of the first sheet through openpyxl, with each cell's type
"""
import csv
import json
import locale
import sys


def main():
    mode, path = sys.argv[1], sys.argv[2]
    locale.setlocale(locale.LC_ALL, "")
    if mode == "csv":
        with open(path, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f, strict=True))
        print(json.dumps({"locale": locale.localeconv()["decimal_point"], "rows": rows}))
    elif mode == "xlsx":
        import openpyxl
        book = openpyxl.load_workbook(path, read_only=True)
        sheet = book.worksheets[0]
        rows, types = [], set()
        for row in sheet.iter_rows():
            values = []
            for cell in row:
                if cell.value is not None:
                    types.add(cell.data_type)
                values.append(cell.value)
            rows.append(values)
        print(json.dumps({"sheets": book.sheetnames, "rows": len(rows), "types": sorted(types),
                          "head": rows[:3], "last": rows[-1] if rows else None}))
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
