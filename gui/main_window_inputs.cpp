// The main window's inputs: data files, undo and redo, the melt constants,
// target solves, recalled runs and whether the results still match.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "command/decimal_symbol.h"
#include "gui/background_job.h"
#include "gui/flow_profiles.h"
#include "gui/folder_browser.h"
#include "gui/input_names.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/melt_constants_dialog.h"
#include "gui/melt_dialog.h"
#include "gui/modal_runner.h"
#include "gui/result_rows.h"
#include "gui/results_panel.h"
#include "gui/run_history.h"
#include "gui/sweep_window.h"
#include "gui/target_dialog.h"
#include "gui/thermal_dialog.h"
#include "model/case_inputs.h"
#include "model/errors.h"
#include "model/input_rules.h"
#include "report/result_data.h"
#include "study/target.h"

namespace veltrano::gui {

namespace {

QString FromLocal(const std::string& text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }
std::string ToLocal(const QString& text) { return QFile::encodeName(text).toStdString(); }

// "1,234" read as 1.234; the other reading drops the symbol: 1234.
// The fixed boxes' captions while a melt other than the truncated law is in use.
constexpr const char* kMeltLabels[4] = {"Melt", "Model", "Melt Temperature", "Power Law Index n"};
// The truncated law's parameters in the order of the four boxes.
constexpr const char* kTruncatedParameterNames[4] = {"eta0", "gamma0", "gammacr", "n"};
constexpr const char* kFluidGroupTitle = "Truncated  Power-Law Model";

QString OtherReading(const std::string& text) {
  QString grouped = QString::fromStdString(text);
  grouped.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
  return grouped;
}

}  // namespace

QString MainWindow::InputText(int row) const {
  return row < kEditableParameterCount ? inputBoxes_[row]->text() : meltConstantTexts_[row - kEditableParameterCount];
}

InputState MainWindow::CurrentInputs() const {
  InputState state;
  for (int row = 0; row < kParameterCount; ++row) state.texts[row] = InputText(row);
  state.method = method_;
  state.melt = melt_;
  state.meltTemperature = meltTemperature_;
  state.dieTemperature = dieTemperature_;
  state.wireTemperature = wireTemperature_;
  return state;
}

void MainWindow::ApplyInputs(const InputState& state) {
  applyingInputs_ = true;
  for (int row = 0; row < kEditableParameterCount; ++row) {
    if (inputBoxes_[row]->text() == state.texts[row]) continue;
    inputBoxes_[row]->setText(state.texts[row]);
    inputBoxes_[row]->setCursorPosition(0);
  }
  for (int k = 0; k < 4; ++k) meltConstantTexts_[k] = state.texts[kEditableParameterCount + k];
  melt_ = state.melt;
  meltTemperature_ = state.meltTemperature;
  dieTemperature_ = state.dieTemperature;
  wireTemperature_ = state.wireTemperature;
  ShowMelt();
  // The sweep follows the method chosen here.
  if (sweep_ != nullptr && method_ != state.method) sweep_->TakeMethod(state.method);
  method_ = state.method;
  classicAction_->setChecked(method_ == Method::Classic);
  preciseAction_->setChecked(method_ == Method::Precise);
  thermalAction_->setChecked(method_ == Method::Thermal);
  shownInputs_ = state;
  applyingInputs_ = false;
  UpdateStale();
}

void MainWindow::ChangeInputs(const InputState& after, const QString& what) {
  const InputState before = CurrentInputs();
  if (after == before) return;
  undo_.push(new InputChange([this](const InputState& state) { ApplyInputs(state); }, before, after, what, false));
}

void MainWindow::InputTyped(int row) {
  if (applyingInputs_) return;
  const InputState after = CurrentInputs();
  undo_.push(new InputChange([this](const InputState& state) { ApplyInputs(state); }, shownInputs_, after,
                             QStringLiteral("Typing in ") + InputSymbol(row), true, row));
  shownInputs_ = after;
  UpdateStale();
}

void MainWindow::UpdateStale() {
  // The panel's result against the boxes and the method as they stand now.
  const std::shared_ptr<const CalculationResult> shown = LatestResult();
  bool stale = false;
  if (shown) {
    ParameterSet typed;
    stale = ReadParameters(InputTexts(), decimalSeparator_, typed).has_value() || method_ != shown->method;
    if (!stale) {
      // The melt as a calculation of these inputs would take it.
      const CaseInputs inputs(typed, melt_, meltTemperature_);
      const std::shared_ptr<const MeltDescription> melt = EffectiveMelt(inputs);
      stale = !SameInputs(EchoedParameters(inputs), shown->inputs);
      if (shown->melt) {
        stale = stale || !(*melt == *shown->melt) || EffectiveMeltTemperature(inputs) != shown->meltTemperature;
      } else {
        stale = stale || melt_ != nullptr;  // a result that does not echo its melt: the window's constants
      }
      // The thermal method's walls, as they were set for the run.
      const HistoryRun& run = history_->Runs().back();
      stale = stale || (method_ == Method::Thermal &&
                        (run.dieTemperature != dieTemperature_ || run.wireTemperature != wireTemperature_));
    }
  }
  if (stale == stale_ && resultsPanel_->IsStale() == stale) return;
  stale_ = stale;
  resultsPanel_->SetStale(stale);
  emit resultsStaleChanged(stale);
}

void MainWindow::ImportDataFile() {
  ReportingErrors([this] { ChooseAndReadDataFile(); }, "The import ended with an unknown error.");
}

void MainWindow::ChooseAndReadDataFile() {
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

void MainWindow::ApplyDataFile() {
  const std::optional<ParameterTexts> values = DataFileValues(dataLines_);
  if (!values) {
    Message(FromLocal(NotACorrectDataFileMessage(ToLocal(dataFileName_))));
    return;
  }
  // A file written in a locale with the other decimal symbol reads too: its
  // numbers are shown in this locale's form, the file stays as it is.
  InputState after = CurrentInputs();
  QStringList ambiguous;
  for (int row = 0; row < kParameterCount; ++row) {
    if (!inputBoxes_[row]->isEnabled()) continue;
    const LocalisedNumber read = LocaliseNumberText((*values)[row], decimalSeparator_);
    after.texts[row] = FromLocal(read.text);
    if (read.ambiguous) {
      ambiguous << QStringLiteral("%1: \"%2\" was read as %3, not as %4.")
                       .arg(InputCaption(row), FromLocal((*values)[row]), FromLocal(read.text),
                            OtherReading((*values)[row]));
    }
  }
  ChangeInputs(after, QStringLiteral("Open data file"));
  if (!ambiguous.isEmpty()) {
    Message(QStringLiteral("Some numbers of \"%1\" can be read two ways. A data file never groups thousands, so:\n\n"
                           "%2\n\nCorrect them in their boxes if they meant otherwise.")
                .arg(QDir::toNativeSeparators(dataFileName_), ambiguous.join(QLatin1Char('\n'))));
  }
}

void MainWindow::SaveInputsAsDataFile() {
  ReportingErrors(
      [this] {
        const std::optional<QString> path =
            AskSavePath("SaveInputsDialog", QStringLiteral("Save Inputs as Data File"),
                        QStringLiteral("Text file (*.txt)"), QStringLiteral("Inputs.txt"));
        if (!path) return;
        ParameterTexts texts;
        for (int row = 0; row < kParameterCount; ++row) texts[row] = ToLocal(InputText(row));
        WriteDataFile(ToLocal(*path), texts);
        fileList_->Reread();
      },
      "The data file could not be saved.");
}

void MainWindow::EditMeltConstants() {
  if (calculating_) return;
  MeltConstantsDialog::Texts texts;
  for (int k = 0; k < 4; ++k) texts[k] = meltConstantTexts_[k];
  MeltConstantsDialog dialog(modal_, title_, decimalSeparator_, texts, this);
  if (modal_.Exec(dialog) != QDialog::Accepted) return;
  // Shown in the fixed boxes, so that OK reads them and the report echoes
  // them as it echoes every input.
  texts = dialog.Values();
  InputState after = CurrentInputs();
  for (int k = 0; k < 4; ++k) after.texts[kEditableParameterCount + k] = texts[k];
  // The constants typed are the melt calculated from now on.
  after.melt = nullptr;
  after.meltTemperature.reset();
  ChangeInputs(after, QStringLiteral("Melt constants"));
}

void MainWindow::ChooseMelt() {
  if (calculating_) return;
  const ParameterTexts texts = InputTexts();
  // The window's own law as the dialog's first material.
  const ParameterSet params = InputsOrDefaults();
  MeltDialog dialog(modal_, title_, decimalSeparator_, TruncatedPowerLawMelt(params), {melt_, meltTemperature_}, this);
  if (modal_.Exec(dialog) != QDialog::Accepted) return;
  const MeltChoice choice = dialog.Choice();
  InputState after = CurrentInputs();
  after.melt = choice.melt;
  after.meltTemperature = choice.temperature;
  // A truncated law's constants are shown in the four boxes, and the
  // report echoes them.
  const std::shared_ptr<const MeltDescription> described = dialog.Described();
  if (described->model == ViscosityModel::TruncatedPowerLaw) {
    for (int k = 0; k < 4; ++k) {
      const double value = described->parameters.at(std::string(kTruncatedParameterNames[k]));
      after.texts[kEditableParameterCount + k] =
          QString::fromStdString(RoundTripText(value)).replace(QLatin1Char('.'), QLatin1Char(decimalSeparator_));
    }
  }
  // The classic method knows only the truncated law at its reference
  // temperature: another melt is calculated by the precise method.
  QString switched;
  if (after.method == Method::Classic) {
    ParameterSet typed = params;
    ReadParameters(texts, decimalSeparator_, typed);
    if (MethodProblem(Method::Classic, CaseInputs(typed, after.melt, after.meltTemperature))) {
      after.method = Method::Precise;
      switched = QStringLiteral(
          " The classic method knows only the truncated power law at its reference "
          "temperature: the method is now precise.");
    }
  }
  ChangeInputs(after, QStringLiteral("Melt"));
  statusMessage_->setText(
      (after.melt ? QStringLiteral("Melt: %1.").arg(MeltSummary(*after.melt, after.meltTemperature, decimalSeparator_))
                  : QStringLiteral("Melt: the truncated power law of the melt constants.")) +
      switched);
}

void MainWindow::ChooseThermalConditions() {
  if (calculating_) return;
  // The walls are checked against the melt a run would take, at its
  // temperature.
  const CaseInputs inputs(InputsOrDefaults(), melt_, meltTemperature_);
  ThermalDialog dialog(modal_, title_, decimalSeparator_, {dieTemperature_, wireTemperature_}, EffectiveMelt(inputs),
                       EffectiveMeltTemperature(inputs), this);
  if (modal_.Exec(dialog) != QDialog::Accepted) return;
  InputState after = CurrentInputs();
  after.dieTemperature = dialog.Values().die;
  after.wireTemperature = dialog.Values().wire;
  ChangeInputs(after, QStringLiteral("Thermal conditions"));
  statusMessage_->setText(
      QStringLiteral("Thermal conditions: %1%2.")
          .arg(WallsText(after.dieTemperature, after.wireTemperature, decimalSeparator_),
               method_ == Method::Thermal
                   ? QString()
                   : QStringLiteral(" (used by the thermal method, Calculate > Method > Thermal)")));
}

void MainWindow::ShowMelt() {
  // The truncated law shows its four constants; another melt says which it
  // is, its model and temperature, in the same fixed boxes.
  const bool constants = melt_ == nullptr || melt_->model == ViscosityModel::TruncatedPowerLaw;
  for (int k = 0; k < 4; ++k) {
    const int row = kEditableParameterCount + k;
    inputLabels_[row]->setText(constants ? InputCaption(row) : QString::fromLatin1(kMeltLabels[k]));
    SizeLabelToText(*inputLabels_[row]);
  }
  std::array<QString, 4> shown = meltConstantTexts_;
  QString tip;
  if (!constants) {
    const std::optional<double> temperature = meltTemperature_ ? meltTemperature_ : melt_->shift.ReferenceTemperature();
    shown = {QString::fromStdString(melt_->name), ModelTitle(melt_->model),
             temperature ? QStringLiteral("%1 \u00B0C").arg(NumberText(*temperature, decimalSeparator_))
                         : QStringLiteral("any (no shift)"),
             melt_->parameters.contains("n") ? NumberText(melt_->parameters.at("n"), decimalSeparator_) : QString()};
  }
  if (melt_) tip = MeltSummary(*melt_, meltTemperature_, decimalSeparator_);
  fluidGroup_->setTitle(melt_ == nullptr ? QString::fromLatin1(kFluidGroupTitle)
                        : constants ? QStringLiteral("Truncated Power Law: %1").arg(QString::fromStdString(melt_->name))
                                    : QStringLiteral("Melt"));
  for (int k = 0; k < 4; ++k) {
    QLineEdit* box = inputBoxes_[kEditableParameterCount + k];
    box->setText(shown[k]);
    box->setCursorPosition(0);
    box->setToolTip(tip);
  }
}

void MainWindow::RecallRun(int index) {
  if (calculating_ || index < 0 || index >= int(history_->Runs().size())) return;
  const HistoryRun& run = history_->Runs()[std::size_t(index)];
  InputState after;
  for (int row = 0; row < kParameterCount; ++row) {
    after.texts[row] = FromLocal(LocaliseNumberText(run.inputTexts[row], decimalSeparator_).text);
  }
  after.method = run.result->method;
  // The run's melt, unless it was the law of its own four constants.
  const std::shared_ptr<const MeltDescription>& melt = run.result->melt;
  const bool ownConstants =
      !melt || (melt->name == kInputsMeltName && melt->model == ViscosityModel::TruncatedPowerLaw &&
                melt->shift.kind == ShiftKind::None);
  after.melt = ownConstants ? nullptr : melt;
  after.meltTemperature =
      ownConstants || melt->shift.kind == ShiftKind::None ? std::nullopt : run.result->meltTemperature;
  // A thermal run brings its walls back; another keeps the window's.
  if (after.method == Method::Thermal) {
    after.dieTemperature = run.dieTemperature;
    after.wireTemperature = run.wireTemperature;
  } else {
    after.dieTemperature = dieTemperature_;
    after.wireTemperature = wireTemperature_;
  }
  ChangeInputs(after, QStringLiteral("Recall run %1").arg(run.number));
  statusMessage_->setText(
      QStringLiteral("Run %1's inputs and method recalled (Edit > Undo takes them back).").arg(run.number));
}

void MainWindow::SetInputs(const ParameterSet& inputs, const QString& what) {
  if (calculating_) return;
  InputState after = CurrentInputs();
  for (int row = 0; row < kParameterCount; ++row) {
    // Exact, in the locale's form: the value that was solved is the one run.
    after.texts[row] = QString::fromStdString(RoundTripText(inputs.*kParameters[std::size_t(row)].field))
                           .replace(QLatin1Char('.'), QLatin1Char(decimalSeparator_));
  }
  ChangeInputs(after, what);
}

void MainWindow::SolveTargetThickness() {
  if (calculating_) return;
  const std::optional<ParameterSet> base = InputsFromBoxes();
  if (!base) return;
  TargetDialog dialog(modal_, title_, decimalSeparator_, *base, this);
  if (modal_.Exec(dialog) != QDialog::Accepted) return;
  TargetRequest spec;  // the precise method
  spec.base.params = *base;
  spec.base.melt = melt_;
  spec.base.meltTemperature = meltTemperature_;
  spec.input = dialog.Row();
  spec.low = dialog.Low();
  spec.high = dialog.High();
  spec.quantity = ResultQuantity::CoatingThickness;
  spec.target = dialog.Target();
  const bool started = job_->Start([this, spec](const BackgroundJob::Context& context) -> std::function<void()> {
    TargetRequest run = spec;
    run.base.solve.cancel = &context.cancel();
    try {
      const double value = SolveTarget(run).value;
      return [this, row = spec.input, value, target = spec.target] { TargetEnded(row, value, target, {}); };
    } catch (const CalculationCancelled&) {
      return [this] { TargetEnded(std::nullopt, 0, 0, {}); };
    } catch (const std::exception& e) {
      return [this, error = QString::fromLocal8Bit(e.what())] { TargetEnded(std::nullopt, 0, 0, error); };
    }
  });
  if (started) LockForCalculation(true);
}

void MainWindow::TargetEnded(std::optional<int> row, double value, double target, const QString& error) {
  LockForCalculation(false);
  if (!row) {
    // A cancelled solve just ends; a range without a solution says which
    // thicknesses it spans.
    if (!error.isEmpty()) Message(error);
    emit calculationFinished();
    return;
  }
  // Six significant digits: the thickness they give differs from the target
  // by a few parts in a million at most, far below what the report shows,
  // and the box stays readable. Written with the window's decimal symbol,
  // so that OK reads it back; one undo step takes the old value back.
  const QString found = NumberText(value, decimalSeparator_, 6);
  const QString old = InputText(*row);
  InputState after = CurrentInputs();
  after.texts[*row] = found;
  ChangeInputs(after, QStringLiteral("Target: %1 = %2").arg(InputSymbol(*row), found));
  statusMessage_->setText(
      QStringLiteral("Target solve: %1 = %2 %3 gives a coating thickness of %4 cm. Edit > Undo brings back %5.")
          .arg(InputSymbol(*row), found, InputUnit(*row), NumberText(target, decimalSeparator_), old));
  RunCalculation();
  if (!calculating_) emit calculationFinished();
}

ParameterTexts MainWindow::InputTexts() const {
  ParameterTexts texts;
  for (int row = 0; row < kParameterCount; ++row) texts[row] = InputText(row).toStdString();
  return texts;
}

ParameterSet MainWindow::InputsOrDefaults() const {
  // Default constants, all of them, when a box does not hold a number.
  ParameterSet params = DefaultParameters();
  if (ReadParameters(InputTexts(), decimalSeparator_, params)) params = DefaultParameters();
  return params;
}

std::optional<ParameterSet> MainWindow::InputsFromBoxes() {
  ParameterSet params;
  if (const std::optional<int> row = ReadParameters(InputTexts(), decimalSeparator_, params)) {
    Message(QString::fromLatin1(kInvalidInputMessage.data(), qsizetype(kInvalidInputMessage.size())));
    if (inputBoxes_[*row]->isEnabled()) {
      inputBoxes_[*row]->setFocus();
      inputBoxes_[*row]->selectAll();
    }
    return std::nullopt;
  }
  if (const std::optional<InputProblem> problem = CaseProblem(CaseInputs(params, melt_, meltTemperature_))) {
    Message(FromLocal(problem->message));
    return std::nullopt;
  }
  return params;
}

}  // namespace veltrano::gui
