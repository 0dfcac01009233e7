/*
 * Shows modal dialogs around a THexEditor: a print window with a live page preview, a progress
 * dialog that runs the job, and an options dialog with a sample view. The print window keeps its
 * settings in the view's print options, not in the widgets: an edit is stored in the view,
 * UpdateControls reads the options back and counts pages, Render records one page as a QPicture,
 * and DrawPreview scales it. The order matters, since the page count bounds the page number Render
 * uses. Preview, page setup and job share one printer. The options dialog applies edits to its
 * sample view and returns settings text.
 */
#include "forms/site_tools/eeprom_viewer_print.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "controls/hex/hex_editor.h"
#include "foundation/app_message.h"

namespace forms::site_tools {

using controls::THexEditor;

// Created on the first call and never deleted, so no QPrinter destructor runs during static
// clean-up, when the application object may already be gone. Page setup changes made through this
// reference are seen by the next preview and the next job.
QPrinter& ViewerPrinter() {
  static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
  return *printer;
}

namespace {

// The whole sheet, margins included, in printer pixels: Letter paper at 600 dpi gives 5100 x 6600.
// Page count, page picture and preview scale must all use this same unit, or the preview would not
// match the paper.
QSize PaperPixels(const QPrinter& Printer) {
  return Printer.pageLayout().fullRectPixels(Printer.resolution()).size();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Print progress

TdlgPrintProgress::TdlgPrintProgress(QWidget* Owner, THexEditor& View, QPrinter& Printer, int From, int To)
    : QDialog(Owner), FView(View), FPrinter(Printer), FFrom(From), FTo(To) {
  setObjectName(QStringLiteral("dlgPrintProgress"));
  setWindowTitle(QStringLiteral("Printing..."));
  auto* layout = new QVBoxLayout(this);
  lbPrinting = new QLabel(QStringLiteral("From:"), this);
  lbPrinting->setObjectName(QStringLiteral("lbPrinting"));
  ProgressBar = new QProgressBar(this);
  // The maximum is held at From or above, so a range with To below From still gives the bar valid
  // limits.
  ProgressBar->setRange(From, std::max(From, To));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  layout->addWidget(lbPrinting);
  layout->addWidget(ProgressBar);
  layout->addWidget(btnCancel, 0, Qt::AlignHCenter);
  // While pages are being printed this runs from inside processEvents in the progress callback.
  // The flag is what tells the callback to stop; reject alone would just close the dialog.
  connect(btnCancel, &QPushButton::clicked, this, [this] {
    FCancelled = true;
    reject();
  });
}

// A dialog can get more than one show event, for example when it is hidden and shown again.
// FStarted keeps the job from being started a second time.
void TdlgPrintProgress::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (FStarted) return;
  FStarted = true;
  // The job starts from the dialog's queue right after it shows.
  QTimer::singleShot(0, this, [this] { Run(); });
}

// Prints on the GUI thread. The view calls back with a page number, and the callback's return
// value tells it whether to go on.
void TdlgPrintProgress::Run() {
  FPrinter.setDocName(QStringLiteral("Eeprom Viewer Print Job"));
  int printed = 0;
  try {
    printed = FView.Print(FPrinter, FFrom, FTo, [this](int Page) {
      ProgressBar->setValue(Page);
      lbPrinting->setText(QStringLiteral("Printing page %1 of %2").arg(Page).arg(FTo));
      // Without this the bar would not repaint and a click on Cancel would not be delivered until
      // the job had finished.
      QApplication::processEvents();
      return !FCancelled;
    });
  } catch (const std::exception&) {
    // A page that cannot be printed ends the job early.
  }
  (void)printed;
  if (FCancelled) {
    // The click that set FCancelled has already called reject. Leaving before accept keeps the
    // result at Rejected.
    FPrinter.abort();
    return;
  }
  accept();
}

// Run is called from the event loop inside exec, so exec cannot return before Print has unwound,
// even after Cancel. That keeps the dialog, whose members the callback uses, alive for the whole
// job.
bool PrintPages(QWidget* Owner, THexEditor& View, int From, int To) {
  TdlgPrintProgress dialog(Owner, View, ViewerPrinter(), From, To);
  const int result = dialog.exec();
  return result == QDialog::Accepted && !dialog.Cancelled();
}

// ---------------------------------------------------------------------------------------
// Print window

TfmPrinting::TfmPrinting(QWidget* Owner, THexEditor& View, QAction* SetupAction) : QDialog(Owner), FView(View) {
  // Builds the widgets, sets the starting choices from the view's print options, connects the
  // signals and then draws the first preview. The choices come before the connections so that
  // setting them does not write options back to the view.
  setObjectName(QStringLiteral("fmPrinting"));
  setWindowTitle(QStringLiteral("Print"));
  setMinimumSize(600, 470);
  setSizeGripEnabled(true);
  auto* main = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  top->addWidget(new QLabel(QStringLiteral("Page:"), this));
  udPage = new QSpinBox(this);
  udPage->setObjectName(QStringLiteral("udPage"));
  udPage->setMinimum(1);
  udPage->setValue(1);
  top->addWidget(udPage);
  lblPageCount = new QLabel(this);
  lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
  top->addWidget(lblPageCount);
  top->addWidget(new QLabel(QStringLiteral("Zoom"), this));
  udZoom = new QSpinBox(this);
  udZoom->setObjectName(QStringLiteral("udZoom"));
  udZoom->setRange(50, 500);
  udZoom->setSingleStep(50);
  udZoom->setValue(100);
  udZoom->setSuffix(QStringLiteral("%"));
  top->addWidget(udZoom);
  btnSetup = new QToolButton(this);
  btnSetup->setObjectName(QStringLiteral("btnSetup"));
  if (SetupAction) {
    btnSetup->setText(SetupAction->text());
    btnSetup->setToolTip(SetupAction->toolTip());
    btnSetup->setIcon(SetupAction->icon());
  }
  top->addWidget(btnSetup);
  top->addStretch();
  btnPrint = new QPushButton(QStringLiteral("Print"), this);
  btnPrint->setObjectName(QStringLiteral("btnPrint"));
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  top->addWidget(btnPrint);
  top->addWidget(btnClose);
  main->addLayout(top);

  auto* body = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  auto* range = new QGroupBox(QStringLiteral("Print:"), this);
  auto* rangeLayout = new QVBoxLayout(range);
  rbAll = new QRadioButton(QStringLiteral("All pages"), range);
  rbCurrent = new QRadioButton(QStringLiteral("Current page"), range);
  rbSelection = new QRadioButton(QStringLiteral("Selection"), range);
  rbView = new QRadioButton(QStringLiteral("Editor view"), range);
  rbAll->setChecked(true);
  for (QRadioButton* b : {rbAll, rbCurrent, rbSelection, rbView}) rangeLayout->addWidget(b);
  left->addWidget(range);
  auto* margins = new QGroupBox(QStringLiteral("Margins (Millimeters):"), this);
  auto* marginLayout = new QGridLayout(margins);
  // Each logical column takes two grid columns, the caption in Column * 2 and the edit beside it.
  // "Left" in column 1 therefore uses grid columns 2 and 3.
  auto margin = [&](const QString& Caption, int Row, int Column) {
    marginLayout->addWidget(new QLabel(Caption, margins), Row, Column * 2);
    auto* edit = new QLineEdit(margins);
    edit->setFixedWidth(48);
    marginLayout->addWidget(edit, Row, Column * 2 + 1);
    return edit;
  };
  edTop = margin(QStringLiteral("Top"), 0, 0);
  edLeft = margin(QStringLiteral("Left"), 0, 1);
  edRight = margin(QStringLiteral("Right"), 1, 0);
  edBottom = margin(QStringLiteral("Bottom"), 1, 1);
  left->addWidget(margins);
  cbColors = new QCheckBox(QStringLiteral("Print colors"), this);
  cbBackground = new QCheckBox(QStringLiteral("Use background color"), this);
  cbHighlight = new QCheckBox(QStringLiteral("Highlight selection"), this);
  cbRuler = new QCheckBox(QStringLiteral("Print ruler"), this);
  for (QCheckBox* b : {cbColors, cbBackground, cbHighlight, cbRuler}) left->addWidget(b);
  btnFont = new QPushButton(QStringLiteral("Font..."), this);
  left->addWidget(btnFont);
  left->addWidget(new QLabel(QStringLiteral("Page Header:"), this));
  edHeader = new QLineEdit(this);
  left->addWidget(edHeader);
  left->addWidget(new QLabel(QStringLiteral("Page Footer:"), this));
  edFooter = new QLineEdit(this);
  left->addWidget(edFooter);
  left->addStretch();
  body->addLayout(left);
  scPreview = new QScrollArea(this);
  scPreview->setObjectName(QStringLiteral("scPreview"));
  scPreview->setBackgroundRole(QPalette::Dark);
  scPreview->setAlignment(Qt::AlignCenter);
  imgPreview = new QLabel(scPreview);
  imgPreview->setObjectName(QStringLiteral("imgPreview"));
  imgPreview->setScaledContents(true);
  // The scroll area is not told to resize its widget, so the label keeps the size DrawPreview
  // gives it, and scroll bars appear once the zoomed page is larger than the viewport.
  scPreview->setWidget(imgPreview);
  body->addWidget(scPreview, 1);
  main->addLayout(body, 1);
  resize(760, 560);

  const bool selection = FView.HasSelection();
  rbSelection->setEnabled(selection);
  const unsigned flags = FView.PrintOptions().Flags;
  // A stored selection-only flag is honoured only while something is selected; otherwise "All
  // pages" stays checked.
  if (selection && (flags & controls::pfSelectionOnly)) rbSelection->setChecked(true);
  // Checked after the selection button, so when both flags are stored the editor view wins, as the
  // radio buttons exclude each other.
  if (flags & controls::pfCurrentViewOnly) rbView->setChecked(true);

  auto changed = [this] { OptionsChanged(); };
  for (QCheckBox* b : {cbColors, cbBackground, cbHighlight, cbRuler}) connect(b, &QCheckBox::toggled, this, changed);
  // Switching from one radio button to another emits toggled twice, once for the button going off
  // and once for the one going on, so OptionsChanged runs twice.
  for (QRadioButton* b : {rbAll, rbCurrent, rbSelection, rbView}) connect(b, &QRadioButton::toggled, this, changed);
  // textEdited is emitted for typing but not for setText, so UpdateControls can refill the edits
  // without triggering these handlers.
  connect(edHeader, &QLineEdit::textEdited, this, changed);
  connect(edFooter, &QLineEdit::textEdited, this, changed);
  for (QLineEdit* e : {edTop, edLeft, edRight, edBottom})
    connect(e, &QLineEdit::textEdited, this, [this, e] { MarginsEdited(e); });
  // If the page cannot be rendered, FPicture is left null and DrawPreview clears the image instead
  // of showing the previous page.
  connect(udPage, &QSpinBox::valueChanged, this, [this] {
    try {
      Render();
    } catch (const std::exception&) {
    }
    DrawPreview();
  });
  // Zoom needs no new Render: the recorded picture is independent of scale and is simply replayed
  // at another size.
  connect(udZoom, &QSpinBox::valueChanged, this, [this] { DrawPreview(); });
  connect(btnFont, &QPushButton::clicked, this, [this] { ChooseFont(); });
  connect(btnSetup, &QToolButton::clicked, this, [this] {
    QPageSetupDialog dialog(&ViewerPrinter(), this);
    dialog.exec();
    // New paper or orientation can change the page count, so the controls are refreshed before a
    // page is rendered.
    UpdateControls();
    Render();
    DrawPreview();
  });
  connect(btnPrint, &QPushButton::clicked, this, [this] { PrintChosen(); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  UpdateControls();
  try {
    Render();
  } catch (const std::exception&) {
  }
  DrawPreview();
}

// Defined here because the header only forward-declares QPicture, and the unique_ptr holding one
// needs the complete type to delete it.
TfmPrinting::~TfmPrinting() = default;

// Copies the view's print options into the widgets and recounts the pages. Call it after any
// change to options, font or paper and before Render.
void TfmPrinting::UpdateControls() {
  // setChecked emits toggled, which leads to OptionsChanged. Without this flag, half-updated
  // widgets would be written back over the view's options.
  FUpdating = true;
  controls::THexPrintOptions options = FView.PrintOptions();
  const bool colors = !(options.Flags & controls::pfMonochrome);
  cbColors->setChecked(colors);
  cbBackground->setEnabled(colors);
  // A background colour needs colour printing, so the box is cleared and disabled in monochrome.
  // The next OptionsChanged reads the cleared box and drops the stored flag too.
  cbBackground->setChecked(colors && (options.Flags & controls::pfUseBackgroundColor));
  // Highlighting sets the selection apart from the data around it, so it is not offered when only
  // the selection is printed.
  cbHighlight->setEnabled(!rbSelection->isChecked());
  cbHighlight->setChecked(cbHighlight->isEnabled() && (options.Flags & controls::pfSelectionBold));
  cbRuler->setEnabled(FView.ShowRuler());
  // The ruler can be printed only if the view shows one. The flag is removed from the view's own
  // options as well, since the job takes its settings from there and not from the check box.
  if (!cbRuler->isEnabled() && (options.Flags & controls::pfIncludeRuler)) {
    options.Flags &= ~static_cast<unsigned>(controls::pfIncludeRuler);
    FView.SetPrintOptions(options);
  }
  cbRuler->setChecked(options.Flags & controls::pfIncludeRuler);
  edTop->setText(QString::number(options.MarginTop));
  edLeft->setText(QString::number(options.MarginLeft));
  edRight->setText(QString::number(options.MarginRight));
  edBottom->setText(QString::number(options.MarginBottom));
  QPrinter& printer = ViewerPrinter();
  try {
    // At least one page is assumed, even for a count of zero, to keep the spin box range
    // 1..FPageCount valid.
    FPageCount = std::max(1, FView.PrintPageCount(PaperPixels(printer), printer.resolution()));
  } catch (const std::exception&) {
    FPageCount = 1;
  }
  // Lowering the maximum below the current page clamps the value: on page 9, a new count of 4
  // moves it to 4. That emits valueChanged, so a Render and DrawPreview can happen inside this
  // call.
  udPage->setMaximum(FPageCount);
  udPage->setEnabled(FPageCount > 1);
  lblPageCount->setText(QStringLiteral("of %1").arg(FPageCount));
  edHeader->setText(options.PageHeader);
  edFooter->setText(options.PageFooter);
  FUpdating = false;
}

// Records page udPage of the view at full printer resolution. Exceptions from the view pass
// through to the caller.
void TfmPrinting::Render() {
  // Dropped before the new page is requested, so that if PagePicture throws, FPicture is null and
  // no outdated page stays on show.
  FPicture.reset();
  QPrinter& printer = ViewerPrinter();
  FPicture = std::make_unique<QPicture>(FView.PagePicture(PaperPixels(printer), printer.resolution(), udPage->value()));
}

// Fits the sheet into the viewport with its proportions kept, then applies the zoom. For a 5100 x
// 6600 sheet in a 400 x 400 area, full width would need a height of about 518, so the height
// becomes 400 and the width about 309; at 200% the pixmap is 618 x 800.
void TfmPrinting::DrawPreview() {
  if (!FPicture) {
    imgPreview->clear();
    return;
  }
  const QSize paper = PaperPixels(ViewerPrinter());
  // Leaves 8 pixels free on each side of the centred page at 100%.
  const QSize area = scPreview->viewport()->size() - QSize(16, 16);
  if (paper.isEmpty() || area.width() <= 0 || area.height() <= 0) return;
  double w = area.width();
  double h = w * paper.height() / paper.width();
  if (h > area.height()) {
    h = area.height();
    w = h * paper.width() / paper.height();
  }
  const double zoom = udZoom->value() / 100.0;
  const QSize size(static_cast<int>(w * zoom), static_cast<int>(h * zoom));
  QPixmap page(size);
  page.fill(Qt::white);
  QPainter painter(&page);
  // Maps printer pixels to pixmap pixels, because the picture was recorded in the units of
  // PaperPixels.
  painter.scale(static_cast<double>(size.width()) / paper.width(), static_cast<double>(size.height()) / paper.height());
  painter.drawPicture(0, 0, *FPicture);
  // The painter has to be finished before the pixmap it draws on is handed to the label.
  painter.end();
  imgPreview->setPixmap(page);
  imgPreview->resize(size);
}

// The constructor draws before the layout has settled. The resize event that comes with showing
// the window fits the page to the real viewport, reusing the recorded picture.
void TfmPrinting::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  DrawPreview();
}

// Takes the view's current options as the base, so settings handled elsewhere, such as margins,
// survive. "All pages" and "Current page" set neither range flag; the difference between them is
// made in PrintChosen.
void TfmPrinting::OptionsChanged() {
  if (FUpdating) return;
  controls::THexPrintOptions options = FView.PrintOptions();
  auto set = [&](unsigned Flag, bool On) {
    if (On)
      options.Flags |= Flag;
    else
      options.Flags &= ~Flag;
  };
  set(controls::pfMonochrome, !cbColors->isChecked());
  set(controls::pfUseBackgroundColor, cbBackground->isChecked());
  set(controls::pfSelectionBold, cbHighlight->isChecked());
  set(controls::pfIncludeRuler, cbRuler->isChecked());
  set(controls::pfSelectionOnly, rbSelection->isChecked());
  set(controls::pfCurrentViewOnly, rbView->isChecked());
  options.PageHeader = edHeader->text();
  options.PageFooter = edFooter->text();
  FView.SetPrintOptions(options);
  // Run before Render, because the new flags can change the page count and which boxes are
  // available.
  UpdateControls();
  try {
    Render();
  } catch (const std::exception&) {
  }
  DrawPreview();
}

// Applies the four margins as a trial. If the view throws for them, the previous margins are put
// back; if those fail as well, all four become 0. Either fallback ends with the error message. An
// empty edit is ignored, so the user can clear a field and type a new number.
void TfmPrinting::MarginsEdited(QLineEdit* Edit) {
  if (FUpdating || Edit->text().isEmpty()) return;
  const controls::THexPrintOptions previous = FView.PrintOptions();
  controls::THexPrintOptions options = previous;
  auto read = [](QLineEdit* E, int& Margin) {
    bool ok = false;
    const int v = E->text().toInt(&ok);
    // Text that is not a whole number leaves that margin at its previous value.
    if (ok) Margin = v;
  };
  read(edTop, options.MarginTop);
  read(edLeft, options.MarginLeft);
  read(edRight, options.MarginRight);
  read(edBottom, options.MarginBottom);
  auto attempt = [this](const controls::THexPrintOptions& O) {
    FView.SetPrintOptions(O);
    UpdateControls();
    QPrinter& printer = ViewerPrinter();
    // UpdateControls swallows the exception from its own page count. This second call lets it
    // reach the caller, and that is how margins are found to be invalid.
    FView.PrintPageCount(PaperPixels(printer), printer.resolution());
    Render();
    DrawPreview();
  };
  try {
    attempt(options);
    return;
  } catch (const std::exception&) {
  }
  try {
    attempt(previous);
  } catch (const std::exception&) {
    controls::THexPrintOptions zero = previous;
    zero.MarginTop = zero.MarginLeft = zero.MarginRight = zero.MarginBottom = 0;
    try {
      attempt(zero);
    } catch (const std::exception&) {
    }
  }
  foundation::AppMessageBox("Invalid page margins.", "Error", foundation::TMsgDlgType::mtError,
                            {foundation::TMsgDlgBtn::mbOK});
}

// Starts from the font printing uses at the moment, which is the screen font until a print font
// has been chosen. Cancelling leaves both the font and the switch alone.
void TfmPrinting::ChooseFont() {
  bool ok = false;
  const QFont start = FView.PrintUsesScreenFont() ? FView.font() : FView.PrintFont();
  const QFont font = QFontDialog::getFont(&ok, start, this, QStringLiteral("Font"), QFontDialog::MonospacedFonts);
  if (!ok) return;
  // Turned off so that the font stored next is the one used for printing.
  FView.SetPrintUsesScreenFont(false);
  FView.SetPrintFont(font);
  // Another font can change how much fits on a page, so the count is refreshed before rendering.
  UpdateControls();
  Render();
  DrawPreview();
}

// With "Current page" and page 3 showing, the range is 3..3; otherwise it is 1..FPageCount.
// Selection and editor view need no range of their own: OptionsChanged has already stored their
// flags in the view, and FPageCount was taken afterwards.
bool TfmPrinting::PrintChosen() {
  const int from = rbCurrent->isChecked() ? udPage->value() : 1;
  const int to = rbCurrent->isChecked() ? udPage->value() : FPageCount;
  return PrintPages(this, FView, from, to);
}

void ShowPrintWindow(QWidget* Owner, THexEditor& View, QAction* SetupAction) {
  TfmPrinting window(Owner, View, SetupAction);
  window.exec();
}

// ---------------------------------------------------------------------------------------
// Options

namespace {

// FillProperties gives Boolean rows a Yes/No list and the other kinds a plain text cell. How the
// text is converted is decided by row number in ApplyRow.
enum class TRowKind { Boolean, Text, Char, Number };
struct TPropertyRow {
  const char* Caption;
  TRowKind Kind;
};
// The position of a row is its identity. The values array in FillProperties and the switch in
// ApplyRow use the same order, so adding or moving a row means changing all three.
constexpr TPropertyRow kRows[] = {
    {"Fixed file size", TRowKind::Boolean},
    {"Swap halfbytes (nibbles)", TRowKind::Boolean},
    {"Show grid", TRowKind::Boolean},
    {"OLE drag and drop", TRowKind::Boolean},
    {"Create backups", TRowKind::Boolean},
    {"Backup file extension", TRowKind::Text},
    {"Clipboard text data has Hex format", TRowKind::Boolean},
    {"Preserve clipboard contents on close", TRowKind::Boolean},
    {"Support foreign clipboard formats", TRowKind::Boolean},
    {"Use mouse wheel for zooming", TRowKind::Boolean},
    {"Substitute whiteSpaces by", TRowKind::Char},
    {"Max. size of Undo buffer (Byte)", TRowKind::Number},
    {"Hex numbers in lower case", TRowKind::Boolean},
    {"Gutter has 3D border", TRowKind::Boolean},
    {"Show ruler", TRowKind::Boolean},
    {"Automatic row size", TRowKind::Boolean},
};
// The list index selects the case in ColorPair, so both must stay in the same order.
constexpr const char* kColorEntries[] = {"Offset",       "Current Offset", "Characters", "Even Column",
                                         "Odd Column",   "Modified",       "Grid",       "Active Field Background"};

QString YesNo(bool Value) { return Value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The text and back colours an entry stands for.
std::pair<QColor*, QColor*> ColorPair(controls::THexColors& C, int Index) {
  // The pointers lead into C and are valid only as long as it lives. Cases 2, 3, 4 and 6 share
  // Background, so a new back colour for one shows up in the others. Case 7 has no text colour,
  // and an index outside the list gives two nulls.
  switch (Index) {
    case 0: return {&C.Offset, &C.OffsetBackground};
    case 1: return {&C.CurrentOffset, &C.CurrentOffsetBackground};
    case 2: return {&C.FontColor, &C.Background};
    case 3: return {&C.EvenColumn, &C.Background};
    case 4: return {&C.OddColumn, &C.Background};
    case 5: return {&C.ChangedText, &C.ChangedBackground};
    case 6: return {&C.Grid, &C.Background};
    case 7: return {nullptr, &C.ActiveFieldBackground};
    default: return {nullptr, nullptr};
  }
}

// A null colour clears the style sheet, giving a button without a colour its normal look again.
void PaintSwatch(QPushButton* Button, const QColor* Color) {
  Button->setStyleSheet(Color ? QStringLiteral("background-color: %1").arg(Color->name()) : QString());
}

}  // namespace

TdlgOptions::TdlgOptions(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("dlgOptions"));
  setWindowTitle(QStringLiteral("Editor Options"));
  auto* main = new QGridLayout(this);
  Hexer = new THexEditor(this);
  Hexer->setObjectName(QStringLiteral("Hexer"));
  Hexer->setMinimumHeight(150);
  main->addWidget(Hexer, 0, 0, 1, 2);
  auto* colors = new QGroupBox(QStringLiteral("&Colors:"), this);
  auto* colorLayout = new QGridLayout(colors);
  cbColors = new QComboBox(colors);
  cbColors->setObjectName(QStringLiteral("cbColors"));
  for (const char* entry : kColorEntries) cbColors->addItem(QString::fromLatin1(entry));
  colorLayout->addWidget(cbColors, 0, 0, 1, 2);
  auto* foreLabel = new QLabel(QStringLiteral("&Text:"), colors);
  colorLayout->addWidget(foreLabel, 1, 0);
  cbFore = new QPushButton(colors);
  foreLabel->setBuddy(cbFore);
  cbFore->setObjectName(QStringLiteral("cbFore"));
  colorLayout->addWidget(cbFore, 1, 1);
  auto* backLabel = new QLabel(QStringLiteral("&Back:"), colors);
  colorLayout->addWidget(backLabel, 2, 0);
  cbBack = new QPushButton(colors);
  backLabel->setBuddy(cbBack);
  cbBack->setObjectName(QStringLiteral("cbBack"));
  colorLayout->addWidget(cbBack, 2, 1);
  auto* note = new QLabel(QStringLiteral("Defined by pressing SHIFT+CTRL+[0..9] \nGoto bookmark by pressing CTRL+[0..9]"),
                          colors);
  note->setObjectName(QStringLiteral("Bookmark"));
  colorLayout->addWidget(note, 3, 0, 1, 2);
  btnFont = new QPushButton(QStringLiteral("&Font..."), colors);
  colorLayout->addWidget(btnFont, 4, 0, 1, 2);
  main->addWidget(colors, 1, 0);
  auto* properties = new QGroupBox(QStringLiteral("&Properties:"), this);
  auto* propertyLayout = new QVBoxLayout(properties);
  ValueListEditor1 = new QTableWidget(static_cast<int>(std::size(kRows)), 2, properties);
  ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
  ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
  ValueListEditor1->verticalHeader()->hide();
  ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
  ValueListEditor1->setColumnWidth(0, 240);
  propertyLayout->addWidget(ValueListEditor1);
  main->addWidget(properties, 1, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  main->addLayout(buttons, 2, 0, 1, 2);
  main->setColumnStretch(1, 1);
  resize(720, 520);

  // The preview: every byte value, bookmark 4 at offset 2 in the character field, byte 1
  // changed so the changed colours show.
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i);
  Hexer->LoadFromData(bytes);
  Hexer->SetCursorPos(0);
  Hexer->SetBookmark(4, 2, true);
  Hexer->SetByte(1, 1);
  Hexer->SetModified(false);

  connect(cbColors, &QComboBox::currentIndexChanged, this, [this](int Index) { SelectColor(Index); });
  connect(cbFore, &QPushButton::clicked, this, [this] { ChooseColor(true); });
  connect(cbBack, &QPushButton::clicked, this, [this] { ChooseColor(false); });
  // Filling the table emits cellChanged as well; FFilling keeps those signals from being applied
  // as edits. Column 0 holds captions.
  connect(ValueListEditor1, &QTableWidget::cellChanged, this, [this](int Row, int Column) {
    if (!FFilling && Column == 1) ApplyRow(Row);
  });
  connect(btnFont, &QPushButton::clicked, this, [this] {
    // The dialog applies each font to the preview as it is highlighted, so the old font is kept
    // here to be restored on Cancel.
    const QFont before = Hexer->font();
    QFontDialog dialog(before, this);
    dialog.setOptions(QFontDialog::MonospacedFonts);
    connect(&dialog, &QFontDialog::currentFontChanged, this, [this](const QFont& F) { Hexer->setFont(F); });
    if (dialog.exec() == QDialog::Accepted)
      Hexer->setFont(dialog.selectedFont());
    else
      Hexer->setFont(before);
  });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Puts the settings into the preview first, because the property list and colour buttons are
// filled from the preview and not from the text.
void TdlgOptions::Load(const QString& Settings) {
  Hexer->SetSettingsText(Settings);
  FillProperties();
  cbColors->setCurrentIndex(0);
  // Called directly because setting index 0 emits no signal when the list already stands at 0.
  SelectColor(0);
  // Forced after the settings text, which may carry its own values for these two. Settings()
  // leaves them out again, so the preview's restrictions do not reach the caller.
  Hexer->SetReadOnlyView(true);
  Hexer->SetAllowInsertMode(false);
}

void TdlgOptions::FillProperties() {
  FFilling = true;
  const THexEditor& h = *Hexer;
  const QString values[] = {
      YesNo(h.NoSizeChange()),
      YesNo(h.SwapNibbles()),
      YesNo(h.DrawGridLines()),
      YesNo(h.OleDragDrop()),
      YesNo(h.CreateBackup()),
      h.BackupExtension(),
      YesNo(h.ClipboardAsHexText()),
      YesNo(h.FlushClipboardAtShutDown()),
      YesNo(h.SupportsOtherClipFormats()),
      YesNo(h.ZoomOnWheel()),
      h.MaskChar() ? QString(QLatin1Char(h.MaskChar())) : QString(),
      QString::number(h.MaxUndo()),
      YesNo(h.HexLowerCase()),
      YesNo(h.DrawGutter3D()),
      YesNo(h.ShowRuler()),
      YesNo(h.AutoBytesPerRow()),
  };
  for (int row = 0; row < static_cast<int>(std::size(kRows)); ++row) {
    auto* caption = new QTableWidgetItem(QString::fromLatin1(kRows[row].Caption));
    // Enabled but not editable, so captions cannot be changed by typing.
    caption->setFlags(Qt::ItemIsEnabled);
    ValueListEditor1->setItem(row, 0, caption);
    if (kRows[row].Kind == TRowKind::Boolean) {
      auto* pick = new QComboBox(ValueListEditor1);
      pick->addItems({QStringLiteral("No"), QStringLiteral("Yes")});
      pick->setCurrentText(values[row]);
      ValueListEditor1->setCellWidget(row, 1, pick);
      // The list sits on top of an ordinary item with the same text. Picking a value updates the
      // item, its cellChanged signal reaches ApplyRow, and so ApplyRow can read items for all
      // kinds of row.
      ValueListEditor1->setItem(row, 1, new QTableWidgetItem(values[row]));
      connect(pick, &QComboBox::currentTextChanged, this, [this, row](const QString& T) {
        ValueListEditor1->item(row, 1)->setText(T);
      });
    } else {
      ValueListEditor1->setItem(row, 1, new QTableWidgetItem(values[row]));
    }
  }
  FFilling = false;
}

void TdlgOptions::ApplyRow(int Row) {
  if (Row < 0 || Row >= static_cast<int>(std::size(kRows))) return;
  const QString value = ValueListEditor1->item(Row, 1) ? ValueListEditor1->item(Row, 1)->text() : QString();
  // Any text other than exactly "Yes" counts as No for the Boolean rows.
  const bool yes = value == QLatin1String("Yes");
  THexEditor& h = *Hexer;
  switch (Row) {
    case 0: h.SetNoSizeChange(yes); break;
    case 1: h.SetSwapNibbles(yes); break;
    case 2: h.SetDrawGridLines(yes); break;
    case 3: h.SetOleDragDrop(yes); break;
    case 4: h.SetCreateBackup(yes); break;
    case 5: h.SetBackupExtension(value); break;
    case 6: h.SetClipboardAsHexText(yes); break;
    case 7: h.SetFlushClipboardAtShutDown(yes); break;
    case 8: h.SetSupportsOtherClipFormats(yes); break;
    case 9: h.SetZoomOnWheel(yes); break;
    // Only the first character is used; an empty cell stores character 0, which FillProperties
    // shows as empty again.
    case 10: h.SetMaskChar(value.isEmpty() ? '\0' : static_cast<char>(value.at(0).toLatin1())); break;
    case 11: {
      bool ok = true;
      // The leading "0" makes a signed entry invalid: "12" becomes "012" and reads as 12, while
      // "-5" becomes "0-5" and is refused. An empty cell means 0.
      const qlonglong undo = value.isEmpty() ? 0 : (QStringLiteral("0") + value).toLongLong(&ok);
      if (!ok) {
        foundation::AppMessageBox("'" + value.toStdString() + "' is not a valid integer value", "Error",
                                  foundation::TMsgDlgType::mtError, {foundation::TMsgDlgBtn::mbOK});
        // The preview keeps its old undo limit; the rejected text stays in the cell.
        return;
      }
      h.SetMaxUndo(undo);
      break;
    }
    case 12: h.SetHexLowerCase(yes); break;
    case 13: h.SetDrawGutter3D(yes); break;
    case 14: h.SetShowRuler(yes); break;
    case 15: h.SetAutoBytesPerRow(yes); break;
    default: break;
  }
}

// Works on a local copy of the colours, which the two pointers refer to until the function
// returns.
void TdlgOptions::SelectColor(int Index) {
  controls::THexColors colors = Hexer->Colors();
  const auto [fore, back] = ColorPair(colors, Index);
  cbFore->setEnabled(fore != nullptr);
  cbBack->setEnabled(back != nullptr);
  PaintSwatch(cbFore, fore);
  PaintSwatch(cbBack, back);
}

void TdlgOptions::ChooseColor(bool Fore) {
  controls::THexColors colors = Hexer->Colors();
  auto [fore, back] = ColorPair(colors, cbColors->currentIndex());
  QColor* target = Fore ? fore : back;
  if (target == nullptr) return;
  const QColor chosen = QColorDialog::getColor(*target, this);
  // Cancelling the colour dialog returns an invalid colour, and nothing is changed.
  if (!chosen.isValid()) return;
  *target = chosen;
  // target points into the local copy, so the choice takes effect only when the whole set is given
  // back to the preview.
  Hexer->SetColors(colors);
  SelectColor(cbColors->currentIndex());
}

QString TdlgOptions::Settings() const {
  // Names of the settings left out of the result. They are in lower case because the name before
  // "=" is trimmed and lowered for the comparison; the lines that pass are returned unaltered.
  static const QStringList kKept = {QStringLiteral("readonlyview"), QStringLiteral("allowinsertmode"),
                                    QStringLiteral("caretkind"), QStringLiteral("insertmode")};
  QStringList lines;
  for (const QString& line : Hexer->SettingsText().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString name = line.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    if (!kKept.contains(name)) lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}

bool ShowOptions(QWidget* Owner, QString& Settings) {
  TdlgOptions dialog(Owner);
  // The constructor leaves the property cells empty, so Load has to run before the dialog is
  // shown.
  dialog.Load(Settings);
  if (dialog.exec() != QDialog::Accepted) return false;
  Settings = dialog.Settings();
  return true;
}

}  // namespace forms::site_tools
