// Runs the registered Qt Test classes inside one QApplication; the exit code counts the classes
// that failed. "--class NAME" first runs that class alone (CTest runs each class as a test of its
// own, in parallel); the other arguments go to Qt Test.
#include <QApplication>
#include <QTest>
#include <cstring>

#include "gui/gui_test.h"

namespace vorbel::test {

std::vector<TGuiTestFactory>& GuiTests() {
  static std::vector<TGuiTestFactory> tests;
  return tests;
}

}  // namespace vorbel::test

namespace {

// A class name without its namespaces, as the test sources spell it.
const char* BareName(const QObject& test) {
  const char* name = test.metaObject()->className();
  const char* colon = std::strrchr(name, ':');
  return colon == nullptr ? name : colon + 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const char* only = nullptr;
  if (argc >= 3 && std::strcmp(argv[1], "--class") == 0) {
    only = argv[2];
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  int failed = 0;
  int ran = 0;
  for (const auto& factory : vorbel::test::GuiTests()) {
    const std::unique_ptr<QObject> test = factory();
    if (only != nullptr && std::strcmp(BareName(*test), only) != 0) continue;
    ++ran;
    if (QTest::qExec(test.get(), argc, argv) != 0) ++failed;
  }
  return ran == 0 ? 1 : failed;
}
