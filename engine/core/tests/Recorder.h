// A component that writes every lifecycle call into a shared journal, for order tests.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace enginetest {

std::vector<std::string>& Journal();

class Recorder : public engine::Component {
  ENGINE_COMPONENT(Recorder)
 public:
  std::string label;
  int updates = 0;
  engine::Ref<engine::GameObject> other;  // a reference field, for copies and loads
  int value = 0;

  void Visit(engine::FieldVisitor& v) override {
    v.Field("label", label);
    v.Field("other", other);
    v.Field("value", value);
  }
  void Awake() override { Note("awake"); }
  void OnEnable() override { Note("enable"); }
  void Start() override { Note("start"); }
  void Update() override {
    if (updates++ == 0) Note("update");
  }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }

 private:
  void Note(const char* what) { Journal().push_back(std::string(what) + ":" + (label.empty() ? name() : label)); }
};

}  // namespace enginetest
