#pragma once
// The main window. The user types or imports the inputs, picks the report's
// folder with the folder browser and runs the calculation; the results
// panel shows the latest run and the run history every run of the session;
// the menu bar adds sessions, undo, the method, the melt constants, data
// files, exports, the profiles and the studies.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "command/calculation_command.h"
#include "command/data_file.h"
#include "command/session_file.h"
#include "gui/input_undo.h"
#include "model/calculation_view.h"
#include "model/parameters.h"

class QAction;
class QDockWidget;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace veltrano::gui {

class BackgroundJob;
class BevelPanel;
class CompletionDialog;
class DiePicture;
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class ModalRunner;
class ProfilesWindow;
class ResultsPanel;
class RunHistory;
class SweepWindow;
class UserGuide;
struct CalculationEnd;
namespace Ui {
class MainForm;
}

// The user's regional decimal symbol, as the system reports it now.
QString SystemDecimalSymbol();

class MainWindow : public QMainWindow, public CalculationHost {
  Q_OBJECT

 public:
  using DecimalSymbolSource = std::function<QString()>;

  // Every box and dialog is run through modalRunner; the decimal symbol is
  // asked for at start-up and whenever the system announces a locale change.
  explicit MainWindow(ModalRunner& modalRunner, DecimalSymbolSource decimalSymbol = SystemDecimalSymbol,
                      QWidget* parent = nullptr);
  ~MainWindow() override;

  // The calculation command (OK, Enter in the window, Calculate > Run):
  // starts the run with the chosen method on the worker thread and returns;
  // the inputs and commands stay locked until calculationFinished.
  void RunCalculation();
  Method CalculationMethod() const { return method_; }
  bool IsCalculating() const { return calculating_; }
  // Ends the run going on through its cancel flag (Cancel, or Esc).
  void CancelCalculation();
  // Returns once no calculation is running, handling events meanwhile.
  void WaitForCalculation();
  // "Input Data File" and File > Open data file: asks for a data file and
  // puts its values into the boxes.
  void ImportDataFile();
  // Puts the values of the latest import's lines into the enabled input
  // boxes, all or none, in the locale's form.
  void ApplyDataFile();

  // File > Save inputs as data file: the twelve boxes as "label = value" lines.
  void SaveInputsAsDataFile();
  // File > Export results as CSV / JSON: the last result, as the command line writes it.
  void ExportResults(bool json);
  // Calculate > Melt constants: the four fixed boxes, through a checking dialog.
  void EditMeltConstants();
  // Calculate > Melt: the melt and its temperature, through the melt dialog
  // (one undo step). A melt that the classic method cannot calculate
  // switches the method to precise in the same step.
  void ChooseMelt();
  // The melt in use (none: the truncated power law of the four boxes) and
  // its temperature (none: the melt's reference temperature).
  std::shared_ptr<const MeltDescription> Melt() const { return melt_; }
  std::optional<double> MeltTemperature() const { return meltTemperature_; }
  // Calculate > Thermal conditions: the thermal method's die wall and wire,
  // through a checking dialog (one undo step).
  void ChooseThermalConditions();
  // The die wall's and the wire's temperatures (none: the melt temperature).
  std::optional<BoundaryTemperature> DieTemperature() const { return dieTemperature_; }
  std::optional<BoundaryTemperature> WireTemperature() const { return wireTemperature_; }
  // Calculate > Target thickness: solves for one input off the GUI thread,
  // writes the value found into its box (one undo step), says so and runs
  // the calculation: one run for IsCalculating, CancelCalculation and
  // calculationFinished.
  void SolveTargetThickness();

  // The case as the boxes, the melt and the walls stand (the walls only for
  // the thermal method, which alone takes them).
  CaseInputs CaseOf(const ParameterSet& params) const;

  // Sessions: File > Open session, Save session, Save session as.
  bool OpenSession(const QString& path);
  bool SaveSession();
  bool SaveSessionAs();
  bool SaveSessionTo(const QString& path);
  QString SessionPath() const { return sessionPath_; }
  // Runs or changes that no session file holds: the title's mark, and the
  // question before they are thrown away.
  bool HasUnsavedWork() const;
  QStringList RecentSessions() const;

  // Puts a run of the history back into the boxes and the method (one undo step).
  void RecallRun(int index);
  // Draws two runs of the history over each other in the profiles window.
  void CompareRuns(int first, int second);
  // Puts inputs into the boxes (one undo step), as a sweep point or a
  // recalled run does; `what` names the step in Edit > Undo.
  void SetInputs(const ParameterSet& inputs, const QString& what);

  // The windows behind View > Profiles and Calculate > Sweep, made at first use.
  ProfilesWindow* Profiles();
  SweepWindow* Sweep();
  // The last result of each method, for the profiles and the exports.
  std::shared_ptr<const CalculationResult> LastResult(Method method) const;
  // The result the results panel shows: the latest run's, converged or not.
  std::shared_ptr<const CalculationResult> LatestResult() const;
  // True when the inputs or the method no longer match the latest result.
  bool ResultsStale() const { return stale_; }
  // The numbers of the boxes as they stand, or the first box that is not one
  // (its message shown).
  std::optional<ParameterSet> InputsFromBoxes();

  QString Title() const { return title_; }
  char DecimalSeparator() const { return decimalSeparator_; }
  QUndoStack& UndoStack() { return undo_; }
  ResultsPanel* Results() const { return resultsPanel_; }
  RunHistory* History() const { return history_; }

  // CalculationHost: what a running calculation shows.
  void ShowPass(int pass) override;
  void SetProgressPosition(int position) override;
  void StepProgress() override;
  void ShowMessage(const std::string& message) override;
  void ShowCompletion(const CalculationResult& result) override;
  void RefreshFileList() override;

 signals:
  // A run has ended, its boxes answered, and the window takes input again.
  void calculationFinished();
  // The latest result has stopped (or started again) to match the inputs.
  void resultsStaleChanged(bool stale);
  // The run history has a new run.
  void runAdded(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void BuildPanels();
  void PlaceOnScreen();
  void ShowUserGuide();
  void OpenReport(const QString& path);
  void FeedProfiles();
  void TargetEnded(std::optional<int> row, double value, double target, const QString& error);
  void ShowAbout();
  // A save dialog run through the modal runner; the chosen path, or nothing.
  std::optional<QString> AskSavePath(const char* objectName, const QString& caption, const QString& filter,
                                     const QString& suggestedName);
  std::optional<QString> AskOpenPath(const char* objectName, const QString& caption, const QString& filter);
  void Message(const QString& text);
  void ErrorReport(const QString& text);
  // Runs a handler's work; an error that escapes it goes to ErrorReport.
  void ReportingErrors(const std::function<void()>& command, const char* unknownError);
  void ChooseAndReadDataFile();
  void ShowProgress();
  void LockForCalculation(bool locked);
  void CalculationEnded(const CalculationEnd& end);
  // A run's result into the panel, the history and the profiles.
  void RecordRun(const std::shared_ptr<const CalculationResult>& result);

  // The inputs as one state, for undo, staleness and sessions.
  InputState CurrentInputs() const;
  void ApplyInputs(const InputState& state);
  void ChangeInputs(const InputState& after, const QString& what);
  void InputTyped(int row);
  // The text of an input as the calculation reads it: a box's, or for the
  // four melt constants the window's own, which the boxes do not show while
  // another melt is in use.
  QString InputText(int row) const;
  // Every input's text as the calculation reads it.
  ParameterTexts InputTexts() const;
  // The inputs as numbers, or the defaults when a box does not hold one:
  // for a dialog that needs a die but no run.
  ParameterSet InputsOrDefaults() const;
  // The four fixed boxes: the truncated law's constants, or which melt is in use.
  void ShowMelt();
  void UpdateStale();
  // The session's title bar, recent files and modified mark.
  void UpdateTitle();
  void RememberRecent(const QString& path);
  void RebuildRecentMenu();
  // Asks before unsaved work is thrown away: true to go on.
  bool ConfirmDiscard(const QString& action);
  Session CurrentSession() const;

  // The controls of main_form.ui, set up in the client area.
  std::unique_ptr<Ui::MainForm> ui_;
  QWidget* client_;  // the form's client area, under the menu bar

  // The controls by meaning. Each comment gives the control's objectName:
  // the name by which the tests and users' automation scripts find it, part
  // of the window's interface as much as its caption. Keep it when the
  // control is renamed or moved.
  BevelPanel* loopPanel_;                               // Panel2
  QLabel* loopCaption_;                                 // StaticText1: "LOOP : N"
  QProgressBar* progressBar_;                           // ProgressBar1
  QPushButton* cancelButton_;                           // CancelButton, shown while a calculation runs
  QGroupBox* inputGroup_;                               // GroupBox1
  QGroupBox* fluidGroup_;                               // GroupBox3, the fixed fluid constants
  std::array<QLabel*, kParameterCount> inputLabels_{};  // Label1..Label12, in reading order
  QLineEdit* wireRadiusEdit_;                           // Edit1
  QLineEdit* dieRadius1Edit_;                           // Edit2
  QLineEdit* dieRadius2Edit_;                           // Edit3
  QLineEdit* dieRadius3Edit_;                           // Edit12
  QLineEdit* dieLength1Edit_;                           // Edit4
  QLineEdit* dieLength2Edit_;                           // Edit5
  QLineEdit* wireSpeedEdit_;                            // Edit6
  QLineEdit* inletPressureEdit_;                        // Edit7
  QLineEdit* viscosityEdit_;                            // Edit8
  QLineEdit* shearRateEdit_;                            // Edit9
  QLineEdit* criticalShearRateEdit_;                    // Edit10
  QLineEdit* powerLawIndexEdit_;                        // Edit11
  QPushButton* runButton_;                              // BitBtn1, "OK"
  QPushButton* closeButton_;                            // BitBtn2
  BevelPanel* diePanel_;                                // Panel1
  DiePicture* diePicture_;                              // Image1
  QPushButton* importButton_;                           // InputData
  QGroupBox* reportNameGroup_;                          // GroupBox2
  QLineEdit* reportNameEdit_;                           // Edit20
  DriveComboBox* driveBox_;                             // DriveComboBox1
  DirectoryListBox* folderList_;                        // DirectoryListBox1
  FileListBox* fileList_;                               // FileListBox1
  QFileDialog* importDialog_;                           // OpenDialog1
  CompletionDialog* completionDialog_;                  // FinishForm

  // The panels beside the controls.
  QDockWidget* resultsDock_;    // resultsDock
  ResultsPanel* resultsPanel_;  // resultsPanel
  QDockWidget* historyDock_;    // historyDock
  RunHistory* history_;         // runHistory

  // The menu commands, by object name for tests and automation.
  QAction* openAction_;               // actionOpenDataFile
  QAction* saveInputsAction_;         // actionSaveInputs
  QAction* openSessionAction_;        // actionOpenSession
  QAction* saveSessionAction_;        // actionSaveSession
  QAction* saveSessionAsAction_;      // actionSaveSessionAs
  QMenu* recentMenu_;                 // menuRecentSessions
  QAction* exportCsvAction_;          // actionExportCsv
  QAction* exportJsonAction_;         // actionExportJson
  QAction* quitAction_;               // actionQuit
  QAction* undoAction_;               // actionUndo
  QAction* redoAction_;               // actionRedo
  QAction* runAction_;                // actionRun
  QAction* classicAction_;            // actionMethodClassic
  QAction* preciseAction_;            // actionMethodPrecise
  QAction* thermalAction_;            // actionMethodThermal
  QAction* thermalConditionsAction_;  // actionThermalConditions
  QAction* meltAction_;               // actionMeltConstants
  QAction* meltDialogAction_;         // actionMelt
  QAction* sweepAction_;              // actionSweep
  QAction* targetAction_;             // actionTargetThickness
  QAction* profilesAction_;           // actionProfiles
  QAction* guideAction_;              // actionUserGuide
  QAction* aboutAction_;              // actionAbout
  Method method_ = Method::Classic;
  QPointer<ProfilesWindow> profiles_;
  QPointer<SweepWindow> sweep_;
  QPointer<UserGuide> guide_;
  // The last converged result of each method, and the latest of all.
  std::map<Method, std::shared_ptr<const CalculationResult>> lastResults_;
  std::shared_ptr<const CalculationResult> latest_;
  int latestRun_ = 0;
  bool stale_ = false;

  ModalRunner& modal_;
  DecimalSymbolSource decimalSymbol_;
  char decimalSeparator_ = '.';
  QString title_;

  // The one worker: a calculation or a target solve.
  BackgroundJob* job_;
  CalculationSession session_;
  // The input boxes in the order in which the inputs are read.
  std::array<QLineEdit*, kParameterCount> inputBoxes_{};
  ProgressBarModel bar_;
  bool calculating_ = false;
  QPointer<QWidget> focusBeforeRun_;
  QPointer<QLineEdit> selectOnActivation_;
  // The texts and method of the run going on, for its history row.
  InputState runInputs_;
  bool runRecorded_ = false;

  // Undo: the inputs as the last step left them, and whether a step is
  // being applied (its own box changes are no new step).
  QUndoStack undo_;
  InputState shownInputs_;
  bool applyingInputs_ = false;

  // The melt in use and its temperature, and the four melt constants' texts
  // (the boxes show them only when no other melt is in use).
  std::shared_ptr<const MeltDescription> melt_;
  std::optional<double> meltTemperature_;
  std::array<QString, 4> meltConstantTexts_;
  // The thermal method's die wall and wire; none: the melt temperature.
  std::optional<BoundaryTemperature> dieTemperature_, wireTemperature_;

  // The session: its file, and whether runs came since it was saved.
  QString sessionPath_;
  // The sweep set-up a session brought before the sweep window was made.
  std::optional<SweepSetup> pendingSweep_;
  bool runsUnsaved_ = false;
  QLabel* statusMessage_;  // statusMessage: what the last command did

  // The latest import's file and lines.
  QString dataFileName_;
  ::veltrano::DataLines dataLines_{};
};

}  // namespace veltrano::gui
