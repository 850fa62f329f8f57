#pragma once

// The system's own words for why the last call failed ("No space left on device").

#include <string>

// Read it right after the failing call: anything else may change it.
std::string LastSystemReason();
