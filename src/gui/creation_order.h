// The children of a window's object in the order in which the form created them, the order in
// which the translation walks the window. QObject::children() keeps that order everywhere but in
// a page stack (the pages of a tab control), which moves the page on view to the end.
#pragma once

#include <QList>

class QObject;

namespace vorbel {

QList<QObject*> ChildrenInCreationOrder(QObject* parent);

}  // namespace vorbel
