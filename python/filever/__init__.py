"""Find, parse, order and pack version signatures.

A version signature is a text such as ``@#ACME:4.2.17#@ Widget library``,
its extended form that also carries the build's date, machine, language and
more, or a ``VerStamp:`` text. This package reaches the filever library
through its C interface:

>>> import filever
>>> v = filever.parse("@#ACME:4.2.17#@ Widget library")
>>> v.vendor, v.major, v.minor, v.revision
('ACME', 4, 2, '4.2.17')
>>> filever.parse("@#ACME:4.2.9#@ x") < v
True

``lookup(path)`` gives a file's one answer, as ``filever show`` does, and
``texts(path)`` every version text a file holds; both take a path (``str``,
``bytes`` or path-like) or a binary file object. Each thread works in a
library context of its own, so a ``ThreadPoolExecutor`` over files needs
nothing more, and the lookups run without the interpreter lock.
"""

from __future__ import annotations

import ctypes
import datetime as _dt
import errno as _errno
import os
import stat as _stat
import sys
import time as _time
import warnings
from dataclasses import dataclass, field
from typing import IO, Iterator, Optional, Union

from . import _native as _n

__all__ = [
    "Answer",
    "FileverError",
    "FileverWarning",
    "Finding",
    "MalformedError",
    "ModuleVersion",
    "NotAVersionError",
    "StreamError",
    "RefusedError",
    "Text",
    "Version",
    "lint",
    "lookup",
    "make",
    "pack",
    "parse",
    "texts",
    "unpack",
]

PathArg = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Source = Union[PathArg, IO[bytes]]

#: How many bytes of a file object are read and fed to the library at once.
CHUNK_SIZE = 1 << 20


class FileverError(Exception):
    """A failure the library reported; ``code`` is its result code."""

    def __init__(self, code: int, message: str) -> None:
        super().__init__(message)
        self.code = code


class MalformedError(FileverError, ValueError):
    """A text that is no version text the library parses (code 4), or an
    extended signature of a format level other than 1 (code 5)."""


class NotAVersionError(FileverError, ValueError):
    """A module version word that holds no version (code 3)."""


class StreamError(FileverError, ValueError):
    """A file object that gave more bytes than it was asked for (code 163)."""


_PARSE_MESSAGES = {
    _n.ERROR_MALFORMED: "malformed version text",
    _n.ERROR_FORMAT_LEVEL: "unsupported format level of an extended signature",
}

_WHERE = {
    _n.SOURCE_HEADER: "header",
    _n.SOURCE_ENHVERSION: ".ENHVERSION",
    _n.SOURCE_BYTES: "bytes",
    _n.SOURCE_VERSION: ".VERSION",
    _n.SOURCE_VERSTAMP: "bytes",
}

_KINDS = {
    _n.KIND_SIGNATURE: "signature",
    _n.KIND_VERSTAMP: "verstamp",
    _n.KIND_DESCRIPTION: "description",
    _n.KIND_UNLIKELY: "unlikely",
}


def _decode(raw: bytes) -> str:
    return raw.decode("utf-8", "surrogateescape")


def _encode_text(text: Union[str, bytes]) -> bytes:
    raw = text if isinstance(text, bytes) else text.encode("utf-8", "surrogateescape")
    if b"\0" in raw:
        raise MalformedError(_n.ERROR_MALFORMED, "malformed version text: it holds a NUL")
    return raw


_FORMS = {
    _n.FORM_SIGNATURE: "signature",
    _n.FORM_EXTENDED: "extended",
    _n.FORM_VERSTAMP: "verstamp",
    _n.FORM_NUMBER: "number",
}


#: None in a library older than the operation, which _shape then reports.
_version_shape = getattr(_n.lib, "FileVerGetVersionShape", None)


def _shape(raw: bytes) -> tuple[str, bytes]:
    """The form of a text that parses and its revision as it writes it, as
    the library reads them."""
    shape = _n.state().shape
    code = (_version_shape or _n.operation("FileVerGetVersionShape"))(raw, shape)
    if code != _n.OK:
        raise MalformedError(code, f"{_PARSE_MESSAGES.get(code, f'code {code}')}: {raw!r}")
    start = shape.ulRevisionOffset
    return _FORMS[shape.ulForm], raw[start : start + shape.cchRevision]


@dataclass(frozen=True, eq=True, order=False)
class Version:
    """A parsed version text.

    ``form`` is "signature" (``@#vendor:major.minor#@description``),
    "extended" (with date, machine and the other build fields), "verstamp"
    (a ``VerStamp:`` text) or "number" (a bare ``major.minor``). ``revision``
    is the revision as the text writes it, as the library reads it: "4.2.17"
    of "@#ACME:4.2.17#@ x" (empty for a head without ':'), a bare number's
    whole text, a ``VerStamp:`` text's major and minor ("5.20").
    ``file_version`` is the version as the library writes it ("4.2" or
    "4.2.3" with a build).

    Versions order as releases do: by major, minor, the revision's third part
    (by its value) and build; vendors and descriptions are not looked at, so
    two versions that are neither lower nor higher than each other may still
    differ (``==`` compares every field).
    """

    vendor: str
    major: int
    minor: int
    revision: str
    build: int
    date: str
    machine: str
    feature: str
    language: str
    country: str
    uniprocessor: bool
    fixpak: str
    file_version: str
    description: str
    form: str
    text: str
    _record: bytes = field(default=b"", repr=False, compare=False)

    @classmethod
    def _of(cls, info: _n.FILEVERINFO, raw: bytes, text: str) -> "Version":
        """The version of the record that the library parsed of raw, whose
        text decoded is text."""
        flags = info.flFlags
        form, revision = _shape(raw)
        return cls(
            vendor=_decode(info.szVendor),
            major=info.ulMajor,
            minor=info.ulMinor,
            revision=_decode(revision),
            build=info.ulBuild,
            date=_decode(info.szDateTime),
            machine=_decode(info.szBuildMachine),
            feature=_decode(info.szASDFeatureID),
            language=_decode(info.szLanguageCode),
            country=_decode(info.szCountryCode),
            uniprocessor=bool(flags & _n.FV_UNIPROCESSOR),
            fixpak=_decode(info.szFixPakVersion),
            file_version=_decode(info.szFileVersion),
            description=_decode(info.szDescription),
            form=form,
            text=text,
            _record=ctypes.string_at(ctypes.addressof(info), ctypes.sizeof(info)),
        )

    def __getstate__(self) -> dict:
        # The inputs of the order kept by _order are no part of the value.
        state = self.__dict__.copy()
        state.pop("_compare", None)
        return state

    def _order(self, other: object) -> int:
        if not isinstance(other, Version):
            return NotImplemented  # type: ignore[return-value]
        # Each side's record and text as the library takes them, made on its
        # first comparison and kept beside the fields: a copy or a pickle
        # leaves them out, dataclasses.replace makes a version without them.
        mine, theirs = self.__dict__.get("_compare"), other.__dict__.get("_compare")
        if mine is None or theirs is None:
            # Both records before either text, so that a version made with
            # a record or a text that the order cannot take fails as it did.
            a = _n.FILEVERINFO.from_buffer_copy(self._record) if mine is None else mine[0]
            b = _n.FILEVERINFO.from_buffer_copy(other._record) if theirs is None else theirs[0]
            if mine is None:
                mine = (a, _encode_text(self.text))
                object.__setattr__(self, "_compare", mine)
            if theirs is None:
                theirs = (b, _encode_text(other.text))
                object.__setattr__(other, "_compare", theirs)
        order = ctypes.c_int32()
        _n.lib.FileVerCompareReleases(mine[0], mine[1], theirs[0], theirs[1], order)
        return order.value

    def __lt__(self, other: object) -> bool:
        order = self._order(other)
        return order if order is NotImplemented else order < 0  # type: ignore[return-value]

    def __le__(self, other: object) -> bool:
        order = self._order(other)
        return order if order is NotImplemented else order <= 0  # type: ignore[return-value]

    def __gt__(self, other: object) -> bool:
        order = self._order(other)
        return order if order is NotImplemented else order > 0  # type: ignore[return-value]

    def __ge__(self, other: object) -> bool:
        order = self._order(other)
        return order if order is NotImplemented else order >= 0  # type: ignore[return-value]

    def pack(self) -> int:
        """The module version word of this version: valid bit, uniprocessor
        mark, major mod 256, minor mod 2048, build mod 32."""
        return pack(self.text)


@dataclass(frozen=True)
class ModuleVersion:
    """An unpacked module version word."""

    major: int
    minor: int
    build: int
    uniprocessor: bool


@dataclass(frozen=True)
class Text:
    """One version text of a file.

    ``where`` is "header" (an executable's module description),
    ".ENHVERSION", "bytes" or ".VERSION"; ``offset`` is where the text
    begins among the bytes, None for the other sources. ``kind`` is
    "signature", "verstamp", "description" or "unlikely" (a signature that
    parses by chance and is no answer), or None for a text that does not
    parse; ``code`` is the parse's result code (0, 4 or 5) and ``version``
    the parsed version, or None.
    """

    text: str
    raw: bytes
    where: str
    offset: Optional[int]
    kind: Optional[str]
    code: int
    version: Optional[Version]


@dataclass(frozen=True)
class Answer(Text):
    """A file's one answer, as ``filever show`` gives it: a text that parses
    and is plausible, or an executable's module description (kind
    "description", version None)."""


def _text_of(answer: _n.FILEVERANSWER, code: int, cls: type = Text) -> Text:
    raw = answer.szText[: answer.cchText]
    source = answer.ulSource
    parsed = code == _n.OK and answer.ulKind != _n.KIND_DESCRIPTION
    kind = _KINDS.get(answer.ulKind) if code == _n.OK else None
    text = _decode(raw)
    return cls(
        text=text,
        raw=raw,
        where=_WHERE.get(source, ""),
        offset=answer.ullOffset if source in (_n.SOURCE_BYTES, _n.SOURCE_VERSTAMP) else None,
        kind=kind,
        code=code,
        version=Version._of(answer.fvi, raw, text) if parsed else None,
    )


def parse(text: Union[str, bytes]) -> Version:
    """Parse a version text; raise MalformedError when it does not parse."""
    raw = _encode_text(text)
    st = _n.state()
    code = _n.lib.FileVerParseVersionStringCtx(st.context, raw, _n.INFO_LEVEL, st.info)
    if code != _n.OK:
        raise MalformedError(code, f"{_PARSE_MESSAGES.get(code, f'code {code}')}: {text!r}")
    return Version._of(st.info, raw, _decode(raw))


def pack(text: Union[str, bytes, Version]) -> int:
    """The module version word of a version text (see Version.pack)."""
    raw = _encode_text(text.text if isinstance(text, Version) else text)
    st = _n.state()
    code = _n.lib.FileVerCreateModuleVersionCtx(st.context, raw, st.word)
    if code != _n.OK:
        raise MalformedError(code, f"{_PARSE_MESSAGES.get(code, f'code {code}')}: {text!r}")
    return st.word.value


def unpack(word: int) -> ModuleVersion:
    """Unpack a module version word; raise NotAVersionError when its valid
    bit is clear, ValueError when it is no 32-bit word."""
    if not 0 <= word <= 0xFFFFFFFF:
        raise ValueError(f"not a 32-bit module version word: {word}")
    st = _n.state()
    code = _n.lib.FileVerParseModuleVersionCtx(st.context, word, _n.INFO_LEVEL, st.module)
    if code != _n.OK:
        raise NotAVersionError(code, f"the word {word:#010x} holds no version")
    m = st.module
    return ModuleVersion(m.ulMajor, m.ulMinor, m.ulBuild, bool(m.flFlags & _n.FVM_UNIPROCESSOR))


_FS_ENCODING = sys.getfilesystemencoding()
_FS_ERRORS = sys.getfilesystemencodeerrors()


def _path_bytes(path: PathArg) -> bytes:
    # str and bytes, the paths of most calls, without os.fsencode's own
    # checks of the type: the same bytes at a third of its cost.
    kind = type(path)
    raw = path if kind is bytes else path.encode(_FS_ENCODING, _FS_ERRORS) if kind is str else os.fsencode(path)
    if b"\0" in raw:  # type: ignore[operator]
        raise ValueError("embedded null byte")
    return raw  # type: ignore[return-value]


def _not_opened(code: int, path: PathArg) -> OSError:
    """The error for a file the library could not read, as the command
    words it: the host's reason, "is a directory", "not a regular file"."""
    shown = os.fsdecode(path) if isinstance(path, bytes) else os.fspath(path)
    if code != _n.ERROR_BAD_PATH:
        return OSError(code, os.strerror(code), shown)
    try:
        mode = os.stat(path).st_mode
    except OSError as error:
        return error
    if _stat.S_ISDIR(mode):
        return IsADirectoryError(_errno.EISDIR, "is a directory", shown)
    if not _stat.S_ISREG(mode):
        return OSError(_errno.EINVAL, "not a regular file", shown)
    try:
        with open(path, "rb"):
            pass
    except OSError as error:
        return error
    return OSError(_errno.EIO, "cannot open", shown)


def _is_file_object(source: object) -> bool:
    return hasattr(source, "readinto") or hasattr(source, "read")


class _Reader:
    """Reads a binary file object in pieces into one buffer, checking that
    it never gives more bytes than asked."""

    def __init__(self, source: IO[bytes], size: int = CHUNK_SIZE) -> None:
        self.source = source
        self.buffer = bytearray(size)
        self.view = memoryview(self.buffer)
        self.address = ctypes.addressof((ctypes.c_char * size).from_buffer(self.buffer))
        self.readinto = getattr(source, "readinto", None)

    def next(self) -> int:
        """The number of bytes now at the start of the buffer; 0 at the end."""
        size = len(self.buffer)
        if self.readinto is not None:
            got = self.readinto(self.view)
            if got is None:
                raise BlockingIOError(_errno.EAGAIN, "the file object has no bytes ready (non-blocking)")
        else:
            data = self.source.read(size)
            if data is None:
                raise BlockingIOError(_errno.EAGAIN, "the file object has no bytes ready (non-blocking)")
            got = len(data)
            if got <= size:
                self.view[:got] = data
        if not 0 <= got <= size:
            raise StreamError(_n.ERROR_BAD_STREAM, f"the file object gave {got} bytes where {size} were asked for")
        return got

    def close(self) -> None:
        self.view.release()


def _feed(context: ctypes.Array, reader: _Reader) -> Iterator[None]:
    """Feeds the reader's bytes to the lookup begun in context, until the
    lookup needs no more or the bytes end, yielding after each piece fed
    and after the end."""
    done = _n._u32(0)
    while True:
        got = reader.next()
        if got == 0:
            _n.lib.FileVerFeedEnd(context)
            yield
            return
        _n.lib.FileVerFeedBytes(context, reader.address, got, done)
        yield
        if done.value:
            return


_answer_from_file = _n.lib.FileVerGetAnswerFromFileCtx
#: The callback of a lookup that wants its answer alone.
_NO_TEXT_CALLBACK = _n.PFNFILEVERTEXT()


def lookup(source: Source) -> Optional[Answer]:
    """The one answer of a file, as ``filever show`` gives it, or None when
    the file has none (no text, or none that parses and is plausible).

    ``source`` is a path (``str``, ``bytes`` or path-like) or a binary file
    object, which is read from where it stands, in pieces, no further than
    the answer needs; a file object has no attributes. A file that cannot be
    read raises OSError (FileNotFoundError, IsADirectoryError, ...).
    """
    st = _n.state()
    answer = st.answer
    answer.ulKind = 0
    if type(source) not in (str, bytes) and _is_file_object(source):
        reader = _Reader(source)  # type: ignore[arg-type]
        try:
            _n.lib.FileVerFeedBegin(st.context, _n.FEED_ANSWER, _NO_TEXT_CALLBACK, None)
            for _ in _feed(st.context, reader):
                pass
        finally:
            reader.close()
        code = _n.lib.FileVerFeedGetAnswer(st.context, answer)
    else:
        path = _path_bytes(source)  # type: ignore[arg-type]
        code = _answer_from_file(st.context, path, answer)
        if code not in (_n.OK, _n.ERROR_NOT_FOUND) and not (
            code in (_n.ERROR_MALFORMED, _n.ERROR_FORMAT_LEVEL) and answer.ulKind != 0
        ):
            raise _not_opened(code, source)  # type: ignore[arg-type]
    if code != _n.OK:
        return None
    return _text_of(answer, code, Answer)  # type: ignore[return-value]


def _judge(context: ctypes.Array, text: "ctypes._Pointer[_n.FILEVERTEXT]", answer: _n.FILEVERANSWER) -> Text:
    code = _n.lib.FileVerJudgeTextCtx(context, text, answer)
    return _text_of(answer, code)


def texts(source: Source) -> Iterator[Text]:
    """Every version text of a file, in the library's order: for a path its
    sources one after another, for a binary file object the texts of its
    bytes as one pass finds them, read in pieces as the iteration goes on.
    Raises OSError as lookup does for a file that cannot be read."""
    if _is_file_object(source):
        return _stream_texts(source)  # type: ignore[arg-type]
    return _file_texts(source)  # type: ignore[arg-type]


def _file_texts(path: PathArg) -> Iterator[Text]:
    raw = _path_bytes(path)
    st = _n.state()
    found: list[Text] = []
    answer = _n.FILEVERANSWER()

    def take(_user: object, text: "ctypes._Pointer[_n.FILEVERTEXT]") -> int:
        found.append(_judge(st.context, text, answer))
        return 1

    code = _n.lib.FileVerEnumVersionStringsCtx(st.context, raw, _n.PFNFILEVERTEXT(take), None)
    if code not in (_n.OK, _n.ERROR_NOT_FOUND):
        raise _not_opened(code, path)
    yield from found


def _stream_texts(source: IO[bytes]) -> Iterator[Text]:
    # A context of the iteration's own: the thread may look up other files
    # between two of its steps.
    context = _n.new_context()
    found: list[Text] = []
    answer = _n.FILEVERANSWER()

    def take(_user: object, text: "ctypes._Pointer[_n.FILEVERTEXT]") -> int:
        found.append(_judge(context, text, answer))
        return 1

    callback = _n.PFNFILEVERTEXT(take)
    reader = _Reader(source)
    try:
        _n.lib.FileVerFeedBegin(context, 0, callback, None)
        for _ in _feed(context, reader):
            yield from found
            found.clear()
    finally:
        reader.close()


class FileverWarning(UserWarning):
    """A finding of a text that make writes all the same: parts of the
    revision beyond major.minor, numbers that the module version word does
    not hold."""


class RefusedError(FileverError, ValueError):
    """A part that make cannot write, or a text that would not read back as
    given (code 4); ``part`` is the name of make's argument refused, or
    "text" for the text as a whole."""

    def __init__(self, code: int, message: str, part: str) -> None:
        super().__init__(code, message)
        self.part = part


#: The kinds of lint's findings, by the library's FILEVER_LINT_* numbers.
_FINDING_KINDS = {
    1: "refused", 2: "not-signature", 3: "cut", 4: "date", 5: "field-count", 6: "placeholder", 7: "control",
    8: "vendor", 9: "revision", 10: "revision-parts", 11: "wraps", 12: "field",
}

#: make's arguments, by the library's FILEVER_PART_* numbers.
_MAKE_PARTS = ("text", "form", "vendor", "revision", "description", "date", "machine", "feature", "language",
               "country", "build", "uniprocessor", "fixpak")


@dataclass(frozen=True)
class Finding:
    """One mistake that lint finds in a version text.

    ``kind`` names it ("refused": the parser refuses the text; "cut",
    "date", "vendor", "revision", "revision-parts", "wraps", ...); ``field``
    is the field it is about in words ("vendor", "date", "text"), ``part``
    the part of the text as written or None, ``what`` what is wrong, and
    ``text`` the whole finding in one line, as ``filever lint`` writes it.
    """

    kind: str
    code: int
    field: str
    part: Optional[str]
    what: str
    text: str


def _finding(found: _n.FILEVERFINDING) -> Finding:
    part = found.pszPart
    return Finding(
        kind=_FINDING_KINDS.get(found.ulKind, str(found.ulKind)),
        code=found.ulKind,
        field=_decode(found.pszField or b""),
        part=None if part is None else _decode(part),
        what=_decode(found.pszWhat or b""),
        text=_decode(found.pszText or b""),
    )


def _collector(into: list) -> "ctypes._CFuncPtr":
    def take(_user: object, found: "ctypes._Pointer[_n.FILEVERFINDING]") -> int:
        into.append(_finding(found.contents))
        return 1

    return _n.PFNFILEVERLINT(take)


def lint(text: Union[str, bytes]) -> list[Finding]:
    """The mistakes of a version text, as ``filever lint`` finds them, in
    the order of its fields; an empty list for a clean text. A text that
    does not parse has a "refused" finding first."""
    raw = _encode_text(text)
    findings: list[Finding] = []
    callback = _collector(findings)
    code = _n.operation("FileVerLintVersionString")(raw, callback, None)
    if code == _errno.ENOMEM:
        raise MemoryError("FileVerLintVersionString: out of memory")
    if code != _n.OK:
        raise FileverError(code, f"FileVerLintVersionString returned {code}")
    return findings


def _part_text(name: str, value: Optional[str]) -> Optional[bytes]:
    if value is None:
        return None
    raw = value.encode("utf-8", "surrogateescape")
    if b"\0" in raw:
        raise RefusedError(_n.ERROR_MALFORMED, f"{name}: holds a NUL", name)
    return raw


def make(
    vendor: str,
    revision: str,
    description: str = "",
    *,
    plain: bool = False,
    date: "Union[None, int, float, str, _dt.datetime]" = None,
    machine: str = "",
    feature: str = "",
    language: str = "",
    country: str = "",
    build: Union[None, int, str] = None,
    uniprocessor: bool = False,
    fixpak: str = "",
) -> str:
    """A version signature made of its parts, as ``filever make`` writes it:
    the plain form ``@#vendor:revision#@ description`` with plain=True, else
    the extended form with the build's date (seconds since 1970 in UTC, a
    datetime, taken as UTC when naive, or the 24-character field itself;
    by default now), machine, ASD feature, language, country, build number,
    uniprocessor mark and FixPak version.

    The library checks every part and that the text reads back as given: a
    part it refuses raises RefusedError, naming the argument in ``part``.
    Parts of the revision beyond major.minor and numbers that the module
    version word does not hold are written whole, with a FileverWarning.
    """
    parts = _n.FILEVERMAKE()
    parts.ulForm = _n.FILEVER_MAKE_PLAIN if plain else _n.FILEVER_MAKE_EXTENDED
    if date is None and not plain:
        date = _time.time()
    if isinstance(date, _dt.datetime):
        date = (date if date.tzinfo else date.replace(tzinfo=_dt.timezone.utc)).timestamp()
    if isinstance(date, (int, float)):
        parts.flMake |= _n.FILEVER_MAKE_DATE_SECONDS
        parts.llDateSeconds = int(date)
    if uniprocessor:
        parts.flMake |= _n.FILEVER_MAKE_UNIPROCESSOR
    # Every part as given, an empty one as none: the library judges them,
    # an extended part in the plain form included.
    given = (("pszVendor", "vendor", vendor), ("pszRevision", "revision", revision),
             ("pszDescription", "description", description),
             ("pszDate", "date", date if isinstance(date, str) else None), ("pszBuildMachine", "machine", machine),
             ("pszASDFeatureID", "feature", feature), ("pszLanguageCode", "language", language),
             ("pszCountryCode", "country", country), ("pszBuild", "build", None if build is None else str(build)),
             ("pszFixPakVersion", "fixpak", fixpak))
    keep = [_part_text(name, value or None) for _, name, value in given]  # alive for the call
    for (field_name, _, _), raw in zip(given, keep):
        setattr(parts, field_name, raw)
    warned: list[Finding] = []
    callback = _collector(warned)
    call = _n.operation("FileVerMakeVersionString")
    size, why_size = 512, 512
    while True:
        text = ctypes.create_string_buffer(size)
        why = ctypes.create_string_buffer(why_size)
        needed, part, why_needed = _n._u32(size), _n._u32(0), _n._u32(why_size)
        warned.clear()
        code = call(parts, text, needed, part, why, why_needed, callback, None)
        if code == _n.ERROR_BUFFER_SIZE and needed.value > size:
            size = needed.value
            continue
        if code != _n.OK and why_needed.value > why_size:
            why_size = why_needed.value
            continue
        break
    if code == _errno.ENOMEM:
        raise MemoryError("FileVerMakeVersionString: out of memory")
    for found in warned:
        warnings.warn(found.text, FileverWarning, stacklevel=2)
    if code != _n.OK:
        name = _MAKE_PARTS[part.value] if part.value < len(_MAKE_PARTS) else "text"
        raise RefusedError(code, f"{name}: {_decode(why.value)}", name)
    return _decode(text.value)
