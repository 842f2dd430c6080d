// The reference of the start-up benchmark: a bare Qt program that makes its
// application and a main window with a menu bar, shows it and quits once
// the window is up.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  for (const char* title : {"&File", "&Language", "&Window", "&Help"}) {
    QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
    menu->addAction(QStringLiteral("&Open..."));
  }
  window.resize(1024, 768);
  window.show();
  QTimer::singleShot(0, &app, &QApplication::quit);
  return app.exec();
}
