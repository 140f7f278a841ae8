#pragma once
// Form1: the main window. The user types or imports the inputs, picks the
// report's folder with the folder browser and runs the calculation; the menu
// bar adds the method, the melt constants, data files, exports, the profiles
// and the studies.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "command/calculation_command.h"
#include "command/data_file.h"
#include "gui/calculation_thread.h"
#include "model/calculation_view.h"
#include "model/parameters.h"

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace veltrano::gui {

class BackgroundJob;
class BevelPanel;
class DiePicture;
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class ModalRunner;
class ProfilesWindow;
class SweepWindow;
class TFinishForm;
namespace Ui {
class MainForm;
}

// The user's regional decimal symbol, as the system reports it now.
QString SystemDecimalSymbol();

class TForm1 : public QMainWindow, public CalculationHost {
  Q_OBJECT

 public:
  using DecimalSymbolSource = std::function<QString()>;

  // Every box and dialog is run through modalRunner; the decimal symbol is
  // asked for at start-up and whenever the system announces a locale change.
  explicit TForm1(ModalRunner& modalRunner, DecimalSymbolSource decimalSymbol = SystemDecimalSymbol,
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // The calculation command (OK, Enter in the window, Calculate > Run):
  // starts the run with the chosen method on a worker thread and returns;
  // the inputs and commands stay locked until calculationFinished.
  void BitBtn1Click();
  Method CalculationMethod() const { return method_; }
  bool IsCalculating() const { return calculating_; }
  // Ends the run going on through its cancel flag (Cancel, or Esc).
  void CancelCalculation();
  // Returns once no calculation is running, handling events meanwhile.
  void WaitForCalculation();
  // The data file import ("Input Data File").
  void InputDataClick();
  // Puts the values of the latest import's lines into the enabled input boxes, all or none.
  void ApplyDataFile();

  // File > Save inputs as data file: the twelve boxes as "label = value" lines.
  void SaveInputsClick();
  // File > Export results as CSV / JSON: the last result, as the command line writes it.
  void ExportResultsClick(bool json);
  // Calculate > Melt constants: the four fixed boxes, through a checking dialog.
  void MeltConstantsClick();
  // Calculate > Target thickness: solves for one input off the GUI thread,
  // writes the value found into its box and runs the calculation: one run
  // for IsCalculating, CancelCalculation and calculationFinished.
  void TargetThicknessClick();
  // The windows behind View > Profiles and Calculate > Sweep, made at first use.
  ProfilesWindow* Profiles();
  SweepWindow* Sweep();
  // The last result of each method, for the profiles and the exports.
  std::shared_ptr<const CalculationResult> LastResult(Method method) const;
  // The numbers of the boxes as they stand, or the first box that is not one.
  std::optional<ParameterSet> InputsFromBoxes();

  QString Title() const { return title_; }
  char DecimalSeparator() const { return decimalSeparator_; }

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

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildMenus();
  void ShowUserGuide();
  void FeedProfiles();
  void TargetEnded(std::optional<int> row, double value, const QString& error);
  void ShowAbout();
  // A save dialog run through the modal runner; the chosen path, or nothing.
  std::optional<QString> AskSavePath(const char* objectName, const QString& caption, const QString& filter,
                                     const QString& suggestedName);
  void Message(const QString& text);
  void ErrorReport(const QString& text);
  // Runs a handler's work; an error that escapes it goes to ErrorReport.
  template <typename Command>
  void ReportingErrors(Command command, const char* unknownError);
  // The data file import behind InputDataClick.
  void ImportDataFile();
  void ShowProgress();
  void LockForCalculation(bool locked);
  void CalculationEnded(const CalculationEnd& end);

  // The controls of main_form.ui, set up in the client area.
  std::unique_ptr<Ui::MainForm> ui_;
  QWidget* client_;  // the form's client area, under the menu bar

  // The controls by meaning; each keeps its object name from the original
  // form (in brackets), by which tests and automation find it.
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
  TFinishForm* finishDialog_;                           // FinishForm

  // The menu commands, by object name for tests and automation.
  QAction* openAction_;        // actionOpenDataFile
  QAction* saveInputsAction_;  // actionSaveInputs
  QAction* exportCsvAction_;   // actionExportCsv
  QAction* exportJsonAction_;  // actionExportJson
  QAction* quitAction_;        // actionQuit
  QAction* runAction_;         // actionRun
  QAction* classicAction_;     // actionMethodClassic
  QAction* preciseAction_;     // actionMethodPrecise
  QAction* meltAction_;        // actionMeltConstants
  QAction* sweepAction_;       // actionSweep
  QAction* targetAction_;      // actionTargetThickness
  QAction* profilesAction_;    // actionProfiles
  QAction* guideAction_;       // actionUserGuide
  QAction* aboutAction_;       // actionAbout
  Method method_ = Method::Classic;
  QPointer<ProfilesWindow> profiles_;
  QPointer<SweepWindow> sweep_;
  BackgroundJob* targetJob_;
  QPointer<QWidget> guide_;
  std::shared_ptr<const CalculationResult> lastClassic_, lastPrecise_, latest_;

  ModalRunner& modal_;
  DecimalSymbolSource decimalSymbol_;
  char decimalSeparator_ = '.';
  QString title_;

  CalculationSession session_;
  // The input boxes in the order in which the inputs are read.
  std::array<QLineEdit*, kParameterCount> inputBoxes_{};
  ProgressBarModel bar_;
  CalculationThread calculation_{*this};
  bool calculating_ = false;
  QPointer<QWidget> focusBeforeRun_;
  QPointer<QLineEdit> selectOnActivation_;

  // The latest import's file and lines.
  QString dataFileName_;
  ::veltrano::DataLines dataLines_{};
};

}  // namespace veltrano::gui
