#pragma once

// The files of a case on disk: reading and writing them, listing and comparing trees, and the
// sample tree of real files that most archives are made of. Windows paths, ANSI names.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/file_bytes.h"

std::string WithBackslash(std::string path);

// A Unix path as Wine shows it (Z:\...); on Windows the path itself.
std::string WinePathOf(const char* unixPath);

// Deterministic bytes that do not compress.
std::vector<uint8_t> NoiseBytes(uint32_t seed, std::size_t count);

std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
bool Exists(const std::string& path);
void MakeFolders(const std::string& path);  // and every missing parent
void RemoveTree(const std::string& path);   // read-only files too

// Everything below folder as sorted relative paths, '/' between levels and after folders;
// the names in `skip` (first level only) are left out.
std::vector<std::string> ListTree(const std::string& folder,
                                  const std::vector<std::string>& skip = {});

// Same listing and, file by file, the same bytes.
testing::AssertionResult SameTree(const std::string& expected, const std::string& actual);

// A tree of real files under root\NAME: libraries and programs of the system, a copy of
// `program`, the machine's licence texts when it has them, text, noise, an empty file and an
// empty folder, several levels deep. Returns root\NAME.
std::string MakeSampleTree(const std::string& root, const std::string& program,
                           const std::string& name = "payload");
