#pragma once

// Text conversions of the qra tool: UTF-8 on the Linux side, the Windows ANSI code page inside
// archives, and the passphrase bytes exactly as the Windows field would hand them over.

#include <cstdint>
#include <string>

// Strict UTF-8 decoding into UTF-16 code units (no overlong forms, no encoded surrogates).
bool Utf8ToUtf16(const std::string& utf8, std::u16string* units);

// The bytes the Windows program hashes for the same typed text: the UTF-16 units of the text
// through the field's own UTF-16 to UTF-8 rule (which differs from standard UTF-8 outside the
// Basic Multilingual Plane). False when the text is not valid UTF-8.
bool PassphraseBytesFromUtf8(const std::string& utf8, std::string* bytes, std::size_t* units);

// UTF-8 to a Windows code page; false when a character has no exact form there.
bool Utf8ToCodePage(const std::string& utf8, unsigned codePage, std::string* bytes);

// A Windows code page to UTF-8; false when a byte sequence is not valid in the code page.
bool CodePageToUtf8(const std::string& bytes, unsigned codePage, std::string* utf8);

// Whether this system can convert names to and from the code page (iconv here, the system's
// tables on Windows).
bool CodePageConverts(unsigned codePage);

// The code pages (1 to 65535) this system converts, as "437, 850, ...", for a message.
std::string ConvertibleCodePages();
