// A day's work in the main window, driven as a user drives it: the results
// panel against the run's own report and data, the run history and its
// recall, undo and redo, stale results, data files in either decimal
// symbol, the report viewer, sessions, and closing with work unsaved.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <nlohmann/json.hpp>

#include "gui/folder_browser.h"
#include "gui/profiles_window.h"
#include "gui/results_panel.h"
#include "gui/run_history.h"
#include "gui/text_viewers.h"
#include "gui_test_support.h"
#include "model/calculation_view.h"
#include "report/result_data.h"

using veltrano::Method;
using veltrano::gui::MainWindow;
using veltrano::gui::testing::AtCaption;
using veltrano::gui::testing::Find;
using veltrano::gui::testing::ReadBytes;
using veltrano::gui::testing::WindowSession;
using veltrano::gui::testing::WriteBytes;

namespace {

const char* const kBoxes[12] = {"Edit1", "Edit2", "Edit3", "Edit12", "Edit4",  "Edit5",
                                "Edit6", "Edit7", "Edit8", "Edit9",  "Edit10", "Edit11"};

QStringList BoxTexts(const WindowSession& s) {
  QStringList texts;
  for (const char* name : kBoxes) texts << s.Box(name)->text();
  return texts;
}

// The panel's rows: label -> (shown text, number).
QMap<QString, QPair<QString, QVariant>> PanelRows(const MainWindow& form) {
  const QStandardItemModel& model = form.Results()->Model();
  QMap<QString, QPair<QString, QVariant>> rows;
  for (int row = 0; row < model.rowCount(); ++row) {
    rows[model.item(row, 0)->text()] = {model.item(row, 1)->text(), model.item(row, 1)->data(Qt::UserRole)};
  }
  return rows;
}

double Parsed(QString text, char separator) {
  return text.replace(QLatin1Char(separator), QLatin1Char('.')).toDouble();
}

// The largest number of a column of the report's station table (the rows
// "z rd p dpdz u0 ..."), read from the report's own text.
double ReportColumnMax(const QByteArray& report, int column) {
  double largest = -1e300;
  for (const QByteArray& line : report.split('\n')) {
    if (line.contains('=')) continue;
    const QList<QByteArray> fields = line.simplified().split(' ');
    bool number = false;
    if (fields.size() < 15) continue;
    QString(fields[0]).replace(',', '.').toDouble(&number);
    if (!number) continue;
    largest = std::max(largest, QString::fromLatin1(fields[column]).replace(',', '.').toDouble());
  }
  return largest;
}

// Types a text into a box as a user does: the old text selected and typed over.
void TypeInto(QLineEdit* box, const QString& text) {
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, text);
}

QString ModelText(const QStandardItemModel& model, int row, int column) { return model.item(row, column)->text(); }

}  // namespace

class DailyWorkTest : public QObject {
  Q_OBJECT

 private slots:
  void resultsPanelShowsTheRunInTheLocalesForm_data();
  void resultsPanelShowsTheRunInTheLocalesForm();
  void historyHoldsEveryRunAndRecallsOne();
  void undoAndRedoStepThroughTypingAndCommands();
  void resultsTurnStaleWhenTheInputsNoLongerMatch();
  void dataFilesReadInEitherDecimalSymbol_data();
  void dataFilesReadInEitherDecimalSymbol();
  void aDoubleClickedReportOpensReadOnly();
  void aSavedSessionOpensAgainInAnotherLocale();
  void namesAndSymbolsAreTheSameInEveryWindow();
  void closingDuringARunAsksOnlyAboutUnsavedRuns_data();
  void closingDuringARunAsksOnlyAboutUnsavedRuns();
};

void DailyWorkTest::resultsPanelShowsTheRunInTheLocalesForm_data() {
  QTest::addColumn<QString>("symbol");
  QTest::addColumn<Method>("method");
  QTest::newRow("point, classic") << "." << Method::Classic;
  QTest::newRow("comma, precise") << "," << Method::Precise;
}

void DailyWorkTest::resultsPanelShowsTheRunInTheLocalesForm() {
  QFETCH(QString, symbol);
  QFETCH(Method, method);
  const char separator = symbol.at(0).toLatin1();
  WindowSession s(symbol);
  QCOMPARE(s.form->Results()->Model().rowCount(), 0);
  if (method == Method::Precise) s.Action("actionMethodPrecise")->trigger();
  s.RunThrough("actionRun");
  const auto result = s.form->LastResult(method);
  QVERIFY(result != nullptr);

  const auto rows = PanelRows(*s.form);
  const QString passes = method == Method::Precise ? "Iterations" : "Passes";
  QCOMPARE(QStringList(rows.keys()).size(), 11);
  for (const QString& label :
       {QString("Method"), passes, QString("Melt"), QString("Flow Rate Q"), QString("Coating Thickness \u03B4"),
        QString("Wire Tension T"), QString("Peak Pressure"), QString("Largest Shear Rate"),
        QString("Exit Wall Shear Stress"), QString("Largest Wall Shear Stress"), QString("  at z")}) {
    QVERIFY2(rows.contains(label), qPrintable(label));
  }
  QCOMPARE(rows[passes].first, QString::number(result->passes));
  QCOMPARE(rows["Melt"].first, QString::fromLatin1(veltrano::kInputsMeltName.data()));
  // The numbers are the result's own, shown to six digits in the locale's form.
  const QList<QPair<QString, double>> numbers = {{"Flow Rate Q", result->flowRate},
                                                 {"Coating Thickness \u03B4", result->coatingThickness},
                                                 {"Wire Tension T", result->wireTension}};
  for (const auto& [label, value] : numbers) {
    QCOMPARE(rows[label].second.toDouble(), value);
    const QString shown = rows[label].first;
    QVERIFY2(!shown.contains(separator == ',' ? '.' : ','), qPrintable(shown));
    QVERIFY2(std::fabs(Parsed(shown, separator) - value) <= 5e-6 * std::fabs(value), qPrintable(shown));
  }
  // Against the report's own text: its results lines and the largest
  // pressure of its station table.
  const QByteArray report = ReadBytes(s.Path("Result.txt"));
  const double reportPeak = ReportColumnMax(report, 2);
  QVERIFY2(std::fabs(rows["Peak Pressure"].second.toDouble() - reportPeak) <= 1e-4 * reportPeak,
           qPrintable(QString::number(reportPeak)));
  // The wall shear stress against the station table of the exported document.
  const nlohmann::json document = nlohmann::json::parse(veltrano::ResultJson(*result));
  double largestTau = 0;
  for (const auto& station : document["stations"]) {
    largestTau = std::max(largestTau, std::fabs(station["tau_wall"].get<double>()));
  }
  QCOMPARE(rows["Largest Wall Shear Stress"].second.toDouble(), largestTau);
  QVERIFY(Find<QLabel>(*s.form, "tensionNote")->text().contains("holds the wire back"));
  QVERIFY(Find<QLabel>(*s.form, "resultsHeading")->text().startsWith("Run 1"));

  // A value selected and copied is the text shown.
  QTableView* table = s.form->Results()->Table();
  const QStandardItemModel& model = s.form->Results()->Model();
  int qRow = 0;
  while (model.item(qRow, 0)->text() != "Flow Rate Q") ++qRow;
  table->selectionModel()->select(model.index(qRow, 1), QItemSelectionModel::ClearAndSelect);
  table->setFocus();
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), rows["Flow Rate Q"].first);
  table->selectionModel()->select(model.index(qRow, 0), QItemSelectionModel::Select);
  table->selectionModel()->select(model.index(qRow, 2), QItemSelectionModel::Select);
  QCOMPARE(s.form->Results()->SelectedText(), "Flow Rate Q\t" + rows["Flow Rate Q"].first + "\tcm3/s");

  // A change of the locale rewrites the panel and the history in its form.
  s.decimalSymbol = separator == '.' ? "," : ".";
  QEvent localeChange(QEvent::LocaleChange);
  QCoreApplication::sendEvent(s.form.get(), &localeChange);
  const QString rewritten = PanelRows(*s.form)["Flow Rate Q"].first;
  QCOMPARE(rewritten, QString(rows["Flow Rate Q"].first).replace(QChar(separator), s.decimalSymbol));
  QCOMPARE(ModelText(s.form->History()->Model(), 0, 14), rewritten);
}

void DailyWorkTest::historyHoldsEveryRunAndRecallsOne() {
  WindowSession s;
  s.RunThrough("actionRun");
  s.Box("Edit1")->setText("0.04");
  s.Action("actionMethodPrecise")->trigger();
  s.RunThrough("actionRun");

  const QStandardItemModel& model = s.form->History()->Model();
  QCOMPARE(model.rowCount(), 2);
  QCOMPARE(ModelText(model, 0, 0), "1");
  QCOMPARE(ModelText(model, 0, 1), "Classic");
  QCOMPARE(ModelText(model, 1, 1), "Precise");
  QCOMPARE(ModelText(model, 1, 2), "0.04");
  QCOMPARE(ModelText(model, 1, 9), "100000.0");
  // The input that changed is bold; the others are not.
  QVERIFY(model.item(1, 2)->font().bold());
  QVERIFY(!model.item(1, 3)->font().bold());
  QVERIFY(!model.item(0, 2)->font().bold());
  const auto classic = s.form->LastResult(Method::Classic);
  const auto precise = s.form->LastResult(Method::Precise);
  QCOMPARE(model.item(0, 14)->data(Qt::UserRole).toDouble(), classic->flowRate);
  QCOMPARE(model.item(1, 15)->data(Qt::UserRole).toDouble(), precise->coatingThickness);
  QCOMPARE(model.item(1, 16)->data(Qt::UserRole).toDouble(), precise->wireTension);

  // Run 1 recalled: its texts and its method, one step of Edit > Undo.
  auto* recall = Find<QPushButton>(*s.form, "recallButton");
  auto* compare = Find<QPushButton>(*s.form, "compareButton");
  s.form->History()->SelectRuns({0});
  QVERIFY(recall->isEnabled() && !compare->isEnabled());
  QTest::mouseClick(recall, Qt::LeftButton);
  const QStringList defaults = {"0.05",   "0.3",      "0.15",  "0.15", "1.5",  "0.5",
                                "2000.0", "100000.0", "100.0", "10.0", "10.0", "0.5"};
  QCOMPARE(BoxTexts(s), defaults);
  QCOMPARE(s.form->CalculationMethod(), Method::Classic);
  QVERIFY(s.Action("actionMethodClassic")->isChecked());
  s.Action("actionUndo")->trigger();
  QCOMPARE(s.Box("Edit1")->text(), "0.04");
  QCOMPARE(s.form->CalculationMethod(), Method::Precise);
  s.Action("actionRedo")->trigger();
  QCOMPARE(BoxTexts(s), defaults);

  // Two runs over each other in the profiles window.
  s.form->History()->SelectRuns({0, 1});
  QVERIFY(!recall->isEnabled() && compare->isEnabled());
  QTest::mouseClick(compare, Qt::LeftButton);
  auto* profiles = Find<veltrano::gui::ProfilesWindow>(*s.form, "ProfilesWindow");
  QVERIFY(profiles->isVisible());
  QList<double> drawn;
  for (const auto& result : {profiles->Results().latest, profiles->Results().other}) {
    QVERIFY(result != nullptr);
    drawn << result->flowRate;
  }
  std::sort(drawn.begin(), drawn.end());
  QList<double> runs = {classic->flowRate, precise->flowRate};
  std::sort(runs.begin(), runs.end());
  QCOMPARE(drawn, runs);
  QCOMPARE(s.runner.problems, QStringList());
}

void DailyWorkTest::undoAndRedoStepThroughTypingAndCommands() {
  WindowSession s;
  QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
  QLineEdit* r = s.Box("Edit1");
  QLineEdit* r1 = s.Box("Edit2");
  QVERIFY(!s.Action("actionUndo")->isEnabled());
  // Each box's typing is one step, whatever the number of keys.
  TypeInto(r, "0.07");
  TypeInto(r1, "0.35");
  QCOMPARE(s.Action("actionUndo")->text(), QStringLiteral("&Undo Typing in R1"));
  // Ctrl+Z in a box is the window's undo, not the box's own.
  QTest::keyClick(r1, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(r1->text(), "0.3");
  QCOMPARE(r->text(), "0.07");
  QTest::keyClick(r1, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(r->text(), "0.05");
  QTest::keyClick(r1, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(r->text(), "0.07");
  QCOMPARE(r1->text(), "0.3");

  // The method and the melt constants are steps too.
  s.Action("actionMethodPrecise")->trigger();
  s.runner.answer = [](QDialog& dialog) {
    Find<QLineEdit>(dialog, "eta0Edit")->setText("250");
    QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
  };
  s.Action("actionMeltConstants")->trigger();
  QCOMPARE(s.Box("Edit8")->text(), "250");
  s.Action("actionUndo")->trigger();
  QCOMPARE(s.Box("Edit8")->text(), "100.0");
  QCOMPARE(s.form->CalculationMethod(), Method::Precise);
  s.Action("actionUndo")->trigger();
  QCOMPARE(s.form->CalculationMethod(), Method::Classic);
  QVERIFY(s.Action("actionMethodClassic")->isChecked());
  QCOMPARE(r->text(), "0.07");

  // Nothing is undone while a run reads the boxes.
  bool undoEnabledDuringRun = true;
  AtCaption atPass2(*Find<QLabel>(*s.form, "StaticText1"), "LOOP : 2",
                    [&] { undoEnabledDuringRun = s.Action("actionUndo")->isEnabled(); });
  s.RunThrough("actionRun");
  QVERIFY(atPass2.fired);
  QVERIFY(!undoEnabledDuringRun);
  QVERIFY(s.Action("actionUndo")->isEnabled());
  QCOMPARE(s.runner.problems, QStringList());
}

void DailyWorkTest::resultsTurnStaleWhenTheInputsNoLongerMatch() {
  WindowSession s;
  QSignalSpy stale(s.form.get(), &MainWindow::resultsStaleChanged);
  auto* heading = Find<QLabel>(*s.form, "resultsHeading");
  QVERIFY(!s.form->ResultsStale());
  s.RunThrough("actionRun");
  QVERIFY(!s.form->ResultsStale());

  TypeInto(s.Box("Edit7"), "150000");
  QVERIFY(s.form->ResultsStale());
  QVERIFY(s.form->Results()->IsStale());
  QVERIFY2(heading->text().contains("stale"), qPrintable(heading->text()));
  QCOMPARE(stale.count(), 1);
  QCOMPARE(stale.last().at(0).toBool(), true);
  // The same number written otherwise matches again.
  TypeInto(s.Box("Edit7"), "1e5");
  QVERIFY(!s.form->ResultsStale());
  QVERIFY(!heading->text().contains("stale"));
  QCOMPARE(stale.last().at(0).toBool(), false);
  // So does going back by undo, after another method.
  s.Action("actionMethodPrecise")->trigger();
  QVERIFY(s.form->ResultsStale());
  s.Action("actionUndo")->trigger();
  QVERIFY(!s.form->ResultsStale());

  // An export of stale results says so first; No exports nothing.
  s.Action("actionMethodPrecise")->trigger();
  s.runner.boxAnswers = {"&No"};
  s.Action("actionExportJson")->trigger();
  QCOMPARE(s.runner.boxes.size(), 1);
  QVERIFY(s.runner.boxes.front().text.contains("stale"));
  QCOMPARE(s.runner.fileDialogs, 0);
  // A new run is fresh again.
  s.RunThrough("actionRun");
  QVERIFY(!s.form->ResultsStale());
  QCOMPARE(stale.last().at(0).toBool(), false);
  QCOMPARE(s.runner.problems, QStringList());
}

void DailyWorkTest::dataFilesReadInEitherDecimalSymbol_data() {
  QTest::addColumn<QString>("symbol");
  QTest::addColumn<QByteArray>("pressure");  // line 8 of the file
  QTest::addColumn<QString>("shown");        // what Edit7 then holds
  QTest::addColumn<bool>("warned");
  QTest::newRow("point file, comma locale") << "," << QByteArray("1.2e5") << "1,2e5" << false;
  QTest::newRow("comma file, point locale") << "." << QByteArray("120000,5") << "120000.5" << false;
  QTest::newRow("a German 120.500?") << "," << QByteArray("120.500") << "120,500" << true;
  QTest::newRow("an English 120,500?") << "." << QByteArray("120,500") << "120.500" << true;
  QTest::newRow("the locale's own form") << "," << QByteArray("120,500") << "120,500" << false;
}

void DailyWorkTest::dataFilesReadInEitherDecimalSymbol() {
  QFETCH(QString, symbol);
  QFETCH(QByteArray, pressure);
  QFETCH(QString, shown);
  QFETCH(bool, warned);
  WindowSession s(symbol);
  const QByteArray other = symbol == "," ? "." : ",";
  const QByteArray content = "R = 0" + other + "08\r\nR1 = 0.3\r\nR2 = 0,15\r\nR3 = 0.15\r\nL1 = 1" + other +
                             "5\r\nL2 = 0.5\r\nU = 2000\r\nPin = " + pressure +
                             "\r\neta0 = 1\r\ngamma0 = 1\r\ngamma_cr = 1\r\nn = 1\r\n";
  const QString path = s.Path("case.txt");
  QVERIFY(WriteBytes(path, content));
  s.runner.fileAnswers.emplace_back(path);
  s.Action("actionOpenDataFile")->trigger();

  const QString& s0 = symbol;
  QCOMPARE(BoxTexts(s).mid(0, 8), QStringList({"0" + s0 + "08", "0" + s0 + "3", "0" + s0 + "15", "0" + s0 + "15",
                                               "1" + s0 + "5", "0" + s0 + "5", "2000", shown}));
  QCOMPARE(ReadBytes(path), content);  // the file as it was
  QCOMPARE(s.runner.boxes.size(), warned ? 1 : 0);
  if (warned) {
    const QString text = s.runner.boxes.front().text;
    QVERIFY2(text.contains(QString::fromLatin1(pressure)) && text.contains(shown) && text.contains("120500"),
             qPrintable(text));
  }
  // The boxes run as they stand: no "Invalid input data!".
  s.RunThrough("actionRun");
  QCOMPARE(s.runner.completionTexts.size(), 1);
  QCOMPARE(s.form->LastResult(Method::Classic)->inputs.WireRadius, 0.08);
  // One undo step takes the whole import back.
  s.Action("actionUndo")->trigger();
  QCOMPARE(s.Box("Edit1")->text(), "0" + s0 + "05");
}

void DailyWorkTest::aDoubleClickedReportOpensReadOnly() {
  WindowSession s;
  s.RunThrough("actionRun");
  auto* files = Find<QListWidget>(*s.form, "FileListBox1");
  const QList<QListWidgetItem*> found = files->findItems("Result.txt", Qt::MatchExactly);
  QCOMPARE(found.size(), 1);
  const QPoint centre = files->visualItemRect(found.front()).center();
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, centre);
  QVERIFY(s.form->findChild<veltrano::gui::ReportViewer*>() == nullptr);  // a click only selects
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, centre);

  QPointer<veltrano::gui::ReportViewer> viewer = s.form->findChild<veltrano::gui::ReportViewer*>();
  QVERIFY(viewer != nullptr && viewer->isVisible());
  QVERIFY(viewer->windowTitle().contains("Result.txt"));
  QPlainTextEdit* text = viewer->Text();
  QVERIFY(text->isReadOnly());
  // The report's own text, its Shift-JIS Greek letters as letters.
  const QByteArray report = ReadBytes(s.Path("Result.txt"));
  QCOMPARE(text->toPlainText().count('\n'), report.count('\n'));
  QVERIFY2(text->toPlainText().contains(QStringLiteral("Standard Viscosity \u03B70 (Pa.s)")),
           qPrintable(text->toPlainText().left(600)));
  QVERIFY(text->toPlainText().contains("Coating Thickness (cm)           = 0.04596"));
  const QString before = text->toPlainText();
  QVERIFY(QTest::qWaitForWindowActive(viewer));
  QTest::keyClicks(text, "typed");
  QCOMPARE(text->toPlainText(), before);
  QTest::keyClick(text, Qt::Key_Escape);
  QTRY_VERIFY(viewer == nullptr || !viewer->isVisible());
}

void DailyWorkTest::aSavedSessionOpensAgainInAnotherLocale() {
  QTemporaryDir keep;
  const QString path = keep.filePath("day.json");
  QStringList saved;
  QList<double> flowRates;
  {
    WindowSession s;
    s.RunThrough("actionRun");
    s.Box("Edit1")->setText("0.04");
    s.Action("actionMethodPrecise")->trigger();
    s.RunThrough("actionRun");
    TypeInto(s.Box("Edit7"), "2e5");  // typed after the last run
    s.Box("Edit20")->setText("day.txt");
    // The sweep window's set-up goes with the session.
    s.Action("actionSweep")->trigger();
    auto* sweep = Find<QWidget>(*s.form, "SweepWindow");
    Find<QComboBox>(*sweep, "firstInputCombo")->setCurrentIndex(6);
    Find<QLineEdit>(*sweep, "firstFromEdit")->setText("500");
    Find<QLineEdit>(*sweep, "firstToEdit")->setText("4000.5");
    Find<QCheckBox>(*sweep, "pointsCheck")->setChecked(false);
    Find<QComboBox>(*sweep, "mapQuantityCombo")->setCurrentIndex(2);
    sweep->close();
    QCOMPARE(s.form->windowTitle(), "Untitled* - Veltrano");
    s.runner.fileAnswers.emplace_back(path);
    s.Action("actionSaveSessionAs")->trigger();
    QCOMPARE(s.form->windowTitle(), "day.json - Veltrano");
    QVERIFY(!s.form->HasUnsavedWork());
    QCOMPARE(s.form->RecentSessions().front(), QFileInfo(path).absoluteFilePath());
    // A change after saving marks the title; undoing it clears the mark.
    TypeInto(s.Box("Edit2"), "0.31");
    QCOMPARE(s.form->windowTitle(), "day.json* - Veltrano");
    s.Action("actionUndo")->trigger();
    QCOMPARE(s.form->windowTitle(), "day.json - Veltrano");
    saved = BoxTexts(s);
    for (const auto& run : s.form->History()->Runs()) flowRates << run.result->flowRate;
    QCOMPARE(s.runner.problems, QStringList());
  }

  WindowSession s(",");
  s.runner.fileAnswers.emplace_back(path);
  s.Action("actionOpenSession")->trigger();
  QCOMPARE(s.runner.boxes.size(), 0);
  QCOMPARE(s.form->windowTitle(), "day.json - Veltrano");
  QStringList expected = saved;
  expected.replaceInStrings(".", ",");
  QCOMPARE(BoxTexts(s), expected);
  QCOMPARE(s.form->CalculationMethod(), Method::Precise);
  QList<double> opened;
  for (const auto& run : s.form->History()->Runs()) opened << run.result->flowRate;
  QCOMPARE(opened, flowRates);
  QCOMPARE(ModelText(s.form->History()->Model(), 1, 2), "0,04");
  // The panel shows the last run, stale as it was when saved.
  QCOMPARE(PanelRows(*s.form)["Flow Rate Q"].second.toDouble(), flowRates.back());
  QVERIFY(s.form->ResultsStale());
  QVERIFY(!s.Action("actionUndo")->isEnabled());
  QCOMPARE(s.Box("Edit20")->text(), "day.txt");
  s.Action("actionSweep")->trigger();
  auto* sweep = Find<QWidget>(*s.form, "SweepWindow");
  QCOMPARE(Find<QComboBox>(*sweep, "firstInputCombo")->currentIndex(), 6);
  QCOMPARE(Find<QLineEdit>(*sweep, "firstToEdit")->text(), "4000,5");
  QVERIFY(!Find<QCheckBox>(*sweep, "pointsCheck")->isChecked());
  QCOMPARE(Find<QComboBox>(*sweep, "mapQuantityCombo")->currentIndex(), 2);
  sweep->close();
  // Recalled from the opened history, the run's texts come in this locale's form.
  s.form->RecallRun(0);
  QCOMPARE(s.Box("Edit1")->text(), "0,05");
  QCOMPARE(s.form->CalculationMethod(), Method::Classic);

  // A file that is not a session changes nothing and says why.
  const QString wrong = s.Path("wrong.json");
  QVERIFY(WriteBytes(wrong, "{\"format\": \"something\"}"));
  s.runner.boxAnswers = {"&Discard"};  // the recall is a change to the opened session
  s.runner.fileAnswers.emplace_back(wrong);
  s.Action("actionOpenSession")->trigger();
  QCOMPARE(s.runner.boxes.size(), 2);
  QVERIFY2(s.runner.boxes.back().text.contains("Not a Veltrano session"), qPrintable(s.runner.boxes.back().text));
  QCOMPARE(s.Box("Edit1")->text(), "0,05");
  QCOMPARE(s.form->History()->Runs().size(), std::size_t(2));

  // File > Recent sessions opens it again (the recall is no change to keep).
  s.runner.boxAnswers = {"&Discard"};
  auto* recent = Find<QAction>(*s.form, "actionRecentSession1");
  QVERIFY(recent->text().endsWith("day.json"));
  recent->trigger();
  QCOMPARE(s.Box("Edit1")->text(), "0,04");
  QCOMPARE(s.form->windowTitle(), "day.json - Veltrano");
  QCOMPARE(s.runner.problems, QStringList());
}

// Every text a window shows a person: labels, buttons, group boxes, the
// items of its lists and the headings of its tables.
QStringList ShownTexts(const QWidget& window) {
  QStringList texts;
  for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text() << label->toolTip();
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) texts << button->text();
  for (const QGroupBox* box : window.findChildren<QGroupBox*>()) texts << box->title();
  for (const QComboBox* combo : window.findChildren<QComboBox*>()) {
    for (int k = 0; k < combo->count(); ++k) texts << combo->itemText(k);
  }
  for (const QTableView* table : window.findChildren<QTableView*>()) {
    for (int k = 0; k < table->model()->columnCount(); ++k)
      texts << table->model()->headerData(k, Qt::Horizontal).toString();
  }
  return texts;
}

void DailyWorkTest::namesAndSymbolsAreTheSameInEveryWindow() {
  WindowSession s;
  s.RunThrough("actionRun");
  // The main window's labels of the melt constants are the names every
  // other window uses.
  const char* const labels[4] = {"Label9", "Label10", "Label11", "Label12"};
  const QStringList symbols = {QStringLiteral("\u03B70"), QStringLiteral("\u03B3\u03070"),
                               QStringLiteral("\u03B3\u0307cr"), QStringLiteral("n")};
  QStringList captions;
  for (int k = 0; k < 4; ++k) {
    captions << Find<QLabel>(*s.form, labels[k])->text();
    QVERIFY2(captions.back().contains(" " + symbols[k] + " ("), qPrintable(captions.back()));
  }
  QStringList everyText = ShownTexts(*s.form);

  // Calculate > Melt constants: the same captions beside its boxes.
  const char* const edits[4] = {"eta0Edit", "gamma0Edit", "gammaCrEdit", "powerIndexEdit"};
  s.runner.answer = [&](QDialog& dialog) {
    auto* form = dialog.findChild<QFormLayout*>();
    for (int k = 0; k < 4; ++k) {
      auto* label = qobject_cast<QLabel*>(form->labelForField(Find<QLineEdit>(dialog, edits[k])));
      QCOMPARE(label->text(), captions[k]);
    }
    everyText << ShownTexts(dialog);
    QTest::mouseClick(Find<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  };
  s.Action("actionMeltConstants")->trigger();
  // Calculate > Melt with the window's own law: its parameters by the same symbols.
  const char* const parameters[4] = {"parameters_eta0Edit", "parameters_gamma0Edit", "parameters_gammacrEdit",
                                     "parameters_nEdit"};
  s.runner.answer = [&](QDialog& dialog) {
    for (int k = 0; k < 4; ++k) {
      QLineEdit* box = Find<QLineEdit>(dialog, parameters[k]);
      QFormLayout* form = nullptr;
      for (auto* candidate : dialog.findChildren<QFormLayout*>()) {
        if (candidate->indexOf(box) >= 0) form = candidate;
      }
      QVERIFY2(form != nullptr, parameters[k]);
      const QString label = qobject_cast<QLabel*>(form->labelForField(box))->text();
      QVERIFY2(label.startsWith(symbols[k] + " (") || label == symbols[k], qPrintable(label));
    }
    everyText << ShownTexts(dialog);
    QTest::mouseClick(Find<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  };
  s.Action("actionMelt")->trigger();
  // The sweep's inputs: every die input as the main window labels it.
  s.Action("actionSweep")->trigger();
  auto* sweep = Find<QWidget>(*s.form, "SweepWindow");
  auto* inputs = Find<QComboBox>(*sweep, "firstInputCombo");
  for (int k = 0; k < 4; ++k) QCOMPARE(inputs->itemText(inputs->findData(8 + k)), captions[k]);
  QCOMPARE(inputs->itemText(inputs->findData(6)), Find<QLabel>(*s.form, "Label6")->text());
  everyText << ShownTexts(*sweep);
  sweep->close();
  // The history heads its columns with the symbols.
  const QStandardItemModel& history = s.form->History()->Model();
  for (int k = 0; k < 4; ++k) {
    QCOMPARE(history.headerData(2 + 8 + k, Qt::Horizontal).toString().section('\n', 0, 0), symbols[k]);
  }
  // Nowhere the description's names, nor a rate without its dot.
  static const QRegularExpression wrong(QStringLiteral("\\beta0|\\bgamma|\u03B3(?!\u0307)|degC"));
  for (const QString& text : everyText) {
    if (text.contains(QLatin1String("eta0:")) || text.contains(QLatin1String("gamma0:")) ||
        text.contains(QLatin1String("gammacr:")))
      continue;  // a melt dialog box's tooltip names the description's field
    QVERIFY2(!wrong.match(text).hasMatch(), qPrintable(text));
  }
  QCOMPARE(s.runner.problems, QStringList());
}

void DailyWorkTest::closingDuringARunAsksOnlyAboutUnsavedRuns_data() {
  QTest::addColumn<QString>("answer");
  QTest::addColumn<bool>("closes");
  QTest::newRow("discard") << "&Discard" << true;
  QTest::newRow("cancel") << "&Cancel" << false;
  QTest::newRow("save") << "&Save" << true;
}

void DailyWorkTest::closingDuringARunAsksOnlyAboutUnsavedRuns() {
  QFETCH(QString, answer);
  QFETCH(bool, closes);
  WindowSession s;
  QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
  s.RunThrough("actionRun");  // one run that no file holds
  QVERIFY(s.form->HasUnsavedWork());

  // Alt+C at the second pass of the next run: the run ends at once, then
  // the question.
  s.runner.boxAnswers = {answer};
  s.runner.fileAnswers.emplace_back(s.Path("kept.json"));
  TypeInto(s.Box("Edit6"), "10000");  // seven passes
  bool calculatingAtQuestion = true;
  s.runner.whileShown = [&](QDialog&) { calculatingAtQuestion = s.form->IsCalculating(); };
  AtCaption atPass2(*Find<QLabel>(*s.form, "StaticText1"), "LOOP : 2",
                    [&] { QTest::keyClick(s.form.get(), Qt::Key_C, Qt::AltModifier); });
  s.RunThrough("actionRun");

  QVERIFY(atPass2.fired);
  QVERIFY(!s.form->IsCalculating());
  QVERIFY(!calculatingAtQuestion);
  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.completionTexts.size(), 1);  // the first run's only
  QCOMPARE(s.runner.boxes.size(), 1);
  QVERIFY(s.runner.boxes.front().text.contains("1 run"));
  QCOMPARE(s.form->isVisible(), !closes);
  QCOMPARE(s.form->History()->Runs().size(), std::size_t(1));
  // The cut run's report keeps only its input section, as after any cancel.
  const QByteArray report = ReadBytes(s.Path("Result.txt"));
  QVERIFY(report.contains("10000.00") && !report.contains("Flow Rate"));
  if (answer == "&Save") {
    const veltrano::Session kept = veltrano::ReadSessionFile(s.Path("kept.json").toStdString());
    QCOMPARE(kept.runs.size(), std::size_t(1));
  } else {
    QCOMPARE(s.runner.fileDialogs, 0);
  }
}

QTEST_MAIN(DailyWorkTest)
#include "daily_work_test.moc"
