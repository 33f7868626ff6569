#include "gui/translate_walk.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <optional>

#include "app/unit_translate.h"
#include "gui/creation_order.h"

namespace vorbel {

namespace {

// A menu item shows a separator where the window's design says "-".
constexpr const char* kSeparatorCaption = "-";

std::optional<QString> Lookup(const TTranslation& translation, const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const std::optional<std::string> found = translation.Lookup(text.toStdString());
  if (!found) return std::nullopt;
  return QString::fromStdString(*found);
}

template <typename Set>
void TranslateText(const TTranslation& translation, const QString& text, Set&& set) {
  if (const std::optional<QString> translated = Lookup(translation, text)) set(*translated);
}

// A page of a tab control: its caption is the tab's text.
void TranslateTabCaption(QWidget& page, const TTranslation& translation) {
  auto* stack = qobject_cast<QStackedWidget*>(page.parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  const int index = tabs ? tabs->indexOf(&page) : -1;
  if (index < 0) return;
  TranslateText(translation, tabs->tabText(index),
                [&](const QString& text) { tabs->setTabText(index, text); });
}

// The list's own change handling does not run: only the texts change, the selection stays.
void TranslateItems(QComboBox& list, const TTranslation& translation) {
  const QSignalBlocker quiet(&list);
  const int selected = list.currentIndex();
  for (int index = 0; index < list.count(); ++index) {
    TranslateText(translation, list.itemText(index),
                  [&](const QString& text) { list.setItemText(index, text); });
  }
  list.setCurrentIndex(selected);
}

// Column captions of a list whose model takes them; the register grids' models do not, so their
// headers keep what the program writes.
void TranslateHeaders(QAbstractItemView& view, const TTranslation& translation) {
  QAbstractItemModel* model = view.model();
  if (!model) return;
  for (int column = 0; column < model->columnCount(); ++column) {
    TranslateText(translation, model->headerData(column, Qt::Horizontal).toString(),
                  [&](const QString& text) { model->setHeaderData(column, Qt::Horizontal, text); });
  }
}

// A separator is looked up under "-"; a translation other than "-" makes it an item with that
// caption, and a translation "-" makes an item a separator, as the caption decides in the design.
void TranslateMenuItem(QAction& item, const TTranslation& translation) {
  const QString caption = item.isSeparator() ? QString::fromLatin1(kSeparatorCaption) : item.text();
  TranslateText(translation, caption, [&](const QString& text) {
    const bool separator = text == QLatin1String(kSeparatorCaption);
    item.setSeparator(separator);
    item.setText(separator ? QString() : text);
  });
}

void TranslateOwnTexts(QObject& object, const TTranslation& translation) {
  if (auto* item = qobject_cast<QAction*>(&object)) {
    TranslateMenuItem(*item, translation);
    return;
  }
  auto* control = qobject_cast<QWidget*>(&object);
  if (!control) return;
  TranslateText(translation, control->toolTip(),
                [&](const QString& text) { control->setToolTip(text); });
  if (auto* label = qobject_cast<QLabel*>(control)) {
    TranslateText(translation, label->text(), [&](const QString& text) { label->setText(text); });
  } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
    TranslateText(translation, box->text(), [&](const QString& text) { box->setText(text); });
  } else if (auto* button = qobject_cast<QPushButton*>(control)) {
    TranslateText(translation, button->text(), [&](const QString& text) { button->setText(text); });
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    TranslateText(translation, group->title(), [&](const QString& text) { group->setTitle(text); });
  } else if (auto* list = qobject_cast<QComboBox*>(control)) {
    TranslateItems(*list, translation);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    TranslateText(translation, edit->placeholderText(),
                  [&](const QString& text) { edit->setPlaceholderText(text); });
  } else if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
    TranslateHeaders(*view, translation);
  } else {
    TranslateTabCaption(*control, translation);
  }
}

// A window held by another (the register write dialog, held by the main window) is not one of
// its controls; the pop-up menus are.
bool IsOtherWindow(const QObject& object) {
  const auto* widget = qobject_cast<const QWidget*>(&object);
  return widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget);
}

void TranslateChildren(QObject& parent, const TTranslation& translation) {
  for (QObject* child : ChildrenInCreationOrder(&parent)) {
    if (IsOtherWindow(*child)) continue;
    TranslateChildren(*child, translation);
    TranslateOwnTexts(*child, translation);
  }
}

}  // namespace

void TranslateComponent(QWidget& window, const TTranslation& translation) {
  TranslateText(translation, window.windowTitle(),
                [&](const QString& text) { window.setWindowTitle(text); });
  TranslateChildren(window, translation);
}

}  // namespace vorbel
