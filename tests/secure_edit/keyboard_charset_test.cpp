#include "secure_edit/keyboard_charset.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyboardCharset, ExactLanguagesThenPrimaryLanguage) {
    struct Case {
        uint16_t languageId;
        int32_t charset;
    };
    const Case cases[] = {
        {0x0408, 161}, {0x040D, 177}, {0x0419, 204}, {0x041E, 222},
        {0x041F, 162}, {0x042A, 163}, {0x0812, 130}, {0x0401, 178},  // Arabic (Saudi Arabia)
        {0x3801, 178},                                               // Arabic (U.A.E.)
        {0x0404, 136},                                               // Chinese (Taiwan)
        {0x0804, 136},  // Chinese (Simplified) also gets Big5
        {0x0C04, 136},  // Chinese (Hong Kong)
        {0x0409, 0},    // English (United States)
        {0x0407, 0},    // German
        {0x0412, 0},    // Korean (Wansung): only Johab is listed
        {0x0819, 0},    // Russian (Moldova): not the exact Russian identifier
        {0x0000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CharsetForLanguage(c.languageId), c.charset) << std::hex << c.languageId;
    }
}

}  // namespace
