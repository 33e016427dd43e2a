#!/usr/bin/env python3
"""Makes packed maps (zip archives) for the tests with Python's zipfile.

  make_svz.py OUT SPEC

SPEC is JSON: a list of entries {"name": ..., "file": path of the bytes |
"text": the bytes as latin-1 text, "deflate": bool, "declared": a size
written into the headers in place of the true one, "damage": true to flip
a byte of the stored data}. OUT "-" is not supported; OUT is written whole.
"""
import io
import json
import struct
import sys
import zipfile


def main():
    out, spec = sys.argv[1], json.loads(sys.argv[2])
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for e in spec:
            data = open(e["file"], "rb").read() if "file" in e else e["text"].encode("latin-1")
            info = zipfile.ZipInfo(e["name"])
            info.compress_type = zipfile.ZIP_DEFLATED if e.get("deflate") else zipfile.ZIP_STORED
            z.writestr(info, data)
    raw = bytearray(buf.getvalue())
    with zipfile.ZipFile(io.BytesIO(bytes(raw))) as z:
        infos = z.infolist()
    for e, info in zip(spec, infos):
        local = info.header_offset
        name_len, extra_len = struct.unpack_from("<HH", raw, local + 26)
        data_at = local + 30 + name_len + extra_len
        if e.get("damage"):
            raw[data_at + info.compress_size // 2] ^= 0xFF
        if "declared" in e:
            struct.pack_into("<I", raw, local + 22, e["declared"])
            at = 0
            while True:
                at = raw.find(b"PK\x01\x02", at)
                if at < 0:
                    break
                if struct.unpack_from("<I", raw, at + 42)[0] == local:
                    struct.pack_into("<I", raw, at + 24, e["declared"])
                    break
                at += 4
    with open(out, "wb") as f:
        f.write(raw)


if __name__ == "__main__":
    main()
