// The main window's inputs: data files, undo and redo, the melt constants,
// target solves, recalled runs and whether the results still match.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "command/decimal_symbol.h"
#include "gui/background_job.h"
#include "gui/flow_profiles.h"
#include "gui/folder_browser.h"
#include "gui/input_names.h"
#include "gui/main_window.h"
#include "gui/melt_constants_dialog.h"
#include "gui/modal_runner.h"
#include "gui/result_rows.h"
#include "gui/results_panel.h"
#include "gui/run_history.h"
#include "gui/target_dialog.h"
#include "model/errors.h"
#include "model/input_rules.h"
#include "report/result_data.h"
#include "study/target.h"

namespace veltrano::gui {

namespace {

QString FromLocal(const std::string& text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }
std::string ToLocal(const QString& text) { return QFile::encodeName(text).toStdString(); }

// "1,234" read as 1.234; the other reading drops the symbol: 1234.
QString OtherReading(const std::string& text) {
  QString grouped = QString::fromStdString(text);
  grouped.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
  return grouped;
}

}  // namespace

InputState MainWindow::CurrentInputs() const {
  InputState state;
  for (int row = 0; row < kParameterCount; ++row) state.texts[row] = inputBoxes_[row]->text();
  state.method = method_;
  return state;
}

void MainWindow::ApplyInputs(const InputState& state) {
  applyingInputs_ = true;
  for (int row = 0; row < kParameterCount; ++row) {
    if (inputBoxes_[row]->text() == state.texts[row]) continue;
    inputBoxes_[row]->setText(state.texts[row]);
    inputBoxes_[row]->setCursorPosition(0);
  }
  method_ = state.method;
  classicAction_->setChecked(method_ == Method::Classic);
  preciseAction_->setChecked(method_ == Method::Precise);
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
    ParameterTexts texts;
    for (int row = 0; row < kParameterCount; ++row) texts[row] = inputBoxes_[row]->text().toStdString();
    ParameterSet typed;
    stale = ReadParameters(texts, decimalSeparator_, typed).has_value() || !SameInputs(typed, shown->inputs) ||
            method_ != shown->method;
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
        for (int row = 0; row < kParameterCount; ++row) texts[row] = ToLocal(inputBoxes_[row]->text());
        WriteDataFile(ToLocal(*path), texts);
        fileList_->Reread();
      },
      "The data file could not be saved.");
}

void MainWindow::EditMeltConstants() {
  if (calculating_) return;
  MeltConstantsDialog::Texts texts;
  for (int k = 0; k < 4; ++k) texts[k] = inputBoxes_[kEditableParameterCount + k]->text();
  MeltConstantsDialog dialog(modal_, title_, decimalSeparator_, texts, this);
  if (modal_.Exec(dialog) != QDialog::Accepted) return;
  // Shown in the fixed boxes, so that OK reads them and the report echoes
  // them as it echoes every input.
  texts = dialog.Values();
  InputState after = CurrentInputs();
  for (int k = 0; k < 4; ++k) after.texts[kEditableParameterCount + k] = texts[k];
  ChangeInputs(after, QStringLiteral("Melt constants"));
}

void MainWindow::RecallRun(int index) {
  if (calculating_ || index < 0 || index >= int(history_->Runs().size())) return;
  const HistoryRun& run = history_->Runs()[std::size_t(index)];
  InputState after;
  for (int row = 0; row < kParameterCount; ++row) {
    after.texts[row] = FromLocal(LocaliseNumberText(run.inputTexts[row], decimalSeparator_).text);
  }
  after.method = run.result->method;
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
  const QString old = inputBoxes_[*row]->text();
  InputState after = CurrentInputs();
  after.texts[*row] = found;
  ChangeInputs(after, QStringLiteral("Target: %1 = %2").arg(InputSymbol(*row), found));
  statusMessage_->setText(
      QStringLiteral("Target solve: %1 = %2 %3 gives a coating thickness of %4 cm. Edit > Undo brings back %5.")
          .arg(InputSymbol(*row), found, InputUnit(*row), NumberText(target, decimalSeparator_), old));
  RunCalculation();
  if (!calculating_) emit calculationFinished();
}

std::optional<ParameterSet> MainWindow::InputsFromBoxes() {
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

}  // namespace veltrano::gui
