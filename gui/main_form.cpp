#include "gui/main_form.h"

#include <QCoreApplication>
#include <QCloseEvent>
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
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <exception>
#include <limits>

#include "command/decimal_symbol.h"
#include "gui/bevel_panel.h"
#include "gui/die_picture.h"
#include "gui/finish_form.h"
#include "gui/folder_browser.h"
#include "gui/look.h"
#include "gui/modal_runner.h"

namespace veltrano::gui {

namespace {

// The outer size of the window, and its client area with a 4-pixel sizing
// border and a 26-pixel caption around it.
constexpr QSize kOuterSize(707, 524);
constexpr QSize kClientSize(699, 490);

// The object names and the caption of each input, in reading order.
struct InputBox {
  const char* editName;
  const char* labelName;
  const char* caption;  // UTF-8
};
constexpr InputBox kInputBoxes[kParameterCount] = {
    {"Edit1", "Label1", "Wire Radius R (cm)"},
    {"Edit2", "Label2", "Die Radius R1 (cm)"},
    {"Edit3", "Label3", "Die Radius R2 (cm)"},
    {"Edit12", "Label8", "Die Radius R3 (cm)"},
    {"Edit4", "Label4", "Die Length L1 (cm)"},
    {"Edit5", "Label5", "Die Length L2 (cm)"},
    {"Edit6", "Label6", "Wire Speed U (cm/s)"},
    {"Edit7", "Label7", "Inlet Pressure Pin (Pa)"},
    {"Edit8", "Label9", "Standard Viscosity \xCE\xB7" "0 (Pa.s)"},
    {"Edit9", "Label10", "Standard Shear Rate \xCE\xB3" "0 (1/s)"},
    {"Edit10", "Label11", "Critical Shear Rate \xCE\xB3" "cr (1/s)"},
    {"Edit11", "Label12", "Power Law Index n (-)"},
};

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
    : QWidget(parent),
      modal_(modalRunner),
      decimalSymbol_(std::move(decimalSymbol)),
      title_(ApplicationTitle(QCoreApplication::applicationFilePath())) {
  RegisterFallbackFonts();
  decimalSeparator_ = SeparatorOf(decimalSymbol_());
  BuildControls();

  // The browser starts in the folder the program was started in.
  folderList_->SetDirectory(QDir::currentPath());

  finishDialog_ = new TFinishForm(this);
  finishDialog_->hide();

  resize(kClientSize);
  if (QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.x() + (available.width() - kOuterSize.width()) / 2,
         available.y() + (available.height() - kOuterSize.height()) / 2);
  }
  wireRadiusEdit_->setFocus();
  connect(&calculation_, &CalculationThread::Finished, this, &TForm1::CalculationEnded);
}

TForm1::~TForm1() { calculation_.Stop(); }

void TForm1::BuildControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Veltrano"));
  setFont(TahomaFont(11));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  auto named = [](auto* widget, const char* name, int x, int y, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, width, height);
    return widget;
  };

  // The pass counter and the progress bar.
  loopPanel_ = named(new BevelPanel(BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered, this), "Panel2", 8, 16,
                     281, 49);
  loopCaption_ = named(new QLabel(QStringLiteral("LOOP : 1"), loopPanel_), "StaticText1", 16, 16, 47, 17);
  progressBar_ = named(new QProgressBar(loopPanel_), "ProgressBar1", 88, 16, 177, 15);
  progressBar_->setRange(ProgressBarModel::kMin, ProgressBarModel::kMax);
  progressBar_->setValue(bar_.position);
  progressBar_->setTextVisible(false);
  // Under the bar, only while a calculation runs.
  cancelButton_ = named(new QPushButton(QStringLiteral("Cancel"), loopPanel_), "CancelButton", 209, 32, 56, 14);
  cancelButton_->setFont(TahomaFont(9));
  cancelButton_->setFocusPolicy(Qt::NoFocus);
  cancelButton_->hide();

  // The inputs. The group's maroon Tahoma 12 is what its boxes inherit; the
  // labels are blue.
  inputGroup_ = named(new QGroupBox(QStringLiteral("Input Data"), this), "GroupBox1", 8, 72, 281, 353);
  inputGroup_->setFont(TahomaFont(12));
  SetColour(*inputGroup_, kMaroon);
  fluidGroup_ = named(new QGroupBox(QStringLiteral("Truncated  Power-Law Model"), inputGroup_), "GroupBox3", 8, 216,
                      265, 129);

  // The boxes by meaning, in reading order.
  QLineEdit* TForm1::*const boxMembers[kParameterCount] = {
      &TForm1::wireRadiusEdit_, &TForm1::dieRadius1Edit_,    &TForm1::dieRadius2Edit_,
      &TForm1::dieRadius3Edit_, &TForm1::dieLength1Edit_,    &TForm1::dieLength2Edit_,
      &TForm1::wireSpeedEdit_,  &TForm1::inletPressureEdit_, &TForm1::viscosityEdit_,
      &TForm1::shearRateEdit_,  &TForm1::criticalShearRateEdit_, &TForm1::powerLawIndexEdit_};
  // Written with the locale's symbol, so that OK runs them as they stand.
  const ParameterTexts defaults = DefaultParameterTexts(decimalSeparator_);
  for (int row = 0; row < kParameterCount; ++row) {
    const InputBox& box = kInputBoxes[row];
    const bool fluid = row >= kEditableParameterCount;
    QWidget* group = fluid ? fluidGroup_ : inputGroup_;
    const int top = 24 + 24 * (fluid ? row - kEditableParameterCount : row);
    auto* label = new QLabel(QString::fromUtf8(box.caption), group);
    label->setObjectName(QString::fromLatin1(box.labelName));
    label->move(8, top);
    SizeLabelToText(*label);
    SetColour(*label, kBlue);
    inputLabels_[row] = label;

    auto* edit = named(new QLineEdit(QString::fromStdString(defaults[row]), group),
                       box.editName, fluid ? 184 : 192, top, 73, 22);
    // A pasted or imported text is kept whole, as typed.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setCursorPosition(0);
    // The fluid constants are fixed: these boxes are never enabled.
    edit->setEnabled(!fluid);
    inputBoxes_[row] = this->*boxMembers[row] = edit;
  }

  // The buttons; none takes part in the Tab order.
  runButton_ = named(new QPushButton(CheckMarkGlyph(), QStringLiteral("OK"), this), "BitBtn1", 16, 440, 161, 40);
  runButton_->setFont(TahomaFont(13));
  runButton_->setDefault(true);
  closeButton_ = named(new QPushButton(CloseGlyph(), QStringLiteral("Close(&C)"), this), "BitBtn2", 200, 440, 98, 40);

  // The die picture, drawn from the panel's top-left corner inside its bevels.
  diePanel_ = named(new BevelPanel(BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered, this), "Panel1", 296, 8,
                    385, 233);
  diePicture_ = new DiePicture(diePanel_);
  diePicture_->setObjectName(QStringLiteral("Image1"));
  diePicture_->setGeometry(diePanel_->InnerRect());

  importButton_ = named(new QPushButton(QStringLiteral("Input Data File"), this), "InputData", 312, 256, 169, 33);
  SetColour(*importButton_, kMaroon);

  reportNameGroup_ = named(new QGroupBox(QStringLiteral("Save File Name"), this), "GroupBox2", 504, 248, 161, 49);
  SetColour(*reportNameGroup_, kMaroon);
  reportNameEdit_ = named(new QLineEdit(QStringLiteral("Result.txt"), reportNameGroup_), "Edit20", 24, 16, 113, 21);
  reportNameEdit_->setFont(TahomaFont(11));
  reportNameEdit_->setMaxLength(std::numeric_limits<int>::max());
  SetColour(*reportNameEdit_, kBlack);

  // The folder browser.
  driveBox_ = named(new DriveComboBox(this), "DriveComboBox1", 312, 304, 169, 19);
  folderList_ = named(new DirectoryListBox(this), "DirectoryListBox1", 312, 328, 169, 145);
  fileList_ = named(new FileListBox(this), "FileListBox1", 496, 308, 177, 164);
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

  for (QPushButton* button : {runButton_, closeButton_, importButton_}) {
    button->setFocusPolicy(Qt::ClickFocus);
    // Enter on a button that has the focus presses that button.
    button->setAutoDefault(true);
  }
  runButton_->setIconSize(QSize(18, 18));
  closeButton_->setIconSize(QSize(18, 18));
  for (QWidget* browser : std::initializer_list<QWidget*>{driveBox_, folderList_, fileList_}) {
    browser->setFocusPolicy(Qt::ClickFocus);
  }
  QWidget* previous = wireRadiusEdit_;
  for (QWidget* next : std::initializer_list<QWidget*>{dieRadius1Edit_, dieRadius2Edit_, dieRadius3Edit_,
                                                       dieLength1Edit_, dieLength2Edit_, wireSpeedEdit_,
                                                       inletPressureEdit_, reportNameEdit_}) {
    setTabOrder(previous, next);
    previous = next;
  }

  connect(runButton_, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
  connect(importButton_, &QPushButton::clicked, this, &TForm1::InputDataClick);
  connect(cancelButton_, &QPushButton::clicked, this, &TForm1::CancelCalculation);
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
  QWidget::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The run must not outlive the window: cancel it and wait for its thread.
  if (calculating_) {
    calculation_.Stop();
    LockForCalculation(false);
    emit calculationFinished();
  }
  QWidget::closeEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && selectOnActivation_ != nullptr) {
    if (focusWidget() == selectOnActivation_) selectOnActivation_->selectAll();
    selectOnActivation_ = nullptr;
  }
  if (event->type() == QEvent::LocaleChange) decimalSeparator_ = SeparatorOf(decimalSymbol_());
  QWidget::changeEvent(event);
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
        // The worker's calls wait in the queue until this handler returns:
        // locking after the start leaves no moment unlocked.
        if (calculation_.Start(session_, request)) LockForCalculation(true);
      },
      "The calculation ended with an unknown error.");
}

void TForm1::CancelCalculation() { calculation_.Cancel(); }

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
  for (QWidget* control : std::initializer_list<QWidget*>{reportNameEdit_, runButton_, importButton_, driveBox_,
                                                          folderList_, fileList_}) {
    control->setEnabled(!locked);
  }
  cancelButton_->setVisible(locked);
  if (!locked && focusBeforeRun_ != nullptr) focusBeforeRun_->setFocus();
}

void TForm1::CalculationEnded(const CalculationEnd& end) {
  LockForCalculation(false);
  // The box to correct, ready to be typed over.
  if (end.outcome == CalculationOutcome::InvalidInput && session_.InvalidRow) {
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
  importDialog_->selectFile(!dataFileName_.isEmpty() && QDir(previous.absolutePath()) == QDir(startFolder)
                              ? previous.fileName()
                              : QString());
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
  finishDialog_->SetResult(result);
  modal_.Exec(*finishDialog_);
}

void TForm1::RefreshFileList() { fileList_->Reread(); }

void TForm1::Message(const QString& text) { ShowMessageBox(modal_, this, title_, text); }

void TForm1::ErrorReport(const QString& text) { ShowErrorReport(modal_, this, title_, text); }

}  // namespace veltrano::gui
