// Reading a whole file into memory, for every kind of asset and data file. It never
// throws: a missing file, a directory in the file's place, a read error or a file over
// the size cap gives false and a short reason ("is a directory", "read error: ...").
//
//   std::vector<uint8_t> bytes;
//   std::string why;
//   if (!engine::ReadFileBytes(path, bytes, &why)) LogError("clip ", path, ": ", why);
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {

// Files larger than this are refused unless a caller asks for another cap.
inline constexpr size_t kMaxFileBytes = size_t(256) << 20;

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string* error = nullptr,
                   size_t maxBytes = kMaxFileBytes);
bool ReadFileText(const std::string& path, std::string& out, std::string* error = nullptr,
                  size_t maxBytes = kMaxFileBytes);

// Opens a file for appending that only its owner may read (0600, also when it existed
// with a wider mode). nullptr on failure, with errno set.
std::FILE* OpenPrivateForAppend(const std::string& path);

// A value cut for a log line: its first maxChars characters and, when cut, its length
// ("abcdef... (33554432 bytes)").
std::string Abbreviate(const std::string& value, size_t maxChars = 80);

}  // namespace engine
