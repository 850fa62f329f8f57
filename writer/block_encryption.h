#pragma once

// The writer's inverse of DecryptBlock: what a writer of archives does with block number n
// (counting from 0 at dataOffset). Kept out of the reader's path.

#include <cstdint>

#include "crypto/cast5.h"

// Encrypts 512 plain bytes into 512 encrypted bytes. plain and encrypted may be the same.
void EncryptBlock(const uint8_t* salt, const Cast5Context* keySchedule, uint32_t blockNumber,
                  const uint8_t* plain, uint8_t* encrypted);
