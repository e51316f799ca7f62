"""Parsing, ordering and packing, against the command on the same texts."""

import datetime
import json
import random
import string

import pytest

import filever

TEXTS = [
    "@#ACME:4.2.17#@ Widget library",
    "@#ACME:4.2#@",
    "@#IBM:1.2#@##1##Thu Oct 05 14:51:59 2000 BLD01:F123:EN:US:27:U:FP3@@ Sample",
    "@#X:0.0#@##1##Thu Dec 31 07:00:00 2026 ::::::@@",
    "4.2.17 built",
    "VerStamp: LAN 5.20.3 built",
    "@#A.B:4.2.9#@ dots",
    "#@@#ACME:4.2.3#@ leading marks",
    "@#ACME:4294967295.4294967295#@ big",
]

MALFORMED = [("", 4), ("junk", 4), ("@#ACME:1.2#@##2##x@@ y", 5), ("@#ACME:1.2", 4)]


def random_text(rng: random.Random) -> str:
    vendor = "".join(rng.choice(string.ascii_letters + string.digits) for _ in range(rng.randint(1, 12)))
    revision = ".".join(str(rng.randint(0, 3000)) for _ in range(rng.randint(2, 3)))
    description = "".join(rng.choice(string.ascii_letters + " .-") for _ in range(rng.randint(0, 40)))
    if rng.random() < 0.5:
        return f"@#{vendor}:{revision}#@{description}"
    date = "Thu Oct 05 14:51:59 2000".ljust(26)[:24]
    fields = [rng.choice(["", "BLD01", "m"]), "F1", rng.choice(["", "EN"]), "US", str(rng.randint(0, 99)),
              rng.choice(["", "U"]), rng.choice(["", "FP3"])]
    return f"@#{vendor}:{revision}#@##1##{date} {':'.join(fields)}@@{description}"


@pytest.fixture(scope="module")
def texts_and_records(tmp_path_factory, show_json):
    """Each text in a file of its own, and the record filever show gives."""
    rng = random.Random(20270101)
    texts = TEXTS[:-3] + [random_text(rng) for _ in range(200)]
    tree = tmp_path_factory.mktemp("texts")
    for i, text in enumerate(texts):
        (tree / f"{i:04}").write_bytes(b"\0\0" + text.encode() + b"\0")
    records = {int(r["path"].rsplit("/", 1)[1]): r for r in show_json("--loose", "-r", str(tree))}
    return texts, records


def test_parse_gives_the_records_of_show(texts_and_records):
    texts, records = texts_and_records
    # A bare number is found in no file's bytes; every marked text is.
    assert [i for i, t in enumerate(texts) if i not in records] == [i for i, t in enumerate(texts) if t[0].isdigit()]
    for i, record in records.items():
        text, record = texts[i], record["record"]
        v = filever.parse(text)
        assert (v.major, v.minor, v.build) == (record["ulMajor"], record["ulMinor"], record["ulBuild"]), text
        assert [v.vendor, v.date, v.machine, v.feature, v.language, v.country, v.fixpak, v.file_version,
                v.description] == [record[k] for k in ("szVendor", "szDateTime", "szBuildMachine",
                                                       "szASDFeatureID", "szLanguageCode", "szCountryCode",
                                                       "szFixPakVersion", "szFileVersion", "szDescription")]
        assert v.uniprocessor == ("FV_UNIPROCESSOR" in record["flags"])
        assert v.text == text


@pytest.mark.parametrize(
    "text, form, revision",
    [
        ("@#ACME:4.2.17#@ x", "signature", "4.2.17"),
        ("#@@#ACME:04.2 beta#@ x", "signature", "04.2 beta"),
        ("@#ACME#@ no colon: 1.2", "signature", ""),
        ("@#ACME:1.2#@##1##Thu Oct 05 14:51:59 2000 B:F:EN:US:27:U:FP3@@ x", "extended", "1.2"),
        ("4.2.17 built", "number", "4.2.17 built"),
        ("VerStamp: LAN 5.20.3 built", "verstamp", "5.20"),
        ("VerStamp: LAN \xe9 5 built", "verstamp", "5"),
    ],
)
def test_form_and_revision_as_written(text, form, revision):
    v = filever.parse(text)
    assert (v.form, v.revision) == (form, revision)


@pytest.mark.parametrize("text, code", MALFORMED)
def test_malformed_texts_raise(text, code, command):
    with pytest.raises(filever.MalformedError) as caught:
        filever.parse(text)
    assert caught.value.code == code
    assert isinstance(caught.value, ValueError)
    with pytest.raises(filever.MalformedError):
        filever.pack(text)
    if text:
        assert command("pack", text).returncode != 0


def test_bytes_texts_and_nul():
    assert filever.parse(b"@#ACME:1.2#@ x").vendor == "ACME"
    with pytest.raises(filever.MalformedError):
        filever.parse("@#ACME:1.2#@\0 x")


def test_order_is_that_of_filever_test(command):
    rng = random.Random(7)
    versions = [f"@#ACME:{rng.randint(1, 3)}.{rng.randint(0, 3)}.{rng.choice(['', '9', '10', '010'])}#@ x"
                .replace(".#@", "#@") for _ in range(25)]
    for a, b in zip(versions, versions[1:] + versions[:1]):
        va, vb = filever.parse(a), filever.parse(b)
        for op, holds in (("lt", va < vb), ("le", va <= vb), ("gt", va > vb), ("ge", va >= vb)):
            assert command("test", a, op, b).returncode == (0 if holds else 1), (a, op, b)


def test_order_sorts_releases():
    ascending = ["@#A:4.2#@", "@#A:4.2.9#@", "@#A:4.2.10#@", "@#A:4.2.010.1#@##1##"
                 "Thu Oct 05 14:51:59 2000 ::::3::@@", "@#A:4.3#@", "5.0"]
    shuffled = ascending[::-1]
    assert [v.text for v in sorted(map(filever.parse, shuffled))] == ascending
    assert not filever.parse("@#A:4.2.10#@ x") < filever.parse("@#B:4.2.010#@ y")
    assert filever.parse("@#A:4.2.10#@ x") != filever.parse("@#B:4.2.010#@ y")


def test_pack_and_unpack_agree_with_the_command(command):
    for text in TEXTS:
        word = filever.parse(text).pack()
        assert int(command("pack", text).stdout, 16) == word, text
        unpacked = filever.unpack(word)
        shown = command("unpack", f"{word:#x}").stdout.decode().split()
        assert shown[0] == f"{unpacked.major}.{unpacked.minor}.{unpacked.build}"
        assert ("FVM_UNIPROCESSOR" in shown) == unpacked.uniprocessor


def test_unpack_errors():
    with pytest.raises(filever.NotAVersionError) as caught:
        filever.unpack(0x00010040)
    assert caught.value.code == 3
    with pytest.raises(ValueError):
        filever.unpack(1 << 32)


@pytest.mark.parametrize(
    "kwargs, options",
    [
        (dict(vendor="ACME", revision="4.2", description="Widget lib", plain=True),
         ["--vendor", "ACME", "--revision", "4.2", "--description", "Widget lib", "--plain"]),
        (dict(vendor="ACME", revision="4.2", plain=True), ["--vendor", "ACME", "--revision", "4.2", "--plain"]),
        (dict(vendor="ACME", revision="4.2", description="x", date=970757519, machine="B1", build=27,
              uniprocessor=True, fixpak="FP3", language="EN", country="US", feature="F1"),
         ["--vendor", "ACME", "--revision", "4.2", "--description", "x", "--date", "@970757519", "--machine",
          "B1", "--build", "27", "--uniprocessor", "--fixpak", "FP3", "--language", "EN", "--country", "US",
          "--asd", "F1"]),
        (dict(vendor="ACME", revision="1.0", date="Thu Oct 05 14:51:59 2000"),
         ["--vendor", "ACME", "--revision", "1.0", "--date", "Thu Oct 05 14:51:59 2000", "--machine", ""]),
        (dict(vendor="ACME", revision="1.0", date=datetime.datetime(2000, 10, 5, 14, 51, 59)),
         ["--vendor", "ACME", "--revision", "1.0", "--date", "@970757519", "--machine", ""]),
    ],
)
def test_make_writes_what_the_command_writes(kwargs, options, command):
    text = filever.make(**kwargs)
    assert command("make", *options).stdout.decode().rstrip("\n") == text
    assert filever.parse(text).vendor == kwargs["vendor"]


@pytest.mark.parametrize(
    "kwargs, part",
    [(dict(vendor="", revision="1.2"), "vendor"), (dict(vendor="A:B", revision="1.2"), "vendor"),
     (dict(vendor="A", revision="1"), "revision"), (dict(vendor="A", revision="1.x"), "revision"),
     (dict(vendor="A", revision="1.2", description="d" * 80), "description"),
     (dict(vendor="A", revision="1.2", machine="m" * 12), "machine"),
     (dict(vendor="A", revision="1.2", language="ENGL"), "language"),
     (dict(vendor="A", revision="1.2", build=-1), "build"), (dict(vendor="A", revision="1.2", date="short"), "date"),
     (dict(vendor="A", revision="1.2", date=-1), "date"),
     (dict(vendor="A", revision="1.2", plain=True, machine="B1"), "machine"),
     (dict(vendor="A", revision="1.2", machine="a\0b"), "machine")],
)
def test_make_refuses_what_it_cannot_write(kwargs, part):
    with pytest.raises(filever.RefusedError) as caught:
        filever.make(**kwargs)
    assert caught.value.part == part, caught.value
    assert isinstance(caught.value, ValueError) and str(caught.value).startswith(part + ": ")


def test_make_warns_of_what_it_writes_all_the_same():
    with pytest.warns(filever.FileverWarning, match="beyond major.minor"):
        assert filever.make("ACME", "4.2.17", plain=True) == "@#ACME:4.2.17#@"


def test_lint_finds_what_the_command_finds(command):
    texts = ["@#ACME:1.2#@ clean", "@#ACME:4.2.17#@ x", "@#:1#@", "not a version", "",
             "@#ACME:1.2#@##1##Thu Oct 05 14:51:59 2000 B1:::::@@ short", "@#ACME:1.2#@ tab\there",
             "@#ACME:99999999999.2#@ x", "@#ACME:1.2#@##1##Thu Oct 05 14:51:59 2000 $(HOST):::::: x@@ y"]
    lines = command("lint", "--json", "--", *texts).stdout.decode().splitlines()
    for text, line in zip(texts, lines, strict=True):
        want = json.loads(line)["findings"]
        got = filever.lint(text)
        assert [(f.field, f.part, f.what) for f in got] == [(w["field"], w["part"], w["what"]) for w in want]
    assert filever.lint("@#ACME:1.2#@ clean") == []
    assert filever.lint("not a version")[0].kind == "refused"
