// The whole program as the operator runs it, in a temporary program folder of its own: started
// and shown, closed as by the window's close button, and started again over the same files.
// Widgets are found by their object names.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "gui/application.h"
#include "gui/modal_answers.h"

namespace vorbel::test {

class TProgramRig {
 public:
  TProgramRig() {
    TModalAnswers::Clear();
    // A box that no script answered would wait for the operator for ever: it is closed and
    // written down instead.
    FBoxGuard.setInterval(50);
    QObject::connect(&FBoxGuard, &QTimer::timeout, &FBoxGuard, [this] {
      if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        auto* message = qobject_cast<QMessageBox*>(box);
        if (message && BoxHandler && BoxHandler(*message)) return;
        FUnexpectedBoxes.append(message ? message->text() : box->windowTitle());
        box->reject();
      }
    });
    FBoxGuard.start();
  }
  ~TProgramRig() {
    FProgram.reset();
    TModalAnswers::Clear();
  }
  TProgramRig(const TProgramRig&) = delete;
  TProgramRig& operator=(const TProgramRig&) = delete;

  bool Valid() const { return FFolder.isValid(); }
  // The program's folder, with a trailing "/".
  std::string Folder() const { return FFolder.path().toStdString() + "/"; }
  std::string File(const std::string& name) const { return Folder() + name; }
  std::string SettingsFile() const { return File("vorbel.ini"); }

  // Creates the program and shows its window, as the program's start does; arguments follow the
  // program's path. False when the window does not get on the screen.
  bool Start(const QStringList& arguments = {}) {
    FProgram.reset();
    FProgram = std::make_unique<TApplication>(QStringList{ProgramPath()} + arguments,
                                              ProgramPath().toStdString(), Folder());
    FProgram->Window().show();
    return QTest::qWaitForWindowExposed(&FProgram->Window());
  }
  // The window's close request, then the end of the program.
  void Close() {
    if (!FProgram) return;
    FProgram->Window().close();
    FProgram.reset();
  }

  // The boxes that opened without a scripted answer.
  const QStringList& UnexpectedBoxes() const { return FUnexpectedBoxes; }
  // Sees each message box that opens without a scripted answer, every 50 ms while it is open;
  // true when it takes care of the box (leaves it open for now, or closes it).
  std::function<bool(QMessageBox&)> BoxHandler;

  TApplication& Program() { return *FProgram; }
  TMainWindow& Window() { return FProgram->Window(); }

  template <typename Widget>
  Widget* Find(const char* name) {
    Widget* found = FProgram->Window().findChild<Widget*>(QLatin1String(name));
    if (!found) found = FProgram->SetRegForm().findChild<Widget*>(QLatin1String(name));
    return found;
  }

  QByteArray ReadFile(const std::string& name) const {
    QFile file(QString::fromStdString(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  bool WriteFile(const std::string& name, const QByteArray& bytes) const {
    QFile file(QString::fromStdString(name));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
  }

 private:
  QString ProgramPath() const { return FFolder.path() + QStringLiteral("/vorbel"); }

  QTemporaryDir FFolder;
  QTimer FBoxGuard;
  QStringList FUnexpectedBoxes;
  std::unique_ptr<TApplication> FProgram;
};

}  // namespace vorbel::test
