/*
 * Loads whole files into a byte vector or a string, opens owner-only files for appending and
 * shortens long values for messages. Both readers share one template, which opens the path, checks
 * type and size on the open descriptor, then reads in growing steps. A failure at any step leaves
 * the output empty.
 */
#include "engine/core/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

template <typename Buffer>
bool ReadInto(const std::string& path, Buffer& out, std::string* error, size_t maxBytes) {
  out.clear();
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    out.clear();
    return false;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno == ENOENT ? "not found" : std::string("cannot be opened: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Saved first, because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return fail(std::string("cannot be read: ") + std::strerror(e));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail("is a directory");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("is not a regular file");
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    ::close(fd);
    return fail("is too large (" + std::to_string(static_cast<long long>(st.st_size)) + " bytes)");
  }
  // The reported size is a hint (files of /proc say 0): read until the end, within the cap.
  out.resize(std::min(static_cast<size_t>(st.st_size), maxBytes) + 1);
  size_t got = 0;
  for (;;) {
    // The buffer starts one byte larger than the reported size, so a 100-byte file fills 100 of
    // 101 bytes and the next read finds the end without growing.
    if (got == out.size()) {
      // A full buffer of maxBytes + 1 proves the file exceeds the cap, whatever size was reported.
      if (out.size() > maxBytes) {
        ::close(fd);
        return fail("is too large (over " + std::to_string(maxBytes) + " bytes)");
      }
      out.resize(std::min(out.size() * 2, maxBytes + 1));
    }
    ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + got, out.size() - got);
    // A signal interrupted the read before any data arrived; try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return fail(std::string("read error: ") + std::strerror(e));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(got);
  return true;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string* error, size_t maxBytes) {
  return ReadInto(path, out, error, maxBytes);
}

bool ReadFileText(const std::string& path, std::string& out, std::string* error, size_t maxBytes) {
  return ReadInto(path, out, error, maxBytes);
}

std::FILE* OpenPrivateForAppend(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  ::fchmod(fd, 0600);
  std::FILE* f = ::fdopen(fd, "ab");
  // fdopen takes over the descriptor only on success.
  if (!f) ::close(fd);
  return f;
}

// The limit counts bytes and excludes the suffix, so the result can be longer than maxChars.
std::string Abbreviate(const std::string& value, size_t maxChars) {
  if (value.size() <= maxChars) return value;
  return value.substr(0, maxChars) + "... (" + std::to_string(value.size()) + " bytes)";
}

}  // namespace engine
