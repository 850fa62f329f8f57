#pragma once

// Where the qra tool gets a passphrase: never from the command line itself.

#include <string>

// How reading a passphrase from a file or descriptor went. A source that cannot be read is
// never taken as an empty passphrase.
enum PassphraseRead { PassphraseReadOk, PassphraseUnreadable, PassphraseTooLong };

// The bytes of a file up to its first CR or LF.
PassphraseRead ReadPassphraseFile(const std::string& path, std::string* passphrase,
                                  std::string* error);

// The bytes read from an open descriptor up to the first CR or LF (or its end).
PassphraseRead ReadPassphraseDescriptor(int descriptor, std::string* passphrase,
                                        std::string* error);

// Asks on the terminal without echo; with `confirm`, asks twice and insists on the same text.
bool PromptForPassphrase(bool confirm, std::string* passphrase, std::string* error);

// Overwrites a passphrase's characters before the string lets go of them.
void WipePassphrase(std::string* passphrase);
