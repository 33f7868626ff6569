// The Qt Test classes of this folder register themselves here; one executable runs them all in
// one application object.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace vorbel::test {

using TGuiTestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<TGuiTestFactory>& GuiTests();

inline bool RegisterGuiTest(TGuiTestFactory factory) {
  GuiTests().push_back(std::move(factory));
  return true;
}

}  // namespace vorbel::test

// Registers a test class of the enclosing namespace.
#define VORBEL_GUI_TEST(Class)                                                             \
  namespace {                                                                              \
  const bool Class##Registered =                                                           \
      ::vorbel::test::RegisterGuiTest([] { return std::unique_ptr<QObject>(new Class); }); \
  }
