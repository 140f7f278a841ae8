// The thermal method in the window, driven as a user drives it: a melt with
// thermal properties, the die wall and wire set in Calculate > Thermal
// conditions, a run whose panel rows are the core's Solve of the same case
// in the locale's form, the history's label and recall, a session that
// keeps it all, the core's message for a melt without thermal properties,
// and the sweep's largest-temperature map with its degradation overlay
// hatched exactly where the results warn.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "calculation/solve.h"
#include "command/calculation_command.h"
#include "command/materials.h"
#include "gui/result_rows.h"
#include "gui/results_panel.h"
#include "gui/run_history.h"
#include "gui/sweep_map.h"
#include "gui/sweep_window.h"
#include "gui_test_support.h"
#include "model/input_rules.h"
#include "study/sweep.h"

using veltrano::BoundaryTemperature;
using veltrano::CaseInputs;
using veltrano::MeltDescription;
using veltrano::Method;
using veltrano::gui::MainWindow;
using veltrano::gui::NumberText;
using veltrano::gui::SweepWindow;
using veltrano::gui::testing::Find;
using veltrano::gui::testing::WindowSession;
using veltrano::gui::testing::WriteBytes;

namespace {

using Typed = QList<QPair<const char*, QString>>;

// The library's first material with the thermal properties of a
// polyethylene melt (and whatever else is typed): the dialog lists it after
// the window's own constants.
std::function<void(QDialog&)> ChooseMelt(const WindowSession& s, const Typed& typed, bool thermal = true) {
  const QChar symbol = s.decimalSymbol.front();
  return [typed, thermal, symbol](QDialog& dialog) {
    auto* materials = Find<QComboBox>(dialog, "materialBox");
    materials->setCurrentIndex(1);
    emit materials->activated(1);
    QCoreApplication::processEvents();
    Typed all = typed;
    if (thermal)
      all << qMakePair("densityEdit", QStringLiteral("750")) << qMakePair("heat_capacityEdit", QStringLiteral("2500"))
          << qMakePair("thermal_conductivityEdit", QStringLiteral("0.25"));
    for (const auto& [name, text] : all) {
      Find<QLineEdit>(dialog, name)->setText(QString(text).replace(QLatin1Char('.'), symbol));
    }
    QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    if (dialog.isVisible()) QTest::mouseClick(Find<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  };
}

// Answers Calculate > Thermal conditions: the die wall's box and whether
// the wire is adiabatic, then OK (and Cancel when OK left it open).
std::function<void(QDialog&)> SetWalls(const QString& die, bool wireAdiabatic, const QString& wire = {}) {
  return [=](QDialog& dialog) {
    Find<QLineEdit>(dialog, "dieTemperatureEdit")->setText(die);
    Find<QLineEdit>(dialog, "wireTemperatureEdit")->setText(wire);
    Find<QCheckBox>(dialog, "wireAdiabaticCheck")->setChecked(wireAdiabatic);
    QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    if (dialog.isVisible()) QTest::mouseClick(Find<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  };
}

// A short die at a low speed: a thermal run of a fraction of a second.
void UseSmallDie(const WindowSession& s) {
  const QString symbol = s.decimalSymbol;
  s.Box("Edit4")->setText(QStringLiteral("0") + symbol + QStringLiteral("1"));
  s.Box("Edit5")->setText(QStringLiteral("0") + symbol + QStringLiteral("05"));
  s.Box("Edit6")->setText(QStringLiteral("200"));
}

veltrano::ParameterSet SmallDie() {
  veltrano::ParameterSet params = veltrano::DefaultParameters();
  params.DieLength1 = 0.1;
  params.DieLength2 = 0.05;
  params.WireSpeed = 200;
  return params;
}

QList<QPair<QString, QString>> PanelRows(const MainWindow& form) {
  QList<QPair<QString, QString>> rows;
  const QStandardItemModel& model = form.Results()->Model();
  for (int row = 0; row < model.rowCount(); ++row)
    rows << qMakePair(model.item(row, 0)->text(), model.item(row, 1)->text());
  return rows;
}

int RowOf(const MainWindow& form, const QString& label) {
  const QStandardItemModel& model = form.Results()->Model();
  for (int row = 0; row < model.rowCount(); ++row) {
    if (model.item(row, 0)->text() == label) return row;
  }
  return -1;
}

}  // namespace

class ThermalWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { veltrano::gui::testing::UseFreshTestSettings(); }
  void aThermalRunShowsTheCoresResults_data();
  void aThermalRunShowsTheCoresResults();
  void aMeltWithoutThermalPropertiesShowsTheCoresMessage();
  void aWrongWallTemperatureIsRefusedWithItsName_data();
  void aWrongWallTemperatureIsRefusedWithItsName();
  void aSessionKeepsTheThermalSettings();
  void theSweepMapsTheLargestTemperatureAndHatchesDegradation();
};

void ThermalWindowTest::aThermalRunShowsTheCoresResults_data() {
  QTest::addColumn<QString>("symbol");
  QTest::newRow("point") << ".";
  QTest::newRow("comma") << ",";
}

void ThermalWindowTest::aThermalRunShowsTheCoresResults() {
  QFETCH(QString, symbol);
  const char separator = symbol.front().toLatin1();
  WindowSession s(symbol);
  UseSmallDie(s);
  // A max temperature below the die wall's: the melt passes it.
  s.runner.answer = ChooseMelt(s, {{"max_temperatureEdit", "205"}});
  s.Action("actionMelt")->trigger();
  QVERIFY(s.form->Melt() != nullptr && s.form->Melt()->density == 750);
  s.Action("actionMethodThermal")->trigger();
  QCOMPARE(s.form->CalculationMethod(), Method::Thermal);
  QVERIFY(!s.Action("actionMethodPrecise")->isChecked() && !s.Action("actionMethodClassic")->isChecked());
  s.runner.answer = SetWalls(QStringLiteral("210") + symbol + QStringLiteral("5"), true);
  s.Action("actionThermalConditions")->trigger();
  QCOMPARE(s.form->DieTemperature(), (BoundaryTemperature{false, 210.5}));
  QCOMPARE(s.form->WireTemperature(), (BoundaryTemperature{true, 0}));
  s.RunThrough("actionRun");
  QCOMPARE(s.runner.problems, QStringList());
  QCOMPARE(s.runner.completionTexts, QStringList({"[ Thermal method converged ]"}));
  const auto result = s.form->LatestResult();
  QVERIFY(result != nullptr && result->converged && result->thermal);

  // The core's Solve of the same case, independently of the window.
  CaseInputs inputs(SmallDie(), s.form->Melt());
  inputs.dieTemperature = BoundaryTemperature{false, 210.5};
  inputs.wireTemperature = BoundaryTemperature{true, 0};
  veltrano::SilentHost host;
  veltrano::SolveOptions options;
  options.method = Method::Thermal;
  const veltrano::CalculationResult expected = veltrano::Solve(inputs, host, options);
  QVERIFY(expected.converged && expected.thermal);
  const veltrano::ThermalResults& heat = *expected.thermal;
  QCOMPARE(result->flowRate, expected.flowRate);
  QCOMPARE(result->thermal->maxTemperature, heat.maxTemperature);

  // The panel's thermal rows, in order and in the locale's form.
  const QList<QPair<QString, QString>> rows = PanelRows(*s.form);
  const QList<QPair<QString, QString>> thermal = {
      {"Outlet Mean Temperature", NumberText(heat.outletMeanTemperature, separator)},
      {"Largest Temperature", NumberText(heat.maxTemperature, separator)},
      {"  at z", NumberText(heat.maxTemperatureZ, separator)},
      {"  at r", NumberText(heat.maxTemperatureR, separator)},
      {"Heat Flow into Die", NumberText(heat.dieHeatFlow, separator)},
      {"Heat Flow into Wire", NumberText(heat.wireHeatFlow, separator)},
      {"Dissipated Power", NumberText(heat.dissipatedPower, separator)},
      {"Brinkman Number", NumberText(heat.brinkmanNumber, separator)},
      {"Graetz Number", NumberText(heat.graetzNumber, separator)},
  };
  const int first = RowOf(*s.form, "Outlet Mean Temperature");
  QVERIFY(first > 0);
  QCOMPARE(rows.mid(first, thermal.size()), thermal);
  QCOMPARE(rows.front().second,
           QStringLiteral("Thermal (tolerance %1)").arg(NumberText(expected.tolerance, separator)));
  QCOMPARE(rows[1].first, QStringLiteral("Iterations"));
  // The die is held above the melt: heat flows into the melt there, which
  // counts negative; the adiabatic wire takes none.
  QVERIFY(heat.dieHeatFlow < 0);
  QCOMPARE(heat.wireHeatFlow, 0.0);
  QVERIFY(Find<QWidget>(*s.form, "heatFlowNote")->isVisibleTo(s.form.get()));
  // The max temperature passed: the core's warning, marked as melt fracture is.
  QCOMPARE(expected.warnings.size(), std::size_t(1));
  QCOMPARE(expected.warnings[0].kind, veltrano::WarningKind::MaxTemperature);
  const int warning = RowOf(*s.form, "Warning");
  QVERIFY(warning > first);
  const QStandardItemModel& panel = s.form->Results()->Model();
  QCOMPARE(panel.item(warning, 1)->text(),
           QString::fromStdString(expected.warnings[0].message).replace("degC", QStringLiteral("\u00B0C")));
  QVERIFY(panel.item(warning, 1)->font().bold());
  QCOMPARE(panel.item(warning, 0)->foreground().color(), QColor(0xB0, 0x10, 0x10));
  // The whole message shows, wrapped onto the lines its cell needs, not cut
  // short at one line's width.
  QCoreApplication::processEvents();
  QTableView* table = s.form->Results()->Table();
  const QRect cell = table->visualRect(panel.index(warning, 1));
  const QFontMetrics metrics(panel.item(warning, 1)->font());
  const QString message = panel.item(warning, 1)->text();
  QVERIFY2(metrics.horizontalAdvance(message) > 3 * cell.width(), "the message fits a line: no test of the wrap");
  QVERIFY2(cell.height() >= 3 * metrics.lineSpacing(), qPrintable(QString::number(cell.height())));
  // The melt's long name keeps one line, whole in its tooltip.
  const int melt = RowOf(*s.form, "Melt");
  QVERIFY(table->visualRect(panel.index(melt, 1)).height() < 2 * metrics.lineSpacing());
  QCOMPARE(panel.item(melt, 1)->toolTip(), panel.item(melt, 1)->text());

  // The history names the method and the walls.
  const QStandardItemModel& history = s.form->History()->Model();
  QCOMPARE(history.item(0, 1)->text(), QStringLiteral("Thermal"));
  QCOMPARE(history.item(0, history.columnCount() - 2)->text(),
           QStringLiteral("die %1 \u00B0C, wire adiabatic").arg(NumberText(210.5, separator)));
  QCOMPARE(s.form->LastResult(Method::Thermal), result);
  QVERIFY(s.form->LastResult(Method::Precise) == nullptr);
  QVERIFY(!s.form->ResultsStale());

  // Other walls make the result stale; one undo step takes them back.
  s.runner.answer = SetWalls(QString(), false);
  s.Action("actionThermalConditions")->trigger();
  QVERIFY(!s.form->DieTemperature() && !s.form->WireTemperature());
  QVERIFY(s.form->ResultsStale());
  s.Action("actionUndo")->trigger();
  QCOMPARE(s.form->DieTemperature(), (BoundaryTemperature{false, 210.5}));
  QVERIFY(!s.form->ResultsStale());
  // Recalling the run brings back its method and walls.
  s.runner.answer = SetWalls(QStringLiteral("190"), false);
  s.Action("actionThermalConditions")->trigger();
  s.Action("actionMethodPrecise")->trigger();
  s.form->RecallRun(0);
  QCOMPARE(s.form->CalculationMethod(), Method::Thermal);
  QVERIFY(s.Action("actionMethodThermal")->isChecked());
  QCOMPARE(s.form->DieTemperature(), (BoundaryTemperature{false, 210.5}));
  QCOMPARE(s.form->WireTemperature(), (BoundaryTemperature{true, 0}));
  QVERIFY(!s.form->ResultsStale());
  QCOMPARE(s.runner.problems, QStringList());
}

void ThermalWindowTest::aMeltWithoutThermalPropertiesShowsTheCoresMessage() {
  WindowSession s;
  UseSmallDie(s);
  s.Action("actionMethodThermal")->trigger();
  // The window's own law, and then a material, neither with the properties.
  for (const bool chooseMaterial : {false, true}) {
    if (chooseMaterial) {
      s.runner.answer = ChooseMelt(s, {}, false);
      s.Action("actionMelt")->trigger();
      QVERIFY(s.form->Melt() != nullptr);
    }
    s.runner.boxes.clear();
    s.RunThrough("actionRun");
    CaseInputs inputs(SmallDie(), s.form->Melt(), s.form->MeltTemperature());
    const std::optional<veltrano::InputProblem> problem = veltrano::ThermalInputProblem(inputs);
    QVERIFY(problem.has_value());
    QCOMPARE(s.runner.boxes.size(), 1);
    QCOMPARE(s.runner.boxes.front().text, QString::fromStdString(problem->message));
    QVERIFY(s.form->LatestResult() == nullptr);
    QVERIFY(s.form->isEnabled() && s.Action("actionRun")->isEnabled());
  }
  QCOMPARE(s.runner.problems, QStringList());
}

void ThermalWindowTest::aWrongWallTemperatureIsRefusedWithItsName_data() {
  QTest::addColumn<QString>("die");
  QTest::addColumn<QString>("wire");
  QTest::addColumn<QString>("focused");
  QTest::addColumn<QString>("message");  // empty: the core's rule for the wire below
  QTest::newRow("not a number") << "2x0"
                                << ""
                                << "dieTemperatureEdit"
                                << "Die Wall Temperature: \"2x0\" is not a number (with \",\" as the decimal symbol).";
  QTest::newRow("a point in a comma locale") << "210.5"
                                             << ""
                                             << "dieTemperatureEdit"
                                             << "Die Wall Temperature: \"210.5\" is not a number (with \",\" as the "
                                                "decimal symbol).";
  QTest::newRow("below absolute zero") << "210"
                                       << "-300"
                                       << "wireTemperatureEdit"
                                       << "";
}

void ThermalWindowTest::aWrongWallTemperatureIsRefusedWithItsName() {
  QFETCH(QString, die);
  QFETCH(QString, wire);
  QFETCH(QString, focused);
  QFETCH(QString, message);
  WindowSession s(",");
  s.runner.answer = ChooseMelt(s, {});
  s.Action("actionMelt")->trigger();
  const int steps = s.form->UndoStack().count();
  if (message.isEmpty()) {
    message = QString::fromStdString(
        *veltrano::WallTemperatureProblem(*s.form->Melt(), {false, wire.toDouble()}, "wire temperature"));
  }
  QString focus;
  s.runner.answer = [&](QDialog& dialog) {
    Find<QLineEdit>(dialog, "dieTemperatureEdit")->setText(die);
    Find<QLineEdit>(dialog, "wireTemperatureEdit")->setText(wire);
    QTest::mouseClick(Find<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    // Still open, the cursor in the box to correct.
    QVERIFY(dialog.isVisible());
    if (auto* box = qobject_cast<QLineEdit*>(dialog.focusWidget())) focus = box->objectName();
    QTest::mouseClick(Find<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
  };
  s.Action("actionThermalConditions")->trigger();
  QCOMPARE(s.runner.boxes.size(), 1);
  QCOMPARE(s.runner.boxes.front().text, message);
  QCOMPARE(focus, focused);
  QVERIFY(!s.form->DieTemperature() && !s.form->WireTemperature());
  QCOMPARE(s.form->UndoStack().count(), steps);
  QCOMPARE(s.runner.problems, QStringList());
}

void ThermalWindowTest::aSessionKeepsTheThermalSettings() {
  QTemporaryDir folder;
  const QString path = folder.filePath("thermal.json");
  std::shared_ptr<const veltrano::CalculationResult> saved;
  {
    WindowSession s;
    UseSmallDie(s);
    s.runner.answer = ChooseMelt(s, {});
    s.Action("actionMelt")->trigger();
    s.Action("actionMethodThermal")->trigger();
    s.runner.answer = SetWalls(QStringLiteral("195.25"), false, QStringLiteral("180"));
    s.Action("actionThermalConditions")->trigger();
    s.RunThrough("actionRun");
    saved = s.form->LatestResult();
    QVERIFY(saved != nullptr && saved->thermal);
    // The walls after the run are the session's; the run keeps its own.
    s.runner.answer = SetWalls(QString(), true);
    s.Action("actionThermalConditions")->trigger();
    QVERIFY(s.form->SaveSessionTo(path));
    QCOMPARE(s.runner.problems, QStringList());
  }
  WindowSession s(",");
  QVERIFY(s.form->OpenSession(path));
  QCOMPARE(s.runner.boxes.size(), 0);
  QCOMPARE(s.form->CalculationMethod(), Method::Thermal);
  QVERIFY(s.Action("actionMethodThermal")->isChecked());
  QVERIFY(!s.form->DieTemperature());
  QCOMPARE(s.form->WireTemperature(), (BoundaryTemperature{true, 0}));
  const veltrano::gui::HistoryRun& run = s.form->History()->Runs().front();
  QCOMPARE(run.dieTemperature, (BoundaryTemperature{false, 195.25}));
  QCOMPARE(run.wireTemperature, (BoundaryTemperature{false, 180}));
  QCOMPARE(run.result->thermal->maxTemperature, saved->thermal->maxTemperature);
  QCOMPARE(s.form->LastResult(Method::Thermal)->flowRate, saved->flowRate);
  QCOMPARE(s.form->History()->Model().item(0, 1)->text(), QStringLiteral("Thermal"));
  // Stale against the walls as they now stand; the run's own once recalled.
  QVERIFY(s.form->ResultsStale());
  s.form->RecallRun(0);
  QCOMPARE(s.form->DieTemperature(), (BoundaryTemperature{false, 195.25}));
  QVERIFY(!s.form->ResultsStale());

  // A session saved before the window had the walls opens with the melt
  // temperature at both.
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  auto document = nlohmann::ordered_json::parse(file.readAll().toStdString());
  file.close();
  document.erase("die_temperature");
  document.erase("wire_temperature");
  for (auto& old : document["runs"]) {
    old.erase("die_temperature");
    old.erase("wire_temperature");
  }
  const QString old = folder.filePath("old.json");
  QVERIFY(WriteBytes(old, QByteArray::fromStdString(document.dump())));
  QVERIFY(s.form->OpenSession(old));
  QVERIFY(!s.form->DieTemperature() && !s.form->WireTemperature());
  QVERIFY(!s.form->History()->Runs().front().dieTemperature);
  QCOMPARE(s.runner.problems, QStringList());
}

void ThermalWindowTest::theSweepMapsTheLargestTemperatureAndHatchesDegradation() {
  WindowSession s;
  UseSmallDie(s);
  s.runner.answer = ChooseMelt(s, {});
  s.Action("actionMelt")->trigger();
  s.Action("actionMethodThermal")->trigger();
  // The melt's max temperature at the middle point's largest temperature:
  // the map's points pass it on one side and not on the other.
  s.RunThrough("actionRun");
  const double middle = s.form->LatestResult()->thermal->maxTemperature;
  s.runner.answer = ChooseMelt(s, {{"max_temperatureEdit", QString::number(middle, 'g', 17)}});
  s.Action("actionMelt")->trigger();

  s.Action("actionSweep")->trigger();
  auto& window = *s.form->findChild<SweepWindow*>("SweepWindow");
  auto* method = Find<QComboBox>(window, "methodCombo");
  auto* quantity = Find<QComboBox>(window, "mapQuantityCombo");
  QCOMPARE(method->currentText(), QStringLiteral("Thermal"));
  QCOMPARE(quantity->count(), 6);
  auto* first = Find<QComboBox>(window, "firstInputCombo");
  first->setCurrentIndex(first->findData(6));  // U
  Find<QLineEdit>(window, "firstFromEdit")->setText("150");
  Find<QLineEdit>(window, "firstToEdit")->setText("250");
  Find<QSpinBox>(window, "firstCountSpin")->setValue(3);
  Find<QCheckBox>(window, "secondInputCheck")->setChecked(true);
  auto* second = Find<QComboBox>(window, "secondInputCombo");
  second->setCurrentIndex(second->findData(veltrano::StudyInputIndex("die_temperature")));
  Find<QLineEdit>(window, "secondFromEdit")->setText("199");
  Find<QLineEdit>(window, "secondToEdit")->setText("201");
  Find<QSpinBox>(window, "secondCountSpin")->setValue(3);

  // Another method keeps the melt at one temperature: it may not vary the die's.
  method->setCurrentIndex(method->findData(int(Method::Precise)));
  QCOMPARE(quantity->count(), 5);
  QVERIFY(!window.Run());
  CaseInputs walls;
  walls.dieTemperature = BoundaryTemperature{};
  QCOMPARE(s.runner.boxes.back().text, QString::fromStdString(*veltrano::MethodProblem(Method::Precise, walls)));

  method->setCurrentIndex(method->findData(int(Method::Thermal)));
  quantity->setCurrentIndex(5);
  QVERIFY(window.Run());
  window.WaitForSweep();
  const veltrano::gui::MapData& data = window.Map()->Data();
  QCOMPARE(window.Points().size(), std::size_t(9));
  QCOMPARE(window.Map()->Quantity(), 5);
  QCOMPARE(data.quantities.size(), std::size_t(6));
  const auto degradation = std::find_if(data.overlays.begin(), data.overlays.end(),
                                        [](const auto& overlay) { return overlay.label.startsWith("degradation"); });
  QVERIFY(degradation != data.overlays.end());
  QVERIFY(window.Map()->LegendEntries().contains(degradation->label));
  // Each point: the mapped largest temperature is its result's, and it lies
  // in the hatched region exactly when its result warns of the max temperature.
  const std::span<const std::string_view> columns = veltrano::ThermalColumns();
  const auto column = std::size_t(std::find(columns.begin(), columns.end(), "max_temperature") - columns.begin());
  QVERIFY(column < columns.size());
  int warned = 0;
  for (std::size_t k = 0; k < window.Points().size(); ++k) {
    const veltrano::SweepPoint& point = window.Points()[k];
    QCOMPARE(point.status, veltrano::PointStatus::Converged);
    const bool warns = std::any_of(point.warnings.begin(), point.warnings.end(), [](const auto& warning) {
      return warning.kind == veltrano::WarningKind::MaxTemperature;
    });
    const double value = degradation->values[k];
    QCOMPARE(value, point.heat[column]);
    QCOMPARE(data.quantities[5].values[k], value);
    QCOMPARE(value >= degradation->low && value <= degradation->high, warns);
    warned += warns;
  }
  QVERIFY(warned > 0 && warned < 9);
  // The session keeps the mapped quantity.
  QCOMPARE(window.Setup().mapQuantity, std::string("max_temperature"));
  QCOMPARE(window.Setup().ranges[1].input, std::string("die_temperature"));
  QCOMPARE(s.runner.problems, QStringList());
}

QTEST_MAIN(ThermalWindowTest)
#include "thermal_window_test.moc"
