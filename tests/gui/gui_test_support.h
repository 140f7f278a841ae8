#pragma once
// What the window tests beyond the main window's own share: a fresh window
// in a fresh folder, file bytes, a menu command found by its object name,
// and the command line's report for the same inputs.

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "gui/main_window.h"
#include "gui/window_settings.h"
#include "scripted_modal_runner.h"

namespace veltrano::gui::testing {

// A child by its type and object name, as automation finds it; a missing
// one stops the test at once.
template <typename T>
T* Find(const QObject& parent, const char* name) {
  auto* found = parent.findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) qFatal("no %s", name);
  return found;
}

// Writes a file's bytes, replacing it; false when it cannot be written.
// The settings of this test, not the user's, and none left from a run before.
inline void UseFreshTestSettings() {
  QStandardPaths::setTestModeEnabled(true);
  QSettings(QString::fromLatin1(kSettingsOrganisation), QString::fromLatin1(kSettingsApplication)).clear();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return "<missing: " + path.toUtf8() + ">";
  return file.readAll();
}

// A fresh window started in a fresh empty folder, as the program starts.
struct WindowSession {
  QTemporaryDir folder;
  QString home = QDir(folder.path()).canonicalPath();
  QString previousFolder = QDir::currentPath();
  ScriptedModalRunner runner;
  QString decimalSymbol;
  std::unique_ptr<MainWindow> form;

  explicit WindowSession(QString symbol = QStringLiteral(".")) : decimalSymbol(std::move(symbol)) {
    // Settings (the recent sessions) go to a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    QDir::setCurrent(home);
    form = std::make_unique<MainWindow>(runner, [this] { return decimalSymbol; });
    form->show();
  }
  ~WindowSession() {
    form.reset();
    QDir::setCurrent(previousFolder);
  }
  QString Path(const QString& name) const { return home + QLatin1Char('/') + name; }
  QAction* Action(const char* name) const {
    auto* action = form->findChild<QAction*>(QString::fromLatin1(name));
    if (action == nullptr) qFatal("no menu command %s", name);
    return action;
  }
  QLineEdit* Box(const char* name) const {
    auto* box = form->findChild<QLineEdit*>(QString::fromLatin1(name));
    if (box == nullptr) qFatal("no box %s", name);
    return box;
  }
  // Runs a menu command that ends in a calculation and waits for it.
  void RunThrough(const char* actionName) {
    Action(actionName)->trigger();
    form->WaitForCalculation();
  }
};

// Runs an action once from the event loop after the pass counter first
// shows `caption`. The worker then waits for the GUI thread to show the
// next pass, which comes after the action: the run is surely going on.
class AtCaption : public QObject {
 public:
  AtCaption(QLabel& counter, QString caption, std::function<void()> action)
      : counter_(counter), caption_(std::move(caption)), action_(std::move(action)) {
    counter_.installEventFilter(this);
  }
  bool fired = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !fired && counter_.text() == caption_) {
      fired = true;
      QMetaObject::invokeMethod(this, action_, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QLabel& counter_;
  QString caption_;
  std::function<void()> action_;
};

// The report that veltrano-cli writes for the arguments, as bytes.
inline QByteArray CommandLineReport(const QString& folder, std::vector<std::string> arguments) {
  const QString path = folder + QStringLiteral("/cli-report.txt");
  arguments.insert(arguments.end(), {"--output", path.toStdString()});
  std::ostringstream out, err;
  veltrano::CommandLineEnvironment environment;
  environment.decimalSeparator = '.';
  if (veltrano::RunCommandLine(arguments, out, err, environment) != int(veltrano::kExitConverged)) {
    return "<veltrano-cli failed: " + QByteArray::fromStdString(err.str()) + ">";
  }
  return ReadBytes(path);
}

}  // namespace veltrano::gui::testing
