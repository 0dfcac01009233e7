// The incremental search box of the data grid: an edit over a column title that searches
// 200 ms after the last change and finds the next match with F3.
#pragma once

#include <QLineEdit>
#include <QTimer>
#include <functional>

namespace controls {

class TGridSearchBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TGridSearchBox(QWidget* Parent = nullptr);

  int SearchDelay() const { return FTimer.interval(); }
  void SetSearchDelay(int Ms) { FTimer.setInterval(Ms); }
  // The field searched; the grid answers the searches.
  QString FieldName;
  std::function<void(const QString& Text)> OnSearch;    // after the delay
  std::function<void(const QString& Text)> OnFindNext;  // F3
  std::function<void()> OnLeave;                        // the box lost the focus
  // Searches now instead of after the delay.
  void SearchNow();

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;

 private:
  QTimer FTimer;
};

}  // namespace controls
