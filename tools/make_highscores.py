#!/usr/bin/env python3
"""Writes the high-score table shipped beside the program, data/ZWERPEL.HS.

The file is six records of 19 bytes, rank 1 first: the name in 15 bytes of
code page 437, padded with blanks, then the score as a signed 32-bit
little-endian integer. The scores are low, so a first game enters the table.

    python3 tools/make_highscores.py [OUTPUT]     (default: data/ZWERPEL.HS)
"""
import pathlib
import struct
import sys

TABLE = [
    ("Kees Kronkel", 500),
    ("Mientje Mol", 400),
    ("Joop de Slang", 300),
    ("Truus Tulp", 200),
    ("Henk Hagelslag", 100),
    ("Sjaak Snoek", 50),
]


def record(name: str, score: int) -> bytes:
    encoded = name.encode("cp437")
    if len(encoded) > 15:
        raise ValueError(f"name longer than 15 characters: {name!r}")
    return encoded.ljust(15, b" ") + struct.pack("<i", score)


def main() -> None:
    root = pathlib.Path(__file__).resolve().parent.parent
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "data" / "ZWERPEL.HS"
    data = b"".join(record(name, score) for name, score in TABLE)
    assert len(data) == 114
    out.write_bytes(data)
    print(f"wrote {out} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
