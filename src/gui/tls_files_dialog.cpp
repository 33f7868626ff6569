/*
 * Sets up the designed form and ties each of the three browse buttons to its field through the
 * chooser passed in; the fields themselves hold the names.
 */
#include "gui/tls_files_dialog.h"

#include <QLineEdit>
#include <QToolButton>
#include <utility>

#include "ui_tls_files_dialog.h"

namespace vorbel {

TTlsFilesDialog::TTlsFilesDialog(QWidget& mainWindow, TChooseFile chooseFile)
    : QDialog(&mainWindow),
      FUi(std::make_unique<Ui::TlsFilesDialog>()),
      FChooseFile(std::move(chooseFile)) {
  FUi->setupUi(this);
  const std::pair<QToolButton*, QLineEdit*> fields[] = {{FUi->TlsCaButton, FUi->TlsCaEdit},
                                                        {FUi->TlsCertButton, FUi->TlsCertEdit},
                                                        {FUi->TlsKeyButton, FUi->TlsKeyEdit}};
  for (const auto& [button, edit] : fields) {
    // The pointer is copied into the handler, as the fields array is gone once the constructor
    // returns.
    connect(button, &QToolButton::clicked, this, [this, edit = edit] {
      if (const std::optional<std::string> chosen = FChooseFile(edit->text().toStdString()))
        edit->setText(QString::fromStdString(*chosen));
    });
  }
}

// Defined here, where Ui::TlsFilesDialog is a complete type, as unique_ptr needs to delete it.
TTlsFilesDialog::~TTlsFilesDialog() = default;

void TTlsFilesDialog::Present() {
  show();
  raise();
  activateWindow();
}

}  // namespace vorbel
