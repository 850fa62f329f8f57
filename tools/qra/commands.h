#pragma once

#include "tools/qra/options.h"

// Exit statuses of the tool.
constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;
constexpr int ExitWrongPassphrase = 3;

int RunCreate(const Options& options);
int RunExtract(const Options& options);  // also list and test
