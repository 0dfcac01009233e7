// The string tree: cells whose texts come from OnGetText when they are painted (never
// stored), the hot font sets, sorting by the shown texts, the default text editor and the
// print snapshot. Also the digit padding routines of the numeric sort.
#pragma once

#include <memory>
#include <vector>

#include "controls/tree/hot_fonts.h"
#include "controls/tree/virtual_tree.h"
#include "controls/tree/vt_editor_types.h"

namespace controls {

// StrNumber left-padded with "0" to MaxDigitCount characters (unchanged when as long or longer).
QString StringNumberDigitCount(const QString& StrNumber, int MaxDigitCount);

// The characters StartPosition..EndPosition (1-based, inclusive) left-padded with "0" to
// MaxDigitCount, with the characters before and after them kept; an empty text when the
// positions do not lie inside the text (0 < StartPosition <= EndPosition <= length).
QString StringContainsNbrDigitCount(const QString& StringNumbered, int MaxDigitCount, int StartPosition,
                                    int EndPosition);

// Every run of the digits 0-9 in Text padded to MaxDigitCount by StringContainsNbrDigitCount.
QString PadDigitRuns(const QString& Text, int MaxDigitCount);

// The length of the longest run of the digits 0-9 in Text.
int LongestDigitRun(const QString& Text);

// One cell of the print snapshot.
struct TvtCellInfo {
  QString HeaderCaption;
  int ColTag = 0;
  bool ColVisible = false;
  unsigned EditorsCount = 0;
  std::vector<TvtEditorType> EditorsType;
  std::vector<int> EditorsValue;
  std::vector<QString> EditorsText;
  bool NodeVisible = false;
  int NodeTag = 0;
  bool NodeSelected = false;
  QString Text;
};

// Everything printing a tree produces: the column captions and one array of cells per node.
class TvtPrintInfo {
 public:
  std::vector<QString>& Header() { return FHeader; }
  const std::vector<QString>& Header() const { return FHeader; }
  std::vector<std::vector<TvtCellInfo>>& CellsToPrint() { return FCellsToPrint; }
  const std::vector<std::vector<TvtCellInfo>>& CellsToPrint() const { return FCellsToPrint; }
  QString Title;
  void* Reference = nullptr;  // not owned

  void Reinitialize();
  // Nothing for a null PrintInfo; otherwise a copy of it.
  void Assign(const TvtPrintInfo* PrintInfo);

 private:
  std::vector<QString> FHeader;
  std::vector<std::vector<TvtCellInfo>> FCellsToPrint;
};

using TVSTGetTextEvent =
    std::function<void(QObject* Sender, TVirtualNode* Node, int Column, TVSTTextType TextType, QString& CellText)>;
// The painter carries the font and pen the text will be drawn with; the handler may change them.
using TVTPaintText =
    std::function<void(QObject* Sender, QPainter& TargetCanvas, TVirtualNode* Node, int Column, TVSTTextType TextType)>;
using TVSTNewTextEvent = std::function<void(QObject* Sender, TVirtualNode* Node, int Column, const QString& NewText)>;

class TCustomVirtualStringTree : public TBaseVirtualTree {
  Q_OBJECT
 public:
  explicit TCustomVirtualStringTree(QWidget* Owner = nullptr);
  ~TCustomVirtualStringTree() override;

  // The text of a cell, asked of OnGetText.
  QString Text(TVirtualNode* Node, int Column);
  // The text a cell starts with before OnGetText (with the string option toUseDefaultText).
  QString DefaultText() const { return FDefaultText; }
  void SetDefaultText(const QString& Value) { FDefaultText = Value; }

  TVTHotFonts* HotFonts() const { return FHotFonts.get(); }
  void SetHotFonts(const TVTHotFonts& Value) { FHotFonts->Assign(Value); }

  // Fills PrintInfo with the snapshot of every node and column (no page output).
  void Print(TvtPrintInfo& PrintInfo, bool SelectionOnly);

  // Hands an edited text to OnNewText.
  void DoNewText(TVirtualNode* Node, int Column, const QString& Text);

  QString DoGetText(TVirtualNode* Node, int Column, TVSTTextType TextType) override;
  void DoPrepareTextFont(QPainter& Canvas, TVirtualNode* Node, int Column) override;

  TVSTGetTextEvent OnGetText;
  TVTPaintText OnPaintText;
  TVSTNewTextEvent OnNewText;

 protected:
  void BeforeSort(int Column) override;
  void SortSiblings(std::vector<TVirtualNode*>& Nodes, int Column, TSortDirection Direction) override;
  std::shared_ptr<IVTEditLink> DoCreateEditor(TVirtualNode* Node, int Column) override;

 private:
  void ApplyHotFonts(QPainter& Canvas, TVirtualNode* Node, int Column);
  QString SortKey(TVirtualNode* Node, int Column);
  QString SortKeyOf(QString Text) const;

  std::unique_ptr<TVTHotFonts> FHotFonts;
  QString FDefaultText = QStringLiteral("Node");
  bool FSortByText = false;
  bool FSortPadDigits = false;
  int FSortDigitCount = 0;
  // The top level's texts as the digit count asked for them (in the order of the root's
  // children), kept for that level's keys so that a sort asks each row's text once.
  std::vector<TVirtualNode*> FSortTopNodes;
  std::vector<QString> FSortTopTexts;
};

class TVirtualStringTree : public TCustomVirtualStringTree {
  Q_OBJECT
 public:
  using TCustomVirtualStringTree::TCustomVirtualStringTree;
};

}  // namespace controls
