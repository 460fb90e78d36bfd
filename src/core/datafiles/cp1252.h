#pragma once

// Texts are kept as Windows-1252 bytes, as the data files store them. These convert to and from
// UTF-16 (what Qt and the wide form in data files use) and UTF-8 (terminal, CSV).

#include <string>
#include <string_view>

// A character with no Windows-1252 form becomes "?".
std::string cp1252FromUtf16(const std::u16string& text);
std::u16string utf16FromCp1252(const std::string& text);

std::string utf8FromCp1252(const std::string& text);
std::string cp1252FromUtf8(const std::string& text);

// The nearest Windows-1252 spelling, for the names a data file holds: a letter the code page
// lacks loses the accents it has no form for or is spelt in Latin letters ("Łucja Żak" → "Lucja
// Zak", "Ngô Thị Ệ" → "Ngô Thi Ê"); what has no spelling at all (another script, an emoji) is
// left out, never "?".
std::string cp1252NearestFromUtf16(const std::u16string& text);
std::string cp1252NearestFromUtf8(const std::string& text);

// The code point of the valid UTF-8 sequence at text[i] and its length; 0 where the bytes are
// no such sequence (a stray byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
int utf8SequenceAt(std::string_view text, size_t i, char32_t& c);
