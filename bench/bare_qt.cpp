// The first reference of the start-up benchmark: a bare Qt program that makes
// its application and a main window with a menu bar, shows it and quits once
// the window has painted. Exit code 1 when it never paints.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

// A central widget that fills itself and ends the program after its first
// paint.
class Painted : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!painted_) {
      painted_ = true;
      QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    }
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  for (const char* title : {"&File", "&Language", "&Window", "&Help"}) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    menu->addAction(QStringLiteral("&Open..."));
  }
  window.setCentralWidget(new Painted);
  window.resize(1024, 768);
  window.show();
  // A window that is never painted is no start.
  QTimer::singleShot(10000, &app, [] { QApplication::exit(1); });
  return app.exec();
}
