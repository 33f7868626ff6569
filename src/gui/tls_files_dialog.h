// The dialog of the host link's TLS files, opened from the host bar's "Сертификаты..." button:
// the CA file, the client's certificate and its key, each typed or chosen in the file dialog.
// Its fields are the main window's controls TlsCaEdit, TlsCertEdit and TlsKeyEdit, so the
// settings keep them and the link reads them as any other control; it only shows them. They
// take effect as they are typed, at the next connection, so the dialog has no OK and holds up
// nothing: it may stay open beside the window.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class TlsFilesDialog;
}

namespace vorbel {

class TTlsFilesDialog : public QDialog {
  Q_OBJECT

 public:
  // A file to open, chosen from the name given; nothing when the choice was cancelled.
  using TChooseFile = std::function<std::optional<std::string>(const std::string&)>;

  // Held by the main window, over which it stays; chooseFile is the window's file dialog.
  TTlsFilesDialog(QWidget& mainWindow, TChooseFile chooseFile);
  ~TTlsFilesDialog() override;

  // Shows the dialog, or brings it to the front when it is open already.
  void Present();

 private:
  std::unique_ptr<Ui::TlsFilesDialog> FUi;
  TChooseFile FChooseFile;
};

}  // namespace vorbel
