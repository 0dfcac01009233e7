// The shared make-up of the event trees: columns from a column table, one event pointer per
// row (never owned), the date column compared by date, the text colours of a list, and the
// sort of a header click on a column the tree does not sort by itself.
#pragma once

#include <functional>
#include <vector>

#include "controls/tree/string_tree.h"
#include "forms/event_lists/event_list_texts.h"

namespace receiver {
class THVXReceiverEvent;
}

namespace forms {

class TEventTree : public controls::TVirtualStringTree {
  Q_OBJECT
 public:
  using TCellText = std::function<std::string(const receiver::THVXReceiverEvent&, int Column)>;
  TEventTree(const std::vector<TEventListColumn>& Columns, TCellText CellText, QWidget* Parent);
  ~TEventTree() override;

  static receiver::THVXReceiverEvent* EventOf(const controls::TVirtualNode* Node);
  // Newest on top: the row goes before the first.
  controls::TVirtualNode* AddEventOnTop(receiver::THVXReceiverEvent* Event);
  controls::TVirtualNode* AppendEvent(receiver::THVXReceiverEvent* Event);
  // The first row (from the first) of that driver event id; null when none.
  controls::TVirtualNode* FindEvent(int32_t EventID) const;
  // From the last row backwards, as the oldest rows are at the bottom.
  controls::TVirtualNode* FindEventFromLast(int32_t EventID) const;
  // The row of that event object; null when none.
  controls::TVirtualNode* FindEventObject(const receiver::THVXReceiverEvent* Event) const;
  receiver::THVXReceiverEvent* FirstSelectedEvent() const;
  void FillCaptions();
  // Sorts again on the header's column and direction.
  void SortOnHeader();
  // The text colour of a cell (the lists set it; none: the tree's own).
  std::function<QColor(const receiver::THVXReceiverEvent&, int Column, bool SelectedAndFocused)> CellColour;
  // Raised first thing in the destructor, while the tree is still whole: whoever watches its
  // events lets go of it here.
  std::function<void(TEventTree* Tree)> OnDestroying;

 private:
  void HeaderClicked(const controls::TVTHeaderHitInfo& Hit);

  const std::vector<TEventListColumn>& FColumns;
  TCellText FCellText;
};

}  // namespace forms
