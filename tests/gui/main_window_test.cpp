// The desktop program driven as a user drives it: keys and clicks on the real
// window, every box and dialog answered by the scripted runner.

#include "gui/main_window.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <sstream>

#include "cli/command_line.h"
#include "form_controls.h"
#include "gui/bevel_panel.h"
#include "gui/completion_dialog.h"
#include "gui/folder_browser.h"
#include "gui/modal_runner.h"
#include "gui/window_type.h"
#include "gui_test_support.h"
#include "scripted_modal_runner.h"

using veltrano::gui::CompletionDialog;
using veltrano::gui::MainWindow;
using veltrano::gui::testing::AtCaption;
using veltrano::gui::testing::Find;
using veltrano::gui::testing::FormControls;
using veltrano::gui::testing::ScriptedModalRunner;
using veltrano::gui::testing::ShownBox;
using veltrano::gui::testing::WriteBytes;
using FinishAnswer = ScriptedModalRunner::FinishAnswer;
using FormAction = std::function<void(MainWindow&)>;
Q_DECLARE_METATYPE(FormAction)

namespace {

const QString kFixtures = QStringLiteral(VELTRANO_SOURCE_DIR "/tests/fixtures/reports/");

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing: " + path.toUtf8() + ">";
  return file.readAll();
}

QStringList Entries(const QListWidget& list) {
  QStringList texts;
  for (int row = 0; row < list.count(); ++row) texts << list.item(row)->text();
  return texts;
}

QString Canonical(const QString& path) { return QDir(path).canonicalPath(); }

// What the eight editable boxes and the four fixed ones hold, in reading order.
QStringList BoxTexts(const MainWindow& form) {
  const FormControls c(form);
  QStringList texts;
  for (QLineEdit* box : {c.Edit1, c.Edit2, c.Edit3, c.Edit12, c.Edit4, c.Edit5, c.Edit6, c.Edit7, c.Edit8, c.Edit9,
                         c.Edit10, c.Edit11}) {
    texts << box->text();
  }
  return texts;
}

const QStringList kDefaultTexts = {"0.05",   "0.3",      "0.15",  "0.15", "1.5",  "0.5",
                                   "2000.0", "100000.0", "100.0", "10.0", "10.0", "0.5"};

// The report as a failed calculation leaves it: the input section alone.
QByteArray InputSection(const QByteArray& report) {
  return report.left(report.indexOf("\r\n", report.indexOf("Power Law Index")) + 2);
}

// The controls that take input or start a command, and whether each does.
QMap<QString, bool> Enabled(const MainWindow& form) {
  QMap<QString, bool> enabled;
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit12", "Edit4", "Edit5", "Edit6", "Edit7", "Edit20", "BitBtn1",
                           "InputData", "DriveComboBox1", "DirectoryListBox1", "FileListBox1", "BitBtn2"}) {
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(name));
    enabled[QString::fromLatin1(name)] = widget != nullptr && widget->isEnabled();
  }
  return enabled;
}

// The controls of the form: every named widget under the client area, but
// the parts that Qt's own widgets are made of.
QList<QWidget*> NamedControls(const QWidget& client) {
  QList<QWidget*> controls;
  for (QWidget* widget : client.findChildren<QWidget*>()) {
    if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (widget->isHidden() && widget->objectName() != QLatin1String("CancelButton")) continue;
    controls << widget;
  }
  return controls;
}

QRect InClient(const QWidget& client, const QWidget& control) {
  return QRect(control.mapTo(&client, QPoint(0, 0)), control.size());
}

ShownBox Message(const QString& text) {
  return {veltrano::gui::ApplicationTitle(QCoreApplication::applicationFilePath()), text, QMessageBox::NoIcon, {"OK"}};
}

}  // namespace

namespace veltrano::gui::testing {
// For QCOMPARE's failure output.
char* toString(const ShownBox& box) {
  return QTest::toString(QStringLiteral("[%1] \"%2\" icon %3 buttons %4")
                             .arg(box.title, box.text)
                             .arg(int(box.icon))
                             .arg(box.buttons.join(QLatin1Char(','))));
}
bool operator==(const ShownBox& a, const ShownBox& b) {
  return a.title == b.title && a.text == b.text && a.icon == b.icon && a.buttons == b.buttons;
}
}  // namespace veltrano::gui::testing

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // A fresh window started in a fresh empty folder, as the program starts.
  struct Session {
    QTemporaryDir folder;
    QString home = Canonical(folder.path());
    ScriptedModalRunner runner;
    QString decimalSymbol = QStringLiteral(".");
    std::unique_ptr<MainWindow> form;

    Session() {
      QStandardPaths::setTestModeEnabled(true);
      QDir::setCurrent(home);
      form = std::make_unique<MainWindow>(runner, [this] { return decimalSymbol; });
      form->show();
    }
    QString Path(const QString& name) const { return home + QLatin1Char('/') + name; }
  };

  static void DoubleClickEntry(QListWidget& list, const QString& text) {
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text + " not listed"));
    const QPoint centre = list.visualItemRect(found.front()).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, centre);
  }

 private slots:
  void init() { previousFolder_ = QDir::currentPath(); }
  void cleanup() { QDir::setCurrent(previousFolder_); }

  void controlsHaveTheirNamesCaptionsAndLooks();
  void controlsLieInTheirPlacesWithoutOverlapping();
  void controlsKeepTheirPlacesWhenTheWindowIsResized();
  void completionDialogIsAFixedBoxWithOkOnly();
  void tabVisitsTheNineBoxesInOrderFromEdit1ThenThePanels();
  void enterInEdit1RunsTheDefaultCaseAndListsTheReportAfterTheDialog();
  void eachRunShowsItsOwnPassCount_data();
  void eachRunShowsItsOwnPassCount();
  void passCounterAndBarAreDrawnDuringTheRunWhichTakesNoInput();
  void runGoesOnBehindTheWindowWithInputsAndCommandsLocked();
  void cancelledRunKeepsTheInputSectionAndShowsNothing_data();
  void cancelledRunKeepsTheInputSectionAndShowsNothing();
  void reportIsByteIdenticalToTheCommandLines();
  void invalidInputShowsTheMessageAndLeavesNoReport();
  void invalidInputPutsTheFocusInTheFirstWrongBox_data();
  void invalidInputPutsTheFocusInTheFirstWrongBox();
  void reportInAMissingFolderCannotOpen();
  void arithmeticFaultShowsTheErrorReportAndTheWindowWorksOn();
  void localeChangeSwitchesTheDecimalSeparator();
  void defaultsAreWrittenWithTheLocalesSymbolAndRun_data();
  void defaultsAreWrittenWithTheLocalesSymbolAndRun();
  void browserListsThePathSubfoldersAndVisibleFiles();
  void doubleClickOnAFolderMovesTheNextReportThere();
  void importFillsTheEightEditableBoxes_data();
  void importFillsTheEightEditableBoxes();
  void rejectedImportChangesNoBox_data();
  void rejectedImportChangesNoBox();
  void applicationTitleComesFromTheProgramFile_data();
  void applicationTitleComesFromTheProgramFile();

 private:
  QString previousFolder_;
};

// Every control by its object name, under its parent, with its caption.
void MainWindowTest::controlsHaveTheirNamesCaptionsAndLooks() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QCOMPARE(form.objectName(), QStringLiteral("Form1"));
  QCOMPARE(form.windowTitle(), QStringLiteral("Veltrano"));

  struct Control {
    const char* name;
    const char* parent;
    QString text;
  };
  const QList<Control> controls = {
      {"Panel2", "Form1", {}},
      {"StaticText1", "Panel2", "LOOP : 1"},
      {"ProgressBar1", "Panel2", {}},
      {"GroupBox1", "Form1", "Input Data"},
      {"Label1", "GroupBox1", "Wire Radius R (cm)"},
      {"Label2", "GroupBox1", "Die Radius R1 (cm)"},
      {"Label3", "GroupBox1", "Die Radius R2 (cm)"},
      {"Label8", "GroupBox1", "Die Radius R3 (cm)"},
      {"Label4", "GroupBox1", "Die Length L1 (cm)"},
      {"Label5", "GroupBox1", "Die Length L2 (cm)"},
      {"Label6", "GroupBox1", "Wire Speed U (cm/s)"},
      {"Label7", "GroupBox1", "Inlet Pressure Pin (Pa)"},
      {"Edit1", "GroupBox1", "0.05"},
      {"Edit2", "GroupBox1", "0.3"},
      {"Edit3", "GroupBox1", "0.15"},
      {"Edit12", "GroupBox1", "0.15"},
      {"Edit4", "GroupBox1", "1.5"},
      {"Edit5", "GroupBox1", "0.5"},
      {"Edit6", "GroupBox1", "2000.0"},
      {"Edit7", "GroupBox1", "100000.0"},
      {"GroupBox3", "GroupBox1", "Truncated  Power-Law Model"},
      // The rates with their dot, as every window writes them.
      {"Label9", "GroupBox3", QStringLiteral("Standard Viscosity \u03B70 (Pa.s)")},
      {"Label10", "GroupBox3", QStringLiteral("Standard Shear Rate \u03B3\u03070 (1/s)")},
      {"Label11", "GroupBox3", QStringLiteral("Critical Shear Rate \u03B3\u0307cr (1/s)")},
      {"Label12", "GroupBox3", "Power Law Index n (-)"},
      {"Edit8", "GroupBox3", "100.0"},
      {"Edit9", "GroupBox3", "10.0"},
      {"Edit10", "GroupBox3", "10.0"},
      {"Edit11", "GroupBox3", "0.5"},
      {"BitBtn1", "Form1", "OK"},
      {"BitBtn2", "Form1", "Close(&C)"},
      {"Panel1", "Form1", {}},
      {"Image1", "Panel1", {}},
      {"InputData", "Form1", "Input Data File"},
      {"GroupBox2", "Form1", "Save File Name"},
      {"Edit20", "GroupBox2", "Result.txt"},
      {"DriveComboBox1", "Form1", "/"},
      {"DirectoryListBox1", "Form1", {}},
      {"FileListBox1", "Form1", {}},
  };
  for (const Control& c : controls) {
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(c.name));
    QVERIFY2(widget != nullptr, c.name);
    QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
    QString text;
    if (auto* label = qobject_cast<QLabel*>(widget)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text();
    if (auto* button = qobject_cast<QPushButton*>(widget)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) text = group->title();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) text = combo->currentText();
    QCOMPARE(text, c.text);
  }

  // The fixed fluid constants, the default button, the progress bar's range.
  for (QLineEdit* box : {c.Edit8, c.Edit9, c.Edit10, c.Edit11}) QVERIFY(!box->isEnabled());
  QVERIFY(c.BitBtn1->isDefault());
  QCOMPARE(c.ProgressBar1->minimum(), 0);
  QCOMPARE(c.ProgressBar1->maximum(), 100);
  QCOMPARE(c.ProgressBar1->value(), 0);
  QCOMPARE(c.OpenDialog1->objectName(), QStringLiteral("OpenDialog1"));
  QCOMPARE(c.DirectoryListBox1->sizeHintForRow(0), 16);

  // Colours and fonts that the form sets.
  const QColor maroon(0x80, 0, 0), blue(0, 0, 0xFF), black(0, 0, 0);
  QCOMPARE(c.GroupBox1->palette().color(QPalette::WindowText), maroon);
  QCOMPARE(c.GroupBox1->font().pixelSize(), 12);
  QCOMPARE(c.GroupBox2->palette().color(QPalette::WindowText), maroon);
  QCOMPARE(c.GroupBox3->palette().color(QPalette::WindowText), maroon);
  QCOMPARE(c.InputData->palette().color(QPalette::ButtonText), maroon);
  QCOMPARE(c.Label1->palette().color(QPalette::WindowText), blue);
  QCOMPARE(c.Label1->font().pixelSize(), 12);
  QCOMPARE(c.Label12->palette().color(QPalette::WindowText), blue);
  QCOMPARE(c.Edit20->palette().color(QPalette::Text), black);
  QCOMPARE(c.Edit20->font().pixelSize(), 11);
  QCOMPARE(c.BitBtn1->font().pixelSize(), 13);
  QCOMPARE(form.font().pixelSize(), 11);
}

// The form's composition as relations between its controls, which hold
// however the numbers in main_form.ui are tuned: every control inside its
// parent, no two overlapping, each label on its box's line, the rows in
// reading order, the browser under the picture.
void MainWindowTest::controlsLieInTheirPlacesWithoutOverlapping() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QWidget* client = form.centralWidget();
  const QList<QWidget*> controls = NamedControls(*client);
  QVERIFY(controls.size() >= 38);

  for (QWidget* control : controls) {
    const QRect inParent = control->geometry();
    QVERIFY2(QRect(QPoint(0, 0), control->parentWidget()->size()).contains(inParent),
             qPrintable(control->objectName() + " runs out of " + control->parentWidget()->objectName()));
    QVERIFY2(!control->size().isEmpty(), qPrintable(control->objectName()));
  }
  // Siblings never cover each other (the Cancel button only shows during a
  // run, in the panel's free corner: it too).
  for (QWidget* a : controls) {
    for (QWidget* b : controls) {
      if (a >= b || a->parentWidget() != b->parentWidget()) continue;
      QVERIFY2(!a->geometry().intersects(b->geometry()), qPrintable(a->objectName() + " overlaps " + b->objectName()));
    }
  }

  // Each label on its box's line, left of it and ending before it; the rows
  // top to bottom in reading order; the boxes of a group in one column of
  // one size.
  const QList<QPair<QLabel*, QLineEdit*>> rows = {
      {c.Label1, c.Edit1},
      {Find<QLabel>(form, "Label2"), c.Edit2},
      {Find<QLabel>(form, "Label3"), c.Edit3},
      {Find<QLabel>(form, "Label8"), c.Edit12},
      {Find<QLabel>(form, "Label4"), c.Edit4},
      {Find<QLabel>(form, "Label5"), c.Edit5},
      {Find<QLabel>(form, "Label6"), c.Edit6},
      {Find<QLabel>(form, "Label7"), c.Edit7},
      {Find<QLabel>(form, "Label9"), c.Edit8},
      {Find<QLabel>(form, "Label10"), c.Edit9},
      {Find<QLabel>(form, "Label11"), c.Edit10},
      {c.Label12, c.Edit11},
  };
  for (int k = 0; k < rows.size(); ++k) {
    const auto [label, box] = rows[k];
    QCOMPARE(label->parentWidget(), box->parentWidget());
    QCOMPARE(label->y(), box->y());
    QVERIFY2(label->geometry().right() < box->x(), qPrintable(label->objectName() + " runs into its box"));
    if (k == 0) continue;
    const auto [aboveLabel, aboveBox] = rows[k - 1];
    if (aboveBox->parentWidget() == box->parentWidget()) {
      QCOMPARE(box->x(), aboveBox->x());
      QCOMPARE(box->size(), aboveBox->size());
      QCOMPARE(label->x(), aboveLabel->x());
      QVERIFY(box->y() >= aboveBox->geometry().bottom());
    } else {
      // The melt constants' group comes under the last process input.
      QVERIFY(InClient(*client, *box->parentWidget()).top() > InClient(*client, *aboveBox).bottom());
    }
  }

  // The parts of the form: the counter above the inputs, OK and Close side
  // by side under them, the picture right of them, the import and the
  // report's name under the picture, the folder list under the import, the
  // file list beside it.
  auto at = [&](const char* name) { return InClient(*client, *Find<QWidget>(form, name)); };
  QVERIFY(at("Panel2").bottom() < at("GroupBox1").top());
  QVERIFY(at("GroupBox1").bottom() < at("BitBtn1").top());
  QCOMPARE(at("BitBtn1").top(), at("BitBtn2").top());
  QVERIFY(at("BitBtn1").right() < at("BitBtn2").left());
  QVERIFY(at("GroupBox1").right() < at("Panel1").left());
  QVERIFY(at("Panel1").bottom() < at("InputData").top());
  QVERIFY(at("InputData").right() < at("GroupBox2").left());
  QVERIFY(at("InputData").bottom() < at("DriveComboBox1").top());
  QVERIFY(at("DriveComboBox1").bottom() < at("DirectoryListBox1").top());
  QVERIFY(at("DirectoryListBox1").right() < at("FileListBox1").left());
  QVERIFY(at("GroupBox2").bottom() < at("FileListBox1").top());
  // The picture fills its bevelled panel but for the bevel.
  QVERIFY(at("Panel1").contains(at("Image1")));
  QVERIFY(at("Image1").width() >= at("Panel1").width() - 4);
  // Everything within the client area, which holds nothing else.
  QVERIFY(QRect(QPoint(0, 0), client->size()).contains(client->childrenRect()));
}

// The window grows for the panels; the client area and every control in it
// stay where they were.
void MainWindowTest::controlsKeepTheirPlacesWhenTheWindowIsResized() {
  Session s;
  MainWindow& form = *s.form;
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QWidget* client = form.centralWidget();
  auto places = [&] {
    QMap<QString, QRect> rects;
    for (QWidget* control : NamedControls(*client)) rects[control->objectName()] = InClient(*client, *control);
    rects[QStringLiteral("client")] = QRect(client->pos(), client->size());
    return rects;
  };
  const QMap<QString, QRect> before = places();
  auto* results = Find<QWidget>(form, "resultsDock");
  auto* history = Find<QWidget>(form, "historyDock");
  QVERIFY(results->isVisible() && history->isVisible());
  // Beside and under the controls, not over them.
  QVERIFY(results->geometry().left() >= client->geometry().right());
  QVERIFY(history->geometry().top() >= client->geometry().bottom());
  const int resultsWidth = results->width(), historyHeight = history->height();

  form.resize(form.width() + 200, form.height() + 120);
  QTRY_VERIFY(results->width() > resultsWidth);
  QTRY_VERIFY(history->height() > historyHeight);
  QCOMPARE(places(), before);
  form.resize(form.minimumSizeHint());
  QCoreApplication::processEvents();
  QCOMPARE(places(), before);
}

// The completion dialog: a fixed caption, a title bar without minimise or
// maximise, its line inside its panel, OK in the middle at the bottom.
void MainWindowTest::completionDialogIsAFixedBoxWithOkOnly() {
  Session s;
  const FormControls c(*s.form);
  CompletionDialog& finish = *c.FinishForm;
  QVERIFY(!finish.isVisible());
  QCOMPARE(finish.windowTitle(), QStringLiteral("Finsh"));
  const Qt::WindowFlags flags = finish.windowFlags();
  QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
  QVERIFY(flags.testFlag(Qt::WindowTitleHint));
  QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QCOMPARE(finish.minimumSize(), finish.maximumSize());
  // Openbox keeps those buttons on a dialog whatever the flags say; the
  // dialog then calls itself a toolbar too (looked at under Xvfb). Without
  // an X server there is no window manager to ask.
  QVERIFY(veltrano::gui::KeepsDialogButtons("Openbox"));
  QVERIFY(!veltrano::gui::KeepsDialogButtons("KWin") && !veltrano::gui::KeepsDialogButtons(""));
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    QCOMPARE(veltrano::gui::RunningWindowManager(), std::string_view());
  }

  auto* caption = Find<QLabel>(finish, "Label1");
  auto* captionPanel = Find<QWidget>(finish, "Panel1");
  auto* ok = Find<QPushButton>(finish, "BitBtn1");
  QCOMPARE(caption->text(), QStringLiteral("Calculation is successfully finished !"));
  QVERIFY2(caption->geometry().right() < captionPanel->width(), "the caption is cut off");
  QCOMPARE(caption->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF));
  QCOMPARE(Find<QLabel>(finish, "Label6")->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
  QVERIFY(ok->isDefault());
  QCOMPARE(ok->text(), QStringLiteral("OK"));
  QVERIFY(ok->y() > Find<QWidget>(finish, "Panel2")->geometry().bottom());
  for (QWidget* part : {captionPanel, Find<QWidget>(finish, "Panel2"), static_cast<QWidget*>(ok)}) {
    QVERIFY(QRect(QPoint(0, 0), finish.size()).contains(part->geometry()));
  }

  // Its line shows the pass count of the run, fully.
  QTest::keyClick(c.Edit1, Qt::Key_Return);
  s.form->WaitForCalculation();
  QCOMPARE(s.runner.completionTexts, QStringList({"[ Converged at LOOP 5 ]"}));
  auto* line = Find<QLabel>(finish, "Label6");
  QVERIFY(line->geometry().right() < Find<QWidget>(finish, "Panel2")->width());
}

void MainWindowTest::tabVisitsTheNineBoxesInOrderFromEdit1ThenThePanels() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCOMPARE(QApplication::focusWidget(), c.Edit1);
  QStringList visited;
  for (int i = 0; i < 11; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  // The form's boxes, then the panels beside them, then round again.
  QCOMPARE(visited, QStringList({"Edit2", "Edit3", "Edit12", "Edit4", "Edit5", "Edit6", "Edit7", "Edit20",
                                 "resultsTable", "historyTable", "Edit1"}));
}

void MainWindowTest::enterInEdit1RunsTheDefaultCaseAndListsTheReportAfterTheDialog() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QCOMPARE(form.focusWidget(), c.Edit1);
  QCOMPARE(Canonical(c.DirectoryListBox1->Directory()), s.home);

  QStringList listedWhileDialogOpen;
  bool reportWrittenBeforeDialog = false;
  s.runner.whileShown = [&](QDialog&) {
    listedWhileDialogOpen = Entries(*c.FileListBox1);
    reportWrittenBeforeDialog = QFile::exists(s.Path("Result.txt"));
  };
  QTest::keyClick(c.Edit1, Qt::Key_Return);
  form.WaitForCalculation();

  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.boxes.size(), 0);
  QCOMPARE(s.runner.completionTexts, QStringList({"[ Converged at LOOP 5 ]"}));
  QVERIFY(reportWrittenBeforeDialog);
  QVERIFY(!listedWhileDialogOpen.contains("Result.txt"));
  QCOMPARE(Entries(*c.FileListBox1), QStringList({"Result.txt"}));
  QCOMPARE(ReadBytes(s.Path("Result.txt")), ReadBytes(kFixtures + "default.txt"));
  QCOMPARE(c.StaticText1->text(), QStringLiteral("LOOP : 5"));
  QVERIFY(!c.FinishForm->isVisible());
}

void MainWindowTest::eachRunShowsItsOwnPassCount_data() {
  QTest::addColumn<FinishAnswer>("answer");
  QTest::newRow("OK button") << FinishAnswer::OkButton;
  QTest::newRow("Enter") << FinishAnswer::EnterKey;
  QTest::newRow("close box") << FinishAnswer::CloseBox;
}

void MainWindowTest::eachRunShowsItsOwnPassCount() {
  QFETCH(FinishAnswer, answer);
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  s.runner.finishAnswer = answer;
  QStringList listedAfterFirst;

  QTest::mouseClick(c.BitBtn1, Qt::LeftButton);
  form.WaitForCalculation();
  listedAfterFirst = Entries(*c.FileListBox1);
  // A faster wire takes more passes; its report replaces the first one.
  c.Edit6->setText("10000");
  QTest::mouseClick(c.BitBtn1, Qt::LeftButton);
  form.WaitForCalculation();

  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.completionTexts, QStringList({"[ Converged at LOOP 5 ]", "[ Converged at LOOP 7 ]"}));
  QCOMPARE(listedAfterFirst, QStringList({"Result.txt"}));
  QCOMPARE(ReadBytes(s.Path("Result.txt")), ReadBytes(kFixtures + "fast_wire.txt"));
  QVERIFY(!c.FinishForm->isVisible());
}

void MainWindowTest::passCounterAndBarAreDrawnDuringTheRunWhichTakesNoInput() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  // Record what the counter and the bar show each time they are painted.
  struct PaintLog : QObject {
    const FormControls* c;
    QStringList captions;
    QList<int> positions;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        if (watched == c->StaticText1) captions << c->StaticText1->text();
        if (watched == c->ProgressBar1) positions << c->ProgressBar1->value();
      }
      return false;
    }
  } log;
  log.c = &c;
  c.StaticText1->installEventFilter(&log);
  c.ProgressBar1->installEventFilter(&log);

  // A key already waiting in the queue must not reach a box during the run.
  QCoreApplication::postEvent(c.Edit2, new QKeyEvent(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9"));
  QString edit2WhenDone;
  s.runner.whileShown = [&](QDialog&) { edit2WhenDone = c.Edit2->text(); };
  QTest::keyClick(c.Edit1, Qt::Key_Return);
  form.WaitForCalculation();

  QCOMPARE(s.runner.completionTexts, QStringList({"[ Converged at LOOP 5 ]"}));
  QCOMPARE(edit2WhenDone, QStringLiteral("0.3"));
  for (const char* caption : {"LOOP : 1", "LOOP : 2", "LOOP : 3", "LOOP : 4", "LOOP : 5"}) {
    QVERIFY2(log.captions.contains(caption), caption);
  }
  QVERIFY(log.positions.contains(0));
  QVERIFY(log.positions.contains(50));
  QVERIFY(log.positions.contains(100));
}

void MainWindowTest::runGoesOnBehindTheWindowWithInputsAndCommandsLocked() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
  auto* cancel = form.findChild<QPushButton*>(QStringLiteral("CancelButton"));
  QVERIFY(cancel != nullptr);
  QCOMPARE(cancel->parentWidget(), c.Panel2);
  QVERIFY(!cancel->isVisible());
  QMap<QString, bool> allEnabled = Enabled(form);
  QVERIFY(!allEnabled.values().contains(false));
  QMap<QString, bool> locked;
  for (auto it = allEnabled.cbegin(); it != allEnabled.cend(); ++it) locked[it.key()] = it.key() == "BitBtn2";

  // While the run goes on, typing, Enter, OK and the import do nothing.
  bool cancelShown = false;
  QMap<QString, bool> enabledDuringRun;
  AtCaption atPass2(*c.StaticText1, QStringLiteral("LOOP : 2"), [&] {
    cancelShown = cancel->isVisible();
    enabledDuringRun = Enabled(form);
    QTest::keyClick(form.windowHandle(), Qt::Key_7);
    QTest::keyClick(form.windowHandle(), Qt::Key_Return);
    QTest::mouseClick(c.BitBtn1, Qt::LeftButton);
    QTest::mouseClick(c.InputData, Qt::LeftButton);
  });
  form.RunCalculation();
  QVERIFY(form.IsCalculating());
  QCOMPARE(s.runner.completionTexts, QStringList());
  form.WaitForCalculation();

  QVERIFY(atPass2.fired);
  QVERIFY(cancelShown);
  QCOMPARE(enabledDuringRun, locked);
  QVERIFY(!form.IsCalculating());
  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.completionTexts, QStringList({"[ Converged at LOOP 5 ]"}));
  QCOMPARE(s.runner.fileDialogs, 0);
  QCOMPARE(BoxTexts(form), kDefaultTexts);
  QCOMPARE(Enabled(form), allEnabled);
  QVERIFY(!cancel->isVisible());
  QCOMPARE(form.focusWidget(), c.Edit1);
}

void MainWindowTest::cancelledRunKeepsTheInputSectionAndShowsNothing_data() {
  QTest::addColumn<FormAction>("stop");
  QTest::addColumn<bool>("closes");
  QTest::newRow("Esc") << FormAction([](MainWindow& form) { QTest::keyClick(form.windowHandle(), Qt::Key_Escape); })
                       << false;
  QTest::newRow("Cancel") << FormAction([](MainWindow& form) {
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("CancelButton")), Qt::LeftButton);
  }) << false;
  QTest::newRow("window closed") << FormAction([](MainWindow& form) { form.windowHandle()->close(); }) << true;
}

void MainWindowTest::cancelledRunKeepsTheInputSectionAndShowsNothing() {
  QFETCH(FormAction, stop);
  QFETCH(bool, closes);
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
  AtCaption atPass2(*c.StaticText1, QStringLiteral("LOOP : 2"), [&] { stop(form); });
  QSignalSpy finished(&form, &MainWindow::calculationFinished);
  QTest::keyClick(c.Edit1, Qt::Key_Return);
  form.WaitForCalculation();

  QVERIFY(atPass2.fired);
  QCOMPARE(finished.count(), 1);
  QVERIFY(!form.IsCalculating());
  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.boxes, QList<ShownBox>());
  QCOMPARE(s.runner.completionTexts, QStringList());
  const QByteArray expected = ReadBytes(kFixtures + "default.txt");
  QCOMPARE(ReadBytes(s.Path("Result.txt")), InputSection(expected));
  QCOMPARE(form.isVisible(), !closes);
  if (closes) return;

  // The window works on.
  QVERIFY(!form.findChild<QPushButton*>(QStringLiteral("CancelButton"))->isVisible());
  QCOMPARE(form.focusWidget(), c.Edit1);
  QTest::keyClick(c.Edit1, Qt::Key_Return);
  form.WaitForCalculation();
  QCOMPARE(s.runner.completionTexts, QStringList({"[ Converged at LOOP 5 ]"}));
  QCOMPARE(ReadBytes(s.Path("Result.txt")), expected);
}

void MainWindowTest::reportIsByteIdenticalToTheCommandLines() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  // A thin wire, typed into the boxes.
  c.Edit1->clear();
  QTest::keyClicks(c.Edit1, "0.02");
  c.Edit12->clear();
  QTest::keyClicks(c.Edit12, "0.12");
  QTest::keyClick(c.Edit12, Qt::Key_Enter);
  form.WaitForCalculation();
  QCOMPARE(s.runner.completionTexts.size(), 1);

  std::ostringstream out, err;
  veltrano::CommandLineEnvironment environment;
  environment.decimalSeparator = '.';
  const QString cliReport = s.Path("cli.txt");
  QCOMPARE(veltrano::RunCommandLine({"R=0.02", "R3=0.12", "--output", cliReport.toStdString()}, out, err, environment),
           int(veltrano::kExitConverged));
  QCOMPARE(ReadBytes(s.Path("Result.txt")), ReadBytes(cliReport));
}

void MainWindowTest::invalidInputShowsTheMessageAndLeavesNoReport() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  c.Edit4->setText("abc");
  QTest::keyClick(c.Edit4, Qt::Key_Return);
  form.WaitForCalculation();

  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.boxes, QList<ShownBox>({Message("Invalid input data!")}));
  QCOMPARE(s.runner.completionTexts, QStringList());
  QVERIFY(!QFile::exists(s.Path("Result.txt")));
  QCOMPARE(Entries(*c.FileListBox1), QStringList());
}

void MainWindowTest::invalidInputPutsTheFocusInTheFirstWrongBox_data() {
  QTest::addColumn<QStringList>("typed");  // box name, text, box name, text ...
  QTest::addColumn<QString>("wrong");
  QTest::newRow("the first box") << QStringList({"Edit1", "abc"}) << "Edit1";
  QTest::newRow("R3 is read before L1") << QStringList({"Edit4", "x", "Edit12", "1,5"}) << "Edit12";
  QTest::newRow("beyond the double range") << QStringList({"Edit7", "1e999"}) << "Edit7";
}

void MainWindowTest::invalidInputPutsTheFocusInTheFirstWrongBox() {
  QFETCH(QStringList, typed);
  QFETCH(QString, wrong);
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  for (int k = 0; k < typed.size(); k += 2) form.findChild<QLineEdit*>(typed[k])->setText(typed[k + 1]);
  c.Edit20->setFocus();
  QTest::mouseClick(c.BitBtn1, Qt::LeftButton);
  form.WaitForCalculation();

  QCOMPARE(s.runner.boxes, QList<ShownBox>({Message("Invalid input data!")}));
  // As the user sees it: the window active again after the message (the
  // window manager's part), its pending events handled.
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QCoreApplication::processEvents();
  QVERIFY(form.focusWidget() != nullptr);
  QCOMPARE(form.focusWidget()->objectName(), wrong);
  auto* box = form.findChild<QLineEdit*>(wrong);
  QVERIFY(box->hasSelectedText());
  QCOMPARE(box->selectedText(), box->text());
}

void MainWindowTest::reportInAMissingFolderCannotOpen() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  c.Edit20->setText("missing/Result.txt");
  QTest::keyClick(c.Edit20, Qt::Key_Return);
  form.WaitForCalculation();

  QCOMPARE(s.runner.boxes, QList<ShownBox>({Message("File can not open!")}));
  QCOMPARE(s.runner.completionTexts, QStringList());
  QCOMPARE(QDir(s.home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  QCOMPARE(c.StaticText1->text(), QStringLiteral("LOOP : 1"));
}

void MainWindowTest::arithmeticFaultShowsTheErrorReportAndTheWindowWorksOn() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  // No first taper: the die profile divides by its length.
  c.Edit4->setText("0");
  QTest::mouseClick(c.BitBtn1, Qt::LeftButton);
  form.WaitForCalculation();

  QCOMPARE(s.runner.boxes.size(), 1);
  const ShownBox& report = s.runner.boxes.front();
  QCOMPARE(report.title, Message({}).title);
  QCOMPARE(report.icon, QMessageBox::Critical);
  QCOMPARE(report.buttons, QStringList({"OK"}));
  QVERIFY2(report.text.startsWith("Floating point division by zero"), qPrintable(report.text));
  QCOMPARE(s.runner.completionTexts, QStringList());

  c.Edit4->setText("1.5");
  QTest::mouseClick(c.BitBtn1, Qt::LeftButton);
  form.WaitForCalculation();
  QCOMPARE(s.runner.boxes.size(), 1);
  QCOMPARE(s.runner.completionTexts, QStringList({"[ Converged at LOOP 5 ]"}));
  QCOMPARE(ReadBytes(s.Path("Result.txt")), ReadBytes(kFixtures + "default.txt"));
}

void MainWindowTest::localeChangeSwitchesTheDecimalSeparator() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QCOMPARE(form.DecimalSeparator(), '.');
  s.decimalSymbol = QStringLiteral(",");
  QEvent localeChange(QEvent::LocaleChange);
  QCoreApplication::sendEvent(&form, &localeChange);
  QCOMPARE(form.DecimalSeparator(), ',');

  // The defaults are written with "." and no longer read.
  QTest::keyClick(c.Edit1, Qt::Key_Return);
  form.WaitForCalculation();
  QCOMPARE(s.runner.boxes, QList<ShownBox>({Message("Invalid input data!")}));
}

void MainWindowTest::defaultsAreWrittenWithTheLocalesSymbolAndRun_data() {
  QTest::addColumn<QString>("symbol");
  QTest::addColumn<char>("separator");
  QTest::newRow("comma") << QStringLiteral(",") << ',';
  QTest::newRow("Arabic decimal separator, two bytes") << QStringLiteral("\u066B") << '.';
  QTest::newRow("a letter of the exponent") << QStringLiteral("e") << '.';
  QTest::newRow("two characters") << QStringLiteral(",,") << '.';
}

void MainWindowTest::defaultsAreWrittenWithTheLocalesSymbolAndRun() {
  QFETCH(QString, symbol);
  QFETCH(char, separator);
  QTemporaryDir folder;
  QDir::setCurrent(folder.path());
  ScriptedModalRunner runner;
  MainWindow form(runner, [&] { return symbol; });
  const FormControls c(form);
  form.show();
  QCOMPARE(form.DecimalSeparator(), separator);
  QStringList expected = kDefaultTexts;
  expected.replaceInStrings(QStringLiteral("."), QString(QLatin1Char(separator)));
  QCOMPARE(BoxTexts(form), expected);

  QTest::keyClick(c.Edit1, Qt::Key_Return);
  form.WaitForCalculation();
  QCOMPARE(runner.boxes, QList<ShownBox>());
  QCOMPARE(runner.completionTexts, QStringList({"[ Converged at LOOP 5 ]"}));
  std::ostringstream out, err;
  veltrano::CommandLineEnvironment environment;
  environment.decimalSeparator = separator;
  const QString cliReport = folder.filePath("cli.txt");
  QCOMPARE(veltrano::RunCommandLine({"--output", cliReport.toStdString()}, out, err, environment),
           int(veltrano::kExitConverged));
  QCOMPARE(ReadBytes(folder.filePath("Result.txt")), ReadBytes(cliReport));
}

void MainWindowTest::browserListsThePathSubfoldersAndVisibleFiles() {
  Session s;
  for (const char* folder : {"zeta", "Alpha", ".hidden-folder"}) QVERIFY(QDir(s.home).mkdir(folder));
  for (const char* file : {"b.txt", "A.dat", "no-extension", ".hidden"}) QVERIFY(WriteBytes(s.Path(file), "x"));
  QDir::setCurrent(s.home);
  MainWindow form(s.runner, [] { return QStringLiteral("."); });
  const FormControls c(form);
  form.show();

  QStringList path = {"/"};
  path += s.home.split('/', Qt::SkipEmptyParts);
  QCOMPARE(Entries(*c.DirectoryListBox1), path + QStringList({"Alpha", "zeta"}));
  QCOMPARE(Entries(*c.FileListBox1), QStringList({"A.dat", "b.txt", "no-extension"}));
  QCOMPARE(c.FileListBox1->sizeHintForRow(0), 13);
  QCOMPARE(c.DriveComboBox1->currentText(), QStringLiteral("/"));

  // A single click only selects; a double click on a level of the path opens it.
  QTest::mouseClick(c.DirectoryListBox1->viewport(), Qt::LeftButton, {},
                    c.DirectoryListBox1->visualItemRect(c.DirectoryListBox1->item(path.size())).center());
  QCOMPARE(Canonical(QDir::currentPath()), s.home);
  DoubleClickEntry(*c.DirectoryListBox1, path.at(path.size() - 2));
  const QString parent = Canonical(s.home + "/..");
  QCOMPARE(Canonical(QDir::currentPath()), parent);
  QCOMPARE(Canonical(c.FileListBox1->Directory()), parent);
  QCOMPARE(Entries(*c.DirectoryListBox1).mid(0, path.size() - 1), path.mid(0, path.size() - 1));
  QVERIFY(Entries(*c.DirectoryListBox1).contains(path.back()));
}

void MainWindowTest::doubleClickOnAFolderMovesTheNextReportThere() {
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QVERIFY(QDir(s.home).mkdir("runs"));
  QVERIFY(WriteBytes(s.Path("runs/Result.txt"), "an older report"));
  c.DirectoryListBox1->SetDirectory(s.home);  // list the new folder

  DoubleClickEntry(*c.DirectoryListBox1, "runs");
  QCOMPARE(Canonical(QDir::currentPath()), s.Path("runs"));
  QCOMPARE(Entries(*c.FileListBox1), QStringList({"Result.txt"}));

  QTest::keyClick(c.Edit1, Qt::Key_Return);
  form.WaitForCalculation();
  QCOMPARE(s.runner.completionTexts.size(), 1);
  QCOMPARE(ReadBytes(s.Path("runs/Result.txt")), ReadBytes(kFixtures + "default.txt"));
  QVERIFY(!QFile::exists(s.Path("Result.txt")));
  QCOMPARE(Entries(*c.FileListBox1), QStringList({"Result.txt"}));
}

void MainWindowTest::importFillsTheEightEditableBoxes_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("hand-written") << QByteArray(
                                       "R = 0.08 cm (thin wire)\r\n=0.3\na=b=c\nR3 =\n"
                                       "L1 = \t1.5\nL2=0.5\nU = 2000.0\nPin = 1e5\n"
                                       "eta0 = 500\ngamma0 = 1\ngamma_cr = 1\nn = 1\nR = 9\n")
                                << QStringList({"0.08", "0.3", "b=c", "", "\t1.5", "0.5", "2000.0", "1e5", "100.0",
                                                "10.0", "10.0", "0.5"});
  QByteArray report = ReadBytes(kFixtures + "thin_wire.txt");
  QTest::newRow("a report less its first two lines")
      << report.mid(report.indexOf("\r\n", report.indexOf("[ Input Data ]")) + 2)
      << QStringList({"0.02000", "0.30000", "0.15000", "0.15000", "1.5000", "0.5000", "2000.00", "100000", "100.0",
                      "10.0", "10.0", "0.5"});
}

void MainWindowTest::importFillsTheEightEditableBoxes() {
  QFETCH(QByteArray, content);
  QFETCH(QStringList, expected);
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  QVERIFY(QDir(s.home).mkdir("data"));
  QVERIFY(WriteBytes(s.Path("data/case.txt"), content));
  c.DirectoryListBox1->SetDirectory(s.Path("data"));

  QString title, directory;
  QStringList filters;
  QFileDialog::FileMode mode = QFileDialog::Directory;
  s.runner.whileShown = [&](QDialog& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    title = files.windowTitle();
    filters = files.nameFilters();
    mode = files.fileMode();
    directory = Canonical(files.directory().path());
  };
  s.runner.fileAnswers.emplace_back(s.Path("data/case.txt"));
  QTest::mouseClick(c.InputData, Qt::LeftButton);

  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.boxes, QList<ShownBox>());
  QCOMPARE(title, QStringLiteral("Read External Data File"));
  QCOMPARE(filters, QStringList({"Text file (*.txt)"}));
  QCOMPARE(mode, QFileDialog::AnyFile);
  QCOMPARE(directory, s.Path("data"));
  QCOMPARE(BoxTexts(form), expected);
}

void MainWindowTest::rejectedImportChangesNoBox_data() {
  QTest::addColumn<QByteArray>("content");  // the chosen file's bytes; none: no such file
  QTest::addColumn<bool>("cancel");
  QTest::addColumn<QString>("message");  // %1: the chosen file's full path
  QByteArray elevenLines;
  for (int k = 1; k <= 11; ++k) elevenLines += "p" + QByteArray::number(k) + " = 0." + QByteArray::number(k) + "\n";
  QTest::newRow("cancelled") << QByteArray() << true << "Select one data file! Please try again.";
  QTest::newRow("no such file") << QByteArray() << false << "Data file can not open!";
  QTest::newRow("eleven lines") << elevenLines << false << "\"%1\" is not a correct data file!";
  QTest::newRow("a report") << ReadBytes(kFixtures + "thin_wire.txt") << false << "\"%1\" is not a correct data file!";
}

void MainWindowTest::rejectedImportChangesNoBox() {
  QFETCH(QByteArray, content);
  QFETCH(bool, cancel);
  QFETCH(QString, message);
  Session s;
  MainWindow& form = *s.form;
  const FormControls c(form);
  const QString chosen = s.Path("chosen.txt");
  if (!content.isEmpty()) QVERIFY(WriteBytes(chosen, content));
  s.runner.fileAnswers.push_back(cancel ? std::nullopt : std::optional<QString>(chosen));
  QTest::mouseClick(c.InputData, Qt::LeftButton);

  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.fileDialogs, 1);
  QCOMPARE(s.runner.boxes, QList<ShownBox>({Message(message.contains("%1") ? message.arg(chosen) : message)}));
  QCOMPARE(BoxTexts(form), kDefaultTexts);
}

void MainWindowTest::applicationTitleComesFromTheProgramFile_data() {
  QTest::addColumn<QString>("program");
  QTest::addColumn<QString>("title");
  QTest::newRow("installed") << "/usr/bin/veltrano"
                             << "Veltrano";
  QTest::newRow("upper case, two dots") << "/opt/x.y/VELTRANO.run.bin"
                                        << "Veltrano";
  QTest::newRow("mixed case") << "build/gui-Demo"
                              << "Gui-demo";
}

void MainWindowTest::applicationTitleComesFromTheProgramFile() {
  QFETCH(QString, program);
  QFETCH(QString, title);
  QCOMPARE(veltrano::gui::ApplicationTitle(program), title);
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
