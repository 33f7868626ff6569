// Runs every registered Qt Test class inside one QApplication; the exit code counts the
// classes that failed.
#include <QApplication>
#include <QTest>

#include "gui/gui_test.h"

namespace vorbel::test {

std::vector<TGuiTestFactory>& GuiTests() {
  static std::vector<TGuiTestFactory> tests;
  return tests;
}

}  // namespace vorbel::test

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  int failed = 0;
  for (const auto& factory : vorbel::test::GuiTests()) {
    const std::unique_ptr<QObject> test = factory();
    if (QTest::qExec(test.get(), argc, argv) != 0) ++failed;
  }
  return failed;
}
