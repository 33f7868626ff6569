// What the operator sees of the running window: the colours drawn in the status bar's link-state
// panel, and every text that a visible widget or menu of a window shows.
#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>

class QWidget;

namespace vorbel {
class TLinkStatusBar;
}

namespace vorbel::test {

// The pixels of panel 0 as drawn now.
struct TLinkPanelColours {
  int Red = 0;     // the blink's fill
  int Maroon = 0;  // the "offline" text
  int Green = 0;   // the "online" text
};
TLinkPanelColours LinkPanelColours(TLinkStatusBar& status);

// Every text the window shows or would show in its menus, tips and lists, each named by where it
// is ("Label1", "FuncBox[2]", "ts1 tab", "N7 title", "CheckBox1 hint"); the status bar's panels
// included. Widgets that the window hides (the serial bar while offline) count too.
QStringList ShownTexts(QWidget& window);

// The texts holding a Cyrillic letter.
QStringList CyrillicTexts(const QStringList& texts);

}  // namespace vorbel::test
