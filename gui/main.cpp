// veltrano: the desktop program.
#include <QApplication>

#include "gui/main_form.h"
#include "gui/modal_runner.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  veltrano::gui::ExecModalRunner modalRunner;
  veltrano::gui::TForm1 form(modalRunner);
  form.show();
  return application.exec();
}
