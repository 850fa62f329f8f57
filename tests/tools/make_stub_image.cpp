// Writes a stand-in for the Windows program (tests/support/stub_image.h) for the shell suites:
//   make_stub_image OUT [--product NAME] [--library] [--machine N] [--console] [--no-version]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "tests/support/file_bytes.h"
#include "tests/support/stub_image.h"

// Turns the command line into StubImageOptions and writes the image they describe to OUT. Options
// apply from left to right, so a repeated one takes its last value. The exit status is 2 for a
// usage mistake, before anything is written, and 1 when building or writing the image throws.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_stub_image OUT [options]\n");
        return 2;
    }
    StubImageOptions options;
    for (int i = 2; i < argc; ++i) {
        // A --product or --machine at the very end has no value, matches no branch and is reported
        // as unknown.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--product") == 0 && hasValue) {
            options.productName = argv[++i];
        } else if (std::strcmp(argv[i], "--machine") == 0 && hasValue) {
            // Base 0 accepts decimal and 0x forms: 332 and 0x14C give the same machine.
            options.machine = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (std::strcmp(argv[i], "--library") == 0) {
            options.library = true;
        } else if (std::strcmp(argv[i], "--console") == 0) {
            options.subsystem = 3;
        } else if (std::strcmp(argv[i], "--no-version") == 0) {
            options.versionResource = false;
        } else {
            std::fprintf(stderr, "make_stub_image: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    try {
        WriteFileBytes(argv[1], StubImage(options));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make_stub_image: %s\n", failure.what());
        return 1;
    }
    return 0;
}
