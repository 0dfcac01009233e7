/*
 * Builds and runs the program's modal message boxes and a one-line input box with Qt widgets.
 * Positions are computed by hand, without Qt layouts, from the average character size of the font,
 * so the boxes grow with it. CreateAppMessageDialog only builds a form, centred on the screen;
 * AppMessageDlg moves it onto its owner, runs it and turns the outcome into a button result.
 * InstallAppMessageHook routes messages raised through the hook to AppMessageDlg. All of this
 * needs a running QApplication and belongs on its GUI thread, which also shares the remembered
 * button widths.
 */
#include "foundation/widgets/halvion_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <array>
#include <memory>

#include "foundation/language_manager.h"

namespace foundation {

namespace {

// Takes the text as UTF-8 with its length given, so an embedded null does not end it.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Multiply, then divide, rounding to the nearest.
int MulDiv(int a, int b, int c) { return (a * b + c / 2) / c; }

// The whole primary screen, whose origin need not be 0,0; callers therefore add x() and y() when
// they place a box. Without a screen a fixed size keeps the arithmetic usable.
QRect ScreenRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

// Widths measured per button kind, kept for the rest of the run.
std::array<int, 8> gButtonWidths{};

QStyle::StandardPixmap IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtWarning: return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError: return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtInformation: return QStyle::SP_MessageBoxInformation;
    default: return QStyle::SP_MessageBoxQuestion;
  }
}

// Qt shows "&" in a button caption as a shortcut mark and not as a character, so it must not count
// towards the measured width.
std::string WithoutAmpersands(const std::string& caption) {
  std::string out;
  for (char c : caption)
    if (c != '&') out += c;
  return out;
}

}  // namespace

TAverageCharSize GetAverageCharSize(const QFont& Font) {
  QFontMetrics metrics(Font);
  QString letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += QChar(c);
  for (char c = 'a'; c <= 'z'; ++c) letters += QChar(c);
  // The string holds 26 capitals and 26 small letters, hence 52. The division rounds down: a total
  // of 375 pixels gives 7.
  return {metrics.horizontalAdvance(letters) / 52, metrics.height()};
}

// ---- THalvionMessageForm ------------------------------------------------------------------------

THalvionMessageForm::THalvionMessageForm(QWidget* Owner) : QDialog(Owner) {
  // A starting font only; CreateAppMessageDialog replaces it before it measures anything.
  setFont(QApplication::font("QMessageBox"));
}

void THalvionMessageForm::SetCopyTexts(std::string Caption, std::string Text, std::vector<std::string> ButtonCaptions) {
  FCaption = std::move(Caption);
  FText = std::move(Text);
  FButtonCaptions = std::move(ButtonCaptions);
}

void THalvionMessageForm::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is masked out, so Ctrl+C counts wherever it is typed, while Ctrl+Shift+C does
  // not. Handled keys return early; all others, such as Escape, must reach QDialog or it could not
  // close the box.
  if (event->key() == Qt::Key_C && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    QApplication::beep();
    if (QClipboard* clipboard = QGuiApplication::clipboard())
      clipboard->setText(Q(ComposeMessageBoxText(FCaption, FText, FButtonCaptions)));
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// ---- Building and showing -----------------------------------------------------------------------

THalvionMessageForm* CreateAppMessageDialog(QWidget* Owner, const std::string& Msg, const std::string& Caption,
                                            TMsgDlgType DlgType, const std::vector<TMsgDlgBtn>& Buttons,
                                            const std::vector<std::string>& Captions) {
  // The unique_ptr deletes the half-built form if something throws. At the end release() hands it
  // to the caller; with an Owner, Qt also deletes it together with that parent.
  auto form = std::make_unique<THalvionMessageForm>(Owner);
  form->setLayoutDirection(QApplication::layoutDirection());
  form->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  form->setFont(QFont(Q(CurrentFontName), 9));
  const bool rightToLeft = form->layoutDirection() == Qt::RightToLeft;
  const QFont& font = form->font();
  QFontMetrics metrics(font);
  const TAverageCharSize unit = GetAverageCharSize(font);
  // Sizes are in dialog units, four to an average character width and eight to its height. For a
  // character of 7 x 16 pixels the margins become 14 and 16, the spacings 18 and 20, and a button
  // 88 x 28 with a gap of 7.
  const int horzMargin = MulDiv(8, unit.w, 4);
  const int vertMargin = MulDiv(8, unit.h, 8);
  const int horzSpacing = MulDiv(10, unit.w, 4);
  const int vertSpacing = MulDiv(10, unit.h, 8);
  const int buttonHeight = MulDiv(14, unit.h, 8);
  const int buttonSpacing = MulDiv(4, unit.w, 4);

  // Captions shown, and the button width: at least 50 x w / 4, else the widest caption.
  std::vector<std::string> shown;
  int buttonWidth = MulDiv(50, unit.w, 4);
  for (size_t i = 0; i < Buttons.size(); ++i) {
    const TMsgDlgButtonInfo& info = ButtonInfo(Buttons[i]);
    // Captions may be shorter than Buttons; the buttons left over take their default caption.
    shown.push_back(i < Captions.size() ? Captions[i] : info.DefaultCaption);
    // Zero marks a kind not measured yet; later calls reuse the stored width. The index is limited
    // to the last slot so that it stays inside the array.
    int& remembered = gButtonWidths[std::min<size_t>(static_cast<size_t>(Buttons[i]), gButtonWidths.size() - 1)];
    if (remembered == 0) remembered = metrics.horizontalAdvance(Q(WithoutAmpersands(shown.back()))) + 8;
    // All buttons of a box share the widest width, which keeps the row even.
    buttonWidth = std::max(buttonWidth, remembered);
  }

  const QRect screen = ScreenRect();
  const QString text = Q(Msg);
  // The text wraps at half the screen width. The height of 0 is no limit: boundingRect returns the
  // height the wrapped text needs.
  QRect textRect = metrics.boundingRect(QRect(0, 0, screen.width() / 2, 0),
                                        Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignLeft, text);
  const bool hasIcon = DlgType != TMsgDlgType::mtCustom;
  int blockWidth = textRect.width();
  int blockHeight = textRect.height();
  // The icon stands beside the text, so it adds its width and a gap, and the block is at least as
  // tall as the icon.
  if (hasIcon) {
    blockWidth += 32 + horzSpacing;
    blockHeight = std::max(blockHeight, 32);
  }
  const int n = static_cast<int>(Buttons.size());
  const int groupWidth = n > 0 ? n * buttonWidth + (n - 1) * buttonSpacing : 0;
  // With the sizes above, an icon, a text of 200 x 16 and two buttons: the block is 250 x 32, the
  // button row 2 * 88 + 7 = 183, and the box 250 + 28 = 278 wide and 32 + 28 + 20 + 32 = 112 high.
  const int innerWidth = std::max(blockWidth, groupWidth) + 2 * horzMargin;
  const int innerHeight = blockHeight + buttonHeight + vertSpacing + 2 * vertMargin;
  form->setFixedSize(innerWidth, innerHeight);
  form->move(screen.x() + (screen.width() - innerWidth) / 2, screen.y() + (screen.height() - innerHeight) / 2);
  form->setWindowTitle(Q(Caption));

  // Positions are worked out for left-to-right and flipped here. In a box 278 wide, a button at 47
  // with width 88 moves to 278 - 47 - 88 = 143, so the first button ends up on the right.
  auto mirrored = [&](int left, int width) { return rightToLeft ? innerWidth - left - width : left; };
  if (hasIcon) {
    auto* image = new QLabel(form.get());
    image->setObjectName("Image");
    image->setPixmap(form->style()->standardIcon(IconOf(DlgType), nullptr, form.get()).pixmap(32, 32));
    image->setGeometry(mirrored(horzMargin, 32), vertMargin, 32, 32);
  }
  form->Message = new QLabel(text, form.get());
  form->Message->setObjectName("Message");
  form->Message->setWordWrap(true);
  // Otherwise QLabel would guess the format, and a message that looks like markup would not be
  // shown as written.
  form->Message->setTextFormat(Qt::PlainText);
  // Comes to the left margin without an icon, and to the margin plus icon and gap with one: 14 +
  // 250 - 200 = 64.
  const int textLeft = horzMargin + blockWidth - textRect.width();
  form->Message->setGeometry(mirrored(textLeft, textRect.width()), vertMargin, textRect.width(), textRect.height());

  int x = (innerWidth - groupWidth) / 2;
  const int y = blockHeight + vertMargin + vertSpacing;
  for (int i = 0; i < n; ++i) {
    const TMsgDlgButtonInfo& info = ButtonInfo(Buttons[static_cast<size_t>(i)]);
    auto* button = new QPushButton(Q(shown[static_cast<size_t>(i)]), form.get());
    button->setObjectName(info.ComponentName);
    button->setProperty("ModalResult", info.Result);
    // QDialog can make an auto-default button the one that Enter clicks; switching this off keeps
    // any button from being picked that way.
    button->setAutoDefault(false);
    button->setGeometry(mirrored(x, buttonWidth), y, buttonWidth, buttonHeight);
    const int result = info.Result;
    THalvionMessageForm* raw = form.get();
    // The lambda runs after this function has returned, so it holds copies of the pointer and the
    // result. Naming the form as context drops the connection when the form is destroyed.
    QObject::connect(button, &QPushButton::clicked, raw, [raw, result] { raw->done(result); });
    x += buttonWidth + buttonSpacing;
  }
  // Hands over the captions actually shown, so Ctrl+C copies what this box displays.
  form->SetCopyTexts(Caption, Msg, shown);
  return form.release();
}

// Blocks until the box is closed and then deletes it. Without an Owner the box stays centred on
// the screen, where CreateAppMessageDialog put it.
int AppMessageDlg(QWidget* Owner, const std::string& Msg, const std::string& Caption, TMsgDlgType DlgType,
                  const std::vector<TMsgDlgBtn>& Buttons, const std::vector<std::string>& Captions) {
  std::unique_ptr<THalvionMessageForm> form(CreateAppMessageDialog(Owner, Msg, Caption, DlgType, Buttons, Captions));
  if (Owner) {
    const QRect screen = ScreenRect();
    const QPoint inner = Owner->mapToGlobal(QPoint(0, 0));
    // PlaceBoxOnOwner is given the owner's position relative to the screen's corner, so the origin
    // is subtracted before the call and added back afterwards.
    TBoxPosition p = PlaceBoxOnOwner(inner.x() - screen.x(), inner.y() - screen.y(), Owner->width(), Owner->height(),
                                     form->width(), form->height(), screen.width(), screen.height());
    form->move(screen.x() + p.Left, screen.y() + p.Top);
  }
  int result = form->exec();
  // Escape or closing the window ends exec with Rejected and not with a button's result; callers
  // see that as Cancel.
  return result == QDialog::Rejected ? mrCancel : result;
}

// Returns true and replaces Value only when OK ends the box; every other way out leaves Value as
// it was. The widgets are children of the form on the stack and go with it.
bool AppInputQuery(QWidget* Owner, const std::string& Caption, const std::string& Prompt, std::string& Value) {
  QDialog form(Owner);
  form.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  form.setWindowTitle(Q(Caption));
  const TAverageCharSize unit = GetAverageCharSize(form.font());
  // The units add up across the box: 8 + 164 + 8 = 180 for the prompt, and 38 + 50 + 4 + 50 + 38 =
  // 180 for the two buttons, which are thus centred.
  const int innerWidth = MulDiv(180, unit.w, 4);

  auto* prompt = new QLabel(Q(Prompt), &form);
  prompt->setObjectName("Prompt");
  prompt->setWordWrap(true);
  prompt->setTextFormat(Qt::PlainText);
  const int promptWidth = MulDiv(164, unit.w, 4);
  QRect promptRect = QFontMetrics(form.font()).boundingRect(QRect(0, 0, promptWidth, 0), Qt::TextWordWrap, Q(Prompt));
  prompt->setGeometry(MulDiv(8, unit.w, 4), MulDiv(8, unit.h, 8), promptRect.width(), promptRect.height());

  auto* edit = new QLineEdit(&form);
  edit->setObjectName("Edit");
  // Set before the text, so a longer starting value is cut to 255 characters as well.
  edit->setMaxLength(255);
  edit->setText(Q(Value));
  edit->selectAll();
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to get below it. A prompt
  // at 16 with height 16 has its bottom at 31, and the edit field starts at 37.
  const int editTop = prompt->geometry().bottom() + 1 + 5;
  edit->setGeometry(prompt->x(), editTop, promptWidth, edit->sizeHint().height());

  const int buttonTop = editTop + edit->height() + 15;
  const int buttonWidth = MulDiv(50, unit.w, 4);
  const int buttonHeight = MulDiv(14, unit.h, 8);
  auto* ok = new QPushButton(Q(ButtonInfo(TMsgDlgBtn::mbOK).DefaultCaption), &form);
  ok->setObjectName("OK");
  // Lets Enter in the edit field accept the input.
  ok->setDefault(true);
  ok->setGeometry(MulDiv(38, unit.w, 4), buttonTop, buttonWidth, buttonHeight);
  QObject::connect(ok, &QPushButton::clicked, &form, [&form] { form.done(mrOk); });
  auto* cancel = new QPushButton(Q(ButtonInfo(TMsgDlgBtn::mbCancel).DefaultCaption), &form);
  cancel->setObjectName("Cancel");
  cancel->setGeometry(MulDiv(92, unit.w, 4), buttonTop, buttonWidth, buttonHeight);
  QObject::connect(cancel, &QPushButton::clicked, &form, [&form] { form.done(mrCancel); });

  form.setFixedSize(innerWidth, buttonTop + buttonHeight + 13);
  const QRect screen = ScreenRect();
  form.move(screen.x() + (screen.width() - form.width()) / 2, screen.y() + (screen.height() - form.height()) / 2);
  edit->setFocus();
  if (form.exec() != mrOk) return false;
  Value = edit->text().toStdString();
  return true;
}

void InstallAppMessageHook() {
  SetAppMessageHook([](const std::string& Msg, const std::string& Caption, TMsgDlgType DlgType,
                       const std::vector<TMsgDlgBtn>& Buttons, const std::vector<std::string>& Captions) {
    // The active window is looked up for each message and not when the hook is installed. If no
    // window of the program is active it is null, and the box is centred on the screen.
    return AppMessageDlg(QApplication::activeWindow(), Msg, Caption, DlgType, Buttons, Captions);
  });
}

}  // namespace foundation
