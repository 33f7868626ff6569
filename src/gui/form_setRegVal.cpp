#include "gui/form_setRegVal.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <algorithm>
#include <optional>
#include <utility>

#include "engine/unit_numbers.h"
#include "gui/base_hint.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "ui_form_setRegVal.h"

namespace vorbel {

TSetRegForm::TSetRegForm(TMainWindow& mainForm)
    : QDialog(&mainForm), FUi(std::make_unique<Ui::SetRegForm>()), FMainForm(mainForm) {
  FUi->setupUi(this);
  FUi->BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  FUi->BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  FitValueField();
  FitFunctionList();
  FitButtons();
  setFixedSize(size());
  connect(FUi->ValueEdit, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    FMainForm.PopupDigSysMenu(*FUi->ValueEdit, FUi->ValueEdit->mapToGlobal(pos), ValueBase(),
                              [this](TNumBase base) { SwitchBase(base); });
  });
}

TSetRegForm::~TSetRegForm() = default;

// The design's 121 pixels hold 16 binary digits of its 8-point font; the field grows to what the
// font needs for them beside the base letter "b", as QLineEdit counts its margins, and to the
// font's line height. What stands right of it and below moves along.
void TSetRegForm::FitValueField() {
  QLineEdit* field = FUi->ValueEdit;
  ShowBaseHint(*field, TNumBase::nbBin);
  const QFontMetrics metrics = field->fontMetrics();
  const int digits = kBinaryDigits * std::max(metrics.horizontalAdvance(QLatin1Char('0')),
                                              metrics.horizontalAdvance(QLatin1Char('1')));
  const QMargins text = field->textMargins();
  const QMargins contents = field->contentsMargins();
  // QLineEdit keeps 2 pixels left and right of its text, 1 above and below, and a pixel for the
  // cursor after it.
  constexpr int kSideMargin = 2;
  constexpr int kLineMargin = 1;
  constexpr int kCursorWidth = 1;
  const int inner = digits + 2 * kSideMargin + kCursorWidth + text.left() + text.right() +
                    contents.left() + contents.right();
  const int line = metrics.height() + 2 * kLineMargin + text.top() + text.bottom() +
                   contents.top() + contents.bottom();
  QStyleOptionFrame option;
  option.initFrom(field);
  option.lineWidth = field->hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
  option.state |= QStyle::State_Sunken;
  const QSize needed =
      style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, line), field);
  ShowBaseHint(*field, ValueBase());
  const int wider = std::max(0, needed.width() - field->width());
  const int higher = std::max(0, needed.height() - field->height());
  if (wider == 0 && higher == 0) return;
  field->resize(field->width() + wider, field->height() + higher);
  FUi->FuncList->setGeometry(
      FUi->FuncList->geometry().translated(wider, 0).adjusted(0, 0, 0, higher));
  FUi->Label2->move(FUi->Label2->x() + wider, FUi->Label2->y());
  for (QPushButton* button : {FUi->BitBtn1, FUi->BitBtn2})
    button->move(button->x() + wider / 2, button->y() + higher);
  resize(width() + wider, height() + higher);
}

// The design fits its texts in the 8-point font it was drawn with; a wider desktop font widens
// the function list, its caption and the dialog with it, so that the chosen function shows
// whole, and the buttons stay in the middle.
void TSetRegForm::FitFunctionList() {
  QComboBox* list = FUi->FuncList;
  const int extra = list->sizeHint().width() - list->width();
  if (extra <= 0) return;
  list->resize(list->width() + extra, list->height());
  FUi->Label2->resize(FUi->Label2->width() + extra, FUi->Label2->height());
  for (QPushButton* button : {FUi->BitBtn1, FUi->BitBtn2})
    button->move(button->x() + extra / 2, button->y());
  resize(width() + extra, height());
}

namespace {

// What a button needs for its glyph and caption, as QPushButton counts it, without the width
// that some styles give every captioned button (80 pixels in Fusion): the design's 75 hold "OK"
// and "Cancel" in its font.
QSize NeededSize(const QPushButton& button) {
  constexpr int kIconSpacing = 4;
  const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
  const QSize icon = button.icon().isNull() ? QSize() : button.iconSize();
  const QSize contents(text.width() + (icon.isEmpty() ? 0 : icon.width() + kIconSpacing),
                       std::max(text.height(), icon.height()));
  QStyleOptionButton option;
  option.initFrom(&button);
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  if (button.autoDefault() || button.isDefault())
    option.features |= QStyleOptionButton::AutoDefaultButton;
  option.rect.setSize(contents);
  return button.style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, &button);
}

}  // namespace

// The buttons grow to their glyphs and captions where the font needs it, and stay side by side
// in the middle.
void TSetRegForm::FitButtons() {
  QPushButton* ok = FUi->BitBtn1;
  QPushButton* cancel = FUi->BitBtn2;
  const QSize okNeeds = NeededSize(*ok);
  const QSize cancelNeeds = NeededSize(*cancel);
  const int higher = std::max(0, std::max(okNeeds.height(), cancelNeeds.height()) - ok->height());
  if (okNeeds.width() <= ok->width() && cancelNeeds.width() <= cancel->width() && higher == 0)
    return;
  const int gap = cancel->x() - ok->geometry().right() - 1;
  ok->resize(std::max(ok->width(), okNeeds.width()), ok->height() + higher);
  cancel->resize(std::max(cancel->width(), cancelNeeds.width()), cancel->height() + higher);
  const int both = ok->width() + gap + cancel->width();
  // The buttons keep at least the fields' margin from the dialog's edges.
  const int margin = FUi->ValueEdit->x();
  if (both + 2 * margin > width()) resize(both + 2 * margin, height());
  const int left = (width() - both) / 2;
  ok->move(left, ok->y());
  cancel->move(left + ok->width() + gap, cancel->y());
  resize(width(), height() + higher);
}

TSetRegResult TSetRegForm::Execute(const std::string& addrCaption, const std::string& valueText,
                                   TNumBase base) {
  FUi->AddrLabel->setText(QString::fromStdString(addrCaption));
  FUi->ValueEdit->setText(QString::fromStdString(valueText));
  FUi->ValueEdit->setProperty("tag", static_cast<int>(base));
  ShowBaseHint(*FUi->ValueEdit, base);
  TSetRegResult result;
  if (const auto answer = TModalAnswers::TakeAnswer(TModalKind::mkSetReg, addrCaption)) {
    result.Ok = *answer;
  } else {
    FUi->ValueEdit->setFocus();
    FUi->ValueEdit->selectAll();
    result.Ok = exec() == QDialog::Accepted;
  }
  result.ValueText = ValueText();
  result.Base = ValueBase();
  result.FuncIndex = FuncIndex();
  return result;
}

void TSetRegForm::SetValueCheck(TValueCheck check) {
  FCheck = check ? std::move(check) : TValueCheck(Refuse16BitValue);
}

void TSetRegForm::accept() {
  if (const std::optional<std::string> refused = FCheck(ValueText(), ValueBase())) {
    FMainForm.ShowMessage(*refused);
    FUi->ValueEdit->setFocus();
    FUi->ValueEdit->selectAll();
    return;
  }
  QDialog::accept();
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
  ShowBaseHint(*FUi->ValueEdit, base);
  FUi->ValueEdit->setText(QString::fromStdString(ConvertBase(ValueText(), old, base)));
}

}  // namespace vorbel
