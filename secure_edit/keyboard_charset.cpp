#include "secure_edit/keyboard_charset.h"

namespace {

struct LanguageCharset {
    uint16_t languageId;
    int32_t charset;
};

constexpr LanguageCharset ExactLanguages[] = {
    {0x0408, 161},  // Greek: GREEK_CHARSET
    {0x040D, 177},  // Hebrew: HEBREW_CHARSET
    {0x0419, 204},  // Russian: RUSSIAN_CHARSET
    {0x041E, 222},  // Thai: THAI_CHARSET
    {0x041F, 162},  // Turkish: TURKISH_CHARSET
    {0x042A, 163},  // Vietnamese: VIETNAMESE_CHARSET
    {0x0812, 130},  // Korean (Johab): JOHAB_CHARSET
};

constexpr uint16_t PrimaryArabic = 0x01;
constexpr uint16_t PrimaryChinese = 0x04;
constexpr int32_t ArabicCharset = 178;       // ARABIC_CHARSET
constexpr int32_t ChineseBig5Charset = 136;  // CHINESEBIG5_CHARSET, also for Simplified
constexpr int32_t AnsiCharset = 0;           // ANSI_CHARSET

}  // namespace

int32_t CharsetForLanguage(uint16_t languageId) {
    for (const LanguageCharset& entry : ExactLanguages) {
        if (entry.languageId == languageId) return entry.charset;
    }
    const uint16_t primary = languageId & 0xFF;
    if (primary == PrimaryArabic) return ArabicCharset;
    if (primary == PrimaryChinese) return ChineseBig5Charset;
    return AnsiCharset;
}
