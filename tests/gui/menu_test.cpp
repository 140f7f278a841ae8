// The main window's menu bar driven as a user drives it: every command, the
// method switch, the melt constants, data files and the exports.

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include "calculation/station_table.h"
#include "gui/melt_constants_dialog.h"
#include "gui/text_viewers.h"
#include "gui_test_support.h"
#include "model/calculation_view.h"
#include "report/result_data.h"

using veltrano::Method;
using veltrano::gui::MainWindow;
using veltrano::gui::testing::CommandLineReport;
using veltrano::gui::testing::ReadBytes;
using veltrano::gui::testing::ShownBox;
using veltrano::gui::testing::WindowSession;

namespace {

const char* const kMeltBoxes[4] = {"Edit8", "Edit9", "Edit10", "Edit11"};
const char* const kMeltEdits[4] = {"eta0Edit", "gamma0Edit", "gammaCrEdit", "powerIndexEdit"};

// The texts of the message boxes shown so far.
QStringList Shown(const WindowSession& s) {
  QStringList texts;
  for (const ShownBox& box : s.runner.boxes) texts << box.text;
  return texts;
}

QStringList MeltBoxTexts(const WindowSession& s) {
  QStringList texts;
  for (const char* name : kMeltBoxes) texts << s.Box(name)->text();
  return texts;
}

// Answers the melt-constants dialog: types the texts, presses OK and, when
// the dialog refuses them, Cancel.
std::function<void(QDialog&)> TypeMeltConstants(const QStringList& texts, bool reset = false) {
  return [texts, reset](QDialog& dialog) {
    if (reset) QTest::mouseClick(dialog.findChild<QPushButton*>("resetButton"), Qt::LeftButton);
    for (int k = 0; k < texts.size(); ++k) dialog.findChild<QLineEdit*>(kMeltEdits[k])->setText(texts[k]);
    QTest::mouseClick(dialog.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    if (dialog.isVisible()) QTest::mouseClick(dialog.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
  };
}

}  // namespace

class MenuTest : public QObject {
  Q_OBJECT

 private slots:
  void menusHoldEveryCommandAboveTheUnchangedClientArea();
  void methodSwitchRunsThePreciseMethodIntoTheReportAndDialog();
  void exportsAreTheCommandLinesDocuments_data();
  void exportsAreTheCommandLinesDocuments();
  void savedInputsOpenAgainIntoTheBoxes_data();
  void savedInputsOpenAgainIntoTheBoxes();
  void meltConstantsAreEchoedByTheReport();
  void meltConstantsRefuseWhatBreaksTheirRules_data();
  void meltConstantsRefuseWhatBreaksTheirRules();
  void helpShowsTheGuideAndAbout();
  void quitClosesTheWindow();
};

void MenuTest::menusHoldEveryCommandAboveTheUnchangedClientArea() {
  WindowSession s;
  struct Command {
    const char* menu;
    const char* name;
    QKeySequence shortcut;
  };
  const QList<Command> commands = {
      {"&File", "actionOpenDataFile", QKeySequence::Open},
      {"&File", "actionOpenSession", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
      {"&File", "actionSaveSession", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {"&File", "actionSaveSessionAs", {}},
      {"&Edit", "actionUndo", QKeySequence::Undo},
      {"&Edit", "actionRedo", QKeySequence::Redo},
      {"&File", "actionSaveInputs", QKeySequence::Save},
      {"&File", "actionExportCsv", {}},
      {"&File", "actionExportJson", {}},
      {"&File", "actionQuit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {"C&alculate", "actionRun", QKeySequence(Qt::CTRL | Qt::Key_R)},
      {"&Method", "actionMethodClassic", {}},
      {"&Method", "actionMethodPrecise", {}},
      {"&Method", "actionMethodThermal", {}},
      {"C&alculate", "actionThermalConditions", {}},
      {"C&alculate", "actionMeltConstants", {}},
      {"&View", "actionProfiles", QKeySequence(Qt::CTRL | Qt::Key_G)},
      {"&View", "actionShowResults", {}},
      {"&View", "actionShowHistory", {}},
      {"&Help", "actionUserGuide", QKeySequence::HelpContents},
      {"&Help", "actionAbout", {}},
  };
  for (const Command& command : commands) {
    QAction* action = s.Action(command.name);
    QCOMPARE(action->shortcut(), command.shortcut);
    bool inMenu = false;
    for (QObject* owner : action->associatedObjects()) {
      if (auto* menu = qobject_cast<QMenu*>(owner)) inMenu = inMenu || menu->title() == command.menu;
    }
    QVERIFY2(inMenu, command.name);
  }
  QStringList titles;
  for (QAction* menu : s.form->menuBar()->actions()) titles << menu->text();
  QCOMPARE(titles, QStringList({"&File", "&Edit", "C&alculate", "&View", "&Help"}));

  // The client area is the form as before, right under the menu bar.
  QWidget* client = s.form->centralWidget();
  QCOMPARE(client->objectName(), QStringLiteral("Form1"));
  QCOMPARE(client->size(), QSize(699, 490));
  QCOMPARE(client->y(), s.form->menuBar()->height());
  // Nothing to export yet; the methods exclude each other, classic first.
  QVERIFY(!s.Action("actionExportCsv")->isEnabled());
  QVERIFY(!s.Action("actionExportJson")->isEnabled());
  QVERIFY(s.Action("actionMethodClassic")->isChecked());
  s.Action("actionMethodPrecise")->trigger();
  QVERIFY(!s.Action("actionMethodClassic")->isChecked());
  QCOMPARE(s.form->CalculationMethod(), Method::Precise);
  s.Action("actionMethodThermal")->trigger();
  QVERIFY(!s.Action("actionMethodPrecise")->isChecked());
  QCOMPARE(s.form->CalculationMethod(), Method::Thermal);
}

void MenuTest::methodSwitchRunsThePreciseMethodIntoTheReportAndDialog() {
  WindowSession s;
  s.Action("actionMethodPrecise")->trigger();
  // Enter runs the chosen method as OK and Calculate > Run do.
  QTest::keyClick(s.Box("Edit1"), Qt::Key_Return);
  s.form->WaitForCalculation();
  QCOMPARE(s.runner.completionTexts, QStringList({"[ Precise method converged ]"}));
  QCOMPARE(ReadBytes(s.Path("Result.txt")), CommandLineReport(s.home, {"--method", "precise"}));
  QVERIFY(s.form->LastResult(Method::Precise) != nullptr);
  QVERIFY(s.form->LastResult(Method::Classic) == nullptr);

  // And back: the classic line, the classic report.
  s.Action("actionMethodClassic")->trigger();
  s.RunThrough("actionRun");
  QCOMPARE(s.runner.completionTexts, QStringList({"[ Precise method converged ]", "[ Converged at LOOP 5 ]"}));
  QCOMPARE(ReadBytes(s.Path("Result.txt")), CommandLineReport(s.home, {}));
  QCOMPARE(s.runner.problems, QStringList());
}

void MenuTest::exportsAreTheCommandLinesDocuments_data() {
  QTest::addColumn<Method>("method");
  QTest::addColumn<bool>("json");
  QTest::newRow("classic CSV") << Method::Classic << false;
  QTest::newRow("classic JSON") << Method::Classic << true;
  QTest::newRow("precise CSV") << Method::Precise << false;
  QTest::newRow("precise JSON") << Method::Precise << true;
}

void MenuTest::exportsAreTheCommandLinesDocuments() {
  QFETCH(Method, method);
  QFETCH(bool, json);
  WindowSession s;
  s.Box("Edit1")->setText("0.04");
  s.Box("Edit7")->setText("2e5");
  if (method == Method::Precise) s.Action("actionMethodPrecise")->trigger();
  s.RunThrough("actionRun");
  QVERIFY(s.Action(json ? "actionExportJson" : "actionExportCsv")->isEnabled());

  const QString path = s.Path(json ? "out.json" : "out.csv");
  s.runner.fileAnswers.emplace_back(path);
  QString dialogName;
  s.runner.whileShown = [&](QDialog& dialog) { dialogName = dialog.objectName(); };
  s.Action(json ? "actionExportJson" : "actionExportCsv")->trigger();
  QCOMPARE(dialogName, QString::fromLatin1(json ? "ExportJsonDialog" : "ExportCsvDialog"));
  QCOMPARE(s.runner.problems, QStringList());

  veltrano::ParameterSet params = veltrano::DefaultParameters();
  params.WireRadius = 0.04;
  params.InletPressure = 2e5;
  veltrano::SilentView view;
  veltrano::SolveOptions options;
  options.method = method;
  veltrano::CalculationResult result = veltrano::Solve(params, view, options);
  veltrano::AddStationTable(result, view);
  const std::string expected = json ? veltrano::ResultJson(result) : veltrano::ResultCsv(result);
  QCOMPARE(ReadBytes(path), QByteArray::fromStdString(expected));
}

void MenuTest::savedInputsOpenAgainIntoTheBoxes_data() {
  QTest::addColumn<QString>("symbol");
  QTest::addColumn<QStringList>("texts");  // the eight editable boxes
  QTest::newRow("point") << "." << QStringList({"0.04", "0.31", "0.16", "0.14", "1.25", "0.75", "1500", "2.5e5"});
  QTest::newRow("comma, as typed") << "," << QStringList({"0,04", "0,3", "0,15", "0,15", "1,5", "0,5", "2000", "1e5"});
}

void MenuTest::savedInputsOpenAgainIntoTheBoxes() {
  QFETCH(QString, symbol);
  QFETCH(QStringList, texts);
  const char* const editable[8] = {"Edit1", "Edit2", "Edit3", "Edit12", "Edit4", "Edit5", "Edit6", "Edit7"};
  QByteArray saved;
  {
    WindowSession s(symbol);
    for (int k = 0; k < 8; ++k) s.Box(editable[k])->setText(texts[k]);
    s.runner.fileAnswers.emplace_back(s.Path("inputs.txt"));
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    QTest::keyClick(s.form.get(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(s.runner.fileDialogs, 1);
    saved = ReadBytes(s.Path("inputs.txt"));
    QCOMPARE(saved.count("\r\n"), 12);
    QVERIFY2(saved.startsWith("Wire Radius R (cm) = " + texts[0].toUtf8() + "\r\n"), saved.constData());
    // What the boxes hold now is what a calculation of them gives.
    s.RunThrough("actionRun");
    QCOMPARE(s.runner.completionTexts.size(), 1);
  }
  WindowSession s(symbol);
  const QString path = s.Path("copy.txt");
  QVERIFY(veltrano::gui::testing::WriteBytes(path, saved));
  s.runner.fileAnswers.emplace_back(path);
  QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
  QTest::keyClick(s.form.get(), Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(Shown(s), QStringList());
  for (int k = 0; k < 8; ++k) QCOMPARE(s.Box(editable[k])->text(), texts[k]);
}

void MenuTest::meltConstantsAreEchoedByTheReport() {
  WindowSession s;
  QCOMPARE(MeltBoxTexts(s), QStringList({"100.0", "10.0", "10.0", "0.5"}));
  s.runner.answer = TypeMeltConstants({" 250", "1e1", "5.0", "0.4 "});
  s.Action("actionMeltConstants")->trigger();
  QCOMPARE(Shown(s), QStringList());
  QCOMPARE(MeltBoxTexts(s), QStringList({"250", "1e1", "5.0", "0.4"}));
  for (const char* name : kMeltBoxes) QVERIFY(!s.Box(name)->isEnabled());

  s.RunThrough("actionRun");
  QCOMPARE(s.runner.completionTexts.size(), 1);
  QCOMPARE(ReadBytes(s.Path("Result.txt")),
           CommandLineReport(s.home, {"eta0=250", "gamma0=1e1", "gammacr=5.0", "n=0.4"}));

  // Reset to defaults brings the defaults back, written as the window writes them.
  s.runner.answer = TypeMeltConstants({}, true);
  s.Action("actionMeltConstants")->trigger();
  QCOMPARE(MeltBoxTexts(s), QStringList({"100.0", "10.0", "10.0", "0.5"}));
  QCOMPARE(s.runner.problems, QStringList());
}

void MenuTest::meltConstantsRefuseWhatBreaksTheirRules_data() {
  QTest::addColumn<QString>("symbol");
  QTest::addColumn<QStringList>("typed");
  QTest::addColumn<QString>("message");
  // The box's own caption, as the main window's label writes it.
  const QString eta0 = QStringLiteral("Standard Viscosity \u03B70 (Pa.s)");
  QTest::newRow("not a number") << "." << QStringList({"abc", "10", "10", "0.5"})
                                << eta0 + ": \"abc\" is not a number (with \".\" as the decimal symbol).";
  QTest::newRow("a comma where it is the symbol")
      << "," << QStringList({"100", "10", "10", "0,5"}) << QString();  // accepted
  QTest::newRow("a point where a comma is the symbol")
      << "," << QStringList({"100.0", "10", "10", "0.5"})
      << eta0 + ": \"100.0\" is not a number (with \",\" as the decimal symbol).";
  // The rules every calculation keeps, in their words: a critical shear
  // rate of zero is the plain power law.
  QTest::newRow("zero critical shear rate") << "." << QStringList({"100", "10", "0", "0.5"}) << QString();
  QTest::newRow("negative critical shear rate")
      << "." << QStringList({"100", "10", "-1", "0.5"}) << "The critical shear rate gammacr = -1 1/s is negative.";
  QTest::newRow("zero viscosity") << "." << QStringList({"0", "10", "10", "0.5"})
                                  << "The standard viscosity eta0 = 0 Pa.s is not positive.";
  QTest::newRow("negative index") << "." << QStringList({"100", "10", "10", "-0.5"})
                                  << "The power-law index n = -0.5 is not positive.";
  QTest::newRow("beyond a double") << "." << QStringList({"1e999", "10", "10", "0.5"})
                                   << eta0 + ": \"1e999\" is not a number (with \".\" as the decimal symbol).";
  QTest::newRow("below a double") << "." << QStringList({"100", "1e-999", "10", "0.5"})
                                  << "The standard shear rate gamma0 = 0 1/s is not positive.";
}

void MenuTest::meltConstantsRefuseWhatBreaksTheirRules() {
  QFETCH(QString, symbol);
  QFETCH(QStringList, typed);
  QFETCH(QString, message);
  WindowSession s(symbol);
  const QStringList before = MeltBoxTexts(s);
  s.runner.answer = TypeMeltConstants(typed);
  s.Action("actionMeltConstants")->trigger();
  QCOMPARE(s.runner.problems, QStringList());
  if (message.isEmpty()) {
    QCOMPARE(Shown(s), QStringList());
    QCOMPARE(MeltBoxTexts(s), typed);
    return;
  }
  QCOMPARE(s.runner.boxes.size(), 1);
  QCOMPARE(s.runner.boxes.front().text, message);
  QCOMPARE(MeltBoxTexts(s), before);
}

void MenuTest::helpShowsTheGuideAndAbout() {
  WindowSession s;
  QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
  QTest::keyClick(s.form.get(), Qt::Key_F1);
  QPointer<QWidget> guide = s.form->findChild<QWidget*>("UserGuide");
  QVERIFY(guide != nullptr && guide->isVisible());
  auto* browser = guide->findChild<veltrano::gui::GuideBrowser*>("guideBrowser");
  // The window's own guide, not the README's build notes.
  const QString text = browser->toPlainText();
  QFile source(QStringLiteral(VELTRANO_SOURCE_DIR "/docs/desktop.md"));
  QVERIFY(source.open(QIODevice::ReadOnly));
  const QString heading = QString::fromUtf8(source.readLine()).remove(QLatin1Char('#')).trimmed();
  QVERIFY2(text.startsWith(heading), qPrintable(text.left(200)));
  QVERIFY(!text.contains("Quick start"));
  // Its pictures fit the window, however narrow, and keep their own size
  // when there is room.
  QVERIFY(browser->WidestPicture() > 0);
  guide->resize(420, 500);
  QTRY_VERIFY(browser->WidestPicture() <= browser->viewport()->width());
  guide->resize(1600, 700);
  QTRY_VERIFY(browser->WidestPicture() > 420);
  QVERIFY(browser->WidestPicture() <= browser->viewport()->width());
  // Esc closes it.
  QVERIFY(QTest::qWaitForWindowActive(guide));
  QTest::keyClick(guide, Qt::Key_Escape);
  QTRY_VERIFY(guide == nullptr || !guide->isVisible());
  QTest::keyClick(s.form.get(), Qt::Key_F1);
  guide = s.form->findChild<QWidget*>("UserGuide");
  QVERIFY(guide != nullptr && guide->isVisible());

  s.Action("actionAbout")->trigger();
  QCOMPARE(s.runner.boxes.size(), 1);
  QCOMPARE(s.runner.boxes.front().title, QStringLiteral("About ") + s.form->Title());
  for (const QString& part : {QStringLiteral("Veltrano " VELTRANO_VERSION), QStringLiteral("Licence: MIT"),
                              QStringLiteral("truncated power-law")}) {
    QVERIFY2(s.runner.boxes.front().text.contains(part), qPrintable(part));
  }
  // Closing the main window closes the guide with it.
  s.form->close();
  QVERIFY(guide == nullptr || !guide->isVisible());
}

void MenuTest::quitClosesTheWindow() {
  WindowSession s;
  QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
  QTest::keyClick(s.form.get(), Qt::Key_Q, Qt::ControlModifier);
  QVERIFY(!s.form->isVisible());
}

QTEST_MAIN(MenuTest)
#include "menu_test.moc"
