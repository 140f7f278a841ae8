#pragma once
// The run history: every run of the session as a row of its inputs and
// results, so that cases can be compared side by side. A run can be
// recalled into the inputs, and two runs overlaid in the profiles window.

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "model/calculation_result.h"
#include "model/parameters.h"

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace veltrano::gui {

struct HistoryRun {
  int number = 0;  // 1 for the session's first run
  // The inputs as they were typed, "." as the decimal symbol (PointForm).
  ParameterTexts inputTexts;
  std::shared_ptr<const CalculationResult> result;
  // The thermal method's die wall and wire as they were set (none: the
  // melt temperature); recalled with the run.
  std::optional<BoundaryTemperature> dieTemperature, wireTemperature;
};

// "die 210 °C, wire adiabatic": a thermal run's walls as the history shows
// them, "melt T" for a wall at the melt temperature.
QString WallsText(const std::optional<BoundaryTemperature>& die, const std::optional<BoundaryTemperature>& wire,
                  char decimalSeparator);

class RunHistory : public QWidget {
  Q_OBJECT

 public:
  explicit RunHistory(QWidget* parent = nullptr);

  void Add(HistoryRun run, char decimalSeparator);
  // All runs again, as a session brings them.
  void SetRuns(std::vector<HistoryRun> runs, char decimalSeparator);
  const std::vector<HistoryRun>& Runs() const { return runs_; }
  // The selected runs' indexes into Runs(), in order.
  std::vector<int> SelectedRuns() const;
  void SelectRuns(const std::vector<int>& indexes);

  // Column 0 the run's number, 1 the method, then the twelve inputs, then Q,
  // δ, T, the passes, a thermal run's die wall and wire, and the melt;
  // Qt::UserRole holds the numbers. A method or input
  // that differs from the run above is bold on a light ground.
  const QStandardItemModel& Model() const { return *model_; }
  QTableView* Table() const { return table_; }

 signals:
  // Recall (the button, a double click or Enter on a row).
  void recallRequested(int index);
  // Overlay, with two runs selected.
  void compareRequested(int first, int second);

 private:
  void AppendRow(int index, char decimalSeparator);
  void UpdateButtons();

  std::vector<HistoryRun> runs_;
  QStandardItemModel* model_;
  QTableView* table_;           // historyTable
  QPushButton* recallButton_;   // recallButton
  QPushButton* compareButton_;  // compareButton
};

}  // namespace veltrano::gui
