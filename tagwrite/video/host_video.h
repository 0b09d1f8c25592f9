#pragma once
// Video containers other than the ISO base media file: Matroska (MKV, WEBM) and
// AVI. Each reads a bounded number of header bytes and returns [WxH S.Ssec]
// (tenths rounded half up), [WxH] when the file does not tell its length, or the
// empty text when the header does not match. Host only.

#include "shared/text.h"

// The first video track's pixel size; Segment Info's duration times its time-code scale.
Text describe_matroska(const Text& path);
// The main header's size; its frame count (OpenDML's total when there is one)
// times its microseconds per frame.
Text describe_avi(const Text& path);
