// The text of a raw file as the instruments write it: the encoding of its
// header lines (UTF-8, GBK, Latin-1, or the file saved again as UTF-16 by an
// editor or a spreadsheet program), and whether it ends inside a line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace peltrix {

// The encodings of header lines that instruments write; the readings are
// ASCII in each. A file saved again by an editor or a spreadsheet program may
// be UTF-16 as a whole (its readings too).
enum class RawTextEncoding { Utf8, Gbk, Latin1, Utf16Le, Utf16Be };
std::string_view encodingName(RawTextEncoding e);  // "UTF-8", "GBK", "Latin-1", "UTF-16LE", "UTF-16BE"

// Whether the bytes are UTF-16 text: its byte-order mark (FF FE little-endian,
// FE FF big-endian), or, without one, a zero byte in every other place of its
// first characters (an ASCII character's other byte) and in none between:
// instruments write no zero byte in a text of one byte per character.
bool isUtf16Text(std::string_view bytes);

// The text of a raw file as UTF-8: UTF-16 (isUtf16Text) as such; UTF-8 (with
// or without its byte-order mark) when the bytes are valid UTF-8; GBK (code
// page 936) when every other byte pairs with the next into a Chinese character
// of code page 936 (lead 0x81-0xFE, trail 0xA1-0xFE); Latin-1 otherwise
// (Windows-1252 for the bytes 0x80-0x9F, as Western Windows instruments write
// them).
std::string decodeRawText(const std::string& bytes, RawTextEncoding* found = nullptr);

// Whether a byte of the text lies beyond ASCII: ASCII reads alike in every
// encoding, and needs no decoding.
bool beyondAscii(std::string_view text);

// Whether a text (or a text file) ends inside a line, its last character no line
// end: every instrument ends each line it writes, so such a file was cut there.
bool textEndsInsideLine(std::string_view text);
bool fileEndsInsideLine(const std::filesystem::path& file);

}  // namespace peltrix
