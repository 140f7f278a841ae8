// Calculate > Melt, driven as a user drives it: a material of the library
// reaches the calculation (compared with the core's Solve of the same
// melt), a wrong box is refused with the core's message and changes
// nothing, a session keeps the melt, rheometer data drawn from a known
// melt are fitted back to it (and a fit stopped applies nothing), and the
// sweep keeps a session's method.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "calculation/solve.h"
#include "command/calculation_command.h"
#include "command/materials.h"
#include "gui/melt_dialog.h"
#include "gui/plot_view.h"
#include "gui/result_rows.h"
#include "gui/results_panel.h"
#include "gui/run_history.h"
#include "gui/sweep_map.h"
#include "gui/sweep_window.h"
#include "gui_test_support.h"
#include "model/input_rules.h"
#include "model/melt_law.h"
#include "model/temperature_shift.h"

using veltrano::CaseInputs;
using veltrano::MeltDescription;
using veltrano::Method;
using veltrano::gui::MainWindow;
using veltrano::gui::MeltDialog;
using veltrano::gui::PlotView;
using veltrano::gui::SweepWindow;
using veltrano::gui::testing::Find;
using veltrano::gui::testing::WindowSession;
using veltrano::gui::testing::WriteBytes;

namespace {

// The library's first material: the dialog lists it after the window's own constants.
veltrano::Material FirstMaterial() {
  const std::optional<std::filesystem::path> folder = veltrano::MaterialsFolder();
  if (!folder) qFatal("no materials library");
  const std::vector<veltrano::Material> materials = veltrano::LoadMaterials(*folder);
  if (materials.empty()) qFatal("an empty materials library");
  return materials.front();
}

// Answers the melt dialog: the material of this index, the boxes typed
// (object name, text), then OK; Cancel as well when OK left it open.
std::function<void(QDialog&)> ChooseMelt(int material, const QList<QPair<const char*, QString>>& typed) {
  return [material, typed](QDialog& dialog) {
    auto* materials = Find<QComboBox>(dialog, "materialBox");
    materials->setCurrentIndex(material);
    emit materials->activated(material);
    QCoreApplication::processEvents();
    for (const auto& [name, text] : typed) Find<QLineEdit>(dialog, name)->setText(text);
    QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    if (dialog.isVisible()) QTest::mouseClick(Find<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  };
}

QString PanelValue(const MainWindow& form, const QString& label) {
  const QStandardItemModel& model = form.Results()->Model();
  for (int row = 0; row < model.rowCount(); ++row) {
    if (model.item(row, 0)->text() == label) return model.item(row, 1)->text();
  }
  return QStringLiteral("<no row %1>").arg(label);
}

double Parsed(QString text) { return text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }

}  // namespace

class MeltTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { veltrano::gui::testing::UseFreshTestSettings(); }
  void aMaterialReachesTheCalculation_data();
  void aMaterialReachesTheCalculation();
  void aWrongBoxIsRefusedAndChangesNothing_data();
  void aWrongBoxIsRefusedAndChangesNothing();
  void theClassicMethodRefusesAnotherMelt();
  void aSessionKeepsTheMelt();
  void rheometerDataAreFittedBackToTheirMelt();
  void aStoppedFitAppliesNothing();
  void theSweepKeepsASessionsMethod();
  void theMeltsLimitsShowInThePanelAndTheMap();
};

void MeltTest::aMaterialReachesTheCalculation_data() {
  QTest::addColumn<QString>("symbol");
  QTest::addColumn<QString>("temperature");
  QTest::addColumn<double>("degrees");
  QTest::newRow("point, 215 degC") << "."
                                   << "215" << 215.0;
  QTest::newRow("comma, 212,5 degC") << ","
                                     << "212,5" << 212.5;
  QTest::newRow("comma, the reference temperature") << ","
                                                    << "" << 200.0;
}

void MeltTest::aMaterialReachesTheCalculation() {
  QFETCH(QString, symbol);
  QFETCH(QString, temperature);
  QFETCH(double, degrees);
  WindowSession s(symbol);
  const veltrano::Material material = FirstMaterial();
  const QStringList constants = {s.Box("Edit8")->text(), s.Box("Edit9")->text(), s.Box("Edit10")->text(),
                                 s.Box("Edit11")->text()};
  s.runner.answer = ChooseMelt(1, {{"meltTemperatureEdit", temperature}});
  s.Action("actionMelt")->trigger();
  QVERIFY(s.form->Melt() != nullptr);
  QVERIFY(*s.form->Melt() == material.melt);
  QCOMPARE(s.form->MeltTemperature().has_value(), !temperature.isEmpty());
  // The classic method knows only the truncated law: the window switched.
  QCOMPARE(s.form->CalculationMethod(), Method::Precise);
  // The fixed boxes say which melt is in use.
  QCOMPARE(s.Box("Edit8")->text(), QString::fromStdString(material.melt.name));
  QVERIFY(s.Box("Edit10")->text().startsWith(veltrano::gui::NumberText(degrees, symbol.front().toLatin1())));

  s.RunThrough("actionRun");
  QCOMPARE(s.runner.problems, QStringList());
  const auto result = s.form->LatestResult();
  QVERIFY(result != nullptr && result->converged);
  // The core's own Solve of the same die, melt and temperature.
  veltrano::SilentHost host;
  veltrano::SolveOptions options;
  options.method = Method::Precise;
  const veltrano::CalculationResult expected = veltrano::Solve(
      CaseInputs(veltrano::DefaultParameters(), std::make_shared<const MeltDescription>(material.melt), degrees), host,
      options);
  QCOMPARE(result->flowRate, expected.flowRate);
  QCOMPARE(result->coatingThickness, expected.coatingThickness);
  QCOMPARE(result->wireTension, expected.wireTension);
  QCOMPARE(*result->meltTemperature, degrees);
  // The panel and the history show the melt and its temperature.
  QVERIFY(PanelValue(*s.form, "Melt").startsWith(QString::fromStdString(material.melt.name)));
  QCOMPARE(Parsed(PanelValue(*s.form, "Melt Temperature")), degrees);
  const QStandardItemModel& history = s.form->History()->Model();
  QVERIFY(history.item(0, history.columnCount() - 1)->text().startsWith(QString::fromStdString(material.melt.name)));
  QVERIFY(!s.form->ResultsStale());

  // One undo step brings back the window's own law, its boxes and the method.
  s.Action("actionUndo")->trigger();
  QVERIFY(s.form->Melt() == nullptr);
  QCOMPARE(s.form->CalculationMethod(), Method::Classic);
  QCOMPARE(
      (QStringList{s.Box("Edit8")->text(), s.Box("Edit9")->text(), s.Box("Edit10")->text(), s.Box("Edit11")->text()}),
      constants);
  QVERIFY(s.form->ResultsStale());
  // Recalling the run brings its melt, temperature and method back.
  s.form->RecallRun(0);
  QVERIFY(s.form->Melt() != nullptr && *s.form->Melt() == material.melt);
  QCOMPARE(s.form->MeltTemperature().value_or(-1), degrees);
  QCOMPARE(s.form->CalculationMethod(), Method::Precise);
  QVERIFY(!s.form->ResultsStale());
}

void MeltTest::aWrongBoxIsRefusedAndChangesNothing_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("message");  // empty: the core's rule for the description below
  QTest::addColumn<QString>("field");
  QTest::addColumn<double>("value");
  QTest::newRow("not a number") << "parameters_nEdit"
                                << "0,3x"
                                << "parameters.n: \"0,3x\" is not a number (with \",\" as the decimal symbol)."
                                << "" << 0.0;
  QTest::newRow("n = 0") << "parameters_nEdit"
                         << "0"
                         << ""
                         << "n" << 0.0;
  QTest::newRow("K negative") << "parameters_KEdit"
                              << "-5"
                              << ""
                              << "K" << -5.0;
  QTest::newRow("critical shear stress zero") << "critical_shear_stressEdit"
                                              << "0"
                                              << ""
                                              << "critical_shear_stress" << 0.0;
  QTest::newRow("below absolute zero") << "meltTemperatureEdit"
                                       << "-300"
                                       << ""
                                       << "temperature" << -300.0;
}

void MeltTest::aWrongBoxIsRefusedAndChangesNothing() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(QString, message);
  QFETCH(QString, field);
  QFETCH(double, value);
  WindowSession s(",");
  const veltrano::Material material = FirstMaterial();
  // The message the core gives for the same description.
  if (message.isEmpty()) {
    MeltDescription wrong = material.melt;
    if (field == "temperature") {
      message = QString::fromStdString(*veltrano::ShiftProblemAt(wrong.shift, value, "melt temperature"));
    } else {
      if (field == "critical_shear_stress") {
        wrong.criticalShearStress = value;
      } else {
        wrong.parameters[field.toStdString()] = value;
      }
      message = QString::fromStdString(veltrano::MeltDescriptionProblem(wrong)->message);
    }
  }
  QLineEdit* focused = nullptr;
  s.runner.answer = [&](QDialog& dialog) {
    auto* materials = Find<QComboBox>(dialog, "materialBox");
    materials->setCurrentIndex(1);
    emit materials->activated(1);
    // The material's boxes are new: shown once the event loop has run.
    QCoreApplication::processEvents();
    Find<QLineEdit>(dialog, box.toLatin1().constData())->setText(text);
    QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    // Still open, the cursor in the box to correct.
    QVERIFY(dialog.isVisible());
    focused = qobject_cast<QLineEdit*>(dialog.focusWidget());
    QCOMPARE(focused != nullptr ? focused->objectName() : QString(), box);
    QTest::mouseClick(Find<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  };
  s.Action("actionMelt")->trigger();
  QCOMPARE(s.runner.boxes.size(), 1);
  QCOMPARE(s.runner.boxes.front().text, message);
  QVERIFY(s.form->Melt() == nullptr);
  QCOMPARE(s.form->CalculationMethod(), Method::Classic);
  QVERIFY(!s.form->UndoStack().canUndo());
  QCOMPARE(s.runner.problems, QStringList());
}

void MeltTest::theClassicMethodRefusesAnotherMelt() {
  WindowSession s;
  s.runner.answer = ChooseMelt(1, {});
  s.Action("actionMelt")->trigger();
  QCOMPARE(s.form->CalculationMethod(), Method::Precise);
  s.Action("actionMethodClassic")->trigger();
  const QString report = s.Path("Result.txt");
  s.RunThrough("actionRun");
  // The core's reason, and no report begun.
  const CaseInputs inputs(veltrano::DefaultParameters(), s.form->Melt(), s.form->MeltTemperature());
  QCOMPARE(s.runner.boxes.size(), 1);
  QCOMPARE(s.runner.boxes.front().text, QString::fromStdString(*veltrano::MethodProblem(Method::Classic, inputs)));
  QVERIFY(!QFile::exists(report));
  QVERIFY(s.form->LatestResult() == nullptr);
}

void MeltTest::aSessionKeepsTheMelt() {
  QTemporaryDir folder;
  const QString path = folder.filePath("melt.json");
  std::shared_ptr<const MeltDescription> saved;
  {
    WindowSession s;
    s.runner.answer = ChooseMelt(1, {{"meltTemperatureEdit", "221.5"}, {"critical_shear_stressEdit", "1.5e5"}});
    s.Action("actionMelt")->trigger();
    saved = s.form->Melt();
    QVERIFY(saved != nullptr && saved->criticalShearStress == 1.5e5);
    s.RunThrough("actionRun");
    QVERIFY(s.form->SaveSessionTo(path));
    QCOMPARE(s.runner.problems, QStringList());
  }
  WindowSession s(",");
  QVERIFY(s.form->OpenSession(path));
  QCOMPARE(s.runner.boxes.size(), 0);
  QVERIFY(s.form->Melt() != nullptr);
  QVERIFY(*s.form->Melt() == *saved);
  QCOMPARE(*s.form->MeltTemperature(), 221.5);
  QCOMPARE(s.Box("Edit10")->text(), QStringLiteral("221,5 \u00B0C"));
  // The run's result belongs to these inputs: not stale.
  QVERIFY(!s.form->ResultsStale());

  // A session saved before the window chose melts opens with the window's own law.
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  auto document = nlohmann::ordered_json::parse(file.readAll().toStdString());
  file.close();
  document.erase("melt_temperature");
  document["melt"] = nullptr;
  document["runs"] = nlohmann::ordered_json::array();
  const QString old = folder.filePath("old.json");
  QVERIFY(WriteBytes(old, QByteArray::fromStdString(document.dump())));
  QVERIFY(s.form->OpenSession(old));
  QVERIFY(s.form->Melt() == nullptr);
  QVERIFY(!s.form->MeltTemperature());
  QCOMPARE(s.Box("Edit8")->text(), "100,0");
}

void MeltTest::rheometerDataAreFittedBackToTheirMelt() {
  // Noise-free data of a Carreau-Yasuda melt with an Arrhenius shift.
  MeltDescription known;
  known.name = "known";
  known.model = veltrano::ViscosityModel::CarreauYasuda;
  known.parameters = {{"eta0", 5000}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}};
  known.shift.kind = veltrano::ShiftKind::Arrhenius;
  known.shift.values = {{"activation_energy", 45000}, {"reference_temperature", 200}};
  const veltrano::MeltLaw law(known);
  QByteArray csv = "temperature,shear_rate,viscosity\n";
  int points = 0;
  for (double t : {180.0, 200.0, 220.0}) {
    for (double rate = 0.01; rate < 2e3; rate *= 3.7) {
      char line[128];
      std::snprintf(line, sizeof line, "%.17g,%.17g,%.17g\n", t, rate,
                    veltrano::ShiftedViscosity(law, veltrano::ShiftFactor(known.shift, t), rate));
      csv += line;
      ++points;
    }
  }
  WindowSession s(",");
  const QString data = s.Path("rheometer.csv");
  QVERIFY(WriteBytes(data, csv));
  s.runner.fileAnswers.emplace_back(data);
  QStringList curves;
  QMap<QString, double> fitted;
  s.runner.answer = [&](QDialog& dialog) {
    auto& melt = static_cast<MeltDialog&>(dialog);
    auto* model = Find<QComboBox>(dialog, "modelBox");
    model->setCurrentIndex(model->findText("carreau-yasuda"));
    emit model->activated(model->currentIndex());
    auto* shift = Find<QComboBox>(dialog, "shiftBox");
    shift->setCurrentIndex(shift->findText("arrhenius"));
    emit shift->activated(shift->currentIndex());
    // A property typed before the import stays: the fit gives only the law.
    Find<QLineEdit>(dialog, "densityEdit")->setText("750");
    QTest::mouseClick(Find<QPushButton>(dialog, "importButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!melt.IsFitting(), 120000);
    QCOMPARE(Find<QLineEdit>(dialog, "densityEdit")->text(), QStringLiteral("750"));
    QVERIFY(!Find<QLabel>(dialog, "fitStatus")->text().contains("degC"));
    // The progress told the searches planned; the stop went with the fit.
    QVERIFY(Find<QProgressBar>(dialog, "fitProgress")->maximum() > 0);
    QVERIFY(Find<QPushButton>(dialog, "cancelFitButton")->isHidden());
    for (const char* name :
         {"parameters_eta0Edit", "parameters_lambdaEdit", "parameters_nEdit", "parameters_aEdit",
          "temperature_shift_activation_energyEdit", "temperature_shift_reference_temperatureEdit"}) {
      fitted[name] = Parsed(Find<QLineEdit>(dialog, name)->text());
    }
    curves = Find<PlotView>(dialog, "flowCurvePlot")->CurveNames();
    QCOMPARE(Find<PlotView>(dialog, "flowCurvePlot")->CurvePoints("data 200 \u00B0C").size(), points / 3);
    // The flow curve on log-log axes: the shear rate and the viscosity.
    for (const int axis : {0, 1}) {
      QCOMPARE(Find<PlotView>(dialog, "flowCurvePlot")->Scale(axis), veltrano::gui::AxisScale::Logarithmic);
    }
    QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
  };
  s.Action("actionMelt")->trigger();
  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.boxes.size(), 0);
  const QMap<QString, double> expected = {{"parameters_eta0Edit", 5000},
                                          {"parameters_lambdaEdit", 0.5},
                                          {"parameters_nEdit", 0.35},
                                          {"parameters_aEdit", 0.8},
                                          {"temperature_shift_activation_energyEdit", 45000},
                                          {"temperature_shift_reference_temperatureEdit", 200}};
  for (auto it = expected.begin(); it != expected.end(); ++it) {
    QVERIFY2(std::fabs(fitted[it.key()] / it.value() - 1) < 1e-6,
             qPrintable(QStringLiteral("%1 = %2").arg(it.key()).arg(fitted[it.key()], 0, 'g', 17)));
  }
  // Data and curves together: the three temperatures' points, and the melt
  // temperature's curve with one 20 degC either side.
  for (const QString& name :
       {QStringLiteral("data 180 \u00B0C"), QStringLiteral("data 220 \u00B0C"), QStringLiteral("200 \u00B0C (melt)"),
        QStringLiteral("180 \u00B0C"), QStringLiteral("220 \u00B0C")}) {
    QVERIFY2(curves.contains(name), qPrintable(curves.join(" | ")));
  }
  // The fitted melt is the window's melt, with its fit summary.
  QVERIFY(s.form->Melt() != nullptr && s.form->Melt()->fit.has_value());
  QCOMPARE(s.form->Melt()->fit->points, points);
}

// A fit stopped leaves the boxes, the data and the window's melt as they
// were; the dialog can fit again after it. The data are many (a fit of
// about a second), so that the stop comes long before the fit's end.
void MeltTest::aStoppedFitAppliesNothing() {
  MeltDescription known;
  known.name = "known";
  known.model = veltrano::ViscosityModel::CarreauYasuda;
  known.parameters = {{"eta0", 5000}, {"lambda", 0.5}, {"n", 0.35}, {"a", 0.8}};
  const veltrano::MeltLaw law(known);
  veltrano::RheometerData data;
  for (int i = 0; i < 40000; ++i) {
    const double rate = std::pow(10.0, -2 + 6.0 * i / 39999);
    data.points.push_back({200, rate, law.ViscosityAtRate(rate), 1, i + 2});
  }
  WindowSession s(",");
  bool checked = false;
  s.runner.answer = [&](QDialog& dialog) {
    auto& melt = static_cast<MeltDialog&>(dialog);
    auto* model = Find<QComboBox>(dialog, "modelBox");
    model->setCurrentIndex(model->findText("carreau-yasuda"));
    emit model->activated(model->currentIndex());
    QMap<QString, QString> before;
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) before[edit->objectName()] = edit->text();
    auto* stop = Find<QPushButton>(dialog, "cancelFitButton");
    QVERIFY(stop->isHidden());
    melt.FitData(data, "many.csv");
    QVERIFY(melt.IsFitting());
    QVERIFY(stop->isVisible() && Find<QProgressBar>(dialog, "fitProgress")->isVisible());
    QVERIFY(!Find<QPushButton>(dialog, "okButton")->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!melt.IsFitting(), 120000);
    QVERIFY2(Find<QLabel>(dialog, "fitStatus")->text().contains("stopped"),
             qPrintable(Find<QLabel>(dialog, "fitStatus")->text()));
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) QCOMPARE(edit->text(), before[edit->objectName()]);
    QVERIFY(!melt.Data());
    QVERIFY(stop->isHidden());
    QVERIFY(Find<QPushButton>(dialog, "okButton")->isEnabled());
    QVERIFY(Find<QPushButton>(dialog, "importButton")->isEnabled());
    checked = true;
    QTest::mouseClick(Find<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  };
  s.Action("actionMelt")->trigger();
  QVERIFY(checked);
  QCOMPARE(s.runner.problems, QStringList());
  QVERIFY(s.form->Melt() == nullptr);
}

void MeltTest::theSweepKeepsASessionsMethod() {
  QTemporaryDir folder;
  const QString path = folder.filePath("sweep.json");
  {
    WindowSession s;
    s.Action("actionSweep")->trigger();
    auto* window = s.form->findChild<SweepWindow*>("SweepWindow");
    auto* method = Find<QComboBox>(*window, "methodCombo");
    method->setCurrentIndex(method->findData(int(Method::Precise)));
    QVERIFY(s.form->SaveSessionTo(path));
  }
  WindowSession s;
  QVERIFY(s.form->OpenSession(path));
  QCOMPARE(s.form->CalculationMethod(), Method::Classic);
  s.Action("actionSweep")->trigger();
  auto* window = s.form->findChild<SweepWindow*>("SweepWindow");
  auto* method = Find<QComboBox>(*window, "methodCombo");
  // The session's sweep method stands, shown again or not ...
  QCOMPARE(method->currentData().toInt(), int(Method::Precise));
  window->close();
  s.Action("actionSweep")->trigger();
  QCOMPARE(method->currentData().toInt(), int(Method::Precise));
  // ... until the main window's method changes.
  s.Action("actionMethodPrecise")->trigger();
  s.Action("actionMethodClassic")->trigger();
  QCOMPARE(method->currentData().toInt(), int(Method::Classic));
}

void MeltTest::theMeltsLimitsShowInThePanelAndTheMap() {
  WindowSession s;
  // A short die, so that a sweep point takes milliseconds.
  s.Box("Edit4")->setText("0.3");
  s.Box("Edit5")->setText("0.1");
  s.runner.answer = ChooseMelt(1, {});
  s.Action("actionMelt")->trigger();
  s.RunThrough("actionRun");
  const double exitStress = s.form->LatestResult()->exitWallShearStress;
  QVERIFY(exitStress > 0);
  QVERIFY(s.form->LatestResult()->warnings.empty());
  QCOMPARE(PanelValue(*s.form, "Warning"), "<no row Warning>");

  // A critical shear stress below the exit's: the result warns, and the
  // panel shows the core's warning, marked.
  s.runner.answer = ChooseMelt(1, {{"critical_shear_stressEdit", QString::number(0.5 * exitStress, 'g', 17)}});
  s.Action("actionMelt")->trigger();
  s.RunThrough("actionRun");
  const auto result = s.form->LatestResult();
  QCOMPARE(result->warnings.size(), std::size_t(1));
  QCOMPARE(PanelValue(*s.form, "Warning"), QString::fromStdString(result->warnings[0].message));
  const QStandardItemModel& panel = s.form->Results()->Model();
  QVERIFY(panel.item(panel.rowCount() - 1, 1)->font().bold());
  QCOMPARE(Parsed(PanelValue(*s.form, "Exit Wall Shear Stress")), Parsed(veltrano::gui::NumberText(exitStress, '.')));
  QCOMPARE(Parsed(PanelValue(*s.form, "  at z")), Parsed(veltrano::gui::NumberText(result->maxWallShearStressZ, '.')));

  // The critical stress at the base point's exit stress: the sweep's map
  // hatches where the exit stress passes it, the points that warn.
  s.runner.answer = ChooseMelt(1, {{"critical_shear_stressEdit", QString::number(exitStress, 'g', 17)}});
  s.Action("actionMelt")->trigger();
  s.Action("actionSweep")->trigger();
  auto& window = *s.form->findChild<SweepWindow*>("SweepWindow");
  QCOMPARE(Find<QComboBox>(window, "methodCombo")->currentData().toInt(), int(Method::Precise));
  Find<QComboBox>(window, "firstInputCombo")->setCurrentIndex(7);  // Pin
  Find<QLineEdit>(window, "firstFromEdit")->setText("50000");
  Find<QLineEdit>(window, "firstToEdit")->setText("150000");
  Find<QSpinBox>(window, "firstCountSpin")->setValue(4);
  Find<QCheckBox>(window, "secondInputCheck")->setChecked(true);
  Find<QComboBox>(window, "secondInputCombo")->setCurrentIndex(6);  // U
  Find<QLineEdit>(window, "secondFromEdit")->setText("1000");
  Find<QLineEdit>(window, "secondToEdit")->setText("3000");
  Find<QSpinBox>(window, "secondCountSpin")->setValue(4);
  QVERIFY(window.Run());
  window.WaitForSweep();
  const veltrano::gui::MapData& data = window.Map()->Data();
  const auto fracture = std::find_if(data.overlays.begin(), data.overlays.end(),
                                     [](const auto& overlay) { return overlay.label.startsWith("melt fracture"); });
  QVERIFY(fracture != data.overlays.end());
  int inside = 0, warned = 0;
  for (std::size_t k = 0; k < window.Points().size(); ++k) {
    const veltrano::SweepPoint& point = window.Points()[k];
    QCOMPARE(point.status, veltrano::PointStatus::Converged);
    inside += fracture->values[k] > fracture->low;
    warned += !point.warnings.empty();
  }
  QCOMPARE(inside, warned);
  QVERIFY(warned > 0 && warned < 16);
  QVERIFY(window.Map()->LegendEntries().contains(fracture->label));
  // The map offers the peak pressure and the exit wall shear stress too.
  auto* quantity = Find<QComboBox>(window, "mapQuantityCombo");
  QCOMPARE(quantity->count(), 5);
  for (const auto& [index, which] : {std::pair{3, veltrano::ResultQuantity::PeakPressure},
                                     std::pair{4, veltrano::ResultQuantity::ExitWallShearStress}}) {
    for (std::size_t k = 0; k < window.Points().size(); ++k) {
      QCOMPARE(data.quantities[std::size_t(index)].values[k], window.Points()[k].Value(which));
    }
  }
  QCOMPARE(s.runner.problems, QStringList());
}

QTEST_MAIN(MeltTest)
#include "melt_test.moc"
