// Closing the main window ends the program's event loop, at once and
// without a question, whatever the boxes hold, as long as no run waits to be
// saved (that case: daily_work_test).

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "form_controls.h"
#include "gui/main_window.h"
#include "scripted_modal_runner.h"

using veltrano::gui::MainWindow;
using veltrano::gui::testing::FormControls;

class ProgramCloseTest : public QObject {
  Q_OBJECT

 private slots:
  void closingEndsTheEventLoop_data();
  void closingEndsTheEventLoop();
};

using CloseAction = std::function<void(MainWindow&)>;
Q_DECLARE_METATYPE(CloseAction)

void ProgramCloseTest::closingEndsTheEventLoop_data() {
  QTest::addColumn<CloseAction>("close");
  QTest::newRow("Alt+C") << CloseAction([](MainWindow& form) { QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier); });
  QTest::newRow("Close button") << CloseAction(
      [](MainWindow& form) { QTest::mouseClick(FormControls(form).BitBtn2, Qt::LeftButton); });
  QTest::newRow("close box") << CloseAction([](MainWindow& form) { form.windowHandle()->close(); });
}

void ProgramCloseTest::closingEndsTheEventLoop() {
  QFETCH(CloseAction, close);
  QTemporaryDir folder;
  QDir::setCurrent(folder.path());
  veltrano::gui::testing::ScriptedModalRunner runner;
  MainWindow form(runner, [] { return QStringLiteral("."); });
  const FormControls c(form);
  form.show();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  c.Edit1->setText("0.07");  // changed inputs are not asked about

  // The program's own loop, as main() runs it; the close comes from inside it.
  // The guard only ends a loop that failed to end, so a fault cannot hang
  // the suite; it plays no part when the window behaves.
  bool guardFired = false;
  QTimer guard;
  guard.setSingleShot(true);
  connect(&guard, &QTimer::timeout, [&] {
    guardFired = true;
    QCoreApplication::exit(1);
  });
  guard.start(20000);
  QTimer::singleShot(0, &form, [&] { close(form); });
  const int status = QApplication::exec();

  QVERIFY(!guardFired);
  QCOMPARE(status, 0);
  QVERIFY(!form.isVisible());
  QCOMPARE(runner.boxes.size(), 0);
}

QTEST_MAIN(ProgramCloseTest)
#include "program_close_test.moc"
