#pragma once
// Windows that only show text: a report opened from the file list (read-only,
// in a fixed-width font, as the report is laid out in columns) and the user
// guide (docs/desktop.md, its pictures scaled to the window's width). Esc
// closes either.

#include <QSet>
#include <QTextBrowser>
#include <QWidget>

class QPlainTextEdit;

namespace veltrano::gui {

// The largest file a viewer reads; a report is a few tens of kilobytes.
inline constexpr qint64 kMaxViewedFileBytes = 16 << 20;

class ReportViewer : public QWidget {
  Q_OBJECT

 public:
  // A window of its own, deleted when closed.
  explicit ReportViewer(QWidget* parent = nullptr);

  // Reads the file; false (the window shows why) when it cannot.
  bool Open(const QString& path);
  QString Path() const { return path_; }
  QPlainTextEdit* Text() const { return text_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString path_;
  QPlainTextEdit* text_;  // reportText
};

// A text browser whose pictures never run wider than its viewport.
class GuideBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit GuideBrowser(QWidget* parent = nullptr);
  // Shows the Markdown file, its pictures looked up beside it.
  void ShowFile(const QString& path);
  void ShowMarkdown(const QString& markdown);
  // How far right the widest picture reaches as laid out now, in pixels
  // from the page's left edge (a list item's picture from its indent).
  int WidestPicture() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitPictures();

  QSet<QString> scaledPictures_;  // the pictures scaled for a width, by name
};

// The user guide window: F1 and Help > User guide.
class UserGuide : public QWidget {
  Q_OBJECT

 public:
  explicit UserGuide(QWidget* parent = nullptr);
  GuideBrowser* Browser() const { return browser_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  GuideBrowser* browser_;  // guideBrowser
};

// Where the user guide is: beside the program (installed or in the build
// tree), else in the source tree it was built from; empty when nowhere.
QString UserGuidePath();

}  // namespace veltrano::gui
