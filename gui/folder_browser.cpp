#include "gui/folder_browser.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStyledItemDelegate>

#include "gui/look.h"

namespace veltrano::gui {

namespace {

constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole;
constexpr int kIndentPerLevel = 7;

// Entries of a fixed height, indented by their level.
class EntryDelegate : public QStyledItemDelegate {
 public:
  EntryDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    indented.rect.setLeft(option.rect.left() + index.data(kLevelRole).toInt() * kIndentPerLevel);
    QStyledItemDelegate::paint(painter, indented, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width() + index.data(kLevelRole).toInt() * kIndentPerLevel,
            height_};
  }

 private:
  int height_;
};

constexpr QDir::SortFlags kByName = QDir::Name | QDir::IgnoreCase;

bool EnterFolder(const QString& folder) { return !folder.isEmpty() && QDir::setCurrent(folder); }

QString CannotOpenMessage(const QString& folder) {
  const QFileInfo info(folder);
  const QString why = !info.exists()  ? QStringLiteral("it does not exist")
                      : !info.isDir() ? QStringLiteral("it is not a folder")
                                      : QStringLiteral("access is denied");
  return QStringLiteral("Cannot open the folder \"%1\": %2.").arg(QDir::toNativeSeparators(folder), why);
}

}  // namespace

QString DriveOf(const QString& folder) {
  QString best;
  for (const QFileInfo& drive : QDir::drives()) {
    const QString root = drive.absolutePath();
    if (folder.startsWith(root, Qt::CaseInsensitive) && root.size() > best.size()) best = root;
  }
  return best.isEmpty() ? QDir::rootPath() : best;
}

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new EntryDelegate(13, this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { emit FileOpened(QDir(directory_).absoluteFilePath(item->text())); });
}

void FileListBox::SetDirectory(const QString& folder) {
  directory_ = folder;
  Reread();
}

void FileListBox::Reread() {
  if (!EnterFolder(directory_)) {
    emit FolderError(CannotOpenMessage(directory_));
    return;
  }
  clear();
  // Every file, as "*.*" means; hidden files and special files are left out.
  const QStringList names = QDir(directory_).entryList(QDir::Files, kByName);
  for (const QString& name : names) addItem(name);
}

DirectoryListBox::DirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new EntryDelegate(16, this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(16, 14));
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { SetDirectory(item->data(kPathRole).toString()); });
}

bool DirectoryListBox::SetDirectory(const QString& folder) {
  if (!EnterFolder(folder)) {
    emit FolderError(CannotOpenMessage(folder));
    return false;
  }
  directory_ = QDir::currentPath();
  Rebuild();
  if (fileList_ != nullptr) fileList_->SetDirectory(directory_);
  emit DirectoryChanged(directory_);
  return true;
}

void DirectoryListBox::Rebuild() {
  clear();
  const QString root = DriveOf(directory_);
  QStringList levels = {root};
  const QStringList parts = directory_.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString path = root;
  for (const QString& part : parts) {
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += part;
    levels.append(path);
  }

  const QIcon open(OpenFolderIcon());
  const QIcon closed(ClosedFolderIcon());
  for (int level = 0; level < levels.size(); ++level) {
    auto* item = new QListWidgetItem(open, level == 0 ? QDir::toNativeSeparators(root) : parts[level - 1], this);
    item->setData(kPathRole, levels[level]);
    item->setData(kLevelRole, level);
  }
  setCurrentRow(static_cast<int>(levels.size()) - 1);
  const QDir current(directory_);
  for (const QString& name : current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, kByName)) {
    auto* item = new QListWidgetItem(closed, name, this);
    item->setData(kPathRole, current.absoluteFilePath(name));
    item->setData(kLevelRole, static_cast<int>(levels.size()));
  }
}

DriveComboBox::DriveComboBox(QWidget* parent) : QComboBox(parent) {
  for (const QFileInfo& drive : QDir::drives()) {
    const QString root = drive.absolutePath();
    addItem(QDir::toNativeSeparators(root), root);
  }
  connect(this, &QComboBox::activated, this, &DriveComboBox::ChooseDrive);
}

void DriveComboBox::SetDirList(DirectoryListBox* dirList) {
  dirList_ = dirList;
  connect(dirList, &DirectoryListBox::DirectoryChanged, this, &DriveComboBox::ShowFolder);
  if (!dirList->Directory().isEmpty()) ShowFolder(dirList->Directory());
}

void DriveComboBox::ShowFolder(const QString& folder) {
  const QString drive = DriveOf(folder);
  lastFolder_[drive] = folder;
  int index = findData(drive);
  if (index < 0) {
    addItem(QDir::toNativeSeparators(drive), drive);
    index = count() - 1;
  }
  setCurrentIndex(index);
}

void DriveComboBox::ChooseDrive(int index) {
  if (dirList_ == nullptr) return;
  const QString drive = itemData(index).toString();
  if (drive == DriveOf(dirList_->Directory())) return;
  const QString folder = lastFolder_.value(drive, drive);
  if (!dirList_->SetDirectory(folder)) ShowFolder(dirList_->Directory());
}

}  // namespace veltrano::gui
