// veltrano: the desktop program.
#include <QApplication>

#include "gui/main_window.h"
#include "gui/modal_runner.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  veltrano::gui::ExecModalRunner modalRunner;
  veltrano::gui::MainWindow window(modalRunner);
  window.show();
  return application.exec();
}
