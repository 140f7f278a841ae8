#include "gui/main_form.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <exception>

#include "command/decimal_symbol.h"
#include "gui/background_job.h"
#include "gui/bevel_panel.h"
#include "gui/die_picture.h"
#include "gui/finish_form.h"
#include "gui/folder_browser.h"
#include "gui/look.h"
#include "gui/melt_constants_dialog.h"
#include "gui/modal_runner.h"
#include "gui/profiles_window.h"
#include "gui/save_files.h"
#include "gui/sweep_window.h"
#include "gui/target_dialog.h"
#include "model/errors.h"
#include "model/input_rules.h"
#include "report/output_file.h"
#include "report/result_data.h"
#include "study/target.h"
#include "ui_main_form.h"

namespace veltrano::gui {

namespace {

// The outer size of the window, and its client area with a 4-pixel sizing
// border and a 26-pixel caption around it.
constexpr QSize kOuterSize(707, 524);
constexpr QSize kClientSize(699, 490);

// The labels of a saved data file, one per input in reading order; the
// import reads only what follows each "=".
constexpr const char* kDataFileLabels[kParameterCount] = {
    "Wire Radius R (cm)", "Die Radius R1 (cm)", "Die Radius R2 (cm)",  "Die Radius R3 (cm)",
    "Die Length L1 (cm)", "Die Length L2 (cm)", "Wire Speed U (cm/s)", "Inlet Pressure Pin (Pa)",
    "eta0 (Pa.s)",        "gamma0 (1/s)",       "gamma_cr (1/s)",      "n (-)",
};

// What Help > User guide shows when no README.md is found.
constexpr const char* kFallbackGuide =
    "# Veltrano\n\n"
    "Type the eight geometry and process values into the boxes under *Input Data*, or load them with "
    "*File > Open data file*. Choose the method under *Calculate > Method* and press OK or Enter. "
    "*View > Profiles* plots the pressure, the bore and the velocity field of the last results; "
    "*Calculate > Sweep* and *Calculate > Target thickness* run studies of one or two inputs.\n";

void SetColour(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, colour);
  palette.setColor(QPalette::Text, colour);
  palette.setColor(QPalette::ButtonText, colour);
  widget.setPalette(palette);
}

QString FromLocal(const std::string& text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }
std::string ToLocal(const QString& text) { return QFile::encodeName(text).toStdString(); }

// The core's rule, so that the window and the command line always agree.
char SeparatorOf(const QString& decimalSymbol) {
  const QByteArray utf8 = decimalSymbol.toUtf8();
  return DecimalSeparatorOf(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

}  // namespace

// The C library's, through the core, as on the command line: Qt's own locale
// data may know locales the C library lacks, and the two programs must agree.
QString SystemDecimalSymbol() { return QString::fromStdString(UserDecimalSymbol()); }

TForm1::TForm1(ModalRunner& modalRunner, DecimalSymbolSource decimalSymbol, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::MainForm>()),
      modal_(modalRunner),
      decimalSymbol_(std::move(decimalSymbol)),
      title_(ApplicationTitle(QCoreApplication::applicationFilePath())) {
  RegisterFallbackFonts();
  decimalSeparator_ = SeparatorOf(decimalSymbol_());
  BuildControls();
  BuildMenus();
  targetJob_ = new BackgroundJob(this);

  // The browser starts in the folder the program was started in.
  folderList_->SetDirectory(QDir::currentPath());

  finishDialog_ = new TFinishForm(this);
  finishDialog_->hide();

  // The client area keeps its size; the menu bar comes on top of it.
  const int menuHeight = menuBar()->sizeHint().height();
  resize(kClientSize.width(), kClientSize.height() + menuHeight);
  if (QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.x() + (available.width() - kOuterSize.width()) / 2,
         available.y() + (available.height() - kOuterSize.height() - menuHeight) / 2);
  }
  wireRadiusEdit_->setFocus();
  connect(&calculation_, &CalculationThread::Finished, this, &TForm1::CalculationEnded);
}

TForm1::~TForm1() {
  targetJob_->Stop();
  calculation_.Stop();
}

void TForm1::BuildControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Veltrano"));
  setFont(TahomaFont(11));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // The client area keeps the form's name: automation finds every control
  // under Form1, at its place from the client area's top-left corner. The
  // controls, their places and their fixed properties are in main_form.ui.
  client_ = new QWidget(this);
  client_->setBackgroundRole(QPalette::Button);
  ui_->setupUi(client_);
  setCentralWidget(client_);

  loopPanel_ = ui_->Panel2;
  loopCaption_ = ui_->StaticText1;
  progressBar_ = ui_->ProgressBar1;
  cancelButton_ = ui_->CancelButton;
  inputGroup_ = ui_->GroupBox1;
  fluidGroup_ = ui_->GroupBox3;
  wireRadiusEdit_ = ui_->Edit1;
  dieRadius1Edit_ = ui_->Edit2;
  dieRadius2Edit_ = ui_->Edit3;
  dieRadius3Edit_ = ui_->Edit12;
  dieLength1Edit_ = ui_->Edit4;
  dieLength2Edit_ = ui_->Edit5;
  wireSpeedEdit_ = ui_->Edit6;
  inletPressureEdit_ = ui_->Edit7;
  viscosityEdit_ = ui_->Edit8;
  shearRateEdit_ = ui_->Edit9;
  criticalShearRateEdit_ = ui_->Edit10;
  powerLawIndexEdit_ = ui_->Edit11;
  runButton_ = ui_->BitBtn1;
  closeButton_ = ui_->BitBtn2;
  diePanel_ = ui_->Panel1;
  diePicture_ = ui_->Image1;
  importButton_ = ui_->InputData;
  reportNameGroup_ = ui_->GroupBox2;
  reportNameEdit_ = ui_->Edit20;
  driveBox_ = ui_->DriveComboBox1;
  folderList_ = ui_->DirectoryListBox1;
  fileList_ = ui_->FileListBox1;
  inputBoxes_ = {wireRadiusEdit_, dieRadius1Edit_, dieRadius2Edit_,        dieRadius3Edit_,
                 dieLength1Edit_, dieLength2Edit_, wireSpeedEdit_,         inletPressureEdit_,
                 viscosityEdit_,  shearRateEdit_,  criticalShearRateEdit_, powerLawIndexEdit_};
  inputLabels_ = {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label8,  ui_->Label4,  ui_->Label5,
                  ui_->Label6, ui_->Label7, ui_->Label9, ui_->Label10, ui_->Label11, ui_->Label12};

  // The bar counts as the model does.
  progressBar_->setRange(ProgressBarModel::kMin, ProgressBarModel::kMax);
  progressBar_->setValue(bar_.position);
  // Under the bar, only while a calculation runs.
  cancelButton_->setFont(TahomaFont(9));
  cancelButton_->hide();

  // The fonts are set in pixels, with fallbacks, which a .ui cannot say.
  // The group's maroon Tahoma 12 is what its boxes inherit; the labels are blue.
  inputGroup_->setFont(TahomaFont(12));
  SetColour(*inputGroup_, kMaroon);
  // Written with the locale's symbol, so that OK runs them as they stand.
  const ParameterTexts defaults = DefaultParameterTexts(decimalSeparator_);
  for (int row = 0; row < kParameterCount; ++row) {
    // Sized once the font is known.
    SizeLabelToText(*inputLabels_[row]);
    SetColour(*inputLabels_[row], kBlue);
    inputBoxes_[row]->setText(QString::fromStdString(defaults[row]));
    inputBoxes_[row]->setCursorPosition(0);
  }

  runButton_->setIcon(CheckMarkGlyph());
  runButton_->setFont(TahomaFont(13));
  closeButton_->setIcon(CloseGlyph());
  SetColour(*importButton_, kMaroon);
  SetColour(*reportNameGroup_, kMaroon);
  reportNameEdit_->setFont(TahomaFont(11));
  SetColour(*reportNameEdit_, kBlack);

  // The folder browser.
  folderList_->SetFileList(fileList_);
  driveBox_->SetDirList(folderList_);
  connect(folderList_, &DirectoryListBox::FolderError, this, &TForm1::ErrorReport);
  connect(fileList_, &FileListBox::FolderError, this, &TForm1::ErrorReport);

  importDialog_ = new QFileDialog(this, QStringLiteral("Read External Data File"));
  importDialog_->setObjectName(QStringLiteral("OpenDialog1"));
  importDialog_->setNameFilter(QStringLiteral("Text file (*.txt)"));
  importDialog_->setAcceptMode(QFileDialog::AcceptOpen);
  // One file, which need not exist: a typed name is taken as it is.
  importDialog_->setFileMode(QFileDialog::AnyFile);
  importDialog_->setWindowModality(Qt::ApplicationModal);

  connect(runButton_, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
  connect(importButton_, &QPushButton::clicked, this, &TForm1::InputDataClick);
  connect(cancelButton_, &QPushButton::clicked, this, &TForm1::CancelCalculation);
}

void TForm1::BuildMenus() {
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
  exportCsvAction_ = action(file, QStringLiteral("Export results as &CSV..."), "actionExportCsv");
  exportJsonAction_ = action(file, QStringLiteral("Export results as &JSON..."), "actionExportJson");
  file->addSeparator();
  quitAction_ = action(file, QStringLiteral("&Quit"), "actionQuit", QKeySequence(Qt::CTRL | Qt::Key_Q));

  // Alt+C belongs to the Close(&C) button, so Calculate is reached with Alt+A.
  QMenu* calculate = menuBar()->addMenu(QStringLiteral("C&alculate"));
  runAction_ = action(calculate, QStringLiteral("&Run"), "actionRun", QKeySequence(Qt::CTRL | Qt::Key_R));
  QMenu* method = calculate->addMenu(QStringLiteral("&Method"));
  auto* methods = new QActionGroup(this);
  methods->setExclusive(true);
  classicAction_ = action(method, QStringLiteral("&Classic (report-exact)"), "actionMethodClassic");
  preciseAction_ = action(method, QStringLiteral("&Precise"), "actionMethodPrecise");
  for (QAction* choice : {classicAction_, preciseAction_}) {
    choice->setCheckable(true);
    methods->addAction(choice);
  }
  classicAction_->setChecked(true);
  meltAction_ = action(calculate, QStringLiteral("Melt &constants..."), "actionMeltConstants");
  calculate->addSeparator();
  sweepAction_ = action(calculate, QStringLiteral("&Sweep..."), "actionSweep");
  targetAction_ = action(calculate, QStringLiteral("&Target thickness..."), "actionTargetThickness");

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  profilesAction_ = action(view, QStringLiteral("&Profiles"), "actionProfiles", QKeySequence(Qt::CTRL | Qt::Key_G));

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  guideAction_ = action(help, QStringLiteral("&User guide"), "actionUserGuide", QKeySequence::HelpContents);
  aboutAction_ = action(help, QStringLiteral("&About"), "actionAbout");

  connect(openAction_, &QAction::triggered, this, &TForm1::InputDataClick);
  connect(saveInputsAction_, &QAction::triggered, this, &TForm1::SaveInputsClick);
  connect(exportCsvAction_, &QAction::triggered, this, [this] { ExportResultsClick(false); });
  connect(exportJsonAction_, &QAction::triggered, this, [this] { ExportResultsClick(true); });
  connect(quitAction_, &QAction::triggered, this, &QWidget::close);
  connect(runAction_, &QAction::triggered, this, &TForm1::BitBtn1Click);
  connect(preciseAction_, &QAction::toggled, this,
          [this](bool precise) { method_ = precise ? Method::Precise : Method::Classic; });
  connect(meltAction_, &QAction::triggered, this, &TForm1::MeltConstantsClick);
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
  connect(targetAction_, &QAction::triggered, this, &TForm1::TargetThicknessClick);
  connect(guideAction_, &QAction::triggered, this, &TForm1::ShowUserGuide);
  connect(aboutAction_, &QAction::triggered, this, &TForm1::ShowAbout);
  // Nothing to export before the first result.
  exportCsvAction_->setEnabled(false);
  exportJsonAction_->setEnabled(false);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && calculating_) {
    event->accept();
    CancelCalculation();
    return;
  }
  // OK is the default button: Enter that no control took runs it.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    runButton_->click();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The run must not outlive the window: cancel it and wait for its thread.
  if (calculating_) {
    targetJob_->Stop();
    calculation_.Stop();
    LockForCalculation(false);
    emit calculationFinished();
  }
  // The program ends with its main window: no other window of it stays.
  for (QWidget* window : std::initializer_list<QWidget*>{guide_, profiles_, sweep_}) {
    if (window != nullptr) window->close();
  }
  QMainWindow::closeEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && selectOnActivation_ != nullptr) {
    if (focusWidget() == selectOnActivation_) selectOnActivation_->selectAll();
    selectOnActivation_ = nullptr;
  }
  if (event->type() == QEvent::LocaleChange) decimalSeparator_ = SeparatorOf(decimalSymbol_());
  QMainWindow::changeEvent(event);
}

template <typename Command>
void TForm1::ReportingErrors(Command command, const char* unknownError) {
  // Nothing may leave a handler into Qt's event loop: errors that no stage
  // reports itself are shown here and the window carries on.
  QString error;
  try {
    command();
    return;
  } catch (const std::exception& e) {
    error = QString::fromLocal8Bit(e.what());
  } catch (...) {
    error = QString::fromLatin1(unknownError);
  }
  ErrorReport(error);
}

void TForm1::BitBtn1Click() {
  if (calculating_) return;
  ReportingErrors(
      [this] {
        CalculationRequest request;
        for (int row = 0; row < kParameterCount; ++row) {
          request.inputTexts[row] = inputBoxes_[row]->text().toStdString();
        }
        request.reportName = ToLocal(reportNameEdit_->text());
        request.decimalSeparator = decimalSeparator_;
        request.solve.method = method_;
        // The worker's calls wait in the queue until this handler returns:
        // locking after the start leaves no moment unlocked.
        if (calculation_.Start(session_, request)) LockForCalculation(true);
      },
      "The calculation ended with an unknown error.");
}

void TForm1::CancelCalculation() {
  targetJob_->Cancel();
  calculation_.Cancel();
}

void TForm1::WaitForCalculation() {
  if (!calculating_) return;
  QEventLoop loop;
  connect(this, &TForm1::calculationFinished, &loop, &QEventLoop::quit);
  loop.exec();
}

void TForm1::LockForCalculation(bool locked) {
  // No input may change and no command may start while the worker reads
  // the session; Close stays, and cancels the run.
  calculating_ = locked;
  if (locked) focusBeforeRun_ = focusWidget();
  for (int row = 0; row < kEditableParameterCount; ++row) inputBoxes_[row]->setEnabled(!locked);
  for (QWidget* control :
       std::initializer_list<QWidget*>{reportNameEdit_, runButton_, importButton_, driveBox_, folderList_, fileList_}) {
    control->setEnabled(!locked);
  }
  for (QAction* command :
       {openAction_, saveInputsAction_, runAction_, classicAction_, preciseAction_, meltAction_, targetAction_}) {
    command->setEnabled(!locked);
  }
  // The session belongs to the worker during a run.
  const bool exportable = !locked && session_.Result.has_value();
  exportCsvAction_->setEnabled(exportable);
  exportJsonAction_->setEnabled(exportable);
  cancelButton_->setVisible(locked);
  if (!locked && focusBeforeRun_ != nullptr) focusBeforeRun_->setFocus();
}

void TForm1::CalculationEnded(const CalculationEnd& end) {
  LockForCalculation(false);
  // The box to correct, ready to be typed over.
  if (end.outcome == CalculationOutcome::InvalidInput && session_.InvalidRow && *session_.InvalidRow >= 0) {
    QLineEdit* box = inputBoxes_[*session_.InvalidRow];
    if (box->isEnabled()) {
      box->setFocus();
      box->selectAll();
      // A box without focus drops its selection when its window is
      // activated; this window may become active only after the message.
      if (!isActiveWindow()) selectOnActivation_ = box;
    }
  }
  // A cancelled run is no error: it just ends.
  if (end.error) ErrorReport(*end.error);
  emit calculationFinished();
}

void TForm1::InputDataClick() {
  ReportingErrors([this] { ImportDataFile(); }, "The import ended with an unknown error.");
}

void TForm1::ImportDataFile() {
  const QString startFolder = folderList_->Directory();
  importDialog_->setDirectory(startFolder);
  // The previous import's file is offered again when it lies in the folder.
  const QFileInfo previous(dataFileName_);
  importDialog_->selectFile(
      !dataFileName_.isEmpty() && QDir(previous.absolutePath()) == QDir(startFolder) ? previous.fileName() : QString());
  if (modal_.Exec(*importDialog_) != QDialog::Accepted || importDialog_->selectedFiles().size() != 1) {
    Message(QString::fromLatin1(kSelectOneDataFileMessage));
    return;
  }
  dataFileName_ = importDialog_->selectedFiles().front();
  const std::optional<::veltrano::DataLines> lines = ReadDataLines(ToLocal(dataFileName_));
  if (!lines) {
    Message(QString::fromLatin1(kDataFileCannotOpenMessage));
    return;
  }
  dataLines_ = *lines;
  ApplyDataFile();
}

void TForm1::ApplyDataFile() {
  const std::optional<ParameterTexts> values = DataFileValues(dataLines_);
  if (!values) {
    Message(FromLocal(NotACorrectDataFileMessage(ToLocal(dataFileName_))));
    return;
  }
  for (int row = 0; row < kParameterCount; ++row) {
    if (inputBoxes_[row]->isEnabled()) {
      inputBoxes_[row]->setText(FromLocal((*values)[row]));
      inputBoxes_[row]->setCursorPosition(0);
    }
  }
}

std::optional<QString> TForm1::AskSavePath(const char* objectName, const QString& caption, const QString& filter,
                                           const QString& suggestedName) {
  return ::veltrano::gui::AskSavePath(modal_, this, objectName, caption, filter, suggestedName,
                                      folderList_->Directory());
}

void TForm1::SaveInputsClick() {
  ReportingErrors(
      [this] {
        const std::optional<QString> path =
            AskSavePath("SaveInputsDialog", QStringLiteral("Save Inputs as Data File"),
                        QStringLiteral("Text file (*.txt)"), QStringLiteral("Inputs.txt"));
        if (!path) return;
        // CR LF, as the data files the program has always read.
        std::string text;
        for (int row = 0; row < kParameterCount; ++row) {
          text += std::string(kDataFileLabels[row]) + " = " + ToLocal(inputBoxes_[row]->text()) + "\r\n";
        }
        WriteOutputFile(ToLocal(*path), text);
        fileList_->Reread();
      },
      "The data file could not be saved.");
}

void TForm1::ExportResultsClick(bool json) {
  if (calculating_ || !session_.Result) return;
  ReportingErrors(
      [this, json] {
        const std::optional<QString> path =
            json ? AskSavePath("ExportJsonDialog", QStringLiteral("Export Results as JSON"),
                               QStringLiteral("JSON file (*.json)"), QStringLiteral("Result.json"))
                 : AskSavePath("ExportCsvDialog", QStringLiteral("Export Results as CSV"),
                               QStringLiteral("CSV file (*.csv)"), QStringLiteral("Result.csv"));
        if (!path) return;
        // The command line's --json and --csv documents, byte for byte.
        WriteOutputFile(ToLocal(*path), json ? ResultJson(*session_.Result) : ResultCsv(*session_.Result));
        fileList_->Reread();
      },
      "The results could not be exported.");
}

void TForm1::MeltConstantsClick() {
  if (calculating_) return;
  MeltConstantsDialog::Texts texts;
  for (int k = 0; k < 4; ++k) texts[k] = inputBoxes_[kEditableParameterCount + k]->text();
  MeltConstantsDialog dialog(modal_, title_, decimalSeparator_, texts, this);
  if (modal_.Exec(dialog) != QDialog::Accepted) return;
  // Shown in the fixed boxes, so that OK reads them and the report echoes
  // them as it echoes every input.
  texts = dialog.Values();
  for (int k = 0; k < 4; ++k) {
    QLineEdit* box = inputBoxes_[kEditableParameterCount + k];
    box->setText(texts[k]);
    box->setCursorPosition(0);
  }
}

ProfilesWindow* TForm1::Profiles() {
  if (profiles_ == nullptr) {
    profiles_ = new ProfilesWindow(modal_, this, [this] { return QChar::fromLatin1(decimalSeparator_); });
    FeedProfiles();
  }
  return profiles_;
}

SweepWindow* TForm1::Sweep() {
  if (sweep_ == nullptr) {
    sweep_ = new SweepWindow(
        modal_,
        {[this] { return InputsFromBoxes(); }, [this] { return decimalSeparator_; }, [this] { return method_; }}, this);
    // A point clicked on the sweep's map: its inputs into the boxes.
    connect(sweep_, &SweepWindow::pointChosen, this, [this](const ParameterSet& inputs) {
      if (calculating_) return;
      for (int row = 0; row < kParameterCount; ++row) {
        inputBoxes_[row]->setText(QString::fromStdString(RoundTripText(inputs.*kParameters[std::size_t(row)].field))
                                      .replace(QLatin1Char('.'), QLatin1Char(decimalSeparator_)));
        inputBoxes_[row]->setCursorPosition(0);
      }
    });
  }
  return sweep_;
}

void TForm1::TargetThicknessClick() {
  if (calculating_) return;
  const std::optional<ParameterSet> base = InputsFromBoxes();
  if (!base) return;
  TargetDialog dialog(modal_, title_, decimalSeparator_, *base, this);
  if (modal_.Exec(dialog) != QDialog::Accepted) return;
  TargetRequest spec;  // the precise method
  spec.base.params = *base;
  spec.input = dialog.Row();
  spec.low = dialog.Low();
  spec.high = dialog.High();
  spec.quantity = ResultQuantity::CoatingThickness;
  spec.target = dialog.Target();
  const bool started = targetJob_->Start([this, spec](const BackgroundJob::Context& context) -> std::function<void()> {
    TargetRequest run = spec;
    run.base.solve.cancel = &context.cancel();
    try {
      const double value = SolveTarget(run).value;
      return [this, row = spec.input, value] { TargetEnded(row, value, {}); };
    } catch (const CalculationCancelled&) {
      return [this] { TargetEnded(std::nullopt, 0, {}); };
    } catch (const std::exception& e) {
      return [this, error = QString::fromLocal8Bit(e.what())] { TargetEnded(std::nullopt, 0, error); };
    }
  });
  if (started) LockForCalculation(true);
}

void TForm1::TargetEnded(std::optional<int> row, double value, const QString& error) {
  LockForCalculation(false);
  if (!row) {
    // A cancelled solve just ends; a range without a solution says which
    // thicknesses it spans.
    if (!error.isEmpty()) Message(error);
    emit calculationFinished();
    return;
  }
  // Written with the window's decimal symbol, so that OK reads it back.
  QLineEdit* box = inputBoxes_[*row];
  box->setText(QString::fromStdString(RoundTripText(value)).replace(QLatin1Char('.'), QLatin1Char(decimalSeparator_)));
  box->setCursorPosition(0);
  BitBtn1Click();
  if (!calculating_) emit calculationFinished();
}

void TForm1::FeedProfiles() {
  if (profiles_ == nullptr || latest_ == nullptr) return;
  // The other method's result is drawn beside only when it answers the same inputs.
  const auto& other = latest_->method == Method::Classic ? lastPrecise_ : lastClassic_;
  profiles_->SetResults({latest_, other && SameInputs(other->inputs, latest_->inputs) ? other : nullptr});
  profiles_->SetCaseName(reportNameEdit_->text());
}

std::shared_ptr<const CalculationResult> TForm1::LastResult(Method method) const {
  return method == Method::Classic ? lastClassic_ : lastPrecise_;
}

std::optional<ParameterSet> TForm1::InputsFromBoxes() {
  ParameterTexts texts;
  for (int row = 0; row < kParameterCount; ++row) texts[row] = inputBoxes_[row]->text().toStdString();
  ParameterSet params;
  if (const std::optional<int> row = ReadParameters(texts, decimalSeparator_, params)) {
    Message(QString::fromLatin1(kInvalidInputMessage.data(), qsizetype(kInvalidInputMessage.size())));
    if (inputBoxes_[*row]->isEnabled()) {
      inputBoxes_[*row]->setFocus();
      inputBoxes_[*row]->selectAll();
    }
    return std::nullopt;
  }
  if (const std::optional<InputProblem> problem = CaseProblem(params)) {
    Message(FromLocal(problem->message));
    return std::nullopt;
  }
  return params;
}

void TForm1::ShowUserGuide() {
  if (guide_ == nullptr) {
    auto* window = new QWidget(this, Qt::Window);
    window->setObjectName(QStringLiteral("UserGuide"));
    window->setWindowTitle(QStringLiteral("Veltrano User Guide"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* browser = new QTextBrowser(window);
    browser->setObjectName(QStringLiteral("guideBrowser"));
    browser->setOpenExternalLinks(true);
    // The README beside the program, one folder up (the build tree), or in
    // the source tree it was built from.
    QString markdown = QString::fromLatin1(kFallbackGuide);
    const QString programFolder = QCoreApplication::applicationDirPath();
    for (const QString& folder :
         {programFolder, programFolder + QStringLiteral("/.."),
          programFolder + QStringLiteral("/../share/doc/veltrano"), QStringLiteral(VELTRANO_SOURCE_DIR)}) {
      QFile readme(folder + QStringLiteral("/README.md"));
      if (readme.open(QIODevice::ReadOnly)) {
        markdown = QString::fromUtf8(readme.readAll());
        browser->setSearchPaths({QFileInfo(readme).absolutePath()});
        break;
      }
    }
    browser->setMarkdown(markdown);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window->resize(760, 640);
    guide_ = window;
  }
  guide_->show();
  guide_->raise();
  guide_->activateWindow();
}

void TForm1::ShowAbout() {
  ShowMessageBox(modal_, this, QStringLiteral("About ") + title_,
                 QStringLiteral("Veltrano %1\n\n"
                                "Calculates the melt flow in a pressure-type wire-coating die. The melt, a truncated "
                                "power-law fluid, flows through the annulus between the moving wire and a bore that "
                                "narrows in two tapers, driven by the inlet pressure and dragged by the wire; the flow "
                                "rate is found so that the pressure falls from the inlet pressure to zero at the exit, "
                                "which gives the coating thickness and the wire tension.\n\n"
                                "Licence: MIT")
                     .arg(QStringLiteral(VELTRANO_VERSION)));
}

void TForm1::ShowPass(int pass) {
  loopCaption_->setText(QString::fromStdString(LoopCaption(pass)));
  // The counter grows with its text, as a static text sized to it does.
  loopCaption_->resize(std::max(47, loopCaption_->sizeHint().width()), loopCaption_->height());
  loopCaption_->repaint();
}

void TForm1::SetProgressPosition(int position) {
  bar_.Set(position);
  ShowProgress();
}

void TForm1::StepProgress() {
  bar_.Step();
  ShowProgress();
}

void TForm1::ShowProgress() {
  progressBar_->setValue(bar_.position);
  progressBar_->repaint();
}

void TForm1::ShowMessage(const std::string& message) { Message(FromLocal(message)); }

void TForm1::ShowCompletion(const CalculationResult& result) {
  // The plots follow a result as soon as it exists, not once this dialog is closed.
  latest_ = std::make_shared<const CalculationResult>(result);
  (latest_->method == Method::Classic ? lastClassic_ : lastPrecise_) = latest_;
  FeedProfiles();
  finishDialog_->SetResult(result);
  modal_.Exec(*finishDialog_);
}

void TForm1::RefreshFileList() { fileList_->Reread(); }

void TForm1::Message(const QString& text) { ShowMessageBox(modal_, this, title_, text); }

void TForm1::ErrorReport(const QString& text) { ShowErrorReport(modal_, this, title_, text); }

}  // namespace veltrano::gui
