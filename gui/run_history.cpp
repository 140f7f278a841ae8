#include "gui/run_history.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

#include "command/decimal_symbol.h"
#include "gui/input_names.h"
#include "gui/result_rows.h"

namespace veltrano::gui {

namespace {

constexpr int kFirstInputColumn = 2;
constexpr int kFirstResultColumn = kFirstInputColumn + kParameterCount;

QString Header(const QString& symbol, const QString& unit) {
  return unit.isEmpty() || unit == QLatin1String("-") ? symbol
                                                      : symbol + QStringLiteral("\n(") + unit + QLatin1Char(')');
}

// A value that differs from the run above: bold on a light ground.
void MarkChanged(QStandardItem& item) {
  QFont bold = item.font();
  bold.setBold(true);
  item.setFont(bold);
  item.setBackground(QColor(0xFF, 0xF1, 0xC4));
}

QStandardItem* NumberItem(const QString& text, std::optional<double> number) {
  auto* item = new QStandardItem(text);
  if (number) item->setData(*number, Qt::UserRole);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

QString WallsText(const std::optional<BoundaryTemperature>& die, const std::optional<BoundaryTemperature>& wire,
                  char decimalSeparator) {
  const auto wall = [decimalSeparator](const std::optional<BoundaryTemperature>& boundary) {
    if (!boundary) return QStringLiteral("melt T");
    if (boundary->adiabatic) return QStringLiteral("adiabatic");
    return QStringLiteral("%1 \u00B0C").arg(NumberText(boundary->temperature, decimalSeparator));
  };
  return QStringLiteral("die %1, wire %2").arg(wall(die), wall(wire));
}

RunHistory::RunHistory(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("runHistory"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 4);
  layout->setSpacing(3);

  model_ = new QStandardItemModel(0, kFirstResultColumn + 6, this);
  QStringList headers = {QStringLiteral("Run"), QStringLiteral("Method")};
  for (int row = 0; row < kParameterCount; ++row) headers << Header(InputSymbol(row), InputUnit(row));
  headers << Header(QStringLiteral("Q"), QStringLiteral("cm3/s"))
          << Header(QString::fromUtf8("\xCE\xB4"), QStringLiteral("cm"))
          << Header(QStringLiteral("T"), QStringLiteral("N")) << QStringLiteral("Passes")
          << QStringLiteral("Die / Wire") << QStringLiteral("Melt");
  model_->setHorizontalHeaderLabels(headers);

  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("historyTable"));
  table_->setModel(model_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setWordWrap(false);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
  table_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  layout->addWidget(table_, 1);

  auto* commands = new QHBoxLayout;
  auto* hint = new QLabel(QStringLiteral("Marked: differs from the run above. Double-click a run to recall it."), this);
  hint->setObjectName(QStringLiteral("historyHint"));
  commands->addWidget(hint);
  commands->addStretch(1);
  recallButton_ = new QPushButton(QStringLiteral("&Recall Inputs"), this);
  recallButton_->setObjectName(QStringLiteral("recallButton"));
  recallButton_->setToolTip(
      QStringLiteral("Put the selected run's inputs and method into the window (Edit > Undo "
                     "takes them back)."));
  compareButton_ = new QPushButton(QStringLiteral("&Overlay in Profiles"), this);
  compareButton_->setObjectName(QStringLiteral("compareButton"));
  compareButton_->setToolTip(QStringLiteral("Draw the two selected runs over each other in the profiles window."));
  commands->addWidget(recallButton_);
  commands->addWidget(compareButton_);
  layout->addLayout(commands);

  connect(recallButton_, &QPushButton::clicked, this, [this] {
    const std::vector<int> selected = SelectedRuns();
    if (selected.size() == 1) emit recallRequested(selected.front());
  });
  connect(compareButton_, &QPushButton::clicked, this, [this] {
    const std::vector<int> selected = SelectedRuns();
    if (selected.size() == 2) emit compareRequested(selected[0], selected[1]);
  });
  connect(table_, &QTableView::activated, this,
          [this](const QModelIndex& index) { emit recallRequested(index.row()); });
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RunHistory::UpdateButtons);
  UpdateButtons();
}

void RunHistory::Add(HistoryRun run, char decimalSeparator) {
  runs_.push_back(std::move(run));
  AppendRow(int(runs_.size()) - 1, decimalSeparator);
  table_->scrollToBottom();
}

void RunHistory::SetRuns(std::vector<HistoryRun> runs, char decimalSeparator) {
  model_->removeRows(0, model_->rowCount());
  runs_ = std::move(runs);
  for (int index = 0; index < int(runs_.size()); ++index) AppendRow(index, decimalSeparator);
  UpdateButtons();
}

void RunHistory::AppendRow(int index, char decimalSeparator) {
  const HistoryRun& run = runs_[std::size_t(index)];
  const CalculationResult& result = *run.result;
  QList<QStandardItem*> items;
  items << NumberItem(QString::number(run.number), run.number);
  const HistoryRun* previous = index > 0 ? &runs_[std::size_t(index) - 1] : nullptr;
  auto* method = new QStandardItem(MethodTitle(result.method));
  if (previous != nullptr && previous->result->method != result.method) MarkChanged(*method);
  items << method;
  // Another law than the truncated one leaves the four melt constants unused.
  const bool constantsUsed = !result.melt || result.melt->model == ViscosityModel::TruncatedPowerLaw;
  for (int row = 0; row < kParameterCount; ++row) {
    if (row >= kEditableParameterCount && !constantsUsed) {
      auto* unused = new QStandardItem(QStringLiteral("-"));
      unused->setToolTip(QStringLiteral("Not used: the run's melt is another law."));
      items << unused;
      continue;
    }
    const double value = result.inputs.*kParameters[std::size_t(row)].field;
    const std::string text = LocaliseNumberText(run.inputTexts[std::size_t(row)], decimalSeparator).text;
    auto* item = NumberItem(QString::fromStdString(text), value);
    if (previous != nullptr && previous->result->inputs.*kParameters[std::size_t(row)].field != value) {
      MarkChanged(*item);
    }
    items << item;
  }
  if (result.converged) {
    for (double value : {result.flowRate, result.coatingThickness, result.wireTension}) {
      items << NumberItem(NumberText(value, decimalSeparator), value);
    }
  } else {
    auto* failed = new QStandardItem(QStringLiteral("not converged"));
    failed->setToolTip(QString::fromLocal8Bit(result.failure));
    items << failed << new QStandardItem << new QStandardItem;
  }
  items << NumberItem(QString::number(result.passes), result.passes);
  // The walls count for the thermal method alone.
  const bool thermal = result.method == Method::Thermal;
  auto* walls =
      new QStandardItem(thermal ? WallsText(run.dieTemperature, run.wireTemperature, decimalSeparator) : QString());
  if (previous != nullptr && thermal && previous->result->method == Method::Thermal &&
      (previous->dieTemperature != run.dieTemperature || previous->wireTemperature != run.wireTemperature)) {
    MarkChanged(*walls);
  }
  items << walls;
  // The melt and its temperature, marked when another than the run's above.
  auto* melt =
      new QStandardItem(result.melt ? MeltSummary(*result.melt, result.meltTemperature, decimalSeparator) : QString());
  if (previous != nullptr) {
    const auto& before = previous->result->melt;
    const bool same = before == result.melt || (before && result.melt && *before == *result.melt);
    if (!same || previous->result->meltTemperature != result.meltTemperature) MarkChanged(*melt);
  }
  items << melt;
  model_->appendRow(items);
  table_->resizeColumnsToContents();
}

std::vector<int> RunHistory::SelectedRuns() const {
  std::set<int> rows;
  for (const QModelIndex& index : table_->selectionModel()->selectedRows()) rows.insert(index.row());
  return {rows.begin(), rows.end()};
}

void RunHistory::SelectRuns(const std::vector<int>& indexes) {
  table_->clearSelection();
  QItemSelection selection;
  for (int index : indexes) {
    selection.select(model_->index(index, 0), model_->index(index, model_->columnCount() - 1));
  }
  table_->selectionModel()->select(selection, QItemSelectionModel::Select);
}

void RunHistory::UpdateButtons() {
  const std::size_t selected = SelectedRuns().size();
  recallButton_->setEnabled(selected == 1);
  compareButton_->setEnabled(selected == 2);
}

}  // namespace veltrano::gui
