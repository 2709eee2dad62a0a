/*
 * Checks how component classes are registered under a name and built back from it. The list of
 * registration errors outlives a single test, so the clash test measures growth from a starting
 * count instead of expecting an empty list.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/assets/Registry.h"
#include "engine/core/Object.h"

using namespace engine;

namespace regtest {
struct Kept : Component {
  ENGINE_COMPONENT(Kept)
};
struct Intruder : Component {
  ENGINE_COMPONENT(Intruder)
};
}  // namespace regtest

namespace Pond {
struct Ripple : Component {
  ENGINE_NAMESPACED_COMPONENT(Pond, Ripple)
};
ENGINE_REGISTER_COMPONENT(Ripple);
}  // namespace Pond

namespace {

// Gives the registry a plain function pointer per class; the new object comes back owned through
// its base type.
template <class T>
std::unique_ptr<Component> Make() {
  return std::make_unique<T>();
}

TEST(ComponentRegistry, ANameTakenByAnotherClassIsAnErrorNamingBoth) {
  const size_t before = ComponentRegistrationErrors().size();
  RegisterComponentType("RegTestShared", &Make<regtest::Kept>, typeid(regtest::Kept));
  RegisterComponentType("RegTestShared", &Make<regtest::Kept>, typeid(regtest::Kept));  // the same class again
  EXPECT_EQ(ComponentRegistrationErrors().size(), before) << "one class registered twice is no clash";

  // A different typeid under a taken name is what makes a clash, so this call adds exactly one
  // error.
  RegisterComponentType("RegTestShared", &Make<regtest::Intruder>, typeid(regtest::Intruder));
  ASSERT_EQ(ComponentRegistrationErrors().size(), before + 1);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with this text.
  EXPECT_EQ(ComponentRegistrationErrors().back().rfind(
                "component type 'RegTestShared' is registered twice: by regtest::Kept and by regtest::Intruder", 0),
            0u)
      << ComponentRegistrationErrors().back();
  // The first class keeps the name, whatever the link order brings next.
  std::unique_ptr<Component> made = CreateComponent("RegTestShared");
  EXPECT_NE(dynamic_cast<regtest::Kept*>(made.get()), nullptr);
}

TEST(ComponentRegistry, ANamespacedClassIsNamedWithItsNamespace) {
  EXPECT_EQ(Pond::Ripple::kTypeName, "Pond::Ripple");
  std::unique_ptr<Component> made = CreateComponent("Pond::Ripple");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->TypeName(), "Pond::Ripple");
  // The unqualified name was not registered, so the lookup gives null.
  EXPECT_EQ(CreateComponent("Ripple"), nullptr);
}

}  // namespace
