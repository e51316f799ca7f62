"""The library's C interface through ctypes: its records, its operations and
one context per thread.

ctypes drops the interpreter lock for the length of every call into the
library, so lookups on several threads run at the same time, each in the
context of its own thread.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import threading
from pathlib import Path

OK = 0
ERROR_NOT_FOUND = 3
ERROR_MALFORMED = 4
ERROR_FORMAT_LEVEL = 5
ERROR_BUFFER_SIZE = 111
ERROR_BAD_PATH = 161
ERROR_BAD_STREAM = 163

INFO_LEVEL = 1

FV_UNIPROCESSOR = 0x80000000

FVM_UNIPROCESSOR = 0x40000000

SOURCE_HEADER = 1
SOURCE_ENHVERSION = 2
SOURCE_BYTES = 3
SOURCE_VERSION = 4
SOURCE_VERSTAMP = 5

KIND_SIGNATURE = 1
KIND_VERSTAMP = 2
KIND_DESCRIPTION = 3
KIND_UNLIKELY = 4

FEED_ANSWER = 4

FORM_SIGNATURE = 1
FORM_EXTENDED = 2
FORM_VERSTAMP = 3
FORM_NUMBER = 4

CONTEXT_SIZE = 163840
ANSWER_TEXT_SIZE = 4096


class FILEVERINFO(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("ulFormatLevel", ctypes.c_uint32),
        ("flFlags", ctypes.c_uint32),
        ("ulMajor", ctypes.c_uint32),
        ("ulMinor", ctypes.c_uint32),
        ("ulBuild", ctypes.c_uint32),
        ("szVendor", ctypes.c_char * 32),
        ("szDateTime", ctypes.c_char * 26),
        ("szBuildMachine", ctypes.c_char * 12),
        ("szASDFeatureID", ctypes.c_char * 12),
        ("szLanguageCode", ctypes.c_char * 4),
        ("szCountryCode", ctypes.c_char * 4),
        ("szFixPakVersion", ctypes.c_char * 12),
        ("szFileVersion", ctypes.c_char * 12),
        ("szDescription", ctypes.c_char * 80),
    ]


class MODULEVERINFO(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("flFlags", ctypes.c_uint32),
        ("ulMajor", ctypes.c_uint32),
        ("ulMinor", ctypes.c_uint32),
        ("ulBuild", ctypes.c_uint32),
    ]


class FILEVERTEXT(ctypes.Structure):
    _fields_ = [
        ("ulSource", ctypes.c_uint32),
        ("cchText", ctypes.c_uint32),
        ("ullOffset", ctypes.c_uint64),
        ("pszText", ctypes.c_void_p),
    ]


class FILEVERANSWER(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("ulCode", ctypes.c_uint32),
        ("ulSource", ctypes.c_uint32),
        ("ulKind", ctypes.c_uint32),
        ("cchText", ctypes.c_uint32),
        ("ullOffset", ctypes.c_uint64),
        ("fvi", FILEVERINFO),
        ("szText", ctypes.c_char * ANSWER_TEXT_SIZE),
    ]


class FILEVERSHAPE(ctypes.Structure):
    _pack_ = 1
    _fields_ = [
        ("ulForm", ctypes.c_uint32),
        ("ulRevisionOffset", ctypes.c_uint32),
        ("cchRevision", ctypes.c_uint32),
        ("ulThirdOffset", ctypes.c_uint32),
        ("cchThird", ctypes.c_uint32),
    ]


assert ctypes.sizeof(FILEVERINFO) == 214
assert ctypes.sizeof(MODULEVERINFO) == 16
assert ctypes.sizeof(FILEVERANSWER) == 4334
assert ctypes.sizeof(FILEVERSHAPE) == 20

PFNFILEVERTEXT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(FILEVERTEXT))

FILEVER_MAKE_PLAIN = 0
FILEVER_MAKE_EXTENDED = 1
FILEVER_MAKE_DATE_SECONDS = 0x00000001
FILEVER_MAKE_UNIPROCESSOR = 0x00000002


class FILEVERFINDING(ctypes.Structure):
    _fields_ = [
        ("ulKind", ctypes.c_uint32),
        ("pszField", ctypes.c_char_p),
        ("pszPart", ctypes.c_char_p),
        ("pszWhat", ctypes.c_char_p),
        ("pszText", ctypes.c_char_p),
    ]


class FILEVERMAKE(ctypes.Structure):
    _fields_ = [
        ("ulForm", ctypes.c_uint32),
        ("flMake", ctypes.c_uint32),
        ("pszVendor", ctypes.c_char_p),
        ("pszRevision", ctypes.c_char_p),
        ("pszDescription", ctypes.c_char_p),
        ("llDateSeconds", ctypes.c_int64),
        ("pszDate", ctypes.c_char_p),
        ("pszBuildMachine", ctypes.c_char_p),
        ("pszASDFeatureID", ctypes.c_char_p),
        ("pszLanguageCode", ctypes.c_char_p),
        ("pszCountryCode", ctypes.c_char_p),
        ("pszBuild", ctypes.c_char_p),
        ("pszFixPakVersion", ctypes.c_char_p),
    ]


PFNFILEVERLINT = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(FILEVERFINDING))

_u32 = ctypes.c_uint32
_p = ctypes.c_void_p
_str = ctypes.c_char_p

# Each operation: its name, its argument types. All return uint32_t.
_SIGNATURES = {
    "FileVerInitContext": [_p],
    "FileVerParseVersionStringCtx": [_p, _str, _u32, ctypes.POINTER(FILEVERINFO)],
    "FileVerCreateModuleVersionCtx": [_p, _str, ctypes.POINTER(_u32)],
    "FileVerParseModuleVersionCtx": [_p, _u32, _u32, ctypes.POINTER(MODULEVERINFO)],
    "FileVerGetVersionShape": [_str, ctypes.POINTER(FILEVERSHAPE)],
    "FileVerCompareReleases": [
        ctypes.POINTER(FILEVERINFO), _str, ctypes.POINTER(FILEVERINFO), _str, ctypes.POINTER(ctypes.c_int32)
    ],
    "FileVerGetAnswerFromFileCtx": [_p, _str, ctypes.POINTER(FILEVERANSWER)],
    "FileVerEnumVersionStringsCtx": [_p, _str, PFNFILEVERTEXT, _p],
    "FileVerJudgeTextCtx": [_p, ctypes.POINTER(FILEVERTEXT), ctypes.POINTER(FILEVERANSWER)],
    "FileVerFeedBegin": [_p, _u32, PFNFILEVERTEXT, _p],
    "FileVerFeedBytes": [_p, _p, _u32, ctypes.POINTER(_u32)],
    "FileVerFeedEnd": [_p],
    "FileVerFeedGetAnswer": [_p, ctypes.POINTER(FILEVERANSWER)],
    "FileVerLintVersionString": [_str, PFNFILEVERLINT, _p],
    "FileVerMakeVersionString": [
        ctypes.POINTER(FILEVERMAKE), ctypes.c_char_p, ctypes.POINTER(_u32), ctypes.POINTER(_u32), ctypes.c_char_p,
        ctypes.POINTER(_u32), PFNFILEVERLINT, _p
    ],
}


def _candidates() -> list[str]:
    """Where the library may be: FILEVER_LIBRARY, a copy inside the package,
    then the system's."""
    found = []
    named = os.environ.get("FILEVER_LIBRARY")
    if named:
        found.append(named)
    here = Path(__file__).resolve().parent
    found += [str(p) for p in sorted(here.glob("libfilever.so*"))]
    system = ctypes.util.find_library("filever")
    if system:
        found.append(system)
    found.append("libfilever.so.1")
    return found


def _load() -> ctypes.CDLL:
    errors = []
    for name in _candidates():
        try:
            lib = ctypes.CDLL(name)
        except OSError as error:
            errors.append(f"{name}: {error}")
            continue
        for function, argtypes in _SIGNATURES.items():
            # An operation that a library older than the package lacks
            # fails when it is called (operation), not at the import.
            entry = getattr(lib, function, None)
            if entry is not None:
                entry.argtypes = argtypes
                entry.restype = _u32
        return lib
    raise ImportError("the filever library was not found (set FILEVER_LIBRARY to libfilever.so): " + "; ".join(errors))


lib = _load()


def operation(name: str) -> ctypes._CFuncPtr:
    """The library's operation of that name; NotImplementedError when the
    library is older than the operation."""
    entry = getattr(lib, name, None)
    if entry is None:
        raise NotImplementedError(f"the filever library {lib._name} has no {name}: it is older than this package")
    return entry


def _command() -> bytes:
    """The filever command: the one FILEVER_COMMAND names, else the one the
    package carries beside its library."""
    named = os.environ.get("FILEVER_COMMAND")
    if named:
        return os.fsencode(named)
    here = Path(__file__).resolve().parent / "filever"
    if not here.is_file():
        raise FileNotFoundError(f"the package carries no filever command: {here}")
    return os.fsencode(here)


def show_command() -> list[bytes]:
    """The command line of ``filever show``, without its options."""
    return [_command(), b"show"]


def command_environment() -> dict[bytes, bytes]:
    """The whole environment of the command: the library beside it, where
    the package carries both, and nothing else of this process's, so that
    no variable of the caller's (LD_PRELOAD, SOURCE_DATE_EPOCH, ...) changes
    what it does."""
    return {b"LD_LIBRARY_PATH": os.path.dirname(_command()) or b"."}


# uint64_t words: the storage is aligned as FILEVERCONTEXT asks.
_Context = ctypes.c_uint64 * (CONTEXT_SIZE // 8)


def new_context() -> ctypes.Array:
    """A library context, initialised."""
    context = _Context()
    code = lib.FileVerInitContext(context)
    if code != OK:
        raise RuntimeError(f"FileVerInitContext returned {code}")
    return context


class _ThreadState(threading.local):
    """The context of the calling thread, made on its first use, and the
    records its calls write into."""

    def __init__(self) -> None:
        self.context = new_context()
        self.answer = FILEVERANSWER()
        self.info = FILEVERINFO()
        self.shape = FILEVERSHAPE()
        self.module = MODULEVERINFO()
        self.word = _u32()


_state = _ThreadState()


def state() -> _ThreadState:
    return _state
