#pragma once

// What `qra --help`, `qra help [COMMAND]`, `qra COMMAND --help` and `qra --version` print: one
// table of commands and options, each option on one line.

#include <string>

#include "tools/qra/options.h"

// Every command and every option.
std::string UsageText();

// One command's synopsis and the options it takes.
std::string CommandHelp(Command command);

// "qra (ZEMqra) VERSION", the version the Windows executables carry.
std::string VersionText();

// The command named `name` ("create", ...), or Command::None.
Command CommandNamed(const std::string& name);
