// TfrmShowDataStream ("Control Panel Data"): the installer's read-only window on the
// programming image of a record-based panel (Solvanta, WQ1550). It keeps its own copies of
// the panel's current and default images, lists every record type, record and group as a
// tree with the group's images in hex and as characters, sorts and searches the list, and
// asks the site manager for the records again on "Refresh". It writes nothing back.
//
// A top-level window with its own taskbar button; it frees itself when closed and tells its
// host first, so no reload reaches a closed window.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/tree/string_tree.h"
#include "forms/site_tools/data_stream_rows.h"
#include "sites/manager/tool_windows.h"

class QLabel;
class QToolBar;
class QToolButton;

namespace forms::site_tools {

// The list: the tree grid whose rows carry a TDataStreamRow and whose sort uses the rows'
// natural keys; F3 asks the window to search again.
class TDataStreamTree : public controls::TVirtualStringTree {
  Q_OBJECT
 public:
  explicit TDataStreamTree(QWidget* Owner = nullptr);
  TDataStreamRow* Row(controls::TVirtualNode* Node) const {
    return Node ? static_cast<TDataStreamRow*>(GetNodeData(Node)) : nullptr;
  }
  // The texts the keys come from (the window's).
  const TDataStreamTexts* Texts = nullptr;
  std::function<void()> OnSearchAgain;

 protected:
  void SortSiblings(std::vector<controls::TVirtualNode*>& Nodes, int Column,
                    controls::TSortDirection Direction) override;
  void keyPressEvent(QKeyEvent* Event) override;
};

using TMPOnRefreshDataStreamEvent =
    std::function<void(sites::IDataStreamViewer* Sender, const sites::TViewerObjectRef& ObjectRef,
                       const platform::Guid& Guid)>;

class TfrmShowDataStream : public QWidget, public sites::IDataStreamViewer {
  Q_OBJECT
 public:
  // Host: told when the window closes (null: nobody).
  explicit TfrmShowDataStream(sites::IDataStreamViewerHost* Host = nullptr);
  ~TfrmShowDataStream() override;

  // ---- sites::IDataStreamViewer
  std::string Caption() const override { return "Control Panel Data"; }
  void SetCaption(const std::string& Caption) override;
  void ReloadDataStream(const platform::Guid& Guid, panel::TRecordTypeGroupList& RTGList,
                        panel::TRecordTypeGroupList* DefaultRTGList) override;
  void Show() override;

  // The panel's product id (the captions follow it).
  uint32_t PanelId() const { return Setup().PanelId; }
  // Copies the image (and the default image) and rebuilds the tree.
  void LoadDataStream(const panel::TRecordTypeGroupList& RTGList);
  void LoadDataStream(const panel::TRecordTypeGroupList& RTGList, const panel::TRecordTypeGroupList& RTGDefaultList);
  // The site manager's reload hook: a load when Guid is the window's panel.
  void OnReloadDataStream(const platform::Guid& Guid, panel::TRecordTypeGroupList& RTGList);
  // The "Refresh" button's work.
  void RefreshClick();
  // Left click on a header (the sort), as the tree reports it.
  void HeaderClick(int Column);
  // The search box's Enter, and F3 in the list.
  void SearchFromBox(int Column, const std::string& Text, bool& CloseWnd);
  void SearchAgain();

  const panel::TRecordTypeGroupList& RTGList() const { return *FRTGList; }
  const panel::TRecordTypeGroupList& RTGDefaultList() const { return *FRTGDefaultList; }
  controls::TSortDirection SortDirection() const { return FSortDirection; }
  int SearchColumn() const { return FSearchColumn; }

  TMPOnRefreshDataStreamEvent OnRefreshDataStream;

  TDataStreamTree* vstData = nullptr;
  QToolBar* tbrMain = nullptr;
  QToolButton* btnRefresh = nullptr;
  QLabel* SPItemCount = nullptr;
  QLabel* SPByteCount = nullptr;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void Rebuild();
  bool Search(bool Repeat);
  void TellHostClosed();

  sites::IDataStreamViewerHost* FHost;
  std::unique_ptr<panel::TRecordTypeGroupList> FRTGList;
  std::unique_ptr<panel::TRecordTypeGroupList> FRTGDefaultList;
  std::unique_ptr<TDataStreamTexts> FTexts;
  controls::TSortDirection FSortDirection = controls::TSortDirection::sdAscending;
  int FSearchColumn = -1;
  std::string FSearchText;  // in upper case
  controls::TVirtualNode* FSearchFromNode = nullptr;
  controls::TVirtualNode* FSearchStartNode = nullptr;
};

}  // namespace forms::site_tools
