// The link labels of the bottom bar (the maker's web site, the support mailbox): the label shows
// the address as a link that the desktop opens, or is hidden when the build names no address.
#pragma once

#include <QString>

class QLabel;

namespace vorbel {

void ShowWebLink(QLabel* label, const QString& address);
void ShowMailLink(QLabel* label, const QString& address);

}  // namespace vorbel
