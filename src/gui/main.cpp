// The Vorbel program: the window and the logic behind it, in one object, and the event loop.
#include <QApplication>

#include "gui/application.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  vorbel::TApplication program(QApplication::arguments(),
                               QCoreApplication::applicationFilePath().toStdString());
  program.Window().show();
  return QApplication::exec();
}
