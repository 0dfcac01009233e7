// The program's own message box and input dialog. The box is built at run time and laid
// out from the average character size of its font, so that texts and button captions can
// come from the language files and the font can follow the language. Texts are UTF-8.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "foundation/app_message.h"

class QLabel;

namespace foundation {

class THalvionMessageForm : public QDialog {
  Q_OBJECT
 public:
  // An empty form (CreateNew) with the system's message font.
  explicit THalvionMessageForm(QWidget* Owner);

  // The label that shows the text.
  QLabel* Message = nullptr;

  // What Ctrl+C composes from (set by CreateAppMessageDialog).
  void SetCopyTexts(std::string Caption, std::string Text, std::vector<std::string> ButtonCaptions);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::string FCaption;
  std::string FText;
  std::vector<std::string> FButtonCaptions;
};

// Builds the box: icon of the dialog kind, word-wrapped text (at most half the screen
// wide), the buttons in the order given, each named after its kind and closing the box
// with its result. Buttons[i] takes Captions[i] when given, else its default caption.
THalvionMessageForm* CreateAppMessageDialog(QWidget* Owner, const std::string& Msg, const std::string& Caption,
                                            TMsgDlgType DlgType, const std::vector<TMsgDlgBtn>& Buttons,
                                            const std::vector<std::string>& Captions);

// Shows the box modally, centred on the owner (kept on the screen) or on the screen, and
// answers the pressed button's result, or mrCancel when it is closed without one.
int AppMessageDlg(QWidget* Owner, const std::string& Msg, const std::string& Caption, TMsgDlgType DlgType,
                  const std::vector<TMsgDlgBtn>& Buttons, const std::vector<std::string>& Captions = {});

// A small modal dialog with a prompt and an edit box holding Value (at most 255
// characters, all selected). OK: Value takes the edit text and the answer is true;
// otherwise Value stays and the answer is false.
bool AppInputQuery(QWidget* Owner, const std::string& Caption, const std::string& Prompt, std::string& Value);

// Makes AppMessageBox of the core show this box (owned by the active window).
void InstallAppMessageHook();

// Layout units of a font: w, the average width of "A".."Z" and "a".."z", and h, its
// character height.
struct TAverageCharSize {
  int w = 0;
  int h = 0;
};
TAverageCharSize GetAverageCharSize(const QFont& Font);

}  // namespace foundation
