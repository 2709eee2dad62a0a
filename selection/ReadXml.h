// ReadXml: reads the game catalogue (an XML document among the app's assets) once per
// run into seven parallel lists, one element per entry in document order. Entries are
// the elements selected by the XPath "//Calmora_SelectionScreen/Game"; each carries the
// attributes SceneName, SpriteName, ResetBtn, AbstBtn, Vibrate and AbstBtnName. The
// three flags are true only for exactly "true".
//
// A document that is not well-formed yields no entries (the parse error is logged); with
// no entries, every later creation of a ReadXml tries again. A missing attribute is
// logged and reads as "" (false for a flag).
//
// Scene field: `xmlFile`, the catalogue's file name relative to the assets folder.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

// The folder of the entries' button pictures among the generated sprites.
inline constexpr const char* kButtonSpriteFolder = "Btn_Sprites/";

struct CatalogueLists {
  std::vector<std::string> GameList;  // inner markup of each entry
  std::vector<std::string> SceneNameList;
  std::vector<std::string> SpriteNameList;
  std::vector<bool> ResetOnList;
  std::vector<bool> AbstBtnList;
  std::vector<bool> VibrateBtnList;
  std::vector<std::string> AbstBtnNameList;

  size_t size() const { return GameList.size(); }
  void Clear();
};

// Parses a catalogue document into `out` (cleared first). Returns false when the text is
// not well-formed XML (logged with `label`).
bool ParseCatalogue(std::string_view text, std::string_view label, CatalogueLists& out);

class ReadXml : public engine::Component {
  ENGINE_COMPONENT(ReadXml)

 public:
  void Visit(engine::FieldVisitor& v) override { v.Field("xmlFile", xmlFile); }
  void Awake() override;

  // Reads the catalogue from a file unless it has entries already.
  static void ReadOnce(const std::string& path);

  // The catalogue of the run, shared by every instance.
  static CatalogueLists& lists();
  static std::vector<std::string>& GameList() { return lists().GameList; }
  static std::vector<std::string>& SceneNameList() { return lists().SceneNameList; }
  static std::vector<std::string>& SpriteNameList() { return lists().SpriteNameList; }
  static std::vector<bool>& ResetOnList() { return lists().ResetOnList; }
  static std::vector<bool>& AbstBtnList() { return lists().AbstBtnList; }
  static std::vector<bool>& VibrateBtnList() { return lists().VibrateBtnList; }
  static std::vector<std::string>& AbstBtnNameList() { return lists().AbstBtnNameList; }

  // The entry index of a scene name, or -1.
  static int IndexOfScene(std::string_view sceneName);

  std::string xmlFile = "catalogue.xml";
};
