// SPDX-License-Identifier: GPL-3.0-or-later
// The program's text and the UTF-16 of the system's W functions, one into
// the other. The program keeps names and paths in the A functions' code
// page, UTF-8 under its manifest; where a name or a path goes to or comes
// from the system and may be longer than the A functions take (a listing's
// name is cut at 259 bytes there, a path at MAX_PATH characters), the W
// functions are called with the conversions here.
//
// A Windows name is any string of 16-bit units, and NTFS keeps a surrogate
// that is not half of a pair. Such a unit has no UTF-8 form; it is written
// as the three bytes it would take if it were a character (the generalized
// UTF-8 also known as WTF-8: ED A0..BF 80..BF). No well-formed UTF-8 text
// holds those bytes, so the name stays apart from every other name, and
// converted back it is the same units again: the entry is listed, matched
// (the bytes match a '?' each, as any byte that is no character does) and
// entered like any other. Its display shows replacement characters.
//
// Where the system does not honour the manifest, the code page is a local
// ANSI one, and the conversions are the ones the A functions make there.
#pragma once

#include <string>
#include <string_view>

namespace zorvane::platform {

// Appends `wide` to `out` in the program's text. Never fails: in UTF-8
// every unit has a form (see above); in an ANSI code page a character it
// cannot spell becomes what the A functions make of it.
void appendNarrowText(std::wstring_view wide, std::string& out);

// `wide` in the program's text.
std::string narrowText(std::wstring_view wide);

// Appends `text` to `out` in UTF-16 and returns true; returns false with
// `out` as it was when `text` holds a NUL (which would end the name early
// and name another file) or bytes that are no character of the code page:
// in UTF-8, bytes that are neither a well-formed character nor a lone
// surrogate written as above (a surrogate pair written as two such
// surrogates is refused too: the pair has one spelling, its 4-byte one).
// Nothing is replaced: a name is either the one meant or refused.
bool appendWideText(std::string_view text, std::wstring& out);

}  // namespace zorvane::platform
