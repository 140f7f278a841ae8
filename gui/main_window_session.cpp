// The main window's sessions: one JSON file with the inputs, the method,
// the melt, the sweep set-up and the runs; the recent files and the title
// bar's modified mark.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>

#include "command/decimal_symbol.h"
#include "gui/flow_profiles.h"
#include "gui/folder_browser.h"
#include "gui/main_window.h"
#include "gui/modal_runner.h"
#include "gui/results_panel.h"
#include "gui/run_history.h"
#include "gui/sweep_window.h"
#include "model/errors.h"
#include "model/melt_json.h"

namespace veltrano::gui {

namespace {

constexpr int kRecentSessions = 8;
const QString kRecentKey = QStringLiteral("recentSessions");

QString FromLocal(const std::string& text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }
std::string ToLocal(const QString& text) { return QFile::encodeName(text).toStdString(); }

QSettings Settings() { return QSettings(QStringLiteral("Veltrano"), QStringLiteral("Veltrano")); }

}  // namespace

bool MainWindow::HasUnsavedWork() const {
  // Typing alone in a window without a session is no work to keep; runs are,
  // and so is any change to a session that has a file.
  if (runsUnsaved_) return true;
  return !sessionPath_.isEmpty() && !undo_.isClean();
}

void MainWindow::UpdateTitle() {
  const bool modified = HasUnsavedWork();
  QString title;
  if (sessionPath_.isEmpty()) {
    title = modified ? QStringLiteral("Untitled* - Veltrano") : QStringLiteral("Veltrano");
  } else {
    title = QFileInfo(sessionPath_).fileName() + (modified ? QStringLiteral("*") : QString()) +
            QStringLiteral(" - Veltrano");
  }
  setWindowTitle(title);
  if (undoAction_ != nullptr) {
    undoAction_->setText(undo_.canUndo() ? QStringLiteral("&Undo %1").arg(undo_.undoText()) : QStringLiteral("&Undo"));
    redoAction_->setText(undo_.canRedo() ? QStringLiteral("&Redo %1").arg(undo_.redoText()) : QStringLiteral("&Redo"));
    undoAction_->setEnabled(!calculating_ && undo_.canUndo());
    redoAction_->setEnabled(!calculating_ && undo_.canRedo());
  }
}

bool MainWindow::ConfirmDiscard(const QString& action) {
  const QString what = sessionPath_.isEmpty() ? QStringLiteral("The run history holds %1 that no session file keeps.")
                                                    .arg(history_->Runs().size() == 1
                                                             ? QStringLiteral("1 run")
                                                             : QStringLiteral("%1 runs").arg(history_->Runs().size()))
                                              : QStringLiteral("The session \"%1\" has changes that are not saved.")
                                                    .arg(QFileInfo(sessionPath_).fileName());
  const QMessageBox::StandardButton answer =
      AskButtons(modal_, this, title_, what + QStringLiteral("\n\nSave the session before %1?").arg(action),
                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (answer == QMessageBox::Discard) return true;
  if (answer == QMessageBox::Save) return SaveSession();
  return false;
}

Session MainWindow::CurrentSession() const {
  Session session;
  for (int row = 0; row < kParameterCount; ++row) {
    session.inputTexts[row] = PointForm(InputText(row).toStdString(), decimalSeparator_);
  }
  session.method = method_;
  session.reportName = reportNameEdit_->text().toStdString();
  if (melt_) session.melt = MeltDescriptionText(*melt_);
  session.meltTemperature = meltTemperature_;
  session.dieTemperature = dieTemperature_;
  session.wireTemperature = wireTemperature_;
  if (sweep_ != nullptr) {
    session.sweep = sweep_->Setup();
  } else {
    session.sweep = pendingSweep_;
  }
  for (const HistoryRun& run : history_->Runs()) {
    session.runs.push_back({run.inputTexts, *run.result, run.dieTemperature, run.wireTemperature});
  }
  return session;
}

bool MainWindow::SaveSession() {
  if (sessionPath_.isEmpty()) return SaveSessionAs();
  return SaveSessionTo(sessionPath_);
}

bool MainWindow::SaveSessionAs() {
  const std::optional<QString> path =
      AskSavePath("SaveSessionDialog", QStringLiteral("Save Session"), QStringLiteral("Veltrano session (*.json)"),
                  sessionPath_.isEmpty() ? QStringLiteral("Session.json") : QFileInfo(sessionPath_).fileName());
  return path && SaveSessionTo(*path);
}

bool MainWindow::SaveSessionTo(const QString& path) {
  if (calculating_) return false;
  try {
    WriteSessionFile(ToLocal(path), CurrentSession());
  } catch (const std::exception& e) {
    ErrorReport(QStringLiteral("The session could not be saved: ") + QString::fromLocal8Bit(e.what()));
    return false;
  }
  sessionPath_ = QFileInfo(path).absoluteFilePath();
  runsUnsaved_ = false;
  undo_.setClean();
  RememberRecent(sessionPath_);
  fileList_->Reread();
  statusMessage_->setText(QStringLiteral("Session saved to %1.").arg(QDir::toNativeSeparators(sessionPath_)));
  UpdateTitle();
  return true;
}

bool MainWindow::OpenSession(const QString& path) {
  if (calculating_) return false;
  if (HasUnsavedWork() && !ConfirmDiscard(QStringLiteral("opening another"))) return false;
  Session session;
  std::shared_ptr<const MeltDescription> melt;
  try {
    session = ReadSessionFile(ToLocal(path));
    // A melt that breaks a rule is refused with the rule, not replaced by another.
    if (!session.melt.empty()) melt = std::make_shared<const MeltDescription>(ParseMeltDescription(session.melt));
  } catch (const std::exception& e) {
    Message(QString::fromLocal8Bit(e.what()));
    return false;
  }

  // The inputs in this locale's form, as they were typed.
  InputState inputs;
  for (int row = 0; row < kParameterCount; ++row) {
    inputs.texts[row] = FromLocal(LocaliseNumberText(session.inputTexts[row], decimalSeparator_).text);
  }
  inputs.method = session.method;
  inputs.melt = melt;
  inputs.meltTemperature = session.meltTemperature;
  inputs.dieTemperature = session.dieTemperature;
  inputs.wireTemperature = session.wireTemperature;
  ApplyInputs(inputs);
  reportNameEdit_->setText(QString::fromStdString(session.reportName));
  if (session.sweep) {
    if (sweep_ != nullptr) {
      sweep_->ApplySetup(*session.sweep);
    } else {
      pendingSweep_ = session.sweep;
    }
  }

  // The runs, the panel on the last one and the profiles on the last of
  // each method.
  std::vector<HistoryRun> runs;
  latest_ = nullptr;
  lastResults_.clear();
  for (SessionRun& run : session.runs) {
    auto result = std::make_shared<const CalculationResult>(std::move(run.result));
    runs.push_back({int(runs.size()) + 1, run.inputTexts, result, run.dieTemperature, run.wireTemperature});
    if (result->converged) {
      latest_ = result;
      lastResults_[result->method] = result;
    }
  }
  history_->SetRuns(std::move(runs), decimalSeparator_);
  latestRun_ = history_->Runs().empty() ? 0 : history_->Runs().back().number;
  resultsPanel_->SetResult(history_->Runs().empty() ? nullptr : history_->Runs().back().result, latestRun_,
                           decimalSeparator_);
  FeedProfiles();

  sessionPath_ = QFileInfo(path).absoluteFilePath();
  runsUnsaved_ = false;
  undo_.clear();
  undo_.setClean();
  RememberRecent(sessionPath_);
  statusMessage_->setText(QStringLiteral("Session %1 opened: %2 run(s).")
                              .arg(QDir::toNativeSeparators(sessionPath_))
                              .arg(history_->Runs().size()));
  stale_ = !resultsPanel_->IsStale();  // so that the signal follows whatever the state
  UpdateStale();
  UpdateTitle();
  return true;
}

QStringList MainWindow::RecentSessions() const { return Settings().value(kRecentKey).toStringList(); }

void MainWindow::RememberRecent(const QString& path) {
  QStringList recent = RecentSessions();
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentSessions) recent.removeLast();
  Settings().setValue(kRecentKey, recent);
  RebuildRecentMenu();
}

void MainWindow::RebuildRecentMenu() {
  recentMenu_->clear();
  const QStringList recent = RecentSessions();
  for (int k = 0; k < recent.size(); ++k) {
    const QString& path = recent[k];
    QAction* item = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(k + 1).arg(QDir::toNativeSeparators(path)));
    item->setObjectName(QStringLiteral("actionRecentSession%1").arg(k + 1));
    connect(item, &QAction::triggered, this, [this, path] { OpenSession(path); });
  }
  if (recent.isEmpty()) recentMenu_->addAction(QStringLiteral("(none)"))->setEnabled(false);
}

}  // namespace veltrano::gui
