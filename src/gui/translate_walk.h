// The translation of a window's texts at start-up (TranslateComponent): its caption, then every
// object it holds in the order in which its form created them, each looked up under the text it
// shows now. Texts that the program writes later (tab titles, counters, file names) are not
// touched here.
#pragma once

class QWidget;

namespace vorbel {

class TTranslation;

// The window's caption; for each object it holds, first the objects that object holds, then its
// hint when it is a control; the captions of labels, check boxes, tab pages, group boxes and
// push buttons; the items of combo boxes, with the selection kept; the texts of menu items,
// separators ("-") included; the grey hints of empty text fields; the column captions of lists
// whose model takes new ones. Text fields, tool buttons, grids' cells, logs and the status bar's
// panels keep their texts. Other windows that the window holds (dialogs) are translated on their
// own.
void TranslateComponent(QWidget& window, const TTranslation& translation);

}  // namespace vorbel
