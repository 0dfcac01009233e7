// The data-stream viewer opened by the site manager for a WQ1550 panel with a site: the wait
// window, then the viewer with a row per record type, record and line; the refresh through
// the site manager keeping the focused line; the search of the first column with F3; the
// header's sort; the window leaving the site manager when it closes.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <cstdlib>

#include "controls/tree/column_search.h"
#include "forms/site_man_wait_form.h"
#include "forms/site_tools/tests/site_tools_support.h"
#include "panel/data_stream_manager.h"

namespace data_stream_form_test {

using namespace site_tools_test;
using forms::site_tools::TDataStreamRow;
using forms::site_tools::TfrmShowDataStream;
using forms::site_tools::TLineKind;
using controls::TVirtualNode;

class DataStreamViewer : public SiteTools {
 protected:
  // Opens the viewer of a new WQ1550 account and answers it (null: none shown).
  TfrmShowDataStream* Open(int32_t No = 7) {
    Account = AddWQ1550Account(No);
    if (SM().ShowDataStream(Account->PanelInfo()) != 0) return nullptr;
    const auto shown = Visible<TfrmShowDataStream>();
    return shown.size() == 1 ? shown.front() : nullptr;
  }
  panel::THalvion_Panel* Panel() const { return Account->PanelInfo()->LinkedPanel(); }
  static TVirtualNode* Find(TfrmShowDataStream& V, int32_t RecordType, int32_t RecordNo, int32_t GroupID,
                            TLineKind Kind) {
    for (TVirtualNode* n = V.vstData->GetFirst(); n; n = V.vstData->GetNext(n)) {
      const TDataStreamRow* r = V.vstData->Row(n);
      if (r->RecordType == RecordType && r->RecordNo == RecordNo && r->GroupID == GroupID && r->LineKind == Kind)
        return n;
    }
    return nullptr;
  }
  // The record numbers of record type 1's records in tree order.
  static std::vector<int32_t> ZoneRecords(TfrmShowDataStream& V) {
    std::vector<int32_t> numbers;
    for (TVirtualNode* n = V.vstData->GetFirst(); n; n = V.vstData->GetNext(n))
      if (const TDataStreamRow* r = V.vstData->Row(n); r->RecordType == 1 && r->IsRecordRow())
        numbers.push_back(r->RecordNo);
    return numbers;
  }
  void ClickHeader(TfrmShowDataStream& V, int Column) {
    QHeaderView* header = V.vstData->header();
    const QPoint at(header->sectionViewportPosition(Column) + 20, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
  }
  comm::TAccount* Account = nullptr;
};

TEST_F(DataStreamViewer, AWQ1550PanelShowsTheWaitWindowThenTheViewerWithEveryRow) {
  TfrmShowDataStream* v = Open();
  ASSERT_NE(v, nullptr);
  // The wait window came first, while no viewer showed, and went before the viewer showed.
  ASSERT_EQ(Waits.Titles.size(), 1u);
  EXPECT_EQ(Waits.Titles[0], "Please Wait...");
  EXPECT_EQ(Waits.Texts[0], "Loading Control Panel Data\rSerial #: 10A2B3C4\rVersion: 1.30.5");
  EXPECT_EQ(Waits.ViewersWhenShown[0], 0);
  EXPECT_TRUE(Waits.ShownAndVisible);
  EXPECT_EQ(Waits.Closed, 1);
  EXPECT_EQ(Waits.Loading.Window(), nullptr);

  EXPECT_EQ(v->windowTitle().toStdString(), "Control Panel Data- [Serial #: 10A2B3C4 Version: 1.30.  5]");
  EXPECT_EQ(v->Setup().PanelId, 45412u);
  EXPECT_EQ(v->Setup().ObjectRef.AccountNo, 7);
  const panel::TRecordTypeGroupList& image = Panel()->DSMan()->RTGList();
  EXPECT_EQ(v->vstData->NodeCount(), CountRows(image));
  EXPECT_EQ(v->SPItemCount->text().toStdString(), "Lines: " + std::to_string(CountRows(image)));
  EXPECT_EQ(v->SPByteCount->text().toStdString(), "Total Bytes: " + std::to_string(CountDeviceBytes(image)));
  // The program's wireless-module lists (groups above 65535) are listed, not counted.
  EXPECT_NE(Find(*v, 69632, 1, 69633, TLineKind::Device), nullptr);
  EXPECT_EQ(CountDeviceBytes(image), 5 * (6 + 16 + 1) + 4 + 4 + 3 + 3);

  // Rows sorted by record type, records by number, a group's lines file, temporary file,
  // device, default; texts from the records' names.
  TVirtualNode* first = v->vstData->GetFirst();
  EXPECT_EQ(v->vstData->Text(first, 0).toStdString(), "[00001] ZONE (5)");
  TVirtualNode* record1 = first->Children.at(0);
  EXPECT_EQ(v->vstData->Text(record1, 1).toStdString(), "00001");
  ASSERT_GE(record1->Children.size(), 4u);
  EXPECT_EQ(v->vstData->Text(record1->Children[0], 2).toStdString(), "[000:00] ZONE STRUCTURE");
  EXPECT_EQ(v->vstData->Text(record1->Children[0], 3).toStdString(), "File:    10 11 12 13 14 15   [......] (6)");
  EXPECT_EQ(v->vstData->Text(record1->Children[1], 3).toStdString().rfind("TmpFile: ", 0), 0u);
  EXPECT_EQ(v->vstData->Text(record1->Children[2], 3).toStdString(), "Device:  10 12 14 16 18 1A   [......] (6)");
  EXPECT_EQ(v->vstData->Text(record1->Children[3], 3).toStdString(), "Default: 00 01 02 03 04 05   [......] (6)");
  EXPECT_EQ(SM().OpenDataStreamViewerCount(), 1u);

  // Closed, it leaves the site manager: a reload reaches no closed window.
  v->close();
  QApplication::processEvents();
  EXPECT_EQ(SM().OpenDataStreamViewerCount(), 0u);
  SM().ReloadDataStream(Panel()->PanelGUID(), Panel()->DSMan()->RTGList());
}

TEST_F(DataStreamViewer, RefreshKeepsTheFocusedDeviceLineAndCallsTheHostWithTheWindowsReferences) {
  TfrmShowDataStream* v = Open();
  ASSERT_NE(v, nullptr);
  TVirtualNode* device = Find(*v, 1, 3, 7, TLineKind::Device);
  ASSERT_NE(device, nullptr);
  v->vstData->SetFocusedNode(device);
  const int64_t before = v->vstData->NodeCount();
  // The panel's image changes meanwhile: a new zone record with one group.
  SetGroup(Panel()->DSMan()->RTGList(), 1, 6, 0, 0x60, 6);

  QTest::mouseClick(v->btnRefresh, Qt::LeftButton);
  ASSERT_EQ(SM().Refreshes.size(), 1u);
  EXPECT_EQ(SM().Refreshes[0].ObjectRef.AccountNo, 7);
  EXPECT_EQ(SM().Refreshes[0].ObjectRef.AccountGuid, Account->AccountGuid);
  EXPECT_EQ(SM().Refreshes[0].Guid, Panel()->PanelGUID());
  EXPECT_EQ(v->vstData->NodeCount(), before + 1 + 4);
  const TDataStreamRow* focused = v->vstData->Row(v->vstData->FocusedNode());
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(focused->SameRow({nullptr, 1, 3, 7, TLineKind::Device}));
  EXPECT_TRUE(v->vstData->Selected(v->vstData->FocusedNode()));
  EXPECT_TRUE(v->vstData->isEnabled());
  EXPECT_TRUE(v->tbrMain->isEnabled());
  EXPECT_EQ(Waits.Titles.size(), 2u);  // the refresh's own wait window
  EXPECT_EQ(Waits.Closed, 2);

  // A refresh whose handler fails leaves list and tool bar enabled and the content as it was.
  const int64_t rows = v->vstData->NodeCount();
  v->OnRefreshDataStream = [](sites::IDataStreamViewer*, const sites::TViewerObjectRef&, const platform::Guid&) {
    throw std::runtime_error("refresh failed");
  };
  EXPECT_THROW(v->RefreshClick(), std::runtime_error);
  EXPECT_TRUE(v->vstData->isEnabled());
  EXPECT_TRUE(v->tbrMain->isEnabled());
  EXPECT_EQ(v->vstData->NodeCount(), rows);
}

TEST_F(DataStreamViewer, ZoneInTheFirstColumnFindsTheZoneRowsAndF3EndsSilentlyAfterTheLast) {
  TfrmShowDataStream* v = Open();
  ASSERT_NE(v, nullptr);
  v->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(v));
  controls::TColumnSearch* search = v->vstData->ColumnSearch();
  search->ShowSearchBox(0);
  ASSERT_NE(search->SearchBox(0), nullptr);
  QTest::keyClicks(search->SearchBox(0)->Edit(), QStringLiteral("zone"));
  QTest::keyClick(search->SearchBox(0)->Edit(), Qt::Key_Return);

  // Every row whose record type caption holds "ZONE" (record types 1 and 2), in tree order.
  std::vector<TVirtualNode*> expected;
  for (TVirtualNode* n = v->vstData->GetFirst(); n; n = v->vstData->GetNext(n))
    if (forms::site_tools::RecordTypeCaption(45412, v->vstData->Row(n)->RecordType).find("ZONE") != std::string::npos)
      expected.push_back(n);
  ASSERT_EQ(expected.size(), static_cast<size_t>(1 + 5 * (1 + 3 * 4) + 1 + 1 + 2 * 4));
  std::vector<TVirtualNode*> found{v->vstData->FocusedNode()};
  ASSERT_EQ(found[0], expected[0]);
  for (size_t guard = 0; guard < expected.size() + 2 && v->SearchColumn() >= 0; ++guard) {
    QTest::keyClick(v->vstData, Qt::Key_F3);
    if (v->SearchColumn() >= 0) found.push_back(v->vstData->FocusedNode());
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(v->SearchColumn(), -1);
  EXPECT_TRUE(Messages.empty());
  // F3 with the search forgotten does nothing.
  QTest::keyClick(v->vstData, Qt::Key_F3);
  EXPECT_EQ(v->vstData->FocusedNode(), expected.back());

  // A text found nowhere: "Text not found" from the search box, which stays open.
  QApplication::processEvents();
  search->ShowSearchBox(2);
  ASSERT_NE(search->SearchBox(2), nullptr);
  QTest::keyClicks(search->SearchBox(2)->Edit(), QStringLiteral("no such group"));
  QTest::keyClick(search->SearchBox(2)->Edit(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Messages, (std::vector<std::string>{"Information: Text not found"}));
  EXPECT_TRUE(search->SearchBoxShowing(2));
}

TEST_F(DataStreamViewer, RecordNumberClickedTwiceSortsDescendingThenAscendingAndTheDirectionCarriesOver) {
  TfrmShowDataStream* v = Open();
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
  EXPECT_EQ(ZoneRecords(*v), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  ClickHeader(*v, 1);
  EXPECT_EQ(ZoneRecords(*v), (std::vector<int32_t>{5, 4, 3, 2, 1}));
  ClickHeader(*v, 1);
  EXPECT_EQ(ZoneRecords(*v), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(v->SortDirection(), controls::TSortDirection::sdAscending);
  // "Group ID Name" next continues with the reversed direction: groups 7, 1, 0.
  ClickHeader(*v, 2);
  EXPECT_EQ(v->SortDirection(), controls::TSortDirection::sdDescending);
  TVirtualNode* record = Find(*v, 1, 2, 7, TLineKind::File)->Parent;
  std::vector<int32_t> groups;
  for (TVirtualNode* line : record->Children)
    if (v->vstData->Row(line)->LineKind == TLineKind::File) groups.push_back(v->vstData->Row(line)->GroupID);
  EXPECT_EQ(groups, (std::vector<int32_t>{7, 1, 0}));
  // "Data" is no sort column.
  ClickHeader(*v, 3);
  EXPECT_EQ(v->SortDirection(), controls::TSortDirection::sdDescending);
}

TEST_F(DataStreamViewer, AReloadOfAnotherPanelChangesNothing) {
  TfrmShowDataStream* v = Open();
  ASSERT_NE(v, nullptr);
  const int64_t rows = v->vstData->NodeCount();
  panel::TRecordTypeGroupList other;
  SetGroup(other, 1, 1, 0, 0, 6);
  SM().ReloadDataStream(platform::CreateGuid(), other);
  EXPECT_EQ(v->vstData->NodeCount(), rows);
  SM().ReloadDataStream(Panel()->PanelGUID(), other);
  EXPECT_EQ(v->vstData->NodeCount(), 1 + 1 + 4);
  // The window's copy is its own: the panel's image is as it was.
  EXPECT_EQ(CountRows(Panel()->DSMan()->RTGList()), rows);
}

// At the program's end every tool window goes while the site manager is still there.
TEST_F(DataStreamViewer, ClosingTheToolWindowsLeavesTheSiteManagerWithNone) {
  TfrmShowDataStream* v = Open();
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(SM().ShowPerformanceTestWindow(Account->PanelInfo()), 0);
  v->hide();  // hidden windows go too
  forms::site_tools::CloseSiteToolWindows();
  EXPECT_EQ(SM().OpenDataStreamViewerCount(), 0u);
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<TfrmShowDataStream*>(w) || w->objectName() == "frmPerformanceTest");
}

}  // namespace data_stream_form_test
