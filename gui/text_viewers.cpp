#include "gui/text_viewers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QVBoxLayout>

namespace veltrano::gui {

namespace {

// Esc closes a viewer: its text, which has the focus, leaves the key to it.
bool ClosedByEscape(QWidget& window, QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) return false;
  event->accept();
  window.close();
  return true;
}

// What the guide shows when no guide file is found.
constexpr const char* kFallbackGuide =
    "# Veltrano\n\n"
    "Type the eight geometry and process values into the boxes under *Input Data*, or load them with "
    "*File > Open data file*. Choose the method under *Calculate > Method* and press OK or Enter. "
    "The results panel shows the latest run, the run history every run of the session. "
    "*View > Profiles* plots the pressure, the bore and the velocity field of the last results; "
    "*Calculate > Sweep* and *Calculate > Target thickness* run studies of one or two inputs.\n";

// A report's labels write η and γ as Shift-JIS byte pairs, as it always has;
// the rest is ASCII. Other text files are mostly UTF-8.
QString DecodedText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  QStringDecoder shiftJis("Shift_JIS");
  if (shiftJis.isValid()) {
    text = shiftJis.decode(bytes);
    if (!shiftJis.hasError()) return text;
  }
  return QString::fromLatin1(bytes);
}

}  // namespace

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("ReportViewer"));
  setAttribute(Qt::WA_DeleteOnClose);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("reportText"));
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  resize(640, 560);
}

void ReportViewer::keyPressEvent(QKeyEvent* event) {
  if (!ClosedByEscape(*this, event)) QWidget::keyPressEvent(event);
}

bool ReportViewer::Open(const QString& path) {
  path_ = path;
  setWindowTitle(QFileInfo(path).fileName() + QStringLiteral(" (read-only)"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    text_->setPlainText(QStringLiteral("\"%1\" cannot be opened: %2").arg(path, file.errorString()));
    return false;
  }
  if (file.size() > kMaxViewedFileBytes) {
    text_->setPlainText(QStringLiteral("\"%1\" is larger than %2 MB: too large to be a report.")
                            .arg(path)
                            .arg(kMaxViewedFileBytes >> 20));
    return false;
  }
  QString text = DecodedText(file.read(kMaxViewedFileBytes));
  text.remove(QLatin1Char('\r'));  // CR LF line ends
  text_->setPlainText(text);
  return true;
}

GuideBrowser::GuideBrowser(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("guideBrowser"));
  setOpenExternalLinks(true);
}

void GuideBrowser::ShowFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowMarkdown(QString::fromLatin1(kFallbackGuide));
    return;
  }
  setSearchPaths({QFileInfo(path).absolutePath()});
  ShowMarkdown(QString::fromUtf8(file.read(kMaxViewedFileBytes)));
}

void GuideBrowser::ShowMarkdown(const QString& markdown) {
  scaledPictures_.clear();
  setMarkdown(markdown);
  FitPictures();
}

void GuideBrowser::resizeEvent(QResizeEvent* event) {
  QTextBrowser::resizeEvent(event);
  FitPictures();
}

namespace {

// How far a block's text starts from the page's left edge: a list item's
// picture sits that far in.
int BlockIndent(const QTextBlock& block) {
  const QTextDocument& doc = *block.document();
  const QTextBlockFormat format = block.blockFormat();
  double indent = format.leftMargin() + format.rightMargin() + format.indent() * doc.indentWidth();
  if (const QTextList* list = block.textList()) indent += list->format().indent() * doc.indentWidth();
  return int(std::ceil(indent));
}

}  // namespace

void GuideBrowser::FitPictures() {
  // Each picture at its own size, or narrowed to the page with its
  // proportions kept, smoothly scaled once for that width.
  constexpr int kOriginalName = QTextFormat::UserProperty;
  QTextDocument* doc = document();
  const int available = int(viewport()->width() - 2 * doc->documentMargin()) - verticalScrollBar()->sizeHint().width();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      if (!format.isValid()) continue;
      if (!format.hasProperty(kOriginalName)) format.setProperty(kOriginalName, format.name());
      const QString original = format.property(kOriginalName).toString();
      const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(original)).value<QImage>();
      if (image.isNull()) continue;
      const int width = std::min(image.width(), std::max(available - BlockIndent(block), 50));
      if (width < image.width()) {
        const QString scaledName = original + QStringLiteral("#width=%1").arg(width);
        if (!scaledPictures_.contains(scaledName)) {
          doc->addResource(QTextDocument::ImageResource, QUrl(scaledName),
                           image.scaledToWidth(width, Qt::SmoothTransformation));
          scaledPictures_.insert(scaledName);
        }
        format.setName(scaledName);
      } else {
        format.setName(original);
      }
      format.setWidth(width);
      format.setHeight(double(image.height()) * width / image.width());
      QTextCursor cursor(doc);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
    }
  }
}

int GuideBrowser::WidestPicture() const {
  int widest = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
      if (format.isValid()) widest = std::max(widest, BlockIndent(block) + int(std::ceil(format.width())));
    }
  }
  return widest;
}

UserGuide::UserGuide(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("UserGuide"));
  setWindowTitle(QStringLiteral("Veltrano User Guide"));
  setAttribute(Qt::WA_DeleteOnClose);
  browser_ = new GuideBrowser(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(760, 640);
  const QString path = UserGuidePath();
  if (path.isEmpty()) {
    browser_->ShowMarkdown(QString::fromLatin1(kFallbackGuide));
  } else {
    browser_->ShowFile(path);
  }
}

void UserGuide::keyPressEvent(QKeyEvent* event) {
  if (!ClosedByEscape(*this, event)) QWidget::keyPressEvent(event);
}

QString UserGuidePath() {
  const QString programFolder = QCoreApplication::applicationDirPath();
  for (const QString& candidate :
       {programFolder + QStringLiteral("/../share/doc/veltrano/desktop.md"),
        programFolder + QStringLiteral("/docs/desktop.md"), programFolder + QStringLiteral("/../docs/desktop.md"),
        QStringLiteral(VELTRANO_SOURCE_DIR "/docs/desktop.md")}) {
    if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).canonicalFilePath();
  }
  return {};
}

}  // namespace veltrano::gui
