#include "gui/results_panel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <map>

#include "gui/result_rows.h"

namespace veltrano::gui {

namespace {

// A warning's cells: red and bold while the results stand.
constexpr int kWarningRole = Qt::UserRole + 1;

// Wraps the texts of warning rows only, for their size and their drawing alike.
class WarningsWrapDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(kWarningRole).toBool()) {
      option->features |= QStyleOptionViewItem::WrapText;
      option->textElideMode = Qt::ElideNone;
    } else {
      option->features &= ~QStyleOptionViewItem::WrapText;
    }
  }
};
const QColor kWarningInk(0xB0, 0x10, 0x10);

// Copy with the table's keys, and from its context menu.
QAction* CopyAction(QWidget* owner, const QString& text, const QKeySequence& keys) {
  auto* action = new QAction(text, owner);
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  owner->addAction(action);
  return action;
}

}  // namespace

ResultsPanel::ResultsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("resultsPanel"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("resultsHeading"));
  heading_->setWordWrap(true);
  heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(heading_);

  model_ = new QStandardItemModel(0, 3, this);
  model_->setHorizontalHeaderLabels({QStringLiteral("Quantity"), QStringLiteral("Value"), QStringLiteral("Unit")});
  table_ = new QTableView(this);
  table_->setObjectName(QStringLiteral("resultsTable"));
  table_->setModel(model_);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectItems);
  // A warning wraps onto the lines it needs, whole; the other texts keep
  // one line each (the melt's full name is its tooltip).
  table_->setWordWrap(true);
  table_->setItemDelegate(new WarningsWrapDelegate(table_));
  // A narrower value column (a scroll bar come up, the panel dragged) needs
  // more lines for a warning.
  connect(table_->horizontalHeader(), &QHeaderView::sectionResized, table_, &QTableView::resizeRowsToContents);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  table_->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(table_, 1);

  tensionNote_ = new QLabel(QStringLiteral("T is positive when the melt holds the wire back, negative when it pulls "
                                           "the wire along."),
                            this);
  tensionNote_->setObjectName(QStringLiteral("tensionNote"));
  tensionNote_->setWordWrap(true);
  layout->addWidget(tensionNote_);
  heatNote_ = new QLabel(QStringLiteral("Heat flows are positive out of the melt, into the die or the wire."), this);
  heatNote_->setObjectName(QStringLiteral("heatFlowNote"));
  heatNote_->setWordWrap(true);
  heatNote_->hide();
  layout->addWidget(heatNote_);

  // The table would copy only its current cell itself: Ctrl+C copies the selection.
  table_->installEventFilter(this);
  QAction* copy = CopyAction(table_, QStringLiteral("&Copy"), QKeySequence::Copy);
  connect(copy, &QAction::triggered, this, &ResultsPanel::CopySelection);
  QAction* copyAll = CopyAction(table_, QStringLiteral("Copy &all"), {});
  connect(copyAll, &QAction::triggered, this, [this] {
    table_->clearSelection();
    CopySelection();
  });
  ShowHeading();
}

void ResultsPanel::SetResult(std::shared_ptr<const CalculationResult> result, int run, char decimalSeparator) {
  result_ = std::move(result);
  run_ = run;
  model_->removeRows(0, model_->rowCount());
  if (result_) {
    for (const ResultRow& row : ResultRows(*result_, decimalSeparator)) {
      auto* value = new QStandardItem(row.value);
      if (row.number) value->setData(*row.number, Qt::UserRole);
      if (!row.number) value->setToolTip(row.value);
      value->setTextAlignment(row.number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
      QList<QStandardItem*> items = {new QStandardItem(row.label), value, new QStandardItem(row.unit)};
      if (row.warning) {
        // A limit passed: red and bold, the whole message in the tooltip.
        for (QStandardItem* item : items) {
          QFont font = item->font();
          font.setBold(true);
          item->setFont(font);
          item->setData(true, kWarningRole);
          item->setToolTip(row.value);
        }
      }
      model_->appendRow(items);
    }
  }
  table_->resizeColumnToContents(0);
  table_->resizeColumnToContents(2);
  tensionNote_->setVisible(result_ && result_->converged);
  heatNote_->setVisible(result_ && result_->converged && result_->thermal);
  stale_ = false;
  ShowHeading();
}

void ResultsPanel::SetStale(bool stale) {
  if (stale == stale_) return;
  stale_ = stale;
  ShowHeading();
}

void ResultsPanel::ShowHeading() {
  QString text;
  if (!result_) {
    text = QStringLiteral("No results yet: press OK to calculate.");
  } else if (stale_) {
    text = QStringLiteral("Run %1 \u2014 stale: the inputs have changed since this run.").arg(run_);
  } else {
    text = QStringLiteral("Run %1").arg(run_);
  }
  heading_->setText(text);
  // Stale values stay readable but greyed, under a line that says why.
  heading_->setStyleSheet(stale_ ? QStringLiteral("QLabel { background: #FFF1C4; color: #9A3C00; font-weight: bold; "
                                                  "padding: 2px; border: 1px solid #E0B040; }")
                                 : QString());
  const QBrush ink = stale_ ? QBrush(QColor(0x90, 0x90, 0x90)) : QBrush();
  for (int row = 0; row < model_->rowCount(); ++row) {
    for (int column = 0; column < model_->columnCount(); ++column) {
      QStandardItem* item = model_->item(row, column);
      item->setForeground(!stale_ && item->data(kWarningRole).toBool() ? QBrush(kWarningInk) : ink);
    }
  }
}

bool ResultsPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    event->accept();
    if (event->type() == QEvent::KeyPress) CopySelection();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QString ResultsPanel::SelectedText() const {
  // Cells in reading order; every row with a selected cell gives one line.
  std::map<int, std::map<int, QString>> cells;
  const QModelIndexList selected = table_->selectionModel()->selectedIndexes();
  if (selected.isEmpty()) {
    for (int row = 0; row < model_->rowCount(); ++row) {
      for (int column = 0; column < model_->columnCount(); ++column) {
        cells[row][column] = model_->item(row, column)->text();
      }
    }
  } else {
    for (const QModelIndex& index : selected) cells[index.row()][index.column()] = index.data().toString();
  }
  QStringList lines;
  for (const auto& [row, columns] : cells) {
    QStringList texts;
    for (const auto& [column, text] : columns) texts << text;
    lines << texts.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n'));
}

void ResultsPanel::CopySelection() const {
  if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(SelectedText());
}

}  // namespace veltrano::gui
