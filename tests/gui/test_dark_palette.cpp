// The window under a dark palette (dark fields and window, light texts), in Russian and in
// English: every text stands out from what it is drawn on, measured on the drawn pixels, and the
// colours of the design that carry meaning stay (the grid's chequer, the link state's green and
// maroon). Pictures of every page and of the write dialog are saved in the build folder.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "gui/application.h"
#include "gui/form_setRegVal.h"
#include "gui/gui_test.h"
#include "gui/link_status_bar.h"
#include "gui/log_view.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "gui/page_control.h"
#include "gui/page_tab_bar.h"
#include "gui/program_rig.h"
#include "gui/readable_colours.h"
#include "registers/unit_RegsClass.h"

namespace vorbel::test {

namespace {

// Drawn text is smoothed at its edges: the measure is its darkest or lightest pixel against the
// colour most of the area has, which for a text read at its full colour is that colour's
// contrast. Texts the eye cannot read (black, maroon or blue on a dark grey) stay below 2.5.
constexpr double kLeastMeasuredContrast = 3.0;

QPalette DarkPalette() {
  QPalette dark;
  const QColor window(53, 53, 53);
  const QColor field(42, 42, 42);
  const QColor text(230, 230, 230);
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    dark.setColor(group, QPalette::Window, window);
    dark.setColor(group, QPalette::WindowText, text);
    dark.setColor(group, QPalette::Base, field);
    dark.setColor(group, QPalette::AlternateBase, window);
    dark.setColor(group, QPalette::Text, text);
    dark.setColor(group, QPalette::Button, window);
    dark.setColor(group, QPalette::ButtonText, text);
    dark.setColor(group, QPalette::ToolTipBase, field);
    dark.setColor(group, QPalette::ToolTipText, text);
    dark.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(group, QPalette::HighlightedText, Qt::white);
    dark.setColor(group, QPalette::Link, QColor(0, 0, 255));  // a palette that kept the blue
  }
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(QPalette::Disabled, role, QColor(140, 140, 140));
  dark.setColor(QPalette::Disabled, QPalette::Window, window);
  dark.setColor(QPalette::Disabled, QPalette::Base, field);
  dark.setColor(QPalette::Disabled, QPalette::Button, window);
  return dark;
}

QString EnglishLanguageFile() {
  const std::filesystem::path tests = std::filesystem::path(__FILE__).parent_path().parent_path();
  return QString::fromStdString((tests.parent_path() / "lang" / "en" / "language.ini").string());
}

// The contrast of the area's text with its background, as measured above.
double MeasuredContrast(const QImage& image, const QRect& area) {
  QHash<QRgb, int> counts;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      ++counts[image.pixel(x, y)];
  QRgb background = 0;
  int most = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > most) {
      most = it.value();
      background = it.key();
    }
  }
  double best = 1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    best = std::max(best, ContrastRatio(QColor(it.key()), QColor(background)));
  return best;
}

// A widget's picture at the screen's pixels, and a rectangle of the widget in them.
QImage Picture(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}
QRect Scaled(const QRect& rect, qreal ratio) {
  return QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
}

bool HasPixel(const QImage& image, const QRect& area, const QColor& colour) {
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (image.pixelColor(x, y) == colour) return true;
  return false;
}

// The texts of the shown labels and check boxes of a window that do not stand out enough.
QStringList FaintLabels(QWidget& window) {
  QStringList faint;
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    const QImage image = Picture(*label);
    const double contrast = MeasuredContrast(image, image.rect());
    if (contrast < kLeastMeasuredContrast)
      faint
          << QStringLiteral("%1 \"%2\": %3").arg(label->objectName(), label->text()).arg(contrast);
  }
  for (QCheckBox* box : window.findChildren<QCheckBox*>()) {
    if (!box->isVisible() || box->text().isEmpty()) continue;
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect text = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const QImage image = Picture(*box);
    const double contrast = MeasuredContrast(image, Scaled(text, image.devicePixelRatio()));
    if (contrast < kLeastMeasuredContrast)
      faint << QStringLiteral("%1 \"%2\": %3").arg(box->objectName(), box->text()).arg(contrast);
  }
  return faint;
}

}  // namespace

class TestDarkPalette : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { FPalette = QApplication::palette(); }
  void init() { QApplication::setPalette(DarkPalette()); }
  void cleanup() { QApplication::setPalette(FPalette); }

  // A colour that reads on its background stays; one that does not is moved, in its own hue,
  // towards whichever of black and white stands out more, just far enough.
  void ReadableColours_data() {
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the console's blue on white") << QColor(0, 0, 255) << QColor(Qt::white) << true;
    QTest::newRow("its green on white") << QColor(0, 128, 0) << QColor(Qt::white) << true;
    QTest::newRow("light text on a dark field")
        << QColor(230, 230, 230) << QColor(42, 42, 42) << true;
    QTest::newRow("blue on a dark field") << QColor(0, 0, 255) << QColor(42, 42, 42) << false;
    QTest::newRow("green on a dark window") << QColor(0, 128, 0) << QColor(53, 53, 53) << false;
    QTest::newRow("light text on the mark's grey")
        << QColor(230, 230, 230) << QColor(128, 128, 128) << false;
  }
  void ReadableColours() {
    QFETCH(QColor, ink);
    QFETCH(QColor, background);
    QFETCH(bool, kept);
    const QColor readable = ReadableOn(ink, background);
    QVERIFY(ContrastRatio(readable, background) >= kReadableContrast);
    QCOMPARE(readable == ink, kept);
    if (!kept && ink.hsvHue() >= 0) QVERIFY(std::abs(readable.hsvHue() - ink.hsvHue()) <= 2);
  }

  void TextsStandOut_data() {
    QTest::addColumn<bool>("english");
    QTest::newRow("russian") << false;
    QTest::newRow("english") << true;
  }
  void TextsStandOut() {
    QFETCH(bool, english);
    TProgramRig rig;
    if (english)
      QVERIFY(QFile::copy(EnglishLanguageFile(), QString::fromStdString(rig.File("language.ini"))));
    QVERIFY(rig.Start());
    TMainWindow& window = rig.Window();

    // The grid with values, two of them a value over registers' dimmed cells aside.
    auto* grid = rig.Find<QTableView>("RegistryGrid");
    TQRegsClass& registers = rig.Program().Form().Registers();
    registers.Poll();
    TRegArray values;
    for (std::uint16_t address = 0; address < 10; ++address)
      values.push_back({address, static_cast<std::uint16_t>(0xA5F0 + address)});
    registers.StoreAnswer(values, 3);
    QTRY_VERIFY_WITH_TIMEOUT(
        (registers.Poll(), !grid->model()->index(0, 1).data().toString().isEmpty()), 2000);
    window.WriteCounterPanels(
        {"В очереди: 12", "Отправлено: 1206", "TimeOut: 31", "Перезапр.: 118", "UnDef: 2"});
    window.AppendConsoleLine("-> 01 03 00 00  00 0A C5 CD", colors::Blue);
    window.AppendConsoleLine("<- 01 03 14 A5 F0", colors::Green);
    window.AppendConsoleLine("plain", std::nullopt);
    window.AppendErrorLine("[01.01.2026 10:00:00] TimeOut");
    QCoreApplication::processEvents();

    QStringList faint;
    const auto check = [&faint](const QString& what, double contrast) {
      if (contrast < kLeastMeasuredContrast)
        faint << QStringLiteral("%1: %2").arg(what).arg(contrast);
    };

    // Grid cells, the chequer kept.
    {
      const QImage image = Picture(*grid->viewport());
      const qreal ratio = image.devicePixelRatio();
      for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < 10; ++row) {
          const QRect cell = Scaled(grid->visualRect(grid->model()->index(row, column)), ratio);
          check(QStringLiteral("cell %1,%2").arg(column).arg(row), MeasuredContrast(image, cell));
        }
      }
      const QRect first = Scaled(grid->visualRect(grid->model()->index(0, 0)), ratio);
      QCOMPARE(image.pixelColor(first.right() - 3, first.center().y()),
               QColor(colors::SkyBlue.R, colors::SkyBlue.G, colors::SkyBlue.B));
    }

    // The status bar's panels, offline in maroon and online in green, the designed colours.
    auto* bar = rig.Find<TLinkStatusBar>("StatusBar");
    for (const bool online : {false, true}) {
      window.DrawLinkState(online, false);
      const QImage image = Picture(*bar);
      const qreal ratio = image.devicePixelRatio();
      for (int panel = 0; panel < TLinkStatusBar::kPanelCount; ++panel) {
        const QRect inner = Scaled(bar->PanelRect(panel).adjusted(1, 1, -1, -1), ratio);
        check(QStringLiteral("panel %1 (%2)").arg(panel).arg(bar->PanelText(panel)),
              MeasuredContrast(image, inner));
      }
      QVERIFY(HasPixel(image, Scaled(bar->PanelRect(0), ratio),
                       online ? QColor(0, 128, 0) : QColor(128, 0, 0)));
    }

    // The console's coloured lines and the error page's tab mark.
    window.SetActivePage(TMainPage::Commands);
    QCoreApplication::processEvents();
    {
      auto* log = rig.Find<TLogView>("Memo1");
      const QImage image = Picture(*log->viewport());
      const int spacing = log->fontMetrics().lineSpacing();
      for (int line = 0; line < 3; ++line) {
        const QRect area = Scaled(QRect(0, line * spacing, log->viewport()->width(), spacing),
                                  image.devicePixelRatio());
        check(QStringLiteral("console line %1").arg(line), MeasuredContrast(image, area));
      }
      auto* tabs = window.findChild<TPageControl*>("PageControl1");
      QVERIFY(tabs != nullptr);
      TPageTabBar* tabBar = tabs->MarkTabBar();
      const QImage bars = Picture(*tabBar);
      check(QStringLiteral("marked tab"),
            MeasuredContrast(
                bars,
                Scaled(tabBar->tabRect(static_cast<int>(TMainPage::Errors)).adjusted(2, 2, -2, -2),
                       bars.devicePixelRatio())));
    }

    const QDir pictures(QStringLiteral(VORBEL_GUI_PICTURES));
    const char* pages[] = {"registers", "commands", "configurator", "search", "errors"};
    const QString prefix =
        QStringLiteral("dark_%1_x%2").arg(english ? "en" : "ru").arg(window.devicePixelRatio());
    for (int page = 0; page < 5; ++page) {
      window.SetActivePage(static_cast<TMainPage>(page));
      QCoreApplication::processEvents();
      for (const QString& label : FaintLabels(window))
        faint << QStringLiteral("page %1, %2").arg(page).arg(label);
      QVERIFY(window.grab().save(pictures.filePath(
          QStringLiteral("%1_%2_%3.png").arg(prefix).arg(page).arg(QLatin1String(pages[page])))));
    }

    TSetRegForm& dialog = rig.Program().SetRegForm();
    TModalAnswers::QueueAnswer(false);
    dialog.Execute("001D=", "A5F0", TNumBase::nbHex);
    // Not modal: the rig closes a modal dialog that no script answers.
    dialog.setWindowModality(Qt::NonModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const QString& label : FaintLabels(dialog))
      faint << QStringLiteral("write dialog, %1").arg(label);
    QVERIFY(dialog.grab().save(pictures.filePath(prefix + QStringLiteral("_set_reg_form.png"))));
    dialog.hide();

    QVERIFY2(faint.isEmpty(), qPrintable(faint.join("; ")));
  }

 private:
  QPalette FPalette;
};

VORBEL_GUI_TEST(TestDarkPalette)

}  // namespace vorbel::test

#include "test_dark_palette.moc"
