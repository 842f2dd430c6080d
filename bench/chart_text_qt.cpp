// The second reference of the start-up benchmark: a Qt program that reads a
// chart file, shows a main window with the menu bar of a chart window (ten
// menus, their items made when a menu first opens) and draws the chart's
// texts in the chart's fonts (label codes and names in bold, block codes
// plain, DejaVu Sans 8 points), one line per label, and quits once the
// window has painted. Exit code 1 when the file cannot be read or the
// window never paints.
//
//   chart_text_qt CHART
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace {

struct Line {
  QString code;
  QString name;
  QStringList blocks;
};

// The labels and block codes of a chart file: a record is its kind line
// (0 a label, 1 or 2 a block), the identifier, the code, and for a label
// its name.
std::vector<Line> ReadChart(const QString& prmPath, bool* prmReadP) {
  std::vector<Line> lines;
  QFile file(prmPath);
  *prmReadP = file.open(QIODevice::ReadOnly);
  if (!*prmReadP) return lines;
  const QList<QByteArray> text = file.readAll().split('\n');
  auto at = [&text](qsizetype i) { return i < text.size() ? text[i].trimmed() : QByteArray(); };
  for (qsizetype i = 8; i + 2 < text.size();) {
    const QByteArray kind = at(i);
    bool number = false;
    at(i + 1).toLong(&number);
    if ((kind == "0" || kind == "1" || kind == "2") && number) {
      if (kind == "0") {
        lines.push_back({QString::fromUtf8(at(i + 2)), QString::fromUtf8(at(i + 3)), {}});
        i += 4;
      } else {
        if (!lines.empty()) lines.back().blocks.push_back(QString::fromUtf8(at(i + 2)));
        i += 3;
      }
    } else {
      ++i;
    }
  }
  return lines;
}

class ChartTexts : public QWidget {
 public:
  explicit ChartTexts(std::vector<Line> prmLines) : lines_(std::move(prmLines)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont caption(QStringLiteral("DejaVu Sans"), 8);
    caption.setBold(true);
    const QFont plain(QStringLiteral("DejaVu Sans"), 8);
    int y = 16;
    for (const Line& line : lines_) {
      painter.setFont(caption);
      painter.drawText(4, y, line.code);
      painter.drawText(80, y, line.name);
      painter.setFont(plain);
      int x = 240;
      for (const QString& block : line.blocks) {
        painter.drawText(x, y, block);
        x += painter.fontMetrics().horizontalAdvance(block) + 6;
      }
      y += 18;
    }
    if (!painted_) {
      painted_ = true;
      QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    }
  }

 private:
  std::vector<Line> lines_;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return 1;
  bool read = false;
  std::vector<Line> lines = ReadChart(QString::fromLocal8Bit(argv[1]), &read);
  if (!read) return 1;
  QMainWindow window;
  for (const char* title : {"&File", "&Edit", "&Analyze", "&Views", "&Links", "&Options",
                            "&Settings", "Lan&guage", "Window", "Help"}) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
      if (menu->isEmpty()) menu->addAction(QStringLiteral("&Open..."));
    });
  }
  window.setCentralWidget(new ChartTexts(std::move(lines)));
  window.resize(1024, 768);
  window.show();
  QTimer::singleShot(10000, &app, [] { QApplication::exit(1); });
  return app.exec();
}
