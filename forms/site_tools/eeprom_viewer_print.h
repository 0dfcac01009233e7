// The EEPROM viewer's print window ("Print": a page preview with zoom, the print range,
// margins, colours, ruler, font, header and footer), its progress dialog ("Printing...")
// and its options dialog ("Editor Options": a preview hex view, colours, the property list
// and the font).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPicture;
class QPrinter;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTableWidget;
class QToolButton;

namespace controls {
class THexEditor;
}

namespace forms::site_tools {

// The printer the viewer prints on (its set-up kept for the program's life).
QPrinter& ViewerPrinter();

// "Printing...": prints pages From..To of View on Printer, a new page between them; Cancel
// aborts the job. True when every page went out and nobody cancelled.
class TdlgPrintProgress : public QDialog {
  Q_OBJECT
 public:
  TdlgPrintProgress(QWidget* Owner, controls::THexEditor& View, QPrinter& Printer, int From, int To);
  bool Cancelled() const { return FCancelled; }

  QLabel* lbPrinting = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void Run();
  controls::THexEditor& FView;
  QPrinter& FPrinter;
  int FFrom, FTo;
  bool FCancelled = false;
  bool FStarted = false;
};
bool PrintPages(QWidget* Owner, controls::THexEditor& View, int From, int To);

// "Print": opened for one view, shown modally.
class TfmPrinting : public QDialog {
  Q_OBJECT
 public:
  // SetupAction: the viewer's "Print Setup..." command (caption and hint of the set-up button).
  TfmPrinting(QWidget* Owner, controls::THexEditor& View, QAction* SetupAction);
  ~TfmPrinting() override;

  // Update of the controls, render of the page, drawing of the preview.
  void UpdateControls();
  void Render();
  void DrawPreview();
  int PageCount() const { return FPageCount; }
  // "Print": the pages chosen. True when they all went out.
  bool PrintChosen();

  QSpinBox* udPage = nullptr;
  QLabel* lblPageCount = nullptr;
  QSpinBox* udZoom = nullptr;
  QToolButton* btnSetup = nullptr;
  QPushButton* btnPrint = nullptr;
  QPushButton* btnClose = nullptr;
  QRadioButton* rbAll = nullptr;
  QRadioButton* rbCurrent = nullptr;
  QRadioButton* rbSelection = nullptr;
  QRadioButton* rbView = nullptr;
  QLineEdit* edTop = nullptr;
  QLineEdit* edLeft = nullptr;
  QLineEdit* edRight = nullptr;
  QLineEdit* edBottom = nullptr;
  QCheckBox* cbColors = nullptr;
  QCheckBox* cbBackground = nullptr;
  QCheckBox* cbHighlight = nullptr;
  QCheckBox* cbRuler = nullptr;
  QPushButton* btnFont = nullptr;
  QLineEdit* edHeader = nullptr;
  QLineEdit* edFooter = nullptr;
  QLabel* imgPreview = nullptr;
  QScrollArea* scPreview = nullptr;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void OptionsChanged();
  void MarginsEdited(QLineEdit* Edit);
  void ChooseFont();

  controls::THexEditor& FView;
  bool FUpdating = false;
  int FPageCount = 1;
  std::unique_ptr<QPicture> FPicture;
};
void ShowPrintWindow(QWidget* Owner, controls::THexEditor& View, QAction* SetupAction);

// "Editor Options": edits a hex view settings text through a preview view.
class TdlgOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgOptions(QWidget* Owner);
  void Load(const QString& Settings);
  // The preview's settings without the read-only and insert-mode ones.
  QString Settings() const;
  // Applies row Row (0-based) of the property list to the preview.
  void ApplyRow(int Row);
  void SelectColor(int Index);

  controls::THexEditor* Hexer = nullptr;
  QComboBox* cbColors = nullptr;
  QPushButton* cbFore = nullptr;
  QPushButton* cbBack = nullptr;
  QTableWidget* ValueListEditor1 = nullptr;
  QPushButton* btnFont = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void FillProperties();
  void ChooseColor(bool Fore);
  bool FFilling = false;
};
// Shows the dialog with Settings; on OK Settings becomes the edited text.
bool ShowOptions(QWidget* Owner, QString& Settings);

}  // namespace forms::site_tools
