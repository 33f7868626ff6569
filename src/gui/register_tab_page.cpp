/*
 * Builds a register page by reading properties from designed widgets and setting them on new ones.
 * The constructor finds the designed widgets by object name, then fills a vertical layout with the
 * grid and the strip. Parent widgets own what is made here, and no reference to the designed page
 * is kept.
 */
#include "gui/register_tab_page.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include "registers/register_log.h"

namespace vorbel {

namespace {

// Searches the whole tree below the page. The name must exist there with that type, because the
// result is dereferenced.
template <typename TWidget>
const TWidget& Designed(const QWidget& page, const char* name) {
  const auto* widget = page.findChild<const TWidget*>(QLatin1String(name));
  Q_ASSERT_X(widget, "TRegisterTabPage", name);
  return *widget;
}

void CopyBox(const QLayout& from, QBoxLayout& to) {
  to.setContentsMargins(from.contentsMargins());
  to.setSpacing(from.spacing());
}

void CopyHeader(const QHeaderView& from, QHeaderView& to) {
  // isHidden tells whether the header itself was hidden; isVisible would also be false while the
  // page is not on view.
  to.setVisible(!from.isHidden());
  // The minimum goes first, since Qt holds the default size within it.
  to.setMinimumSectionSize(from.minimumSectionSize());
  to.setDefaultSectionSize(from.defaultSectionSize());
  to.setSectionResizeMode(QHeaderView::Fixed);
}

}  // namespace

TRegisterTabPage::TRegisterTabPage(const QWidget& designedPage, QWidget* parent) : QWidget(parent) {
  const auto& grid = Designed<QTableView>(designedPage, "RegistryGrid");
  const auto& strip = Designed<QWidget>(designedPage, "Reg1Strip");
  const auto& saveBox = Designed<QCheckBox>(designedPage, "Reg1SaveBox");
  const auto& fileEdit = Designed<QLineEdit>(designedPage, "Reg1FileEdit");
  const auto& fileButton = Designed<QToolButton>(designedPage, "btn1");

  auto* pageLayout = new QVBoxLayout(this);
  CopyBox(*designedPage.layout(), *pageLayout);

  // The grid gets no model or delegate here; TQtRegisterTabsView::AttachGrid gives it both.
  FGrid = new QTableView(this);
  FGrid->setContextMenuPolicy(grid.contextMenuPolicy());
  FGrid->setEditTriggers(grid.editTriggers());
  FGrid->setSelectionMode(grid.selectionMode());
  FGrid->setSelectionBehavior(grid.selectionBehavior());
  FGrid->setFrameShape(grid.frameShape());
  FGrid->setShowGrid(grid.showGrid());
  FGrid->setGridStyle(grid.gridStyle());
  FGrid->setWordWrap(grid.wordWrap());
  CopyHeader(*grid.horizontalHeader(), *FGrid->horizontalHeader());
  CopyHeader(*grid.verticalHeader(), *FGrid->verticalHeader());
  pageLayout->addWidget(FGrid);

  auto* stripWidget = new QWidget(this);
  stripWidget->setMinimumSize(strip.minimumSize());
  stripWidget->setMaximumSize(strip.maximumSize());
  auto* stripLayout = new QHBoxLayout(stripWidget);
  CopyBox(*strip.layout(), *stripLayout);
  pageLayout->addWidget(stripWidget);

  // The caption is copied but not the check state, so a new tab starts with its box unchecked.
  FSaveBox = new QCheckBox(saveBox.text(), stripWidget);
  FSaveBox->setSizePolicy(saveBox.sizePolicy());
  stripLayout->addWidget(FSaveBox);

  // The name starts from the default constant, not from what stands in the designed field at the
  // moment.
  FFileEdit = new QLineEdit(QString::fromUtf8(kDefaultLogFileName), stripWidget);
  FFileEdit->setSizePolicy(fileEdit.sizePolicy());
  stripLayout->addWidget(FFileEdit);

  FFileButton = new QToolButton(stripWidget);
  FFileButton->setText(fileButton.text());
  FFileButton->setIcon(fileButton.icon());
  FFileButton->setToolButtonStyle(fileButton.toolButtonStyle());
  FFileButton->setAutoRaise(fileButton.autoRaise());
  FFileButton->setSizePolicy(fileButton.sizePolicy());
  FFileButton->setMinimumSize(fileButton.minimumSize());
  FFileButton->setMaximumSize(fileButton.maximumSize());
  stripLayout->addWidget(FFileButton);
}

}  // namespace vorbel
