#include "gui/creation_order.h"

#include <QStackedWidget>

namespace vorbel {

QList<QObject*> ChildrenInCreationOrder(QObject* parent) {
  auto* stack = qobject_cast<QStackedWidget*>(parent);
  if (!stack) return parent->children();
  // The pages in the order of their indices, which is the order in which they were added.
  QList<QObject*> children;
  for (int index = 0; index < stack->count(); ++index)
    children.append(stack->widget(index));
  for (QObject* child : parent->children()) {
    if (!children.contains(child)) children.append(child);
  }
  return children;
}

}  // namespace vorbel
