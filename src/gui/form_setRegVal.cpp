#include "gui/form_setRegVal.h"

#include <QStyle>

#include "engine/unit_numbers.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "ui_form_setRegVal.h"

namespace vorbel {

TSetRegForm::TSetRegForm(TMainForm& mainForm)
    : QDialog(&mainForm), FUi(std::make_unique<Ui::SetRegForm>()), FMainForm(mainForm) {
  FUi->setupUi(this);
  setFixedSize(size());
  FUi->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  FUi->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  connect(FUi->ValueEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    FMainForm.PopupDigSysMenu(FUi->ValueEdit->mapToGlobal(pos), ValueBase(),
                              [this](TNumBase base) { SwitchBase(base); });
  });
}

TSetRegForm::~TSetRegForm() = default;

bool TSetRegForm::Execute(const std::string& addrCaption, const std::string& valueText,
                          TNumBase base) {
  FUi->AddrLabel->setText(QString::fromStdString(addrCaption));
  FUi->ValueEdit->setText(QString::fromStdString(valueText));
  FUi->ValueEdit->setProperty("tag", static_cast<int>(base));
  if (const auto answer = TModalAnswers::TakeAnswer(TModalKind::mkSetReg, addrCaption))
    return *answer;
  FUi->ValueEdit->setFocus();
  FUi->ValueEdit->selectAll();
  return exec() == QDialog::Accepted;
}

std::string TSetRegForm::ValueText() const {
  return FUi->ValueEdit->text().toStdString();
}

TNumBase TSetRegForm::ValueBase() const {
  return static_cast<TNumBase>(FUi->ValueEdit->property("tag").toInt());
}

int TSetRegForm::FuncIndex() const {
  return FUi->FuncList->currentIndex();
}

// ValueEdit has no change handling of its own: the text is converted into the new base here.
void TSetRegForm::SwitchBase(TNumBase base) {
  const TNumBase old = ValueBase();
  FUi->ValueEdit->setProperty("tag", static_cast<int>(base));
  FUi->ValueEdit->setText(QString::fromStdString(ConvertBase(ValueText(), old, base)));
}

}  // namespace vorbel
