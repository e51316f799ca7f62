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
import errno as _errno
import os
import stat as _stat
from dataclasses import dataclass, field
from typing import IO, Iterator, Optional, Union

from . import _native as _n

__all__ = [
    "Answer",
    "FileverError",
    "MalformedError",
    "ModuleVersion",
    "NotAVersionError",
    "StreamError",
    "Text",
    "Version",
    "lookup",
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


def _marks_stripped(text: str) -> str:
    return text.lstrip("@#")


def _revision_as_written(text: str, flags: int) -> str:
    """The revision as the text writes it: 4.2.17 of "@#ACME:4.2.17#@ x"."""
    if flags & _n.FV_VERSTAMP_FORMAT:
        for word in text.split():
            if word[:1].isdigit():
                return word
        return ""
    body = _marks_stripped(text)
    head, separator, _ = body.partition("#@")
    if separator:
        _, colon, revision = head.partition(":")
        return revision if colon else ""
    end = 0
    while end < len(body) and (body[end].isdigit() or body[end] == "."):
        end += 1
    return body[:end]


def _form(text: str, flags: int) -> str:
    if flags & _n.FV_EXTENDED_FORMAT:
        return "extended"
    if flags & _n.FV_VERSTAMP_FORMAT:
        return "verstamp"
    return "signature" if "#@" in _marks_stripped(text) else "number"


@dataclass(frozen=True, eq=True, order=False)
class Version:
    """A parsed version text.

    ``form`` is "signature" (``@#vendor:major.minor#@description``),
    "extended" (with date, machine and the other build fields), "verstamp"
    (a ``VerStamp:`` text) or "number" (a bare ``major.minor``). ``revision``
    is the revision as the text writes it ("4.2.17"), ``file_version`` as the
    library writes it ("4.2" or "4.2.3" with a build).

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
    def _of(cls, info: _n.FILEVERINFO, raw: bytes) -> "Version":
        text = _decode(raw)
        flags = info.flFlags
        return cls(
            vendor=_decode(info.szVendor),
            major=info.ulMajor,
            minor=info.ulMinor,
            revision=_revision_as_written(text, flags),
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
            form=_form(text, flags),
            text=text,
            _record=ctypes.string_at(ctypes.addressof(info), ctypes.sizeof(info)),
        )

    def _order(self, other: object) -> int:
        if not isinstance(other, Version):
            return NotImplemented  # type: ignore[return-value]
        a = _n.FILEVERINFO.from_buffer_copy(self._record)
        b = _n.FILEVERINFO.from_buffer_copy(other._record)
        order = ctypes.c_int32()
        _n.lib.FileVerCompareReleases(a, _encode_text(self.text), b, _encode_text(other.text), order)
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
    return cls(
        text=_decode(raw),
        raw=raw,
        where=_WHERE.get(source, ""),
        offset=answer.ullOffset if source in (_n.SOURCE_BYTES, _n.SOURCE_VERSTAMP) else None,
        kind=kind,
        code=code,
        version=Version._of(answer.fvi, raw) if parsed else None,
    )


def parse(text: Union[str, bytes]) -> Version:
    """Parse a version text; raise MalformedError when it does not parse."""
    raw = _encode_text(text)
    st = _n.state()
    code = _n.lib.FileVerParseVersionStringCtx(st.context, raw, _n.INFO_LEVEL, st.info)
    if code != _n.OK:
        raise MalformedError(code, f"{_PARSE_MESSAGES.get(code, f'code {code}')}: {text!r}")
    return Version._of(st.info, raw)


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


def _path_bytes(path: PathArg) -> bytes:
    raw = os.fsencode(path)
    if b"\0" in raw:
        raise ValueError("embedded null byte")
    return raw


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


def _feed(context: ctypes.Array, reader: _Reader) -> None:
    """Feeds the reader's bytes to the lookup begun in context, until the
    lookup needs no more or the bytes end."""
    done = _n._u32(0)
    while True:
        got = reader.next()
        if got == 0:
            _n.lib.FileVerFeedEnd(context)
            return
        _n.lib.FileVerFeedBytes(context, reader.address, got, done)
        if done.value:
            return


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
    if _is_file_object(source):
        reader = _Reader(source)  # type: ignore[arg-type]
        try:
            _n.lib.FileVerFeedBegin(st.context, _n.FEED_ANSWER, _n.PFNFILEVERTEXT(), None)
            _feed(st.context, reader)
        finally:
            reader.close()
        code = _n.lib.FileVerFeedGetAnswer(st.context, answer)
    else:
        path = _path_bytes(source)  # type: ignore[arg-type]
        code = _n.lib.FileVerGetAnswerFromFileCtx(st.context, path, answer)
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
    context = (ctypes.c_uint64 * (_n.CONTEXT_SIZE // 8))()
    _n.lib.FileVerInitContext(context)
    found: list[Text] = []
    answer = _n.FILEVERANSWER()

    def take(_user: object, text: "ctypes._Pointer[_n.FILEVERTEXT]") -> int:
        found.append(_judge(context, text, answer))
        return 1

    callback = _n.PFNFILEVERTEXT(take)
    reader = _Reader(source)
    try:
        _n.lib.FileVerFeedBegin(context, 0, callback, None)
        done = _n._u32(0)
        while True:
            got = reader.next()
            if got == 0:
                _n.lib.FileVerFeedEnd(context)
            else:
                _n.lib.FileVerFeedBytes(context, reader.address, got, done)
            yield from found
            found.clear()
            if got == 0 or done.value:
                return
    finally:
        reader.close()
