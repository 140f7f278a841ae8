#pragma once
// Form1: the main window. The user types or imports the inputs, picks the
// report's folder with the folder browser and runs the calculation.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "command/calculation_command.h"
#include "command/data_file.h"
#include "gui/calculation_thread.h"
#include "model/parameters.h"
#include "model/calculation_view.h"

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace veltrano::gui {

class BevelPanel;
class DiePicture;
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class ModalRunner;
class TFinishForm;

// The user's regional decimal symbol, as the system reports it now.
QString SystemDecimalSymbol();

class TForm1 : public QWidget, public CalculationHost {
  Q_OBJECT

 public:
  using DecimalSymbolSource = std::function<QString()>;

  // Every box and dialog is run through modalRunner; the decimal symbol is
  // asked for at start-up and whenever the system announces a locale change.
  explicit TForm1(ModalRunner& modalRunner, DecimalSymbolSource decimalSymbol = SystemDecimalSymbol,
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls, by their form names.
  BevelPanel* Panel2;
  QLabel* StaticText1;
  QProgressBar* ProgressBar1;
  QGroupBox* GroupBox1;
  QLabel *Label1, *Label2, *Label3, *Label8, *Label4, *Label5, *Label6, *Label7;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit12, *Edit4, *Edit5, *Edit6, *Edit7;
  QGroupBox* GroupBox3;
  QLabel *Label9, *Label10, *Label11, *Label12;
  QLineEdit *Edit8, *Edit9, *Edit10, *Edit11;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* CancelButton;
  BevelPanel* Panel1;
  DiePicture* Image1;
  QPushButton* InputData;
  QGroupBox* GroupBox2;
  QLineEdit* Edit20;
  DriveComboBox* DriveComboBox1;
  DirectoryListBox* DirectoryListBox1;
  FileListBox* FileListBox1;
  QFileDialog* OpenDialog1;
  TFinishForm* FinishForm;

  // The calculation command (OK, or Enter in the window): starts the run on
  // a worker thread and returns; the inputs and commands stay locked until
  // calculationFinished.
  void BitBtn1Click();
  bool IsCalculating() const { return calculating_; }
  // Ends the run going on through its cancel flag (Cancel, or Esc).
  void CancelCalculation();
  // Returns once no calculation is running, handling events meanwhile.
  void WaitForCalculation();
  // The data file import ("Input Data File").
  void InputDataClick();
  // Puts the values of DataLines into the enabled input boxes, all or none.
  void ApplyDataFile();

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
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildControls();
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

  // The latest import's file and lines.
  QString DataFileName;
  ::veltrano::DataLines DataLines{};
};

}  // namespace veltrano::gui
