#pragma once
// The results panel: the latest run's results as a table of (quantity,
// value, unit) that can be selected and copied, with a line above it that
// says which run it shows and whether the inputs still match it.

#include <QWidget>
#include <memory>

#include "model/calculation_result.h"

class QLabel;
class QStandardItemModel;
class QTableView;

namespace veltrano::gui {

class ResultsPanel : public QWidget {
  Q_OBJECT

 public:
  explicit ResultsPanel(QWidget* parent = nullptr);

  // Shows the rows of `result` (none: the panel is empty), written with
  // the decimal symbol; `run` is its number in the run history.
  void SetResult(std::shared_ptr<const CalculationResult> result, int run, char decimalSeparator);
  // Marks the results as no longer those of the inputs (greyed, and said).
  void SetStale(bool stale);
  bool IsStale() const { return stale_; }

  // The table's rows: column 0 the quantity, 1 the value (Qt::UserRole
  // holds the number), 2 the unit.
  const QStandardItemModel& Model() const { return *model_; }
  QTableView* Table() const { return table_; }
  // The selected cells (all when none is) as tab-separated lines, as Ctrl+C
  // puts them on the clipboard.
  QString SelectedText() const;
  void CopySelection() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowHeading();

  QLabel* heading_;      // resultsHeading
  QTableView* table_;    // resultsTable
  QLabel* tensionNote_;  // tensionNote
  QLabel* heatNote_;     // heatFlowNote, under a thermal result
  QStandardItemModel* model_;
  std::shared_ptr<const CalculationResult> result_;
  int run_ = 0;
  bool stale_ = false;
};

}  // namespace veltrano::gui
