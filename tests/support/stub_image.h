#pragma once

// Small stand-ins for the Windows program qra puts in front of an archive: a well-formed PE
// image with a version resource, as windres writes one, and nothing else (it does not run).
// The options make it another product's, a library, another machine's or a console program.

#include <cstdint>
#include <string>
#include <vector>

struct StubImageOptions {
    std::string productName = "ZEMqra";
    uint16_t machine = 0x014C;  // i386
    bool library = false;
    uint16_t subsystem = 2;  // Windows GUI
    bool versionResource = true;
};

std::vector<uint8_t> StubImage(const StubImageOptions& options = {});
