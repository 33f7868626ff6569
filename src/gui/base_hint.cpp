/*
 * Keeps one label inside the line edit: the first call creates it with a layout that pins it to
 * the right, and later calls find it by name and change its letter, its visibility and the field's
 * right text margin.
 */
#include "gui/base_hint.h"

#include <QHBoxLayout>
#include <QLabel>

namespace vorbel {

void ShowBaseHint(QLineEdit& field, TNumBase base) {
  auto* hint = field.findChild<QLabel*>(QStringLiteral("BaseHint"), Qt::FindDirectChildrenOnly);
  if (hint == nullptr) {
    hint = new QLabel(&field);
    hint->setObjectName(QStringLiteral("BaseHint"));
    hint->setEnabled(false);  // drawn in the disabled, grey colour
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(&field);
    layout->setContentsMargins(0, 0, 3, 0);
    layout->addStretch();
    layout->addWidget(hint);
  }
  const QString letter = base == TNumBase::nbHex   ? QStringLiteral("h")
                         : base == TNumBase::nbBin ? QStringLiteral("b")
                                                   : QString();
  hint->setText(letter);
  hint->setVisible(!letter.isEmpty());
  // The text stops before the letter.
  const QMargins margins = field.textMargins();
  // The right margin is set outright, not added to, so repeated calls do not accumulate, and a
  // base without a letter returns it to 0.
  field.setTextMargins(margins.left(), margins.top(),
                       letter.isEmpty() ? 0 : hint->sizeHint().width() + 3, margins.bottom());
}

}  // namespace vorbel
