#include "gui/link_label.h"

#include <QLabel>
#include <QUrl>

namespace vorbel {

namespace {

void ShowLink(QLabel* label, const QString& address, const QUrl& target) {
  label->setVisible(!address.isEmpty());
  if (address.isEmpty()) {
    label->clear();
    return;
  }
  label->setTextFormat(Qt::RichText);
  label->setOpenExternalLinks(true);
  label->setText(
      QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%2</a>")
          .arg(target.toString(QUrl::FullyEncoded).toHtmlEscaped(), address.toHtmlEscaped()));
}

}  // namespace

void ShowWebLink(QLabel* label, const QString& address) {
  ShowLink(label, address, QUrl::fromUserInput(address));
}

void ShowMailLink(QLabel* label, const QString& address) {
  ShowLink(label, address, QUrl(QStringLiteral("mailto:") + address));
}

}  // namespace vorbel
