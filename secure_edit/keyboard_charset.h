#pragma once

// Font charset of a keyboard layout's language, for the byte characters that arrive on
// Windows 95, 98 and Me and for the display font there.

#include <cstdint>

// languageId: the low 16 bits of the keyboard layout handle. Exact identifiers are tested
// first (Greek, Hebrew, Russian, Thai, Turkish, Vietnamese, Korean Johab), then the primary
// language in the low byte (every Arabic and every Chinese variant); anything else is
// ANSI_CHARSET (0).
int32_t CharsetForLanguage(uint16_t languageId);
