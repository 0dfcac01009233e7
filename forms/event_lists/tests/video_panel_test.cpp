// The video-verification panel's snapshots: which files GetJPEGImageList decodes (and the
// allocation limit for pictures from devices), the one loader per panel with its
// generations, and the snapshots shown in turn.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <filesystem>
#include <memory>
#include <string>

#include "common/video_client/item_files.h"
#include "forms/event_lists/jpeg_image_list.h"
#include "forms/event_lists/video_panel.h"
#include "forms/logic/tests/login_fixture.h"
#include "receiver/records/receiver_event_objects.h"

namespace video_panel_test {

using receiver::THVXReceiverEvent;

class Snapshots : public login_fixture::LoginDatabase {
 protected:
  void SetUp() override {
    LoginDatabase::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("hrvs_snapshots_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    LoginDatabase::TearDown();
  }
  std::string Picture(const std::string& Name, int Width, int Height, QColor Colour) {
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Colour);
    const std::string path = (dir_ / Name).string();
    EXPECT_TRUE(image.save(QString::fromStdString(path), Name.ends_with(".png") ? "PNG" : "JPG"));
    return path;
  }
  static void AddFile(THVXReceiverEvent& Event, const std::string& Path, const char* Type) {
    receiver::THVXOQ50P_ItemFile* file = Event.HVXOQ50P().ItemFileList().Add();
    file->FileName = Path;
    file->FileType = Type;
  }
  std::unique_ptr<THVXReceiverEvent> VideoEvent(int Pictures, int Size) {
    auto e = std::make_unique<THVXReceiverEvent>();
    e->EventType = receiver::etAccountEvent;
    e->IsOQ50PEvent = true;
    e->EventId = ++nextId_;
    for (int i = 0; i < Pictures; ++i)
      AddFile(*e, Picture("e" + std::to_string(nextId_) + "_" + std::to_string(i) + ".jpg", Size, Size, Qt::blue), "JPG");
    return e;
  }
  static bool WaitFor(const std::function<bool()>& Done) {
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
  }

  std::filesystem::path dir_;
  int nextId_ = 0;
};

TEST_F(Snapshots, OnlyExistingJPGFilesWithinTheAllocationLimitAreDecoded) {
  THVXReceiverEvent e;
  AddFile(e, Picture("a.jpg", 64, 48, Qt::red), "JPG");
  AddFile(e, Picture("b.jpg", 32, 32, Qt::green), " JPG ");
  AddFile(e, (dir_ / "missing.jpg").string(), "JPG");
  AddFile(e, Picture("c.jpg", 16, 16, Qt::blue), "360pMP4");
  // A device's picture whose header announces 4200 x 4200 pixels (about 70 MB decoded): a
  // tiny file that would take far more memory than a thumbnail may.
  AddFile(e, Picture("huge.png", 4200, 4200, Qt::black), "JPG");
  std::vector<QImage> list(3);  // emptied first
  forms::GetJPEGImageList(e.HVXOQ50P().ItemFileList(), list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].size(), QSize(64, 48));
  EXPECT_EQ(list[1].size(), QSize(32, 32));
}

TEST_F(Snapshots, ANewerSelectionSupersedesTheRunningLoadAndTheLoaderEndsWithThePanel) {
  auto a = VideoEvent(30, 400);
  auto b = VideoEvent(1, 40);
  {
    forms::TVideoVerificationPanel panel(*dm_, nullptr);
    panel.ShowEvent(a.get());
    EXPECT_FALSE(panel.isHidden());
    // Another selection while a's pictures are decoded: a's load must not fill the list.
    panel.ShowEvent(nullptr);
    ASSERT_TRUE(WaitFor([&] { return panel.Loader().FinishedGeneration() >= 1; }));
    ASSERT_TRUE(WaitFor([&] { return panel.Loader().FinishedGeneration() == 1; }));
    EXPECT_EQ(panel.ThumbnailCount(), 0u);
    // b's snapshots come, then show in turn.
    panel.ShowEvent(b.get());
    ASSERT_TRUE(WaitFor([&] { return panel.LoadedGeneration() == panel.Loader().Generation(); }));
    EXPECT_EQ(panel.ThumbnailCount(), 1u);
    panel.TimerThumbnailTick();
    EXPECT_FALSE(panel.imgVideoPreview->pixmap().isNull());
    EXPECT_FALSE(panel.pnlLoading->isVisibleTo(&panel));
    // A download in progress shows its percent; completed hides the bar.
    b->DownloadStatus = receiver::dst_downloadinprogress;
    b->DownloadProgress = 40;
    panel.EventStatusChanged(b.get());
    EXPECT_EQ(panel.progressVideoFiles->value(), 40);
    EXPECT_TRUE(panel.progressVideoFiles->isVisibleTo(&panel));
    b->DownloadStatus = receiver::dst_downloadcompleted;
    panel.EventStatusChanged(b.get());
    EXPECT_FALSE(panel.progressVideoFiles->isVisibleTo(&panel));
    // The window goes while a load runs: its loader is joined, nothing fills a freed list.
    panel.ShowEvent(a.get());
  }
}

}  // namespace video_panel_test
