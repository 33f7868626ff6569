/*
 * Reads back what a window displays, as strings and as pixel counts, so that tests can compare it
 * with expected values. The text side visits a window and all its descendants, asks each object
 * for the texts its kind can carry, and gathers them in one list of "place: text" entries. That
 * list can then be narrowed to the entries with Cyrillic letters. The colour side renders the
 * status bar to an image and counts matching pixels in its first panel. Neither side keeps state
 * between calls.
 */
#include "gui/window_probe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabWidget>

#include "gui/link_status_bar.h"
#include "gui/log_view.h"

namespace vorbel::test {

namespace {

// An object without a name goes by its class name. "FuncBox" with part "[2]" gives "FuncBox [2]";
// an empty part adds no trailing blank.
QString Where(const QObject* object, const QString& part) {
  const QString name = object->objectName().isEmpty()
                           ? QString::fromLatin1(object->metaObject()->className())
                           : object->objectName();
  return part.isEmpty() ? name : name + QLatin1Char(' ') + part;
}

// Empty texts leave no entry, so a missing place means either no such object or nothing written
// there.
void AddText(QStringList& texts, const QObject* object, const QString& part, const QString& text) {
  if (!text.isEmpty()) texts.append(Where(object, part) + QStringLiteral(": ") + text);
}

// Indexes are built without a parent, so of a tree model just the top-level rows are read.
void AddModelTexts(QStringList& texts, const QAbstractItemView& view) {
  const QAbstractItemModel* model = view.model();
  if (!model) return;
  for (int column = 0; column < model->columnCount(); ++column)
    AddText(texts, &view, QStringLiteral("header %1").arg(column),
            model->headerData(column, Qt::Horizontal).toString());
  for (int row = 0; row < model->rowCount(); ++row) {
    for (int column = 0; column < model->columnCount(); ++column)
      AddText(texts, &view, QStringLiteral("[%1,%2]").arg(row).arg(column),
              model->data(model->index(row, column)).toString());
  }
}

void AddOwnTexts(QStringList& texts, QObject& object) {
  // An action is no QWidget, so it has to be handled before the cast below.
  if (const auto* item = qobject_cast<QAction*>(&object)) {
    AddText(texts, item, {}, item->text());
    return;
  }
  auto* widget = qobject_cast<QWidget*>(&object);
  if (!widget) return;
  AddText(texts, widget, QStringLiteral("hint"), widget->toolTip());
  // Child widgets can hold a title that is never drawn, hence the test for a window.
  if (widget->isWindow()) AddText(texts, widget, QStringLiteral("caption"), widget->windowTitle());
  if (const auto* label = qobject_cast<QLabel*>(widget)) AddText(texts, label, {}, label->text());
  if (const auto* button = qobject_cast<QAbstractButton*>(widget))
    AddText(texts, button, {}, button->text());
  if (const auto* group = qobject_cast<QGroupBox*>(widget))
    AddText(texts, group, {}, group->title());
  if (const auto* edit = qobject_cast<QLineEdit*>(widget)) {
    AddText(texts, edit, {}, edit->text());
    AddText(texts, edit, QStringLiteral("placeholder"), edit->placeholderText());
  }
  if (const auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
    AddText(texts, spin, {}, spin->text());
  if (const auto* menu = qobject_cast<QMenu*>(widget))
    AddText(texts, menu, QStringLiteral("title"), menu->title());
  if (const auto* list = qobject_cast<QComboBox*>(widget)) {
    for (int index = 0; index < list->count(); ++index)
      AddText(texts, list, QStringLiteral("[%1]").arg(index), list->itemText(index));
  }
  // The entry is named after the page, not the tab widget, as in "RegistryPage tab: Registers".
  if (const auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    for (int index = 0; index < tabs->count(); ++index)
      AddText(texts, tabs->widget(index), QStringLiteral("tab"), tabs->tabText(index));
  }
  if (const auto* view = qobject_cast<QAbstractItemView*>(widget)) AddModelTexts(texts, *view);
  if (const auto* log = qobject_cast<TLogView*>(widget)) AddText(texts, log, {}, log->PlainText());
  if (const auto* status = qobject_cast<TLinkStatusBar*>(widget)) {
    for (int panel = 0; panel < TLinkStatusBar::kPanelCount; ++panel)
      AddText(texts, status, QStringLiteral("panel %1").arg(panel), status->PanelText(panel));
  }
}

// Each channel may differ by 24, so 128 accepts 104 to 152. Pure red, 127 away from maroon, is
// never counted as both.
bool Near(const QColor& colour, const QColor& wanted) {
  constexpr int kSlack = 24;
  return std::abs(colour.red() - wanted.red()) <= kSlack &&
         std::abs(colour.green() - wanted.green()) <= kSlack &&
         std::abs(colour.blue() - wanted.blue()) <= kSlack;
}

}  // namespace

TLinkPanelColours LinkPanelColours(TLinkStatusBar& status) {
  const QImage picture = status.grab().toImage();
  // One pixel is cut from each side to leave out the panel's edge. QRect's bottom and right are
  // inclusive, hence <= in both loops.
  const QRect panel = status.PanelRect(0).adjusted(1, 1, -1, -1);
  TLinkPanelColours colours;
  for (int y = panel.top(); y <= panel.bottom(); ++y) {
    for (int x = panel.left(); x <= panel.right(); ++x) {
      const QColor colour = picture.pixelColor(x, y);
      if (colour == QColor(255, 0, 0)) ++colours.Red;
      if (Near(colour, QColor(128, 0, 0))) ++colours.Maroon;
      if (Near(colour, QColor(0, 128, 0))) ++colours.Green;
    }
  }
  return colours;
}

QStringList ShownTexts(QWidget& window) {
  QStringList texts;
  AddOwnTexts(texts, window);
  // The search is recursive and includes dialogs owned by the window, but not the window itself,
  // which is why it is added first.
  for (QObject* object : window.findChildren<QObject*>())
    AddOwnTexts(texts, *object);
  return texts;
}

QStringList CyrillicTexts(const QStringList& texts) {
  // A match anywhere keeps the whole entry, its place name included.
  static const QRegularExpression kCyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
  return texts.filter(kCyrillic);
}

}  // namespace vorbel::test
