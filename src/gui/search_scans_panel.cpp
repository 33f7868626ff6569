/*
 * Builds the search page's added controls in code and hangs them in the page's own column. Small
 * helpers make one named widget or row at a time, two builders fill the rows, and AddSearchScans
 * places them. The widgets start without a parent and get one when their layout joins the page's,
 * and no signal is connected here.
 */
#include "gui/search_scans_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/check_strip.h"
#include "gui/hex_spin_box.h"
#include "gui/log_view.h"

namespace vorbel {
namespace {

// The rows of the page's form: the range, DevicesMemo and the identification row come first.
constexpr int kAfterIdentRow = 3;
constexpr int kRowSpacing = 4;
constexpr int kAddressFieldWidth = 64;  // "FFFF" and the spin buttons

QLabel* Caption(const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text));
  label->setObjectName(QLatin1String(name));
  return label;
}

TCheckStrip* Strip(const char* name, const char* hint) {
  auto* strip = new TCheckStrip;
  strip->setObjectName(QLatin1String(name));
  strip->setToolTip(QString::fromUtf8(hint));
  return strip;
}

THexSpinBox* AddressField(const char* name, int value) {
  auto* field = new THexSpinBox;
  field->setObjectName(QLatin1String(name));
  field->setMinimumWidth(kAddressFieldWidth);
  // The maximum goes in before the value: a spin box clamps a value to its current range, so
  // 0xFFFF set first could be cut down.
  field->setMaximum(0xFFFF);
  field->setValue(value);
  field->setDisplayIntegerBase(16);
  field->setProperty("tag", 2);  // hexadecimal, as the form's search range fields
  return field;
}

QHBoxLayout* Row(const char* name) {
  auto* row = new QHBoxLayout;
  row->setObjectName(QLatin1String(name));
  row->setSpacing(kRowSpacing);
  return row;
}

QHBoxLayout* DetectChoiceRow() {
  QHBoxLayout* row = Row("DetectChoiceLayout");
  row->addWidget(Caption("DetectSpeedLabel", "Скорости:"));
  // Stretch 3 here and 2 for the parities: the two strips share the width that the captions leave,
  // about 3 to 2.
  row->addWidget(Strip("DetectSpeedList", "Скорости, которые пробует подбор настроек"), 3);
  row->addWidget(Caption("DetectParityLabel", "Чётность:"));
  row->addWidget(
      Strip("DetectParityList", "Чётности, которые пробует подбор настроек, в этом порядке"), 2);
  return row;
}

QHBoxLayout* ScanRow() {
  QHBoxLayout* row = Row("ScanLayout");
  auto* function = new QComboBox;
  function->setObjectName(QStringLiteral("ScanFuncBox"));
  function->setToolTip(QString::fromUtf8("Функция чтения"));
  function->addItems({"01h", "02h", "03h", "04h"});
  // Index 2 counts from zero and is "03h"; an item put in front of it would change the default.
  function->setCurrentIndex(2);
  row->addWidget(function);
  row->addWidget(Caption("ScanFromLabel", "От:"));
  row->addWidget(AddressField("ScanFromEdit", 0));
  row->addWidget(Caption("ScanToLabel", "До:"));
  row->addWidget(AddressField("ScanToEdit", 0xFFFF));
  auto* button = new QPushButton(QString::fromUtf8("Найти адреса"));
  button->setObjectName(QStringLiteral("ScanButton"));
  button->setToolTip(QString::fromUtf8(
      "Какие адреса функции есть в устройстве: чтение блоками, отказ 02h - адресов нет"));
  button->setCheckable(true);
  row->addWidget(button);
  auto* progress = new QLabel;
  progress->setObjectName(QStringLiteral("ScanProgressLabel"));
  progress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(progress);
  return row;
}

}  // namespace

void AddSearchScans(QVBoxLayout& pageLayout) {
  // Goes in at index 3, which pushes IdentMemo down to 4, so the form's rows must be in the column
  // already; the scan row and its memo are then appended below.
  pageLayout.insertLayout(kAfterIdentRow, DetectChoiceRow());
  pageLayout.addLayout(ScanRow());
  auto* ranges = new TLogView;
  ranges->setObjectName(QStringLiteral("ScanRangesMemo"));
  pageLayout.addWidget(ranges);
}

}  // namespace vorbel
