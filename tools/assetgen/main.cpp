// assetgen OUT_DIR [GROUP...]: writes the generated sprites and sounds.
#include <cstdio>
#include <exception>
#include <set>
#include <string>

#include "tools/assetgen/Generator.h"

namespace assetgen {
std::vector<Entry>& Generators() {
  static std::vector<Entry> g;
  return g;
}
Registration::Registration(const char* name, GeneratorFn fn) { Generators().push_back({name, std::move(fn)}); }
}  // namespace assetgen

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: assetgen OUT_DIR [GROUP...]\n");
    return 2;
  }
  assetgen::Context ctx{argv[1]};
  std::set<std::string> only(argv + 2, argv + argc);
  std::error_code ec;
  if (only.empty()) {
    // A full run leaves exactly what the generators write (no file of an older format).
    std::filesystem::remove_all(ctx.spritesDir(), ec);
    std::filesystem::remove_all(ctx.soundsDir(), ec);
  }
  std::filesystem::create_directories(ctx.spritesDir(), ec);
  std::filesystem::create_directories(ctx.soundsDir(), ec);
  int failures = 0;
  for (const auto& g : assetgen::Generators()) {
    if (!only.empty() && !only.count(g.name)) continue;
    try {
      g.fn(ctx);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "assetgen: %s failed: %s\n", g.name.c_str(), e.what());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
