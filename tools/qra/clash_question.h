#pragma once

// The question an existing file brings on a terminal, answered as unzip's is.

#include <string>

enum class ClashAnswer { Replace, Keep, ReplaceAll, KeepAll, Rename, Stop };

// Asks "Replace 'NAME'? [y]es, [n]o, [A]ll, [N]one, [r]ename: " on standard error and reads
// standard input's next line, again until the answer is one of these; "r" then asks for the
// new name, which goes to *newName. Stop: standard input ended.
ClashAnswer AskAboutClash(const std::string& shown, std::string* newName);
