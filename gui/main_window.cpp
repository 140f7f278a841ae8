#include "gui/main_window.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <exception>

#include "command/decimal_symbol.h"
#include "gui/background_job.h"
#include "gui/bevel_panel.h"
#include "gui/calculation_run.h"
#include "gui/completion_dialog.h"
#include "gui/die_picture.h"
#include "gui/flow_profiles.h"
#include "gui/folder_browser.h"
#include "gui/input_names.h"
#include "gui/look.h"
#include "gui/modal_runner.h"
#include "gui/profiles_window.h"
#include "gui/results_panel.h"
#include "gui/run_history.h"
#include "gui/save_files.h"
#include "gui/sweep_window.h"
#include "gui/text_viewers.h"
#include "model/errors.h"
#include "model/input_rules.h"
#include "report/output_file.h"
#include "report/result_data.h"
#include "ui_main_form.h"

namespace veltrano::gui {

namespace {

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

MainWindow::MainWindow(ModalRunner& modalRunner, DecimalSymbolSource decimalSymbol, QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::MainForm>()),
      modal_(modalRunner),
      decimalSymbol_(std::move(decimalSymbol)),
      title_(ApplicationTitle(QCoreApplication::applicationFilePath())) {
  RegisterFallbackFonts();
  decimalSeparator_ = SeparatorOf(decimalSymbol_());
  job_ = new BackgroundJob(this);
  BuildControls();
  BuildPanels();
  BuildMenus();

  // The browser starts in the folder the program was started in.
  folderList_->SetDirectory(QDir::currentPath());

  completionDialog_ = new CompletionDialog(this);
  completionDialog_->hide();

  shownInputs_ = CurrentInputs();
  UpdateTitle();
  PlaceOnScreen();
  wireRadiusEdit_->setFocus();
}

MainWindow::~MainWindow() { job_->Stop(); }

void MainWindow::BuildControls() {
  setObjectName(QStringLiteral("Form1"));
  setFont(TahomaFont(11));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  // The client area keeps the form's name: automation finds every control
  // under Form1, at its place from the client area's top-left corner. The
  // controls, their places and their fixed properties are in main_form.ui.
  client_ = new QWidget(this);
  client_->setBackgroundRole(QPalette::Button);
  ui_->setupUi(client_);
  // The controls keep their places and the client area its size, however
  // large the window: the panels take the rest.
  client_->setFixedSize(client_->size());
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
    // The names every window shows; sized once the font is known.
    inputLabels_[row]->setText(InputCaption(row));
    SizeLabelToText(*inputLabels_[row]);
    SetColour(*inputLabels_[row], kBlue);
    inputBoxes_[row]->setText(QString::fromStdString(defaults[row]));
    inputBoxes_[row]->setCursorPosition(0);
    if (row >= kEditableParameterCount) meltConstantTexts_[row - kEditableParameterCount] = inputBoxes_[row]->text();
    // Each box's typing is one undo step of the window, not of the box.
    inputBoxes_[row]->installEventFilter(this);
    connect(inputBoxes_[row], &QLineEdit::textEdited, this, [this, row] { InputTyped(row); });
  }

  runButton_->setIcon(CheckMarkGlyph());
  runButton_->setFont(TahomaFont(13));
  closeButton_->setIcon(CloseGlyph());
  SetColour(*importButton_, kMaroon);
  SetColour(*reportNameGroup_, kMaroon);
  reportNameEdit_->setFont(TahomaFont(11));
  SetColour(*reportNameEdit_, kBlack);

  // The folder browser; a file opened from its list is shown read-only.
  folderList_->SetFileList(fileList_);
  driveBox_->SetDirList(folderList_);
  connect(folderList_, &DirectoryListBox::FolderError, this, &MainWindow::ErrorReport);
  connect(fileList_, &FileListBox::FolderError, this, &MainWindow::ErrorReport);
  connect(fileList_, &FileListBox::FileOpened, this, &MainWindow::OpenReport);

  importDialog_ = new QFileDialog(this, QStringLiteral("Read External Data File"));
  importDialog_->setObjectName(QStringLiteral("OpenDialog1"));
  importDialog_->setNameFilter(QStringLiteral("Text file (*.txt)"));
  importDialog_->setAcceptMode(QFileDialog::AcceptOpen);
  // One file, which need not exist: a typed name is taken as it is.
  importDialog_->setFileMode(QFileDialog::AnyFile);
  importDialog_->setWindowModality(Qt::ApplicationModal);

  connect(runButton_, &QPushButton::clicked, this, &MainWindow::RunCalculation);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
  // Alt+C would animate the button's click and close only after a tenth of
  // a second, by when a short run may have finished and asked its question.
  closeButton_->installEventFilter(this);
  connect(importButton_, &QPushButton::clicked, this, &MainWindow::ImportDataFile);
  connect(cancelButton_, &QPushButton::clicked, this, &MainWindow::CancelCalculation);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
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

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == closeButton_ && event->type() == QEvent::Shortcut &&
      !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
    closeButton_->click();
    return true;
  }
  // A box would take Ctrl+Z for its own undo, which knows only its own
  // typing: the window's Edit > Undo takes it instead.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
      event->ignore();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Alt+C, Close, Quit and the close box end the program at once: a run
  // going on is cancelled and its thread joined without waiting for it.
  if (calculating_) {
    job_->Stop();
    LockForCalculation(false);
    emit calculationFinished();
  }
  // Only runs and changes that no file holds are asked about.
  if (HasUnsavedWork() && !ConfirmDiscard(QStringLiteral("quitting"))) {
    event->ignore();
    return;
  }
  if (sweep_ != nullptr && sweep_->HasUnexportedPoints() && !sweep_->ConfirmDiscardPoints(QStringLiteral("quitting"))) {
    event->ignore();
    return;
  }
  // The program ends with its main window: no other window of it stays.
  for (QWidget* window : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (window->isWindow() && window != completionDialog_ && window->isVisible()) window->close();
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && selectOnActivation_ != nullptr) {
    if (focusWidget() == selectOnActivation_) selectOnActivation_->selectAll();
    selectOnActivation_ = nullptr;
  }
  if (event->type() == QEvent::LocaleChange) {
    decimalSeparator_ = SeparatorOf(decimalSymbol_());
    // The panels' numbers in the new form; the boxes keep what was typed.
    history_->SetRuns(history_->Runs(), decimalSeparator_);
    resultsPanel_->SetResult(LatestResult(), latestRun_, decimalSeparator_);
    ShowMelt();
    UpdateStale();
  }
  QMainWindow::changeEvent(event);
}

void MainWindow::ReportingErrors(const std::function<void()>& command, const char* unknownError) {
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

void MainWindow::RunCalculation() {
  if (calculating_) return;
  ReportingErrors(
      [this] {
        CalculationRequest request;
        for (int row = 0; row < kParameterCount; ++row) {
          request.inputTexts[row] = InputText(row).toStdString();
        }
        request.melt = melt_;
        request.meltTemperature = meltTemperature_;
        if (method_ == Method::Thermal) {
          request.dieTemperature = dieTemperature_;
          request.wireTemperature = wireTemperature_;
        }
        // A melt that the method cannot calculate is refused before a
        // report is begun, with the core's reason.
        ParameterSet params;
        if (!ReadParameters(request.inputTexts, decimalSeparator_, params)) {
          const CaseInputs inputs = CaseOf(params);
          if (!CaseProblem(inputs)) {
            if (const std::optional<std::string> problem = MethodProblem(method_, inputs)) {
              ErrorReport(QString::fromStdString(*problem));
              return;
            }
          }
        }
        request.reportName = ToLocal(reportNameEdit_->text());
        request.decimalSeparator = decimalSeparator_;
        request.solve.method = method_;
        runInputs_ = CurrentInputs();
        runRecorded_ = false;
        // The worker's calls wait in the queue until this handler returns:
        // locking after the start leaves no moment unlocked.
        if (StartCalculation(*job_, *this, session_, request,
                             [this](const CalculationEnd& end) { CalculationEnded(end); })) {
          LockForCalculation(true);
        }
      },
      "The calculation ended with an unknown error.");
}

void MainWindow::CancelCalculation() { job_->Cancel(); }

void MainWindow::WaitForCalculation() {
  if (!calculating_) return;
  QEventLoop loop;
  connect(this, &MainWindow::calculationFinished, &loop, &QEventLoop::quit);
  loop.exec();
}

void MainWindow::LockForCalculation(bool locked) {
  // No input may change and no command may start while the worker reads
  // the session; Close stays, and cancels the run.
  calculating_ = locked;
  if (locked) focusBeforeRun_ = focusWidget();
  for (int row = 0; row < kEditableParameterCount; ++row) inputBoxes_[row]->setEnabled(!locked);
  for (QWidget* control :
       std::initializer_list<QWidget*>{reportNameEdit_, runButton_, importButton_, driveBox_, folderList_, fileList_}) {
    control->setEnabled(!locked);
  }
  for (QAction* command : {openAction_, saveInputsAction_, openSessionAction_, saveSessionAction_, saveSessionAsAction_,
                           runAction_, classicAction_, preciseAction_, thermalAction_, thermalConditionsAction_,
                           meltAction_, meltDialogAction_, targetAction_}) {
    command->setEnabled(!locked);
  }
  recentMenu_->setEnabled(!locked);
  undoAction_->setEnabled(!locked && undo_.canUndo());
  redoAction_->setEnabled(!locked && undo_.canRedo());
  // The session belongs to the worker during a run.
  const bool exportable = !locked && session_.Result.has_value();
  exportCsvAction_->setEnabled(exportable);
  exportJsonAction_->setEnabled(exportable);
  cancelButton_->setVisible(locked);
  if (!locked && focusBeforeRun_ != nullptr) focusBeforeRun_->setFocus();
}

void MainWindow::RecordRun(const std::shared_ptr<const CalculationResult>& result) {
  // Every run that reached a result joins the history, converged or not.
  runRecorded_ = true;
  HistoryRun run;
  run.number = history_->Runs().empty() ? 1 : history_->Runs().back().number + 1;
  for (int row = 0; row < kParameterCount; ++row) {
    run.inputTexts[row] = PointForm(runInputs_.texts[row].toStdString(), decimalSeparator_);
  }
  run.result = result;
  // The walls belong to the thermal method's runs alone.
  if (result->method == Method::Thermal) {
    run.dieTemperature = runInputs_.dieTemperature;
    run.wireTemperature = runInputs_.wireTemperature;
  }
  history_->Add(run, decimalSeparator_);
  resultsPanel_->SetResult(result, run.number, decimalSeparator_);
  latestRun_ = run.number;
  runsUnsaved_ = true;
  if (result->converged) {
    latest_ = result;
    lastResults_[latest_->method] = latest_;
    FeedProfiles();
  }
  UpdateStale();
  UpdateTitle();
  emit runAdded(int(history_->Runs().size()) - 1);
}

void MainWindow::CalculationEnded(const CalculationEnd& end) {
  LockForCalculation(false);
  if (!runRecorded_ && session_.Result) RecordRun(std::make_shared<const CalculationResult>(*session_.Result));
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

void MainWindow::ExportResults(bool json) {
  if (calculating_ || !session_.Result) return;
  ReportingErrors(
      [this, json] {
        // The document holds the inputs it was computed for; the user who
        // changed the boxes since is told that they are not these.
        if (stale_ && !AskQuestion(modal_, this, title_,
                                   QStringLiteral("The results are stale: they are those of run %1, and the inputs "
                                                  "have changed since. The exported file holds run %1's inputs "
                                                  "with them.\n\nExport them anyway?")
                                       .arg(latestRun_))) {
          return;
        }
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

std::optional<QString> MainWindow::AskSavePath(const char* objectName, const QString& caption, const QString& filter,
                                               const QString& suggestedName) {
  return ::veltrano::gui::AskSavePath(modal_, this, objectName, caption, filter, suggestedName,
                                      folderList_->Directory());
}

std::optional<QString> MainWindow::AskOpenPath(const char* objectName, const QString& caption, const QString& filter) {
  QFileDialog dialog(this, caption, folderList_->Directory(), filter);
  dialog.setObjectName(QString::fromLatin1(objectName));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (modal_.Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().size() != 1) return std::nullopt;
  return dialog.selectedFiles().front();
}

ProfilesWindow* MainWindow::Profiles() {
  if (profiles_ == nullptr) {
    profiles_ = new ProfilesWindow(modal_, this, [this] { return QChar::fromLatin1(decimalSeparator_); });
    // The plots mark the results stale as the panel does.
    connect(this, &MainWindow::resultsStaleChanged, profiles_, &ProfilesWindow::SetStale);
    FeedProfiles();
  }
  return profiles_;
}

SweepWindow* MainWindow::Sweep() {
  if (sweep_ == nullptr) {
    sweep_ = new SweepWindow(modal_,
                             {[this]() -> std::optional<CaseInputs> {
                                const std::optional<ParameterSet> params = InputsFromBoxes();
                                if (!params) return std::nullopt;
                                // The walls for the sweep to keep or vary; it
                                // drops them for a method that takes none.
                                CaseInputs inputs(*params, melt_, meltTemperature_);
                                inputs.dieTemperature = dieTemperature_;
                                inputs.wireTemperature = wireTemperature_;
                                return inputs;
                              },
                              [this] { return decimalSeparator_; }, [this] { return method_; }},
                             this);
    // A point clicked on the sweep's map: its inputs into the boxes, one undo step.
    connect(sweep_, &SweepWindow::pointChosen, this,
            [this](const ParameterSet& inputs) { SetInputs(inputs, QStringLiteral("Sweep point")); });
    if (pendingSweep_) {
      sweep_->ApplySetup(*pendingSweep_);
      pendingSweep_.reset();
    }
  }
  return sweep_;
}

void MainWindow::FeedProfiles() {
  if (profiles_ == nullptr || latest_ == nullptr) return;
  // Another method's latest result is drawn beside only when it answers the
  // same inputs.
  std::shared_ptr<const CalculationResult> other;
  const std::vector<HistoryRun>& runs = history_->Runs();
  for (auto run = runs.rbegin(); run != runs.rend() && !other; ++run) {
    const std::shared_ptr<const CalculationResult>& result = run->result;
    if (result->converged && result->method != latest_->method && result == LastResult(result->method) &&
        SameInputs(result->inputs, latest_->inputs)) {
      other = result;
    }
  }
  profiles_->SetResults({latest_, other});
  profiles_->SetCaseName(reportNameEdit_->text());
  // A new result is drawn fresh; the mark follows the panel's.
  profiles_->SetStale(stale_ && LatestResult() == latest_);
}

std::shared_ptr<const CalculationResult> MainWindow::LatestResult() const {
  return history_->Runs().empty() ? nullptr : history_->Runs().back().result;
}

std::shared_ptr<const CalculationResult> MainWindow::LastResult(Method method) const {
  const auto found = lastResults_.find(method);
  return found == lastResults_.end() ? nullptr : found->second;
}

CaseInputs MainWindow::CaseOf(const ParameterSet& params) const {
  CaseInputs inputs(params, melt_, meltTemperature_);
  if (method_ == Method::Thermal) {
    inputs.dieTemperature = dieTemperature_;
    inputs.wireTemperature = wireTemperature_;
  }
  return inputs;
}

void MainWindow::CompareRuns(int first, int second) {
  const std::vector<HistoryRun>& runs = history_->Runs();
  if (first < 0 || second < 0 || first >= int(runs.size()) || second >= int(runs.size())) return;
  const CalculationResult& a = *runs[std::size_t(first)].result;
  const CalculationResult& b = *runs[std::size_t(second)].result;
  if (!a.converged || !b.converged) {
    Message(QStringLiteral("Only runs that converged have profiles to draw."));
    return;
  }
  ProfilesWindow* window = Profiles();
  window->ShowComparison(a, b, QStringLiteral("run %1").arg(runs[std::size_t(first)].number),
                         QStringLiteral("run %1").arg(runs[std::size_t(second)].number));
  window->show();
  window->raise();
  window->activateWindow();
}

void MainWindow::ShowUserGuide() {
  if (guide_ == nullptr) {
    guide_ = new UserGuide(this);
    // Within the screen's free area, beside the window where there is room.
    if (QScreen* screen = this->screen()) {
      const QRect available = screen->availableGeometry();
      guide_->resize(guide_->size().boundedTo(available.size() - QSize(20, 60)));
      guide_->move(available.x() + (available.width() - guide_->width()) / 2,
                   available.y() + (available.height() - guide_->height() - 30) / 2);
    }
  }
  guide_->show();
  guide_->raise();
  guide_->activateWindow();
}

void MainWindow::OpenReport(const QString& path) {
  // One window per file: a second double click brings it up, read anew.
  for (ReportViewer* open : findChildren<ReportViewer*>(Qt::FindDirectChildrenOnly)) {
    if (open->Path() == path) {
      open->Open(path);
      open->show();
      open->raise();
      open->activateWindow();
      return;
    }
  }
  auto* viewer = new ReportViewer(this);
  viewer->Open(path);
  viewer->show();
}

void MainWindow::ShowAbout() {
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

void MainWindow::ShowPass(int pass) {
  loopCaption_->setText(QString::fromStdString(LoopCaption(pass)));
  // The counter grows with its text, as a static text sized to it does.
  loopCaption_->resize(std::max(47, loopCaption_->sizeHint().width()), loopCaption_->height());
  loopCaption_->repaint();
}

void MainWindow::SetProgressPosition(int position) {
  bar_.Set(position);
  ShowProgress();
}

void MainWindow::StepProgress() {
  bar_.Step();
  ShowProgress();
}

void MainWindow::ShowProgress() {
  progressBar_->setValue(bar_.position);
  progressBar_->repaint();
}

void MainWindow::ShowMessage(const std::string& message) { Message(FromLocal(message)); }

void MainWindow::ShowCompletion(const CalculationResult& result) {
  // The panel, the history and the profiles show the result while the
  // dialog confirms it.
  RecordRun(std::make_shared<const CalculationResult>(result));
  completionDialog_->SetResult(result);
  modal_.Exec(*completionDialog_);
  // The keys go back to this window (Ctrl+G, Enter for the next run), also
  // where no window manager hands the activation back.
  activateWindow();
}

void MainWindow::RefreshFileList() { fileList_->Reread(); }

void MainWindow::Message(const QString& text) { ShowMessageBox(modal_, this, title_, text); }

void MainWindow::ErrorReport(const QString& text) { ShowErrorReport(modal_, this, title_, text); }

}  // namespace veltrano::gui
