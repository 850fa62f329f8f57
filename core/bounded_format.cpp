#include "core/bounded_format.h"

#include <cstdarg>

namespace {

struct Output {
    char* destination;
    std::size_t size;
    std::size_t length;  // of the whole result, also what did not fit
};

void Put(Output* output, char character) {
    if (output->length + 1 < output->size) output->destination[output->length] = character;
    ++output->length;
}

void PutText(Output* output, const char* text, int precision) {
    // A negative precision counts as none given, as in printf.
    for (int at = 0; text[at] != '\0' && (precision < 0 || at < precision); ++at) {
        Put(output, text[at]);
    }
}

void PutUnsigned(Output* output, unsigned value) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) Put(output, digits[--count]);
}

}  // namespace

int FormatBounded(char* destination, std::size_t size, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    Output output{destination, size, 0};
    for (const char* at = format; *at != '\0'; ++at) {
        if (at[0] != '%') {
            Put(&output, at[0]);
        } else if (at[1] == '%') {
            Put(&output, '%');
            ++at;
        } else if (at[1] == 's') {
            PutText(&output, va_arg(arguments, const char*), -1);
            ++at;
        } else if (at[1] == '.' && at[2] == '*' && at[3] == 's') {
            const int precision = va_arg(arguments, int);
            PutText(&output, va_arg(arguments, const char*), precision);
            at += 3;
        } else if (at[1] == 'u') {
            PutUnsigned(&output, va_arg(arguments, unsigned));
            ++at;
        } else {
            Put(&output, '%');  // not a directive this formatter knows: kept as text
        }
    }
    va_end(arguments);
    if (size != 0) destination[output.length < size ? output.length : size - 1] = '\0';
    return static_cast<int>(output.length);
}
