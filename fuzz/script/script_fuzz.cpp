// Automation scripts are outside input: any bytes parse or fail with a message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Script s;
  std::string error;
  bool ok = engine::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", s, error);
  if (!ok && error.rfind("fuzz:", 0) != 0) __builtin_trap();  // every error names the file and line
  return 0;
}
