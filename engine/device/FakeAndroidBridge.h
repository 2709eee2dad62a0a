// A scripted bridge for tests: it claims to be a phone of a chosen API level, hands out
// ids for the objects asked for and records every call as one line of text, e.g.
//   "CallObject activity.getSystemService(String vibrator)"
//   "CallStaticObject android.os.VibrationEffect.createOneShot(long 50, int -1)"
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/device/AndroidBridge.h"

namespace engine {

// Objects are known by name here: the activity is "activity", a class is its class name, and a
// call's result is the target's name, a dot and the method. Tests set the public answer fields
// beforehand and read the recorded calls afterwards. The platform queries and HostVibrate add no
// line to calls.
class FakeAndroidBridge final : public AndroidBridge {
 public:
  bool mobile = true;
  bool android = true;
  std::string osDescription = "Android OS 8.0.0 / API-26 (OPR6/1)";
  int32_t staticIntValue = 1;  // what GetStaticInt answers
  bool boolResult = true;      // what CallBool answers
  std::vector<std::string> calls;
  std::vector<int64_t> hostVibrations;

  bool IsMobilePlatform() const override { return mobile; }
  bool IsAndroid() const override { return android; }
  std::string OperatingSystemDescription() const override { return osDescription; }

  BridgeObject CurrentActivity() override { return Named("activity", "CurrentActivity"); }
  BridgeObject FindClass(std::string_view className) override { return Named(std::string(className), "FindClass"); }
  BridgeObject CallObject(BridgeObject target, std::string_view method, std::span<const BridgeArg> args) override {
    std::string line = "CallObject " + Describe(target, method, args);
    calls.push_back(line);
    // The arguments are not part of the name, so asking the same target for the same method twice
    // yields the same id, even with different arguments; only the recorded lines differ.
    return Id(NameOf(target) + "." + std::string(method));
  }
  BridgeObject CallStaticObject(BridgeObject cls, std::string_view method, std::span<const BridgeArg> args) override {
    calls.push_back("CallStaticObject " + Describe(cls, method, args));
    return Id(NameOf(cls) + "." + std::string(method));
  }
  void CallVoid(BridgeObject target, std::string_view method, std::span<const BridgeArg> args) override {
    calls.push_back("CallVoid " + Describe(target, method, args));
  }
  bool CallBool(BridgeObject target, std::string_view method, std::span<const BridgeArg> args) override {
    calls.push_back("CallBool " + Describe(target, method, args));
    return boolResult;
  }
  int32_t GetStaticInt(BridgeObject cls, std::string_view field) override {
    calls.push_back("GetStaticInt " + NameOf(cls) + "." + std::string(field));
    // One answer serves every class and field; a test that needs another value must change it
    // between calls.
    return staticIntValue;
  }
  // Kept apart from calls, so a test can tell vibration through the host from vibration through
  // Android objects.
  void HostVibrate(int64_t ms) override { hostVibrations.push_back(ms); }

  // The name an object id was handed out for ("activity", "activity.getSystemService").
  std::string NameOf(BridgeObject o) const {
    auto it = names_.find(o);
    // Ids that were never handed out, zero among them, read as "null" rather than failing.
    return it == names_.end() ? std::string("null") : it->second;
  }

 private:
  // Finds the id of a known name or assigns the next one. Names are never removed, so size plus
  // one is unused: "activity" asked for first gets 1, "activity.getSystemService" after it gets 2,
  // and zero is never given out.
  BridgeObject Id(const std::string& name) {
    for (auto& [id, n] : names_)
      if (n == name) return id;
    BridgeObject id = static_cast<BridgeObject>(names_.size() + 1);
    names_[id] = name;
    return id;
  }
  BridgeObject Named(const std::string& name, const char* call) {
    calls.push_back(std::string(call) + " " + name);
    return Id(name);
  }
  // Writes target, method and typed arguments as one line. The type word keeps int 5 and long 5
  // distinct although both come from the same number field; an object argument appears by its
  // name, as in "object activity".
  std::string Describe(BridgeObject target, std::string_view method, std::span<const BridgeArg> args) const {
    std::string s = NameOf(target) + "." + std::string(method) + "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) s += ", ";
      const BridgeArg& a = args[i];
      switch (a.kind) {
        case BridgeArg::Kind::Int32:
          s += "int " + std::to_string(a.number);
          break;
        case BridgeArg::Kind::Int64:
          s += "long " + std::to_string(a.number);
          break;
        case BridgeArg::Kind::Object:
          s += "object " + NameOf(a.object);
          break;
        case BridgeArg::Kind::String:
          s += "String " + std::string(a.text);
          break;
      }
    }
    return s + ")";
  }
  std::map<BridgeObject, std::string> names_;
};

}  // namespace engine
