"""A file's answer as the JSON object of ``filever show --json``: the same
keys, the same values, and for a string whose bytes are not UTF-8 its twin
NAME_base64 with the exact bytes."""

from __future__ import annotations

import base64
import ctypes
import errno as _errno
import os
import stat as _stat
from typing import Any, Optional

from . import _native as _n

_KIND = {1: "signature", 2: "verstamp", 3: "description", 4: "unlikely"}
_WHERE = {1: "header", 2: ".ENHVERSION", 3: "bytes", 4: ".VERSION", 5: "bytes"}
_FLAGS = ((_n.FV_UNIPROCESSOR, "FV_UNIPROCESSOR"), (_n.FV_EXTENDED_FORMAT, "FV_EXTENDED_FORMAT"),
          (_n.FV_VERSTAMP_FORMAT, "FV_VERSTAMP_FORMAT"))
_RECORD_TEXTS = ("szVendor", "szDateTime", "szBuildMachine", "szASDFeatureID", "szLanguageCode",
                 "szCountryCode", "szFixPakVersion", "szFileVersion", "szDescription")


def _put(out: dict, name: str, raw: bytes) -> None:
    try:
        out[name] = raw.decode("utf-8")
    except UnicodeDecodeError:
        out[name] = raw.decode("utf-8", "replace")
        out[name + "_base64"] = base64.b64encode(raw).decode("ascii")


def _record(info: _n.FILEVERINFO) -> dict:
    out: dict[str, Any] = {
        "ulFormatLevel": info.ulFormatLevel,
        "flFlags": info.flFlags,
        "flags": [name for bit, name in _FLAGS if info.flFlags & bit],
        "ulMajor": info.ulMajor,
        "ulMinor": info.ulMinor,
        "ulBuild": info.ulBuild,
    }
    for name in _RECORD_TEXTS:
        _put(out, name, getattr(info, name))
    return out


def _why_not_opened(path: bytes) -> str:
    try:
        mode = os.stat(path).st_mode
    except OSError as error:
        return "cannot open: " + os.strerror(error.errno or _errno.EIO)
    if _stat.S_ISDIR(mode):
        return "is a directory (use -r)"
    if not _stat.S_ISREG(mode):
        return "cannot open: not a regular file"
    try:
        with open(path, "rb"):
            pass
    except OSError as error:
        return "cannot open: " + os.strerror(error.errno or _errno.EIO)
    return "cannot open"


def show_record(path: bytes, shown: Optional[bytes] = None) -> Optional[dict]:
    """The JSON object ``filever show --json`` writes for the file at path
    (named shown in the object), or None where show writes none: a file
    without an answer."""
    st = _n.state()
    answer = st.answer
    answer.ulKind = 0
    code = _n.lib.FileVerGetAnswerFromFileCtx(st.context, path, answer)
    if code in (_n.ERROR_NOT_FOUND,) or (code in (_n.ERROR_MALFORMED, _n.ERROR_FORMAT_LEVEL) and answer.ulKind):
        return None
    out: dict[str, Any] = {}
    _put(out, "path", shown if shown is not None else path)
    if code == _n.OK:
        raw = answer.szText[: answer.cchText]
        out.update(code=0, errno=None, errno_name=None, kind=_KIND.get(answer.ulKind),
                   where=_WHERE.get(answer.ulSource))
        out["offset"] = answer.ullOffset if answer.ulSource in (_n.SOURCE_BYTES, _n.SOURCE_VERSTAMP) else None
        _put(out, "text", raw)
        out["record"] = None if answer.ulKind == _n.KIND_DESCRIPTION else _record(answer.fvi)
        out["error"] = None
        return out
    if code == _n.ERROR_BAD_PATH:
        out.update(code=code, errno=None, errno_name=None, error=_why_not_opened(path))
    else:
        out.update(code=None, errno=code, errno_name=_errno.errorcode.get(code),
                   error="cannot read: " + os.strerror(code))
    out.update(kind=None, where=None, offset=None, text=None, record=None)
    return out
