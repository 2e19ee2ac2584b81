#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target (fuzz/corpus/<target>/seed-*) from the shipped resources, the
sandbox's demo files and a few hand-written inputs. Inputs the fuzzers found (finding-*) and the inputs of faults
fixed without a fuzzer (regression-*) are kept beside the seeds and left alone; the JPEG seeds are committed files.

    fuzz/seed_corpus.py        (from the checkout's root or anywhere)
"""
import base64
import glob
import hashlib
import json
import os
import re
import zlib
import sqlite3
import struct
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")


def files(*patterns):
    found = []
    for pattern in patterns:
        found += sorted(glob.glob(os.path.join(ROOT, pattern), recursive=True))
    return found


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def seed_files(target, paths):
    seen = set()
    for path in paths:
        data = read(path)
        digest = hashlib.sha1(data).hexdigest()
        if digest in seen:
            continue
        seen.add(digest)
        write(target, os.path.relpath(path, ROOT).replace("/", "-"), data)


def tiny_png(width=2, height=2):
    rows = b"".join(b"\x00" + bytes([200, 30, 90, 255]) * width for _ in range(height))
    chunk = lambda kind, body: struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def json_records():
    paths = files("sandbox/demo/*.json", "sandbox/demo/numbers/*.json")
    seed_files("json_records", paths)
    # The records one and two levels down, as the replies of single endpoints hold them.
    seen = set()
    for path in files("sandbox/demo/numbers/*.json"):
        document = json.loads(read(path))
        stack = [(document, 0)]
        while stack:
            value, depth = stack.pop()
            members = value.values() if isinstance(value, dict) else value if isinstance(value, list) else []
            for member in members:
                if isinstance(member, (dict, list)) and depth < 3:
                    text = json.dumps(member, sort_keys=True).encode()
                    digest = hashlib.sha1(text).hexdigest()[:12]
                    if digest not in seen and len(seen) < 40:
                        seen.add(digest)
                        write("json_records", "record-" + digest + ".json", text)
                    stack.append((member, depth + 1))


QUARVO_TABLES = {
    "QXLocation": ["id REAL", "orderID INTEGER", "page TEXT", "position TEXT", "title TEXT"],
    "QXLink": ["id REAL", "orderID INTEGER", "type TEXT", "title TEXT", "shortDescription_ TEXT", "iconUrl TEXT",
               "pageUrl TEXT", "newsUrl TEXT", "newsPictureUrl TEXT", "newsDescription TEXT", "priority TEXT",
               "excludeFromSubscriptions TEXT", "location INTEGER", '"location.position" INTEGER'],
    "QXIssue": ["issue_type TEXT", "context TEXT", "time REAL", "comments TEXT", '"group" TEXT', "phone TEXT",
                "company TEXT", "download_speed_kbps REAL", "upload_speed_kbps REAL", "network_available INTEGER",
                "latitude REAL", "longitude REAL", "locality TEXT", "operator TEXT", "network_type TEXT"],
    "QXHeldIssue": ["report TEXT", "record TEXT", "created REAL"],
}


def store(shape):
    """A small store file of the framework's layout (pages of 512 bytes), made in a temporary folder."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "store.sqlite")
        db = sqlite3.connect(path)
        db.execute("PRAGMA page_size = 512")
        db.execute('CREATE TABLE "_metadata" ("key" TEXT PRIMARY KEY, "value" TEXT)')
        for key, value in [("modelName", "QuarvoDataModel"), ("storeLayout", "2"), ("nextKey", "40")]:
            db.execute('INSERT INTO "_metadata" VALUES (?, ?)', (key, value))
        for table, columns in QUARVO_TABLES.items():
            db.execute('CREATE TABLE "%s" ("_pk" INTEGER PRIMARY KEY, %s)' % (table, ", ".join(columns)))
        db.execute('INSERT INTO QXLocation VALUES (1, 1.0, 0, "top", "1", "Top")')
        for key in range(2, 8):
            db.execute('INSERT INTO QXLink (_pk, title, location, "location.position") VALUES (?, ?, 1, ?)',
                       (key, "link %d" % key, key))
        for key in range(10, 16):
            db.execute("INSERT INTO QXHeldIssue VALUES (?, ?, ?, ?)",
                       (key, '{"report": %d, "comments": "no signal"}' % key, '{"issue_type": "data_speed"}', 1.7e9))
        for key in range(20, 26):
            db.execute("INSERT INTO QXIssue (_pk, issue_type, time, download_speed_kbps) VALUES (?, ?, ?, ?)",
                       (key, "data_speed", 1.7e9 + key, 1000.0 * key))
        shape(db)
        db.commit()
        db.close()
        return read(path)


def store_readout():
    plain = store(lambda db: None)
    write("store_readout", "plain.sqlite", plain)
    write("store_readout", "view.sqlite", store(lambda db: db.executescript(
        "ALTER TABLE QXHeldIssue RENAME TO Kept; CREATE VIEW QXHeldIssue AS WITH RECURSIVE r(x) AS "
        "(SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x AS _pk, 'x' AS report FROM r;")))
    write("store_readout", "trigger.sqlite", store(lambda db: db.executescript(
        "CREATE TRIGGER t AFTER INSERT ON QXIssue BEGIN DELETE FROM QXHeldIssue; END; "
        "UPDATE QXLink SET _pk = 1 WHERE _pk = 2;")))
    write("store_readout", "broken-header.sqlite", b"\x00" * 100 + plain[100:])
    write("store_readout", "cut.sqlite", plain[:len(plain) // 2])
    write("store_readout", "not-a-store", b"SQLite format 3\x00" + b"\xff" * 84)


def reply_header():
    blocks = {
        "ok": b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nSet-Cookie: a=b\r\n\r\n",
        "continue-then-ok": b"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nLocation: /x\r\n\r\n",
        "redirect": b"HTTP/1.1 302 Found\r\nLocation: https://example.net/a\r\n\r\nHTTP/2 200\r\nx: 1\r\n"
                    b"X: 2\r\n\r\n",
        "odd": b"HTTP/1.0\r\n: empty name\r\nno colon\r\n  Spaced :  value  \r\n\n\r\n",
    }
    for name, block in blocks.items():
        write("reply_header", name, block)


def dates():
    shapes = {
        "day-leap": b"2024-02-29", "day-not": b"2015-02-29", "local": b"2015-07-01+12:00",
        "local-skipped": b"2015-03-29+02:30", "local-repeated": b"2015-10-25+02:30", "apia": b"2011-12-30",
        "stamp": b"2015-03-01T10:15:59-0530", "stamp-utc": b"1999-12-31T23:59:59+0000", "odd": b"2015/03/01",
    }
    for name, text in shapes.items():
        write("dates", name, text)


def reply_inflater():
    # The first byte cuts the body into pieces (1 to 64 bytes).
    reply = json.dumps({"msisdn": "4529100001", "balance": {"amount": 12.5, "currency": "DKK"}}).encode()
    gzip = zlib.compressobj(9, zlib.DEFLATED, 31)
    gzipped = gzip.compress(reply) + gzip.flush()
    write("reply_inflater", "gzip-json", b"\x07" + gzipped)
    write("reply_inflater", "zlib-text", b"\x00" + zlib.compress(b"hello " * 200))
    write("reply_inflater", "after-end", b"\x03" + gzipped + b"xx")
    write("reply_inflater", "cut-short", b"\x05" + gzipped[:len(gzipped) // 2])


def main():
    xml_files = files("resources/**/*.xml", "sandbox/demo/**/*.xml")
    feeds = files("sandbox/demo/**/*.rss")
    plists = files("resources/**/*.plist")
    json_records()
    store_readout()
    reply_header()
    dates()
    reply_inflater()
    seed_files("xml_parser", xml_files + feeds + plists[:2])
    seed_files("xml_reader", files("sandbox/demo/**/configuration.xml", "sandbox/demo/**/content.xml",
                                   "resources/**/EmbeddedContent.xml"))
    seed_files("content_importer", files("sandbox/demo/files/quarvo/*.xml", "resources/**/EmbeddedContent.xml"))
    seed_files("xml_dictionary", files("sandbox/demo/**/*.xml", "resources/**/EmbeddedContent.xml") + feeds)
    # Shapes where blank text, comments, CDATA, references and declarations decide what a leaf holds.
    shapes = [
        b"<a><b>  </b><c>  <!--x-->  </c><d> <![CDATA[y]]> </d><e>x<!--c-->  </e></a>",
        b"<a><b><!--1-->\xc3\xa9<!--2-->  </b><c><!--1-->x<!--2-->  </c><d>&#32;<!--c--> &#9;</d></a>",
        b"<!DOCTYPE a [<!ELEMENT b (c)*><!ELEMENT d (#PCDATA)><!ENTITY e 'E<f>F</f>'>]><a><b>  </b><d> </d>"
        b"<g>&e;</g><g>x&e;y</g><h>&e;&e;</h><i>&amp;&lt;&#65;</i></a>",
        b"<a xml:space='preserve'><b><!--c-->  </b></a><!-- after -->",
        b"<p:a xmlns:p='urn:p'><p:b>1</p:b><b><c>2</c></b><b>3</b><b><c>4</c></b><b><c>5</c></b></p:a>",
        b"<a>\r\n  <b>\r\n</b>\r\n  <c><![CDATA[  ]]></c><d><?pi x?>  </d></a>",
        b"<?xml version='1.0' encoding='ISO-8859-1'?><a><b>\xe6</b><c>" + b" " * 400 + b"</c><d>" + b" " * 400 +
        b"<!--c-->" + b" " * 5 + b"</d></a>",
        b"<a>text<b>1</b>more<b><c/></b><b>leaf</b></a>",
    ]
    for index, shape in enumerate(shapes):
        write("xml_dictionary", "shape-%d.xml" % index, shape)
    seed_files("strings_plist", files("resources/**/*.strings") + plists)
    seed_files("rss", feeds)
    pngs = sorted(files("resources/**/*.png"), key=os.path.getsize)
    seed_files("image", pngs[:6] + pngs[-2:] + files("resources/**/*.gif"))
    write("image", "tiny.png", tiny_png())

    # In-app pages: the first byte picks whether their pictures come (odd) or not.
    seen = set()
    for path in files("sandbox/demo/files/**/*.html"):
        data = read(path)
        digest = hashlib.sha1(data).hexdigest()
        if digest in seen:
            continue
        seen.add(digest)
        write("html_page", os.path.basename(path).replace(".html", "") + "-" + digest[:8] + ".html", b"\x01" + data)
    shapes = [
        b"<style>* * * div { color: red } td + td ~ td { float: left }</style>" + b"<div>" * 40 + b"x",
        b"<table><tr><td colspan=3 rowspan=2>a<td>b<tr><td>c</table><ul><li>x<ol><li>y</ol></ul>",
        b"<div style='position:absolute;width:50%'><b><i>x</div><p>y<img src=a.png style='float:right'>",
    ]
    for index, shape in enumerate(shapes):
        write("html_page", "shape-%d.html" % index, b"\x00" + shape)

    formats = set()
    for path in files("platform/**/*.cpp", "data/*.cpp", "framework/**/*.cpp", "app/**/*.cpp"):
        for match in re.finditer(rb'Predicate::format\("((?:[^"\\]|\\.)*)"', read(path)):
            formats.add(match.group(1).replace(b'\\"', b'"'))
    formats |= {b"ANY products.ID IN %@", b"name BEGINSWITH[cd] 'ae' OR NOT (Priority > 2)",
                b"Priority BETWEEN {1, 5} AND msisdn LIKE[c] '4520*'", b"products.@count == 2",
                b"%K CONTAINS %@", b"SELF == %@", b"TRUEPREDICATE", b"none == NIL && flag == YES"}
    for text in sorted(formats):
        write("predicate", hashlib.sha1(text).hexdigest()[:12], text)

    photo = base64.b64encode(tiny_png()).decode()
    cards = {
        "v3.vcf": "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Hansen;Anne;;;\r\nFN:Anne Hansen\r\nTEL;TYPE=CELL:+45 20 00 00 01\r\n"
                  "item1.TEL:33 12-34 56\r\nPHOTO;ENCODING=b;TYPE=PNG:" + photo[:20] + "\r\n " + photo[20:] +
                  "\r\nEND:VCARD\r\n",
        "v4.vcf": "BEGIN:VCARD\nVERSION:4.0\nN:O\\;Brien;;;;\nTEL;VALUE=uri:tel:+4520000002\n"
                  "PHOTO:data:image/png;base64," + photo + "\nEND:VCARD\n",
        "v21.vcf": "BEGIN:VCARD\nVERSION:2.1\nN:;Solo\nEND:VCARD\nTEL:stray line outside a card\n",
    }
    for name, text in cards.items():
        write("vcard", name, text.encode())

    urls = set()
    for path in files("sandbox/demo/**/*.xml", "sandbox/demo/**/*.rss", "resources/**/*.plist"):
        urls |= set(re.findall(rb"[a-z]+://[^\s<>\"']+", read(path)))
    urls |= {b"https://user:pa%20ss@[::1]:8443/a/b%2Fc/?q=1&r=%C3%A6#frag", b"tel:+4520000001",
             b"mailto:support@example.net?subject=Hi", b"//host/path", b"relative/path?x", b"http://h:99999/",
             b"selfservice://open?page=top"}
    for url in sorted(urls)[:40]:
        write("url", hashlib.sha1(url).hexdigest()[:12], url)


if __name__ == "__main__":
    main()
