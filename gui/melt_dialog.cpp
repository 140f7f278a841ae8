#include "gui/melt_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>

#include "command/materials.h"
#include "fit/melt_fit.h"
#include "gui/background_job.h"
#include "gui/input_names.h"
#include "gui/modal_runner.h"
#include "gui/plot_view.h"
#include "gui/result_rows.h"
#include "model/errors.h"
#include "model/melt_law.h"
#include "model/parameters.h"
#include "model/temperature_shift.h"

namespace veltrano::gui {

namespace {

constexpr double kCurveSpread = 20;                       // degC between the melt temperature's curve and the other two
constexpr double kLowestRate = 1e-2, kHighestRate = 1e4;  // 1/s, the flow curve's default span
constexpr int kCurvePoints = 81;

const QString kDegrees = QStringLiteral("\u00B0C");

// The least time between two progress reports of one search of a fit.
constexpr std::chrono::milliseconds kProgressInterval(100);

// A model's parameter by its symbol, as the main window writes η0, γ̇0 and
// γ̇cr; its name in the melt description stays in its tooltip.
QString FieldLabel(const QuantityRule& rule) {
  QString label = MeltParameterSymbol(rule.name);
  if (rule.unit == "degC") return label + QStringLiteral(" (%1)").arg(kDegrees);
  if (rule.unit != "-")
    label += QStringLiteral(" (%1)").arg(QString::fromLatin1(rule.unit.data(), qsizetype(rule.unit.size())));
  return label;
}

QString ToolTip(const QuantityRule& rule) {
  QString tip =
      QStringLiteral("%1: %2").arg(QString::fromLatin1(rule.name.data(), qsizetype(rule.name.size())),
                                   QString::fromLatin1(rule.description.data(), qsizetype(rule.description.size())));
  if (!rule.required) tip += QStringLiteral(" (optional: leave empty for none)");
  return tip;
}

QString EditName(const QString& path) {
  QString name = path;
  name.replace(QLatin1Char('.'), QLatin1Char('_'));
  return name + QStringLiteral("Edit");
}

// The colours of the three temperatures, low to high.
const QColor kCurveColours[3] = {QColor(0, 90, 200), QColor(0, 0, 0), QColor(200, 40, 0)};

}  // namespace

MeltDialog::MeltDialog(ModalRunner& modal, const QString& title, char decimalSeparator,
                       const MeltDescription& constants, const MeltChoice& current, QWidget* parent)
    : QDialog(parent), modal_(modal), title_(title), decimalSeparator_(decimalSeparator) {
  setObjectName(QStringLiteral("MeltDialog"));
  setWindowTitle(QStringLiteral("Melt"));
  setModal(true);
  job_ = new BackgroundJob(this);

  // The entries: the window's own constants, the melt in use when it is
  // another, then the library (which may be missing: the others remain).
  entries_.push_back(constants);
  std::vector<Material> library;
  QString libraryProblem;
  try {
    if (const std::optional<std::filesystem::path> folder = MaterialsFolder()) library = LoadMaterials(*folder);
  } catch (const std::exception& e) {
    libraryProblem = QString::fromLocal8Bit(e.what());
  }
  int currentIndex = 0;
  bool inUseEntry = false;  // the melt in use is none of the library's
  if (current.melt) {
    const auto found = std::find_if(library.begin(), library.end(),
                                    [&](const Material& material) { return material.melt == *current.melt; });
    inUseEntry = found == library.end();
    if (inUseEntry) entries_.push_back(*current.melt);
    currentIndex = inUseEntry ? 1 : 1 + int(found - library.begin());
  }
  for (const Material& material : library) entries_.push_back(material.melt);

  auto* layout = new QHBoxLayout(this);
  // The boxes in a column of their own width; the plot takes the rest.
  auto* boxes = new QWidget(this);
  boxes->setMaximumWidth(440);
  auto* left = new QVBoxLayout(boxes);
  left->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(boxes, 0);

  auto* top = new QFormLayout;
  materialBox_ = new QComboBox(this);
  materialBox_->setObjectName(QStringLiteral("materialBox"));
  // A library name can be a sentence: the box shows its start, the list all of it.
  materialBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  materialBox_->setMinimumContentsLength(24);
  materialBox_->setPlaceholderText(QStringLiteral("(own parameters)"));
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    materialBox_->addItem(k == 0 ? QStringLiteral("Melt constants of the main window")
                                 : QString::fromStdString(entries_[k].name) +
                                       (inUseEntry && k == 1 ? QStringLiteral(" (in use)") : QString()));
    if (entries_[k].source) {
      materialBox_->setItemData(int(k), QString::fromStdString(entries_[k].name + "\n\n" + *entries_[k].source),
                                Qt::ToolTipRole);
    }
  }
  if (!libraryProblem.isEmpty())
    materialBox_->setToolTip(QStringLiteral("The library could not be read: ") + libraryProblem);
  top->addRow(QStringLiteral("Material"), materialBox_);
  nameEdit_ = new QLineEdit(this);
  nameEdit_->setObjectName(QStringLiteral("nameEdit"));
  top->addRow(QStringLiteral("name"), nameEdit_);
  modelBox_ = new QComboBox(this);
  modelBox_->setObjectName(QStringLiteral("modelBox"));
  for (const ViscosityModelInfo& info : ViscosityModels()) {
    modelBox_->addItem(QString::fromLatin1(info.name.data(), qsizetype(info.name.size())), int(info.model));
  }
  top->addRow(QStringLiteral("model"), modelBox_);
  left->addLayout(top);
  lawLabel_ = new QLabel(this);
  lawLabel_->setObjectName(QStringLiteral("lawLabel"));
  lawLabel_->setWordWrap(true);
  left->addWidget(lawLabel_);

  auto* parameters = new QGroupBox(QStringLiteral("parameters"), this);
  parameterForm_ = new QFormLayout(parameters);
  left->addWidget(parameters);

  auto* shift = new QGroupBox(QStringLiteral("temperature_shift"), this);
  shiftForm_ = new QFormLayout(shift);
  shiftBox_ = new QComboBox(this);
  shiftBox_->setObjectName(QStringLiteral("shiftBox"));
  for (const ShiftKindInfo& info : ShiftKinds()) {
    shiftBox_->addItem(QString::fromLatin1(info.name.data(), qsizetype(info.name.size())), int(info.kind));
  }
  shiftForm_->addRow(QStringLiteral("kind"), shiftBox_);
  left->addWidget(shift);

  auto* limits = new QGroupBox(QStringLiteral("properties and limits"), this);
  auto* limitForm = new QFormLayout(limits);
  for (const MeltPropertyInfo& property : MeltProperties()) {
    auto* edit = new QLineEdit(this);
    const QString path = QString::fromLatin1(property.rule.name.data(), qsizetype(property.rule.name.size()));
    edit->setObjectName(EditName(path));
    edit->setToolTip(ToolTip(property.rule));
    edit->setPlaceholderText(QStringLiteral("none"));
    limitForm->addRow(FieldLabel(property.rule), edit);
    propertyFields_.push_back({path, edit});
  }
  left->addWidget(limits);

  auto* temperature = new QFormLayout;
  temperatureEdit_ = new QLineEdit(this);
  temperatureEdit_->setObjectName(QStringLiteral("meltTemperatureEdit"));
  temperatureEdit_->setPlaceholderText(QStringLiteral("the reference temperature"));
  temperatureEdit_->setToolTip(
      QStringLiteral("The melt temperature in the die, %1; empty: the shift's reference temperature.").arg(kDegrees));
  if (current.temperature) temperatureEdit_->setText(Number(*current.temperature));
  temperature->addRow(QStringLiteral("melt temperature (%1)").arg(kDegrees), temperatureEdit_);
  left->addLayout(temperature);
  left->addStretch(1);

  // The flow curve, the data and their fit.
  auto* right = new QVBoxLayout;
  layout->addLayout(right, 1);
  plot_ = new PlotView("flowCurvePlot", this);
  plot_->SetDecimalSymbol(QLatin1Char(decimalSeparator_));
  plot_->setMinimumSize(660, 420);
  // Room for the last tick label of the shear-rate axis.
  plot_->chart()->setMargins(QMargins(6, 6, 24, 6));
  right->addWidget(plot_, 1);
  auto* fitRow = new QHBoxLayout;
  importButton_ = new QPushButton(QStringLiteral("&Import rheometer data..."), this);
  importButton_->setObjectName(QStringLiteral("importButton"));
  importButton_->setToolTip(
      QStringLiteral("A CSV file with the columns temperature (%1), shear_rate (1/s) and viscosity (Pa.s), as "
                     "veltrano-cli fit reads; the chosen model and temperature shift are fitted to it.")
          .arg(kDegrees));
  // The fit's searches done of those planned, and a stop that leaves the
  // boxes as they were.
  fitProgress_ = new QProgressBar(this);
  fitProgress_->setObjectName(QStringLiteral("fitProgress"));
  fitProgress_->setMaximumWidth(160);
  fitProgress_->hide();
  cancelFitButton_ = new QPushButton(QStringLiteral("&Stop fit"), this);
  cancelFitButton_->setObjectName(QStringLiteral("cancelFitButton"));
  cancelFitButton_->setToolTip(QStringLiteral("Stops the fit; the parameters stay as they were."));
  cancelFitButton_->hide();
  fitRow->addWidget(importButton_);
  fitRow->addWidget(fitProgress_);
  fitRow->addWidget(cancelFitButton_);
  fitRow->addStretch(1);
  right->addLayout(fitRow);
  fitStatus_ = new QLabel(this);
  fitStatus_->setObjectName(QStringLiteral("fitStatus"));
  fitStatus_->setWordWrap(true);
  fitStatus_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  right->addWidget(fitStatus_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  okButton_ = buttons->button(QDialogButtonBox::Ok);
  okButton_->setObjectName(QStringLiteral("okButton"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancelButton"));
  right->addWidget(buttons);

  ShowDescription(current.melt ? *current.melt : constants);
  materialBox_->setCurrentIndex(currentIndex);

  connect(buttons, &QDialogButtonBox::accepted, this, &MeltDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &MeltDialog::reject);
  connect(materialBox_, &QComboBox::activated, this, &MeltDialog::ChooseMaterial);
  connect(modelBox_, &QComboBox::activated, this, [this] {
    // The values of the same names stay: eta0 and n mean the same in every model.
    std::map<QString, QString> typed;
    for (const Field& field : parameterFields_) typed[field.path] = field.edit->text();
    RebuildParameterBoxes(ViscosityModel(modelBox_->currentData().toInt()), {});
    for (const Field& field : parameterFields_) {
      if (const auto found = typed.find(field.path); found != typed.end()) field.edit->setText(found->second);
    }
    DrawFlowCurve();
  });
  connect(shiftBox_, &QComboBox::activated, this, [this] {
    std::map<QString, QString> typed;
    for (const Field& field : shiftFields_) typed[field.path] = field.edit->text();
    RebuildShiftBoxes(ShiftKind(shiftBox_->currentData().toInt()), {});
    for (const Field& field : shiftFields_) {
      if (const auto found = typed.find(field.path); found != typed.end()) field.edit->setText(found->second);
    }
    DrawFlowCurve();
  });
  connect(temperatureEdit_, &QLineEdit::textEdited, this, &MeltDialog::DrawFlowCurve);
  connect(importButton_, &QPushButton::clicked, this, &MeltDialog::ImportRheometerData);
  connect(cancelFitButton_, &QPushButton::clicked, this, &MeltDialog::CancelFit);
  connect(plot_, &PlotView::scaleChanged, this, &MeltDialog::DrawFlowCurve);
}

MeltDialog::~MeltDialog() { job_->Stop(); }

bool MeltDialog::IsFitting() const { return job_->IsRunning(); }

QString MeltDialog::Number(double value) const {
  // Every digit that the value needs, so that the boxes give it back exactly.
  char text[64];
  const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
  QString number = QString::fromLatin1(text, end.ptr - text);
  number.replace(QLatin1Char('.'), QLatin1Char(decimalSeparator_));
  return number;
}

void MeltDialog::ChooseMaterial(int index) {
  if (index < 0 || index >= int(entries_.size())) return;
  data_.reset();
  fitStatus_->clear();
  ShowDescription(entries_[std::size_t(index)]);
}

void MeltDialog::ShowDescription(const MeltDescription& melt) {
  filling_ = true;
  base_ = melt;
  nameEdit_->setText(QString::fromStdString(melt.name));
  modelBox_->setCurrentIndex(modelBox_->findData(int(melt.model)));
  RebuildParameterBoxes(melt.model, melt.parameters);
  shiftBox_->setCurrentIndex(shiftBox_->findData(int(melt.shift.kind)));
  RebuildShiftBoxes(melt.shift.kind, melt.shift.values);
  for (std::size_t k = 0; k < propertyFields_.size(); ++k) {
    const std::optional<double>& value = melt.*MeltProperties()[k].field;
    propertyFields_[k].edit->setText(value ? Number(*value) : QString());
  }
  filling_ = false;
  DrawFlowCurve();
}

void MeltDialog::RebuildParameterBoxes(ViscosityModel model, const NamedValues& values) {
  while (parameterForm_->rowCount() > 0) parameterForm_->removeRow(0);
  parameterFields_.clear();
  const ViscosityModelInfo& info = InfoOf(model);
  lawLabel_->setText(MeltLawInSymbols(info.law));
  for (const QuantityRule& rule : info.parameters) {
    const QString path =
        QStringLiteral("parameters.") + QString::fromLatin1(rule.name.data(), qsizetype(rule.name.size()));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(EditName(path));
    edit->setToolTip(ToolTip(rule));
    if (!rule.required) edit->setPlaceholderText(QStringLiteral("none"));
    if (const auto found = values.find(rule.name); found != values.end()) edit->setText(Number(found->second));
    connect(edit, &QLineEdit::textEdited, this, &MeltDialog::DrawFlowCurve);
    parameterForm_->addRow(FieldLabel(rule), edit);
    parameterFields_.push_back({path, edit});
  }
}

void MeltDialog::RebuildShiftBoxes(ShiftKind kind, const NamedValues& values) {
  while (shiftForm_->rowCount() > 1) shiftForm_->removeRow(1);
  shiftFields_.clear();
  for (const QuantityRule& rule : InfoOf(kind).fields) {
    const QString path =
        QStringLiteral("temperature_shift.") + QString::fromLatin1(rule.name.data(), qsizetype(rule.name.size()));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(EditName(path));
    edit->setToolTip(ToolTip(rule));
    if (!rule.required) edit->setPlaceholderText(QStringLiteral("none"));
    if (const auto found = values.find(rule.name); found != values.end()) edit->setText(Number(found->second));
    connect(edit, &QLineEdit::textEdited, this, &MeltDialog::DrawFlowCurve);
    shiftForm_->addRow(FieldLabel(rule), edit);
    shiftFields_.push_back({path, edit});
  }
}

QLineEdit* MeltDialog::EditOf(const std::string& path) const {
  const QString field = QString::fromStdString(path);
  for (const std::vector<Field>* fields : {&parameterFields_, &shiftFields_, &propertyFields_}) {
    for (const Field& candidate : *fields) {
      if (candidate.path == field) return candidate.edit;
    }
  }
  if (field == QStringLiteral("name")) return nameEdit_;
  // A rule of the model as a whole ("parameters"): its first box.
  if (field.startsWith(QStringLiteral("parameters")) && !parameterFields_.empty()) return parameterFields_.front().edit;
  return nullptr;
}

std::optional<MeltDescription> MeltDialog::Read(bool report) {
  MeltDescription melt = base_;
  melt.name = nameEdit_->text().trimmed().toStdString();
  melt.model = ViscosityModel(modelBox_->currentData().toInt());
  melt.shift.kind = ShiftKind(shiftBox_->currentData().toInt());
  melt.parameters.clear();
  melt.shift.values.clear();
  // An empty box is a field left out; anything else must be a number.
  auto number = [&](const Field& field) -> std::optional<std::optional<double>> {
    const QString text = field.edit->text().trimmed();
    if (text.isEmpty()) return std::optional<double>();
    const QByteArray bytes = text.toUtf8();
    const std::optional<long double> value =
        ParseNumber(std::string_view(bytes.constData(), std::size_t(bytes.size())), decimalSeparator_);
    if (!value || std::fabs(*value) > DBL_MAX) {
      if (report) {
        Refuse(field.edit, QStringLiteral("%1: \"%2\" is not a number (with \"%3\" as the decimal symbol).")
                               .arg(field.path, text, QString(QLatin1Char(decimalSeparator_))));
      }
      return std::nullopt;
    }
    return std::optional<double>(double(*value));
  };
  for (const Field& field : parameterFields_) {
    const auto value = number(field);
    if (!value) return std::nullopt;
    if (*value) melt.parameters[field.path.section(QLatin1Char('.'), 1).toStdString()] = **value;
  }
  for (const Field& field : shiftFields_) {
    const auto value = number(field);
    if (!value) return std::nullopt;
    if (*value) melt.shift.values[field.path.section(QLatin1Char('.'), 1).toStdString()] = **value;
  }
  for (std::size_t k = 0; k < propertyFields_.size(); ++k) {
    const auto value = number(propertyFields_[k]);
    if (!value) return std::nullopt;
    melt.*MeltProperties()[k].field = *value;
  }
  // Numbers that no longer are the source's or the fit's leave their check
  // points and summary behind.
  if (melt.model != base_.model || melt.parameters != base_.parameters || melt.shift != base_.shift) {
    melt.checkPoints.clear();
    melt.fit.reset();
  }
  if (const std::optional<MeltProblem> problem = MeltDescriptionProblem(melt)) {
    if (report) Refuse(EditOf(problem->field), QString::fromStdString(problem->message));
    return std::nullopt;
  }
  return melt;
}

std::optional<std::optional<double>> MeltDialog::ReadTemperature(bool report) {
  const QString text = temperatureEdit_->text().trimmed();
  if (text.isEmpty()) return std::optional<double>();
  const QByteArray bytes = text.toUtf8();
  const std::optional<long double> value =
      ParseNumber(std::string_view(bytes.constData(), std::size_t(bytes.size())), decimalSeparator_);
  if (!value || std::fabs(*value) > DBL_MAX) {
    if (report) {
      Refuse(temperatureEdit_, QStringLiteral("melt temperature: \"%1\" is not a number (with \"%2\" as the decimal "
                                              "symbol).")
                                   .arg(text, QString(QLatin1Char(decimalSeparator_))));
    }
    return std::nullopt;
  }
  return std::optional<double>(double(*value));
}

void MeltDialog::accept() {
  if (IsFitting()) return;
  const std::optional<MeltDescription> melt = Read(true);
  if (!melt) return;
  const std::optional<std::optional<double>> temperature = ReadTemperature(true);
  if (!temperature) return;
  if (*temperature) {
    if (const std::optional<std::string> problem = ShiftProblemAt(melt->shift, **temperature, "melt temperature")) {
      Refuse(temperatureEdit_, QString::fromStdString(*problem));
      return;
    }
  }
  // The window's own law, unchanged and at no other temperature, is the
  // window's four boxes again.
  const bool constants = melt->model == ViscosityModel::TruncatedPowerLaw && melt->shift.kind == ShiftKind::None &&
                         melt->shift.values.empty() && !*temperature && melt->name == entries_.front().name;
  bool propertiesSet = false;
  for (const MeltPropertyInfo& property : MeltProperties()) propertiesSet = propertiesSet || (*melt.*property.field);
  choice_.temperature = *temperature;
  described_ = std::make_shared<const MeltDescription>(*melt);
  choice_.melt = constants && !propertiesSet ? nullptr : described_;
  QDialog::accept();
}

void MeltDialog::reject() {
  // Closing stops a fit going on and drops its outcome.
  job_->Stop();
  QDialog::reject();
}

void MeltDialog::CancelFit() {
  if (!IsFitting()) return;
  job_->Cancel();
  cancelFitButton_->setEnabled(false);
  fitStatus_->setText(QStringLiteral("Stopping the fit..."));
}

void MeltDialog::ShowFitProgress(const FitProgress& progress) {
  if (!IsFitting() || progress.stage != FitProgress::Stage::Fitting || progress.starts <= 0) return;
  // Searches done of those planned; a search's length is not known ahead.
  fitProgress_->setRange(0, progress.starts);
  fitProgress_->setValue(std::clamp(progress.start - 1, 0, progress.starts));
  fitProgress_->setFormat(QStringLiteral("search %1 of %2").arg(progress.start).arg(progress.starts));
}

void MeltDialog::Refuse(QLineEdit* edit, const QString& message) {
  ShowMessageBox(modal_, this, title_, message);
  if (edit != nullptr) {
    edit->setFocus();
    edit->selectAll();
  }
}

void MeltDialog::DrawFlowCurve() {
  if (filling_) return;
  plot_->Clear();
  plot_->SetDecimalSymbol(QLatin1Char(decimalSeparator_));
  plot_->AddAxis(QString::fromUtf8("\xCE\xB3\xCC\x87"), QStringLiteral("1/s"), Qt::AlignBottom, Qt::black, true);
  plot_->AddAxis(QString::fromUtf8("\xCE\xB7"), QStringLiteral("Pa\u00B7s"), Qt::AlignLeft, Qt::black, true);
  plot_->ChooseScale(0, AxisScale::Logarithmic);
  plot_->ChooseScale(1, AxisScale::Logarithmic);
  // Redrawn with the scales the user chose, as the plot keeps them.
  double low = kLowestRate, high = kHighestRate;
  std::map<double, QVector<QPointF>> measured;
  if (data_) {
    for (const RheometerPoint& point : data_->points) {
      low = std::min(low, point.shearRate);
      high = std::max(high, point.shearRate);
      measured[point.temperature].push_back(QPointF(point.shearRate, point.viscosity));
    }
  }
  const std::optional<MeltDescription> melt = Read(false);
  const std::optional<std::optional<double>> chosen = ReadTemperature(false);
  std::vector<std::pair<double, QString>> temperatures;  // with their curves' names
  std::optional<double> middle;
  if (melt) {
    middle = chosen && *chosen ? **chosen : melt->shift.ReferenceTemperature();
    if (melt->shift.kind == ShiftKind::None || !middle) {
      temperatures.emplace_back(middle.value_or(0),
                                QString::fromUtf8("\xCE\xB7") + QStringLiteral(" (any temperature)"));
    } else {
      for (double offset : {-kCurveSpread, 0.0, kCurveSpread}) {
        const double t = *middle + offset;
        QString name = QStringLiteral("%1 %2").arg(NumberText(t, decimalSeparator_), kDegrees);
        if (offset == 0) name += QStringLiteral(" (melt)");
        temperatures.emplace_back(t, name);
      }
    }
  }
  int colour = temperatures.size() == 1 ? 1 : 0;
  if (melt) {
    try {
      const MeltLaw law(*melt);
      for (const auto& [t, name] : temperatures) {
        CurveStyle style;
        style.colour = kCurveColours[colour++ % 3];
        style.dash = name.endsWith(QStringLiteral("(melt)")) || temperatures.size() == 1 ? Qt::SolidLine : Qt::DashLine;
        if (melt->shift.kind != ShiftKind::None && ShiftProblemAt(melt->shift, t)) continue;
        const double factor = melt->shift.kind == ShiftKind::None ? 1 : ShiftFactor(melt->shift, t);
        QVector<QPointF> points;
        for (int k = 0; k < kCurvePoints; ++k) {
          const double rate = low * std::pow(high / low, double(k) / (kCurvePoints - 1));
          points.push_back(QPointF(rate, ShiftedViscosity(law, factor, rate)));
        }
        plot_->AddCurve(name, points, style, 1);
      }
    } catch (const std::exception&) {
      // A law outside double precision draws no curve; OK says why.
    }
  }
  colour = 0;
  for (const auto& [t, points] : measured) {
    CurveStyle style;
    style.markers = true;
    style.colour = measured.size() == 1 ? kCurveColours[1] : kCurveColours[std::min(colour++, 2)];
    style.shape = QScatterSeries::MarkerShapeRectangle;
    plot_->AddCurve(QStringLiteral("data %1 %2").arg(NumberText(t, decimalSeparator_), kDegrees), points, style, 1);
  }
  for (int axis = 0; axis < 2; ++axis) {
    const auto [spanLow, spanHigh] = plot_->DataSpan(axis);
    if (spanLow <= spanHigh) plot_->SetRange(axis, spanLow, spanHigh, true);
  }
}

void MeltDialog::ImportRheometerData() {
  if (IsFitting()) return;
  QFileDialog dialog(this, QStringLiteral("Import Rheometer Data"), QString(),
                     QStringLiteral("Rheometer data (*.csv);;All files (*)"));
  dialog.setObjectName(QStringLiteral("RheometerFileDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setWindowModality(Qt::ApplicationModal);
  if (modal_.Exec(dialog) != QDialog::Accepted || dialog.selectedFiles().size() != 1) return;
  const QString path = dialog.selectedFiles().front();
  RheometerData data;
  try {
    data = ReadRheometerFile(std::filesystem::path(path.toStdString()));
  } catch (const std::exception& e) {
    ShowMessageBox(modal_, this, title_, QString::fromLocal8Bit(e.what()));
    return;
  }
  FitData(data, QFileInfo(path).fileName());
}

void MeltDialog::FitData(const RheometerData& data, const QString& fileName) {
  if (IsFitting()) return;
  std::optional<RheometerData> previous = std::move(data_);
  data_ = data;
  FitRequest request;
  request.model = ViscosityModel(modelBox_->currentData().toInt());
  // "none" lets the fit choose: none for one temperature, Arrhenius for several.
  const auto kind = ShiftKind(shiftBox_->currentData().toInt());
  if (kind != ShiftKind::None) request.shift = kind;
  request.name = "fit of " + fileName.toStdString();
  request.source = "rheometer data " + fileName.toStdString() + ", fitted by Veltrano";
  fitStatus_->setText(QStringLiteral("Fitting the %1 model to %2 points of %3...")
                          .arg(ModelTitle(request.model))
                          .arg(data.points.size())
                          .arg(fileName));
  fitProgress_->setRange(0, 0);  // busy until the fit has planned its searches
  fitProgress_->resetFormat();
  fitProgress_->show();
  cancelFitButton_->setEnabled(true);
  cancelFitButton_->show();
  importButton_->setEnabled(false);
  okButton_->setEnabled(false);
  DrawFlowCurve();
  job_->Start([this, data, request, previous](const BackgroundJob::Context& context) -> std::function<void()> {
    // The fit reports every evaluation, thousands a second: the window hears
    // of a new search at once and otherwise a few times a second.
    FitWatch watch;
    watch.cancel = &context.cancel();
    int shownStart = 0;
    auto shownAt = std::chrono::steady_clock::now();
    watch.progress = [&](const FitProgress& progress) {
      const auto now = std::chrono::steady_clock::now();
      if (progress.start == shownStart && now - shownAt < kProgressInterval) return;
      shownStart = progress.start;
      shownAt = now;
      context.Post([this, progress] { ShowFitProgress(progress); });
    };
    try {
      FitOutcome outcome = FitMelt(data, request, watch);
      QStringList notes;
      for (const std::string& note : outcome.notes) notes << QString::fromStdString(note);
      return [this, melt = std::move(outcome.melt), notes] {
        const FitSummary& fit = *melt.fit;
        FitEnded(melt, QStringLiteral("Fitted %1 points: RMS error in ln \u03B7 %2. %3")
                           .arg(fit.points)
                           .arg(NumberText(fit.rmsLogError, decimalSeparator_, 3))
                           .arg(notes.join(QLatin1Char(' ')).replace(QStringLiteral("degC"), kDegrees)));
      };
    } catch (const CalculationCancelled&) {
      return [this, previous] {
        // Nothing of the fit stays: not even its data.
        data_ = previous;
        FitEnded(std::nullopt, QStringLiteral("The fit was stopped; the parameters are as they were."));
      };
    } catch (const std::exception& e) {
      return [this, error = QStringLiteral("The fit failed: ") + QString::fromLocal8Bit(e.what())] {
        FitEnded(std::nullopt, error);
      };
    }
  });
}

void MeltDialog::FitEnded(std::optional<MeltDescription> fitted, const QString& message) {
  fitProgress_->hide();
  cancelFitButton_->hide();
  importButton_->setEnabled(true);
  okButton_->setEnabled(true);
  if (fitted) {
    // The fit finds the law and its shift; the properties and limits typed
    // before stay where the fit gives none.
    std::vector<QString> typed;
    for (const Field& field : propertyFields_) typed.push_back(field.edit->text());
    ShowDescription(*fitted);
    for (std::size_t k = 0; k < propertyFields_.size(); ++k) {
      if (propertyFields_[k].edit->text().isEmpty()) propertyFields_[k].edit->setText(typed[k]);
    }
    materialBox_->setCurrentIndex(-1);
    fitStatus_->setText(message);
  } else {
    fitStatus_->setText(message);
    DrawFlowCurve();
  }
  emit fitFinished();
}

}  // namespace veltrano::gui
