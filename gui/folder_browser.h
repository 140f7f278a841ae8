#pragma once
// The folder browser: a drive list, a folder list and a file list, linked.
// It keeps the process's current directory equal to the folder it shows, so
// that a report name without a folder part lands there.

#include <QComboBox>
#include <QHash>
#include <QListWidget>
#include <QString>

namespace veltrano::gui {

// The file-system root (on Linux "/") that holds a folder.
QString DriveOf(const QString& folder);

class FileListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit FileListBox(QWidget* parent = nullptr);

  QString Directory() const { return directory_; }
  // Shows the files of a folder, after making it the current directory.
  void SetDirectory(const QString& folder);
  // Reads its folder again, after making it the current directory again.
  void Reread();

 signals:
  void FolderError(const QString& message);
  // A double click on a file: its full path.
  void FileOpened(const QString& path);

 private:
  QString directory_;
};

class DirectoryListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit DirectoryListBox(QWidget* parent = nullptr);

  void SetFileList(FileListBox* fileList) { fileList_ = fileList; }
  QString Directory() const { return directory_; }
  // Opens a folder: it becomes the current directory, the list shows the
  // path from its root down and then its subfolders, the file list follows.
  // False, after FolderError, when the folder cannot be entered.
  bool SetDirectory(const QString& folder);

 signals:
  void DirectoryChanged(const QString& folder);
  void FolderError(const QString& message);

 private:
  void Rebuild();

  FileListBox* fileList_ = nullptr;
  QString directory_;
};

class DriveComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit DriveComboBox(QWidget* parent = nullptr);

  void SetDirList(DirectoryListBox* dirList);

 private:
  void ShowFolder(const QString& folder);
  void ChooseDrive(int index);

  DirectoryListBox* dirList_ = nullptr;
  // Each drive's own current folder: the one last shown on it.
  QHash<QString, QString> lastFolder_;
};

}  // namespace veltrano::gui
