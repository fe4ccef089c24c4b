// The text of a private profile file ("control.ini"): finding a value,
// setting one, and reading a number, as pure functions of the text. Reading
// and writing the file itself is profile.h's.
//
// File format, as read and written here:
// - Lines end with LF or CRLF. Blanks (space, tab, a stray CR) around section
//   names, key names, '=' and values are ignored. A UTF-8 byte order mark at
//   the start of the file is ignored.
// - A line whose first non-blank character is ';' is a comment.
// - A line whose first non-blank character is '[' starts a section; the name
//   runs to the first ']' (or to the end of the line when there is none).
// - Any other line with an '=' is an entry: the key is the text before the
//   first '=', the value the text after it. Lines without '=' are ignored.
// - The section with the empty name has no header: the entries before the
//   first "[section]" line belong to it. A "[]" line read from a hand-edited
//   file also continues the empty-name section; we never write one.
// - Section and key names compare case-insensitively (ASCII letters only;
//   other bytes compare exactly).
// - A section may appear more than once; its blocks are searched in file
//   order and the first matching entry wins, for reading and for replacing.
#ifndef KESTRANE_PLATFORM_PROFILE_TEXT_H
#define KESTRANE_PLATFORM_PROFILE_TEXT_H

#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

namespace kestrane::platform {

// The value of the first entry `key` in section `section` of the file text,
// without the blanks around it and without any quote processing, or nullopt
// when there is none. Never fails on any input.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// The file text with `key` in `section` set to `value`. Every byte outside
// the one line that changes (or is added) is kept:
// - an existing entry keeps its key spelling and the blanks around '='; only
//   the value between them is replaced;
// - a new entry "key=value" goes after the last non-blank line of the first
//   block of its section (its header, for an empty section), so blank lines
//   that separate it from the next section stay where they are; the
//   empty-name section's block ends before the first header;
// - a missing section is appended at the end as "[section]" and the entry;
// - new lines use the file's first line ending (LF when it has none), and a
//   file that did not end with a line ending still does not.
// Names are written without surrounding blanks. The caller keeps names and
// values to what ProfileEntryIsWritable accepts; for anything else the result
// is still well defined, but a read may not find the value there.
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value);

// Whether the format can hold this entry so that it reads back as written
// (apart from blanks at the ends of the value): no line end anywhere, no ']'
// in the section name, no '=' in the key, and a key that does not start with
// '[' or ';' (a header or a comment) nor with a byte order mark (which the
// first line of a file drops). WritePrivateProfileStringA refuses the rest.
bool ProfileEntryIsWritable(std::string_view section, std::string_view key, std::string_view value);

// The number GetPrivateProfileIntA returns for a value that is present and
// not empty. Leading blanks are skipped, then an optional '+' or '-', then
// either "0x"/"0X" and hexadecimal digits or decimal digits, up to the first
// byte that is not a digit of that base ("102abc" is 102). The number is
// accumulated modulo 2^32 in unsigned arithmetic, so any length is safe:
// "4294967296" is 0 and "70000" is 70000. A '-' negates modulo 2^32, so a
// caller that casts to INT reads the signed number back ("-1" is 0xFFFFFFFF).
// No digits at all gives 0.
//
// GetPrivateProfileIntA itself returns the default when the key is missing or
// its value is empty (after blanks and one pair of quotes are removed, as
// GetPrivateProfileStringA would return it), and this number otherwise.
UINT ProfileTextToInt(std::string_view value);

// Whether two section or key names are the same name, as the format
// compares them.
bool SameProfileName(std::string_view a, std::string_view b);

// A value as GetPrivateProfileStringA returns it: one pair of matching
// quotes ('text' or "text") around the whole value is removed, which lets a
// value keep blanks at its ends.
std::string_view UnquoteProfileValue(std::string_view value);

}  // namespace kestrane::platform

#endif
