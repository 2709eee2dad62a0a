/*
 * Reads the selection screen's catalogue from an XML file in the assets folder into seven parallel
 * lists, where one index means the same entry in each. Awake checks the file name, ReadOnce loads
 * the text, and ParseCatalogue fills the lists, which are static and so shared by all ReadXml
 * components. Once they hold entries, later reads return at once. Separately, a prefetch
 * registered at static initialisation reads the same kind of file by itself to decode button
 * pictures early, and leaves the lists alone.
 */
#include "selection/ReadXml.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"

ENGINE_REGISTER_COMPONENT(ReadXml);

void CatalogueLists::Clear() {
  GameList.clear();
  SceneNameList.clear();
  SpriteNameList.clear();
  ResetOnList.clear();
  AbstBtnList.clear();
  VibrateBtnList.clear();
  AbstBtnNameList.clear();
}

namespace {

struct StringWriter final : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

// Prints the children but not the node itself: <Game><b>x</b></Game> gives <b>x</b>. The raw
// format adds no indentation or line breaks.
std::string InnerXml(const pugi::xml_node& node) {
  StringWriter w;
  for (pugi::xml_node child : node.children()) child.print(w, "", pugi::format_raw);
  return w.out;
}

std::string Attr(const pugi::xml_node& node, const char* name, size_t index, std::string_view label) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) engine::LogWarning("catalogue ", label, ": entry ", index, " has no ", name, " attribute");
  // A missing attribute yields an empty string, so the caller still adds an entry and the lists
  // stay in step.
  return a.value();
}

// A catalogue name may only be a file in the assets folder, never a path out of it.
bool IsPlainAssetName(const std::string& name) {
  // Emptiness is tested first because front() needs a character. Two dots are refused anywhere,
  // even in a..b.xml.
  return !name.empty() && name.find("..") == std::string::npos && name.front() != '/' &&
         name.find('\\') == std::string::npos;
}

// The selection screen's button pictures are decoded on the loader thread while the app
// starts (the catalogue is read quietly there; the main thread's read reports its faults).
struct ButtonPrefetch {
  ButtonPrefetch() {
    engine::RegisterComponentPrefetch("ReadXml", [](const engine::FieldReader& field) {
      std::string file = field("xmlFile");
      if (file.empty()) file = "catalogue.xml";
      if (!IsPlainAssetName(file)) return;
      pugi::xml_document doc;
      if (!doc.load_file((engine::AssetsDir() + "/" + file).c_str())) return;
      std::vector<std::string> names;
      for (const pugi::xpath_node& x : doc.select_nodes("//Calmora_SelectionScreen/Game")) {
        const std::string scene = x.node().attribute("SceneName").value();
        const std::string sprite = x.node().attribute("SpriteName").value();
        if (!sprite.empty() && scene != "Adv" && scene != "comingSoon") names.push_back(kButtonSpriteFolder + sprite);
      }
      // A few helpers share the pictures: the window takes about as long to open as one
      // thread takes to decode them all.
      const size_t helpers = std::min<size_t>(names.size() / 4, 3);
      std::atomic<size_t> next{0};
      auto decode = [&] {
        // Each increment of the shared counter hands out a different index, so no two threads take
        // the same list position.
        for (size_t i = next++; i < names.size(); i = next++) engine::PrefetchSprite(names[i]);
      };
      std::vector<std::thread> threads;
      for (size_t t = 0; t < helpers; ++t) threads.emplace_back(decode);
      // This thread decodes too, so with fewer than four names and no helpers the work still gets
      // done. The joins must follow before the names and counter that the helpers use by reference
      // go out of scope.
      decode();
      for (std::thread& t : threads) t.join();
    });
  }
} const gButtonPrefetch;

}  // namespace

// Returns false with empty lists when the XML is malformed; a well-formed document without entries
// only warns and returns true.
bool ParseCatalogue(std::string_view text, std::string_view label, CatalogueLists& out) {
  out.Clear();
  pugi::xml_document doc;
  pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    engine::LogError("catalogue ", label, ": not well-formed XML at offset ", result.offset, ": ",
                     result.description());
    return false;
  }
  pugi::xpath_node_set entries = doc.select_nodes("//Calmora_SelectionScreen/Game");
  // XPath results come in no guaranteed order; sorting puts them in document order, which sets
  // each entry's index.
  entries.sort();
  for (const pugi::xpath_node& x : entries) {
    pugi::xml_node g = x.node();
    size_t i = out.GameList.size();
    out.GameList.push_back(InnerXml(g));
    out.SceneNameList.push_back(Attr(g, "SceneName", i, label));
    out.SpriteNameList.push_back(Attr(g, "SpriteName", i, label));
    // Only the exact text true counts; True, 1 or a missing attribute give false.
    out.ResetOnList.push_back(Attr(g, "ResetBtn", i, label) == "true");
    out.AbstBtnList.push_back(Attr(g, "AbstBtn", i, label) == "true");
    out.VibrateBtnList.push_back(Attr(g, "Vibrate", i, label) == "true");
    out.AbstBtnNameList.push_back(Attr(g, "AbstBtnName", i, label));
  }
  if (out.GameList.empty()) engine::LogWarning("catalogue ", label, ": no entries");
  return true;
}

CatalogueLists& ReadXml::lists() {
  static CatalogueLists l;
  return l;
}

// Returns the first match when a scene name occurs twice, and -1 when there is none or nothing has
// been loaded.
int ReadXml::IndexOfScene(std::string_view sceneName) {
  const auto& names = lists().SceneNameList;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == sceneName) return static_cast<int>(i);
  return -1;
}

void ReadXml::ReadOnce(const std::string& path) {
  // A failed read leaves the lists empty, so a later call tries again.
  if (!lists().GameList.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    lists().Clear();
    engine::LogError("catalogue ", path, ": cannot be read");
    return;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  ParseCatalogue(ss.str(), path, lists());
}

void ReadXml::Awake() {
  if (!lists().GameList.empty()) return;
  if (!IsPlainAssetName(xmlFile)) {
    engine::LogError("catalogue: '", xmlFile, "' is not a file name in the assets folder");
    return;
  }
  ReadOnce(engine::AssetsDir() + "/" + xmlFile);
}
