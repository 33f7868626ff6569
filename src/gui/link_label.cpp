/*
 * Shows an address in a label as a rich-text link; the web and mail functions differ only in the
 * target they build.
 */
#include "gui/link_label.h"

#include <QLabel>
#include <QUrl>

#include "gui/readable_colours.h"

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
  // The design's blue, lightened on a dark window.
  const QColor blue = ReadableOn(QColor(0, 0, 255), label->palette().color(QPalette::Window));
  // The three-argument arg() fills the places in one pass, so %2F in the encoded target is not
  // mistaken for place %2.
  label->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                     .arg(target.toString(QUrl::FullyEncoded).toHtmlEscaped(), blue.name(),
                          address.toHtmlEscaped()));
}

}  // namespace

void ShowWebLink(QLabel* label, const QString& address) {
  // fromUserInput supplies a scheme where the address has none; the label still shows the address
  // as given.
  ShowLink(label, address, QUrl::fromUserInput(address));
}

void ShowMailLink(QLabel* label, const QString& address) {
  ShowLink(label, address, QUrl(QStringLiteral("mailto:") + address));
}

}  // namespace vorbel
