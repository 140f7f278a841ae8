// The main window's panels beside the controls, its place on the screen and
// its menu bar.
#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>

#include "gui/main_window.h"
#include "gui/profiles_window.h"
#include "gui/results_panel.h"
#include "gui/run_history.h"
#include "gui/sweep_window.h"

namespace veltrano::gui {

namespace {

// The room the panels take beside and under the controls at first.
constexpr int kResultsPanelWidth = 330;
constexpr int kHistoryPanelHeight = 150;

}  // namespace

void MainWindow::BuildPanels() {
  // The panels use the room the window is given beyond the controls: the
  // results beside them, the history along the bottom.
  setDockOptions(QMainWindow::AnimatedDocks);
  setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);

  resultsPanel_ = new ResultsPanel(this);
  resultsDock_ = new QDockWidget(QStringLiteral("Results"), this);
  resultsDock_->setObjectName(QStringLiteral("resultsDock"));
  resultsDock_->setWidget(resultsPanel_);
  resultsDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                            QDockWidget::DockWidgetFloatable);
  addDockWidget(Qt::RightDockWidgetArea, resultsDock_);

  history_ = new RunHistory(this);
  historyDock_ = new QDockWidget(QStringLiteral("Run History"), this);
  historyDock_->setObjectName(QStringLiteral("historyDock"));
  historyDock_->setWidget(history_);
  historyDock_->setFeatures(resultsDock_->features());
  addDockWidget(Qt::BottomDockWidgetArea, historyDock_);
  connect(history_, &RunHistory::recallRequested, this, &MainWindow::RecallRun);
  connect(history_, &RunHistory::compareRequested, this, &MainWindow::CompareRuns);

  // Tab goes through the form's boxes as it always has, then through the
  // panels, and back to the first box.
  setTabOrder(reportNameEdit_, resultsPanel_->Table());
  setTabOrder(resultsPanel_->Table(), history_->Table());

  statusMessage_ = new QLabel(this);
  statusMessage_->setObjectName(QStringLiteral("statusMessage"));
  statusMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusBar()->addWidget(statusMessage_, 1);
}

void MainWindow::PlaceOnScreen() {
  // The panels at their first sizes, the whole within the screen's free
  // area, in its middle.
  resizeDocks({resultsDock_}, {kResultsPanelWidth}, Qt::Horizontal);
  resizeDocks({historyDock_}, {kHistoryPanelHeight}, Qt::Vertical);
  QSize size = sizeHint().expandedTo(minimumSizeHint());
  size.rwidth() = std::max(size.width(), client_->width() + kResultsPanelWidth);
  size.rheight() = std::max(size.height(), menuBar()->sizeHint().height() + client_->height() + kHistoryPanelHeight +
                                               statusBar()->sizeHint().height());
  if (QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    // Room for the window frame, which the window system adds around it.
    constexpr int kFrame = 40;
    size = size.boundedTo(available.size() - QSize(kFrame / 4, kFrame));
    resize(size);
    move(available.x() + (available.width() - size.width()) / 2,
         available.y() + (available.height() - size.height() - kFrame) / 2);
  } else {
    resize(size);
  }
  resizeDocks({resultsDock_}, {kResultsPanelWidth}, Qt::Horizontal);
}

void MainWindow::BuildMenus() {
  auto action = [this](QMenu* menu, const QString& text, const char* name, const QKeySequence& shortcut = {}) {
    QAction* added = menu->addAction(text);
    added->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) added->setShortcut(shortcut);
    return added;
  };

  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  openAction_ = action(file, QStringLiteral("&Open data file..."), "actionOpenDataFile", QKeySequence::Open);
  saveInputsAction_ =
      action(file, QStringLiteral("&Save inputs as data file..."), "actionSaveInputs", QKeySequence::Save);
  file->addSeparator();
  openSessionAction_ = action(file, QStringLiteral("Open s&ession..."), "actionOpenSession",
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  recentMenu_ = file->addMenu(QStringLiteral("&Recent sessions"));
  recentMenu_->setObjectName(QStringLiteral("menuRecentSessions"));
  saveSessionAction_ =
      action(file, QStringLiteral("Save session"), "actionSaveSession", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  saveSessionAsAction_ = action(file, QStringLiteral("Save session &as..."), "actionSaveSessionAs");
  file->addSeparator();
  exportCsvAction_ = action(file, QStringLiteral("Export results as &CSV..."), "actionExportCsv");
  exportJsonAction_ = action(file, QStringLiteral("Export results as &JSON..."), "actionExportJson");
  file->addSeparator();
  quitAction_ = action(file, QStringLiteral("&Quit"), "actionQuit", QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  undoAction_ = action(edit, QStringLiteral("&Undo"), "actionUndo");
  redoAction_ = action(edit, QStringLiteral("&Redo"), "actionRedo");
  // Every key the platform knows for them (Ctrl+Shift+Z and Ctrl+Y for Redo).
  undoAction_->setShortcuts(QKeySequence::Undo);
  redoAction_->setShortcuts(QKeySequence::Redo);

  // Alt+C belongs to the Close(&C) button, so Calculate is reached with Alt+A.
  QMenu* calculate = menuBar()->addMenu(QStringLiteral("C&alculate"));
  runAction_ = action(calculate, QStringLiteral("&Run"), "actionRun", QKeySequence(Qt::CTRL | Qt::Key_R));
  QMenu* method = calculate->addMenu(QStringLiteral("&Method"));
  auto* methods = new QActionGroup(this);
  methods->setExclusive(true);
  classicAction_ = action(method, QStringLiteral("&Classic (report-exact)"), "actionMethodClassic");
  preciseAction_ = action(method, QStringLiteral("&Precise"), "actionMethodPrecise");
  thermalAction_ = action(method, QStringLiteral("&Thermal (heat in the melt)"), "actionMethodThermal");
  const std::pair<QAction*, Method> choices[] = {
      {classicAction_, Method::Classic}, {preciseAction_, Method::Precise}, {thermalAction_, Method::Thermal}};
  for (const auto& [choice, chosen] : choices) {
    choice->setCheckable(true);
    choice->setData(int(chosen));
    methods->addAction(choice);
  }
  classicAction_->setChecked(true);
  meltDialogAction_ = action(calculate, QStringLiteral("M&elt..."), "actionMelt");
  meltAction_ = action(calculate, QStringLiteral("Melt &constants..."), "actionMeltConstants");
  thermalConditionsAction_ = action(calculate, QStringLiteral("T&hermal conditions..."), "actionThermalConditions");
  calculate->addSeparator();
  sweepAction_ = action(calculate, QStringLiteral("&Sweep..."), "actionSweep");
  targetAction_ = action(calculate, QStringLiteral("&Target thickness..."), "actionTargetThickness");

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  profilesAction_ = action(view, QStringLiteral("&Profiles"), "actionProfiles", QKeySequence(Qt::CTRL | Qt::Key_G));
  view->addSeparator();
  QAction* showResults = resultsDock_->toggleViewAction();
  showResults->setText(QStringLiteral("&Results panel"));
  showResults->setObjectName(QStringLiteral("actionShowResults"));
  view->addAction(showResults);
  QAction* showHistory = historyDock_->toggleViewAction();
  showHistory->setText(QStringLiteral("Run &history"));
  showHistory->setObjectName(QStringLiteral("actionShowHistory"));
  view->addAction(showHistory);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  guideAction_ = action(help, QStringLiteral("&User guide"), "actionUserGuide", QKeySequence::HelpContents);
  aboutAction_ = action(help, QStringLiteral("&About"), "actionAbout");

  connect(openAction_, &QAction::triggered, this, &MainWindow::ImportDataFile);
  connect(saveInputsAction_, &QAction::triggered, this, &MainWindow::SaveInputsAsDataFile);
  connect(openSessionAction_, &QAction::triggered, this, [this] {
    if (const std::optional<QString> path = AskOpenPath("OpenSessionDialog", QStringLiteral("Open Session"),
                                                        QStringLiteral("Veltrano session (*.json)"))) {
      OpenSession(*path);
    }
  });
  connect(saveSessionAction_, &QAction::triggered, this, &MainWindow::SaveSession);
  connect(saveSessionAsAction_, &QAction::triggered, this, &MainWindow::SaveSessionAs);
  connect(exportCsvAction_, &QAction::triggered, this, [this] { ExportResults(false); });
  connect(exportJsonAction_, &QAction::triggered, this, [this] { ExportResults(true); });
  connect(quitAction_, &QAction::triggered, this, &QWidget::close);
  connect(undoAction_, &QAction::triggered, this, [this] {
    if (!calculating_) undo_.undo();
  });
  connect(redoAction_, &QAction::triggered, this, [this] {
    if (!calculating_) undo_.redo();
  });
  connect(&undo_, &QUndoStack::indexChanged, this, &MainWindow::UpdateTitle);
  connect(&undo_, &QUndoStack::cleanChanged, this, &MainWindow::UpdateTitle);
  connect(runAction_, &QAction::triggered, this, &MainWindow::RunCalculation);
  // A method chosen is one undo step, named by the method's own name.
  connect(methods, &QActionGroup::triggered, this, [this](QAction* choice) {
    if (applyingInputs_) return;
    InputState after = CurrentInputs();
    after.method = Method(choice->data().toInt());
    ChangeInputs(after, QStringLiteral("Method: %1").arg(QString::fromLatin1(MethodName(after.method).data())));
  });
  connect(thermalConditionsAction_, &QAction::triggered, this, &MainWindow::ChooseThermalConditions);
  connect(meltAction_, &QAction::triggered, this, &MainWindow::EditMeltConstants);
  connect(meltDialogAction_, &QAction::triggered, this, &MainWindow::ChooseMelt);
  connect(profilesAction_, &QAction::triggered, this, [this] {
    ProfilesWindow* window = Profiles();
    window->show();
    window->raise();
    window->activateWindow();
  });
  connect(sweepAction_, &QAction::triggered, this, [this] {
    SweepWindow* window = Sweep();
    window->show();
    window->raise();
    window->activateWindow();
  });
  connect(targetAction_, &QAction::triggered, this, &MainWindow::SolveTargetThickness);
  connect(guideAction_, &QAction::triggered, this, &MainWindow::ShowUserGuide);
  connect(aboutAction_, &QAction::triggered, this, &MainWindow::ShowAbout);
  // Nothing to export before the first result, nothing to undo yet.
  exportCsvAction_->setEnabled(false);
  exportJsonAction_->setEnabled(false);
  RebuildRecentMenu();
  LockForCalculation(false);
}

}  // namespace veltrano::gui
