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

// The window's name and label of each input, in reading order.
struct InputBox {
  const char* editName;
  const char* caption;  // UTF-8
};
constexpr InputBox kInputBoxes[kParameterCount] = {
    {"Edit1", "Wire Radius R (cm)"},
    {"Edit2", "Die Radius R1 (cm)"},
    {"Edit3", "Die Radius R2 (cm)"},
    {"Edit12", "Die Radius R3 (cm)"},
    {"Edit4", "Die Length L1 (cm)"},
    {"Edit5", "Die Length L2 (cm)"},
    {"Edit6", "Wire Speed U (cm/s)"},
    {"Edit7", "Inlet Pressure Pin (Pa)"},
    {"Edit8", "Standard Viscosity \xCE\xB7" "0 (Pa.s)"},
    {"Edit9", "Standard Shear Rate \xCE\xB3" "0 (1/s)"},
    {"Edit10", "Critical Shear Rate \xCE\xB3" "cr (1/s)"},
    {"Edit11", "Power Law Index n (-)"},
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

QString SystemDecimalSymbol() { return QLocale::system().decimalPoint(); }


TForm1::TForm1(ModalRunner& modalRunner, DecimalSymbolSource decimalSymbol, QWidget* parent)
    : QWidget(parent),
      modal_(modalRunner),
      decimalSymbol_(std::move(decimalSymbol)),
      title_(ApplicationTitle(QCoreApplication::applicationFilePath())) {
  RegisterFallbackFonts();
  decimalSeparator_ = SeparatorOf(decimalSymbol_());
  BuildControls();

  // The browser starts in the folder the program was started in.
  DirectoryListBox1->SetDirectory(QDir::currentPath());

  FinishForm = new TFinishForm(this);
  FinishForm->hide();

  resize(kClientSize);
  if (QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.x() + (available.width() - kOuterSize.width()) / 2,
         available.y() + (available.height() - kOuterSize.height()) / 2);
  }
  Edit1->setFocus();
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
  Panel2 = named(new BevelPanel(BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered, this), "Panel2", 8, 16, 281, 49);
  StaticText1 = named(new QLabel(QStringLiteral("LOOP : 1"), Panel2), "StaticText1", 16, 16, 47, 17);
  ProgressBar1 = named(new QProgressBar(Panel2), "ProgressBar1", 88, 16, 177, 15);
  ProgressBar1->setRange(ProgressBarModel::kMin, ProgressBarModel::kMax);
  ProgressBar1->setValue(bar_.position);
  ProgressBar1->setTextVisible(false);
  // Under the bar, only while a calculation runs.
  CancelButton = named(new QPushButton(QStringLiteral("Cancel"), Panel2), "CancelButton", 209, 32, 56, 14);
  CancelButton->setFont(TahomaFont(9));
  CancelButton->setFocusPolicy(Qt::NoFocus);
  CancelButton->hide();

  // The inputs. The group's maroon Tahoma 12 is what its boxes inherit; the
  // labels are blue.
  GroupBox1 = named(new QGroupBox(QStringLiteral("Input Data"), this), "GroupBox1", 8, 72, 281, 353);
  GroupBox1->setFont(TahomaFont(12));
  SetColour(*GroupBox1, kMaroon);
  GroupBox3 = named(new QGroupBox(QStringLiteral("Truncated  Power-Law Model"), GroupBox1), "GroupBox3", 8, 216, 265, 129);

  static constexpr const char* kLabelNames[kParameterCount] = {"Label1", "Label2",  "Label3",  "Label8",
                                                                "Label4", "Label5",  "Label6",  "Label7",
                                                                "Label9", "Label10", "Label11", "Label12"};
  // Written with the locale's symbol, so that OK runs them as they stand.
  const ParameterTexts defaults = DefaultParameterTexts(decimalSeparator_);
  std::array<QLabel*, kParameterCount> labels{};
  for (int row = 0; row < kParameterCount; ++row) {
    const InputBox& box = kInputBoxes[row];
    const bool fluid = row >= kEditableParameterCount;
    QWidget* group = fluid ? GroupBox3 : GroupBox1;
    const int top = 24 + 24 * (fluid ? row - kEditableParameterCount : row);
    auto* label = new QLabel(QString::fromUtf8(box.caption), group);
    label->setObjectName(QString::fromLatin1(kLabelNames[row]));
    label->move(8, top);
    SizeLabelToText(*label);
    SetColour(*label, kBlue);
    labels[row] = label;

    auto* edit = named(new QLineEdit(QString::fromStdString(defaults[row]), group),
                       box.editName, fluid ? 184 : 192, top, 73, 22);
    // A pasted or imported text is kept whole, as typed.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setCursorPosition(0);
    // The fluid constants are fixed: these boxes are never enabled.
    edit->setEnabled(!fluid);
    inputBoxes_[row] = edit;
  }
  Label1 = labels[0], Label2 = labels[1], Label3 = labels[2], Label8 = labels[3];
  Label4 = labels[4], Label5 = labels[5], Label6 = labels[6], Label7 = labels[7];
  Label9 = labels[8], Label10 = labels[9], Label11 = labels[10], Label12 = labels[11];
  Edit1 = inputBoxes_[0], Edit2 = inputBoxes_[1], Edit3 = inputBoxes_[2], Edit12 = inputBoxes_[3];
  Edit4 = inputBoxes_[4], Edit5 = inputBoxes_[5], Edit6 = inputBoxes_[6], Edit7 = inputBoxes_[7];
  Edit8 = inputBoxes_[8], Edit9 = inputBoxes_[9], Edit10 = inputBoxes_[10], Edit11 = inputBoxes_[11];

  // The buttons; none takes part in the Tab order.
  BitBtn1 = named(new QPushButton(CheckMarkGlyph(), QStringLiteral("OK"), this), "BitBtn1", 16, 440, 161, 40);
  BitBtn1->setFont(TahomaFont(13));
  BitBtn1->setDefault(true);
  BitBtn2 = named(new QPushButton(CloseGlyph(), QStringLiteral("Close(&C)"), this), "BitBtn2", 200, 440, 98, 40);

  // The die picture, drawn from the panel's top-left corner inside its bevels.
  Panel1 = named(new BevelPanel(BevelPanel::Bevel::Raised, BevelPanel::Bevel::Lowered, this), "Panel1", 296, 8, 385, 233);
  Image1 = new DiePicture(Panel1);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(Panel1->InnerRect());

  InputData = named(new QPushButton(QStringLiteral("Input Data File"), this), "InputData", 312, 256, 169, 33);
  SetColour(*InputData, kMaroon);

  GroupBox2 = named(new QGroupBox(QStringLiteral("Save File Name"), this), "GroupBox2", 504, 248, 161, 49);
  SetColour(*GroupBox2, kMaroon);
  Edit20 = named(new QLineEdit(QStringLiteral("Result.txt"), GroupBox2), "Edit20", 24, 16, 113, 21);
  Edit20->setFont(TahomaFont(11));
  Edit20->setMaxLength(std::numeric_limits<int>::max());
  SetColour(*Edit20, kBlack);

  // The folder browser.
  DriveComboBox1 = named(new DriveComboBox(this), "DriveComboBox1", 312, 304, 169, 19);
  DirectoryListBox1 = named(new DirectoryListBox(this), "DirectoryListBox1", 312, 328, 169, 145);
  FileListBox1 = named(new FileListBox(this), "FileListBox1", 496, 308, 177, 164);
  DirectoryListBox1->SetFileList(FileListBox1);
  DriveComboBox1->SetDirList(DirectoryListBox1);
  connect(DirectoryListBox1, &DirectoryListBox::FolderError, this, &TForm1::ErrorReport);
  connect(FileListBox1, &FileListBox::FolderError, this, &TForm1::ErrorReport);

  OpenDialog1 = new QFileDialog(this, QStringLiteral("Read External Data File"));
  OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
  OpenDialog1->setNameFilter(QStringLiteral("Text file (*.txt)"));
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  // One file, which need not exist: a typed name is taken as it is.
  OpenDialog1->setFileMode(QFileDialog::AnyFile);
  OpenDialog1->setWindowModality(Qt::ApplicationModal);

  for (QPushButton* button : {BitBtn1, BitBtn2, InputData}) {
    button->setFocusPolicy(Qt::ClickFocus);
    // Enter on a button that has the focus presses that button.
    button->setAutoDefault(true);
  }
  BitBtn1->setIconSize(QSize(18, 18));
  BitBtn2->setIconSize(QSize(18, 18));
  for (QWidget* browser : std::initializer_list<QWidget*>{DriveComboBox1, DirectoryListBox1, FileListBox1}) {
    browser->setFocusPolicy(Qt::ClickFocus);
  }
  QWidget* previous = Edit1;
  for (QWidget* next : std::initializer_list<QWidget*>{Edit2, Edit3, Edit12, Edit4, Edit5, Edit6, Edit7, Edit20}) {
    setTabOrder(previous, next);
    previous = next;
  }

  connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
  connect(InputData, &QPushButton::clicked, this, &TForm1::InputDataClick);
  connect(CancelButton, &QPushButton::clicked, this, &TForm1::CancelCalculation);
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
    BitBtn1->click();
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
        for (int row = 0; row < kParameterCount; ++row) request.inputTexts[row] = inputBoxes_[row]->text().toStdString();
        request.reportName = ToLocal(Edit20->text());
        request.decimalSeparator = decimalSeparator_;
        LockForCalculation(true);
        if (!calculation_.Start(session_, request)) LockForCalculation(false);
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
  for (QWidget* control : std::initializer_list<QWidget*>{Edit20, BitBtn1, InputData, DriveComboBox1,
                                                          DirectoryListBox1, FileListBox1}) {
    control->setEnabled(!locked);
  }
  CancelButton->setVisible(locked);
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
  const QString startFolder = DirectoryListBox1->Directory();
  OpenDialog1->setDirectory(startFolder);
  // The previous import's file is offered again when it lies in the folder.
  const QFileInfo previous(DataFileName);
  OpenDialog1->selectFile(!DataFileName.isEmpty() && QDir(previous.absolutePath()) == QDir(startFolder)
                              ? previous.fileName()
                              : QString());
  if (modal_.Exec(*OpenDialog1) != QDialog::Accepted || OpenDialog1->selectedFiles().size() != 1) {
    Message(QString::fromLatin1(kSelectOneDataFileMessage));
    return;
  }
  DataFileName = OpenDialog1->selectedFiles().front();
  const std::optional<::veltrano::DataLines> lines = ReadDataLines(ToLocal(DataFileName));
  if (!lines) {
    Message(QString::fromLatin1(kDataFileCannotOpenMessage));
    return;
  }
  DataLines = *lines;
  ApplyDataFile();
}

void TForm1::ApplyDataFile() {
  const std::optional<ParameterTexts> values = DataFileValues(DataLines);
  if (!values) {
    Message(FromLocal(NotACorrectDataFileMessage(ToLocal(DataFileName))));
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
  StaticText1->setText(QString::fromStdString(LoopCaption(pass)));
  // The counter grows with its text, as a static text sized to it does.
  StaticText1->resize(std::max(47, StaticText1->sizeHint().width()), StaticText1->height());
  StaticText1->repaint();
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
  ProgressBar1->setValue(bar_.position);
  ProgressBar1->repaint();
}

void TForm1::ShowMessage(const std::string& message) { Message(FromLocal(message)); }

void TForm1::ShowCompletion(const CalculationResult& result) {
  FinishForm->SetResult(result);
  modal_.Exec(*FinishForm);
}

void TForm1::RefreshFileList() { FileListBox1->Reread(); }

void TForm1::Message(const QString& text) { ShowMessageBox(modal_, this, title_, text); }

void TForm1::ErrorReport(const QString& text) { ShowErrorReport(modal_, this, title_, text); }

}  // namespace veltrano::gui
