// The Vorbel program: the main window and, created once after it, the register write dialog.
#include <QApplication>

#include "gui/form_setRegVal.h"
#include "gui/main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  vorbel::TMainWindow mainForm(QApplication::arguments());
  vorbel::TSetRegForm setRegForm(mainForm);
  mainForm.show();
  return QApplication::exec();
}
