#pragma once
// The main window's controls, found by their object names as automation
// finds them; a missing or retyped control stops the test at once.

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "gui/completion_dialog.h"
#include "gui/folder_browser.h"

namespace veltrano::gui::testing {

template <typename Control>
Control* FindControl(const QWidget& form, const char* name) {
  auto* control = form.findChild<Control*>(QString::fromLatin1(name));
  if (control == nullptr) qFatal("%s has no control %s of the expected type", qPrintable(form.objectName()), name);
  return control;
}

struct FormControls {
  explicit FormControls(const QWidget& form)
      : Panel2(FindControl<QWidget>(form, "Panel2")),
        StaticText1(FindControl<QLabel>(form, "StaticText1")),
        ProgressBar1(FindControl<QProgressBar>(form, "ProgressBar1")),
        CancelButton(FindControl<QPushButton>(form, "CancelButton")),
        GroupBox1(FindControl<QGroupBox>(form, "GroupBox1")),
        GroupBox2(FindControl<QGroupBox>(form, "GroupBox2")),
        GroupBox3(FindControl<QGroupBox>(form, "GroupBox3")),
        Label1(FindControl<QLabel>(form, "Label1")),
        Label12(FindControl<QLabel>(form, "Label12")),
        Edit1(FindControl<QLineEdit>(form, "Edit1")),
        Edit2(FindControl<QLineEdit>(form, "Edit2")),
        Edit3(FindControl<QLineEdit>(form, "Edit3")),
        Edit12(FindControl<QLineEdit>(form, "Edit12")),
        Edit4(FindControl<QLineEdit>(form, "Edit4")),
        Edit5(FindControl<QLineEdit>(form, "Edit5")),
        Edit6(FindControl<QLineEdit>(form, "Edit6")),
        Edit7(FindControl<QLineEdit>(form, "Edit7")),
        Edit8(FindControl<QLineEdit>(form, "Edit8")),
        Edit9(FindControl<QLineEdit>(form, "Edit9")),
        Edit10(FindControl<QLineEdit>(form, "Edit10")),
        Edit11(FindControl<QLineEdit>(form, "Edit11")),
        Edit20(FindControl<QLineEdit>(form, "Edit20")),
        BitBtn1(FindControl<QPushButton>(form, "BitBtn1")),
        BitBtn2(FindControl<QPushButton>(form, "BitBtn2")),
        InputData(FindControl<QPushButton>(form, "InputData")),
        DriveComboBox1(FindControl<DriveComboBox>(form, "DriveComboBox1")),
        DirectoryListBox1(FindControl<DirectoryListBox>(form, "DirectoryListBox1")),
        FileListBox1(FindControl<FileListBox>(form, "FileListBox1")),
        OpenDialog1(FindControl<QFileDialog>(form, "OpenDialog1")),
        FinishForm(FindControl<CompletionDialog>(form, "FinishForm")) {}

  QWidget* Panel2;
  QLabel* StaticText1;
  QProgressBar* ProgressBar1;
  QPushButton* CancelButton;
  QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
  QLabel *Label1, *Label12;
  QLineEdit *Edit1, *Edit2, *Edit3, *Edit12, *Edit4, *Edit5, *Edit6, *Edit7;
  QLineEdit *Edit8, *Edit9, *Edit10, *Edit11;
  QLineEdit* Edit20;
  QPushButton *BitBtn1, *BitBtn2, *InputData;
  DriveComboBox* DriveComboBox1;
  DirectoryListBox* DirectoryListBox1;
  FileListBox* FileListBox1;
  QFileDialog* OpenDialog1;
  CompletionDialog* FinishForm;
};

}  // namespace veltrano::gui::testing
