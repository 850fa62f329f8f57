#include "tools/qra/text_encoding.h"

#include <vector>

#include "base/secure_wipe.h"
#include "secure_edit/utf16_to_utf8.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

bool Utf8ToUtf16(const std::string& utf8, std::u16string* units) {
    units->clear();
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const uint8_t lead = s[i];
        uint32_t code;
        std::size_t extra;
        if (lead < 0x80) {
            code = lead;
            extra = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1Fu;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0Fu;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07u;
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= n && extra > 0) return false;  // truncated sequence
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (s[i + k] & 0x3Fu);
        }
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            units->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units->push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return true;
}

namespace {

// Every unit of the buffer, the ones past the end included, before the string lets it go.
void WipeUnits(std::u16string* text) {
    text->resize(text->capacity());
    if (!text->empty()) SecureWipe(&(*text)[0], text->size() * sizeof(char16_t));
    text->clear();
}

}  // namespace

bool PassphraseBytesFromUtf8(const std::string& utf8, std::string* bytes, std::size_t* units) {
    // A text has no more UTF-16 units than UTF-8 bytes: room taken at once never moves.
    std::u16string text;
    text.reserve(utf8.size() + 1);
    // A zero unit would end the text in the field; it cannot be typed there either.
    if (!Utf8ToUtf16(utf8, &text) || text.find(u'\0') != std::u16string::npos) {
        WipeUnits(&text);
        return false;
    }
    *units = text.size();
    const auto* source = reinterpret_cast<const uint16_t*>(text.data());
    const uint32_t count = static_cast<uint32_t>(text.size());
    uint32_t size = 0;
    Utf16ToUtf8(source, count, nullptr, 0, &size);
    std::vector<uint8_t> buffer(size + 1);
    uint32_t written = 0;
    Utf16ToUtf8(source, count, buffer.data(), size + 1, &written);
    // The string gets its room first, so the copy lands in a buffer that will not move.
    bytes->resize(bytes->capacity());
    if (!bytes->empty()) SecureWipe(&(*bytes)[0], bytes->size());
    bytes->clear();
    bytes->reserve(written + 1);
    bytes->assign(reinterpret_cast<const char*>(buffer.data()), written);
    SecureWipe(buffer.data(), buffer.size());
    WipeUnits(&text);
    return true;
}

std::string ConvertibleCodePages() {
    std::string list;
    for (unsigned codePage = 1; codePage <= 65535; ++codePage) {
        if (!CodePageConverts(codePage)) continue;
        if (!list.empty()) list += ", ";
        list += std::to_string(codePage);
    }
    return list;
}

#ifdef _WIN32

bool CodePageConverts(unsigned codePage) { return IsValidCodePage(codePage) != 0; }

bool Utf8ToCodePage(const std::string& utf8, unsigned codePage, std::string* bytes) {
    bytes->clear();
    if (utf8.empty()) return true;
    std::u16string units;
    if (!Utf8ToUtf16(utf8, &units)) return false;
    const auto* wide = reinterpret_cast<const wchar_t*>(units.data());
    const int count = static_cast<int>(units.size());
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, count, nullptr, 0,
                                         nullptr, &usedDefault);
    if (size <= 0 || usedDefault) return false;
    bytes->resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, count, &(*bytes)[0], size, nullptr,
                        &usedDefault);
    return !usedDefault;
}

bool CodePageToUtf8(const std::string& bytes, unsigned codePage, std::string* utf8) {
    utf8->clear();
    if (bytes.empty()) return true;
    const int count = static_cast<int>(bytes.size());
    const int units =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), count, nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), count, &wide[0], units);
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    utf8->resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &(*utf8)[0], size, nullptr, nullptr);
    return true;
}

#else

namespace {

bool Convert(const std::string& input, const std::string& from, const std::string& to,
             std::string* output) {
    output->clear();
    iconv_t converter = iconv_open(to.c_str(), from.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in = input;
    std::vector<char> out(input.size() * 4 + 16);
    char* inPointer = in.empty() ? nullptr : &in[0];
    std::size_t inLeft = in.size();
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return false;
    // Characters converted by approximation are counted in the result: refuse them.
    if (result != 0) return false;
    output->assign(out.data(), out.size() - outLeft);
    return true;
}

std::string CodePageName(unsigned codePage) { return "CP" + std::to_string(codePage); }

}  // namespace

bool CodePageConverts(unsigned codePage) {
    iconv_t converter = iconv_open(CodePageName(codePage).c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(converter);
    return true;
}

bool Utf8ToCodePage(const std::string& utf8, unsigned codePage, std::string* bytes) {
    std::u16string check;
    if (!Utf8ToUtf16(utf8, &check)) return false;
    return Convert(utf8, "UTF-8", CodePageName(codePage), bytes);
}

bool CodePageToUtf8(const std::string& bytes, unsigned codePage, std::string* utf8) {
    return Convert(bytes, CodePageName(codePage), "UTF-8", utf8);
}

#endif
