// A register tab added by the operator: a grid over the page and, in a strip along its bottom,
// the log check box, the log file name field and the file button, made in the likeness of the
// designed Default tab ts1 and its widgets RegistryGrid, Reg1SaveBox, Reg1FileEdit and btn1.
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QTableView;
class QToolButton;

namespace vorbel {

class TRegisterTabPage final : public QWidget {
  Q_OBJECT

 public:
  // The widgets take their look from those of designedPage as they are now, so a caption that
  // the translation replaced is the caption of the new check box too.
  explicit TRegisterTabPage(const QWidget& designedPage, QWidget* parent = nullptr);

  QTableView* Grid() const { return FGrid; }
  QCheckBox* SaveBox() const { return FSaveBox; }
  QLineEdit* FileEdit() const { return FFileEdit; }
  QToolButton* FileButton() const { return FFileButton; }

 private:
  QTableView* FGrid = nullptr;
  QCheckBox* FSaveBox = nullptr;
  QLineEdit* FFileEdit = nullptr;
  QToolButton* FFileButton = nullptr;
};

}  // namespace vorbel
