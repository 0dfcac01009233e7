// The EEPROM viewer offscreen: end to end with a WQ/RT panel read and written through the
// communication engine and the simulated Quillor panel; the owner's hooks (save default,
// reload, another object's reload); the CSV import with its bound; go-to texts; replace-all
// with an empty replacement through the dialog; printing to a PDF file; the settings file
// read back by a new viewer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPrinter>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "controls/hex/hex_editor.h"
#include "forms/site_tools/eeprom_viewer_dialogs.h"
#include "forms/site_tools/eeprom_viewer_form.h"
#include "forms/site_tools/eeprom_viewer_print.h"
#include "forms/site_tools/tests/site_tools_support.h"
#include "panel/eeprom_map.h"
#include "tools/peers/quillor_panel_sim.h"

namespace eeprom_viewer_form_test {

using namespace site_tools_test;
using forms::site_tools::TfrmShowEeproms;

// Copying the image into a string lets it be compared directly with the text of a hex view.
std::string Bytes(const panel::TDSMemoryStream& S) {
  const std::vector<uint8_t> b = S.Bytes();
  return std::string(b.begin(), b.end());
}

// The copy keeps the compared value independent of the editor, whose data may change afterwards.
std::string Text(std::string_view V) { return std::string(V); }

// A folder of its own for each test, removed afterwards.
class TTempFolder {
 public:
  // The process id separates test programs running at the same time, and the counter separates the
  // folders made within one process.
  TTempFolder() {
    static int n = 0;
    FPath = std::filesystem::temp_directory_path() /
            ("eeprom_viewer_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
    std::filesystem::create_directories(FPath);
  }
  ~TTempFolder() { std::filesystem::remove_all(FPath); }
  std::string Path() const { return FPath.string(); }
  // Binary mode keeps line ends exactly as given. The stream is a temporary, so the file is
  // flushed and closed before its path is returned.
  std::string Write(const std::string& Name, const std::string& Content) const {
    const std::string file = (FPath / Name).string();
    std::ofstream(file, std::ios::binary) << Content;
    return file;
  }

 private:
  std::filesystem::path FPath;
};

class EepromViewer : public SiteTools {
 protected:
  // A viewer with an account reference, its hooks recording, on images File and Device.
  TfrmShowEeproms* MakeViewer(const std::string& File, const std::string& Device) {
    // The viewer has no parent. Tests close it at their end, and closing schedules its deletion,
    // which the last test checks.
    auto* v = new TfrmShowEeproms(nullptr, Folder.Path());
    sites::TToolWindowSetup setup;
    setup.GuidRef = Guid;
    setup.ObjectRef = {7, platform::CreateGuid()};
    v->SetSetup(setup);
    foundation::TMemoryStream file(File), device(Device);
    // The images are loaded under the same guid that the setup carries, because a reload for
    // another guid leaves the views as they are.
    v->ReloadEeproms(Guid, file, device);
    v->OnSaveEepromsDefaultToFile = [this](TfrmShowEeproms*, const sites::TViewerObjectRef&, const platform::Guid& G,
                                           foundation::TStream& FileMS, foundation::TStream& DeviceMS) {
      DefaultGuid = G;
      // Both streams are rewound first, since ReadRest starts at the current position and would
      // otherwise miss what lies before it.
      FileMS.SetPosition(0);
      DeviceMS.SetPosition(0);
      DefaultFile = FileMS.ReadRest();
      DefaultDevice = DeviceMS.ReadRest();
    };
    v->OnRefreshEeproms = [this](TfrmShowEeproms*, const sites::TViewerObjectRef&, const platform::Guid&,
                                 foundation::TStream& FileMS, foundation::TStream& DeviceMS) {
      // The Fresh strings are read when the hook runs, not when the viewer is made, so a test can
      // change them just before ReloadFiles.
      FileMS.WriteBuffer(FreshFile.data(), static_cast<int64_t>(FreshFile.size()));
      DeviceMS.WriteBuffer(FreshDevice.data(), static_cast<int64_t>(FreshDevice.size()));
    };
    v->show();
    return v;
  }
  // Runs Act while Answer handles the modal dialog it opens.
  template <class TDialog>
  void WithDialog(const std::function<void(TDialog&)>& Answer, const std::function<void()>& Act) {
    bool answered = false;
    // Act blocks while its modal dialog is open. The zero timer therefore fires inside the
    // dialog's own event loop, where the dialog is already the active modal widget. The failed
    // ASSERT leaves only this lambda, so answered stays false and the check after Act reports it
    // as well.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      answered = true;
      Answer(*dialog);
    });
    Act();
    EXPECT_TRUE(answered);
  }

  TTempFolder Folder;
  // SetSetup and ReloadEeproms both use this guid, and the save hook is expected to hand it back.
  platform::Guid Guid = platform::CreateGuid();
  platform::Guid DefaultGuid;
  std::string DefaultFile, DefaultDevice;
  // The lengths and bytes differ from the images the hook test starts with, so a reload cannot be
  // mistaken for no change.
  std::string FreshFile = std::string(32, '\x11'), FreshDevice = std::string(32, '\x22');
};

// ---- End to end --------------------------------------------------------------------------

// A WQ/RT panel connected through the engine to the simulated panel, its programming read;
// the viewer opens on its images, a byte typed into the file view and Ctrl+S reach the
// panel's file image, the differences window lists that address once on each side, and the
// panel's write puts the byte into the simulated panel's EEPROM.
TEST_F(EepromViewer, ATypedByteReachesThePanelAndTheSimulatedEeprom) {
  peers::QuillorPanelSimOptions options = peers::WQRTPanelOptions();
  options.panel.ipModule = true;
  peers::QuillorPanelSim sim(options);
  uint16_t port = 0;
  std::string error;
  ASSERT_TRUE(sim.Panel().ListenTcp(&port, "127.0.0.1", &error)) << error;
  std::vector<uint8_t> image(8191);
  // Setting the lowest bit makes each byte odd and so never zero. Byte 700 is 4903, cut to 0x27,
  // which a buffer still filled with zeros cannot match by chance.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((i * 7 + 3) | 1);
  sim.ChangeImage(0, image);

  auto account = std::make_unique<comm::TAccount>();
  account->ItemNo = 41;
  account->Name = "account 41";
  account->AccountGuid = platform::CreateGuid();
  account->GroupGUID = Group->GUID;
  // The panel id and the PC password of the simulated panel have to be the two account passwords,
  // or the login below has nothing to match.
  account->Password1 = options.panelId;
  account->Password2 = options.pcPassword;
  comm::TPanelInfo* info = account->PanelInfo();
  info->ItemNo = 1041;
  info->Guid = platform::CreateGuid();
  info->ProductID = 42014;
  info->SerialNo = "A5240001";
  info->Version = 2;
  info->Revision = 0x30;
  info->SelectedConnectionType = comm::TConnectionType::ctIPSocket;
  info->ConnectSocketParams().Address = "127.0.0.1";
  // ListenTcp stored its port in this variable, so the simulation has to listen before the
  // connection settings are filled in.
  info->ConnectSocketParams().Port = port;
  info->ConnectSocketParams().UDP = false;
  info->ReadMinimunPanelProgramming = true;
  // The raw pointer is taken before the account moves into the group, which owns it from then on.
  comm::TAccount* a = account.get();
  Group->Accounts().Add(std::move(account));
  // The account was added straight to the group's list, so the index is rebuilt before the account
  // is opened and connected.
  SM().ReindexAccounts();
  panel::THalvion_Panel* panel = SM().OpenAccountPanel(a);
  ASSERT_NE(panel, nullptr);
  uint32_t job = 0;
  ASSERT_GE(SM().NXConnect(info, job, a->Password1, a->Password2, true, comm::TSMConnectionSequence::csConnectAndLogin),
            0);
  // The wait also ends when the connect job is gone, so a failed connection does not use up the
  // whole time limit. The ASSERT that follows then tells a login from a failure.
  ASSERT_TRUE(RunUntil([&] { return a->Status == 2 || info->ConnectJobID == 0; }, 60000));
  ASSERT_EQ(a->Status, 2);
  // The flag was on only while connecting; it is cleared before all data is read.
  info->ReadMinimunPanelProgramming = false;

  panel::TEEpromManager& images = *panel->EEpromManager();
  // Taken from the simulation after ChangeImage, so later checks compare with what the panel
  // really holds and not with the vector built above.
  const std::vector<uint8_t> panelImage = sim.Image();
  ASSERT_GE(SM().NXPanelReadAllData(info, job, nullptr, true, false, false), 0);
  ASSERT_TRUE(RunUntil(
      [&] {
        const std::vector<uint8_t> device = images.EEpromDevice().Bytes();
        // The size is tested first, so neither index can run past a half-filled image. Offsets 700
        // and 2999 together show that the read got well beyond its first blocks.
        return device.size() > 3000 && device[700] == panelImage[700] && device[2999] == panelImage[2999];
      },
      60000));
  // The file image is waited for separately, because the test types into it and a late update
  // would overwrite the typed byte.
  ASSERT_TRUE(RunUntil([&] { return images.EEpromFile().Bytes().size() > 700 && images.EEpromFile().Bytes()[700] == panelImage[700]; }, 30000));
  // The condition is never true, so this simply runs events for the given time and lets remaining
  // work of the read finish before the viewer opens.
  RunUntil([] { return false; }, 300);

  ASSERT_EQ(SM().ShowDataStream(info), 0);
  auto viewers = Visible<TfrmShowEeproms>();
  ASSERT_EQ(viewers.size(), 1u);
  TfrmShowEeproms& v = *viewers.front();
  // The revision 0x30 appears as hexadecimal digits, so version 2 and revision 0x30 read as 2.30.
  EXPECT_EQ(v.windowTitle().toStdString(), "Eeprom Viewer- [Serial #: " + info->SerialNo + " Version: 2.30.  0]");
  EXPECT_EQ(Text(v.FileHexEditor->Data()), Bytes(images.EEpromFile()));
  EXPECT_EQ(Text(v.DeviceHexEditor->Data()), Bytes(images.EEpromDevice()));

  // The typed value must differ from the byte already there, or neither the edit nor the later
  // write could be noticed.
  const uint8_t typed = panelImage[700] == 0x42 ? 0x43 : 0x42;
  v.activateWindow();
  // Key events and the shortcut below need an active window and a focused view, so the test waits
  // for activation before it types.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
  v.FileHexEditor->setFocus();
  v.FileHexEditor->SetCursorPos(700);
  // Two hex digits make one byte, so both keys change the byte at offset 700.
  QTest::keyClicks(v.FileHexEditor, typed == 0x42 ? QStringLiteral("42") : QStringLiteral("43"));
  EXPECT_EQ(static_cast<uint8_t>(v.FileHexEditor->Data()[700]), typed);
  EXPECT_TRUE(v.FileHexEditor->Modified());
  // The shortcut goes to the window and not to the editor. Saving clears the Modified mark and
  // puts the byte into the panel's file image; the simulated EEPROM changes only after the write
  // further down.
  QTest::keyClick(v.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(v.FileHexEditor->Modified());
  ASSERT_GT(images.EEpromFile().Size(), 700);
  EXPECT_EQ(images.EEpromFile().Bytes()[700], typed);

  v.ShowChanges();
  forms::site_tools::TfrmChanges* changes = v.ChangesWindow();
  ASSERT_NE(changes, nullptr);
  // Each comparison adds 0 or 1, so the result is the number of rows with that address. Exactly
  // one is expected, which rules out both a missing and a doubled row.
  auto rowsOf = [](QTreeWidget* List, const QString& Address) {
    int n = 0;
    for (int i = 0; i < List->topLevelItemCount(); ++i) n += List->topLevelItem(i)->text(0) == Address;
    return n;
  };
  EXPECT_EQ(rowsOf(changes->FileChangesList, QStringLiteral("0700")), 1);
  EXPECT_EQ(rowsOf(changes->DeviceChangesList, QStringLiteral("0700")), 1);
  // Both lists hold a row for the same differences, so their lengths agree whatever else differs
  // between the images.
  EXPECT_EQ(changes->FileChangesList->topLevelItemCount(), changes->DeviceChangesList->topLevelItemCount());

  ASSERT_GE(SM().NXPanelWriteAllData(info, job, true, nullptr, true, true, false, false, false), 0);
  // The write runs in the background, so the simulation is polled until the byte arrives. The
  // neighbouring byte is then checked to be untouched.
  ASSERT_TRUE(RunUntil([&] { return sim.Image()[700] == typed; }, 60000));
  EXPECT_EQ(sim.Image()[701], panelImage[701]);
}

// ---- The owner's hooks -----------------------------------------------------------------

TEST_F(EepromViewer, SaveDefaultHandsZerosOfTheDeviceLengthAndReloadsTakeOnlyTheirOwnObject) {
  // The images have different lengths, 16 and 24, so the test can tell which of them sets the
  // length of the saved file image.
  TfrmShowEeproms* v = MakeViewer(std::string(16, '\x01'), std::string(24, '\x05'));
  v->DeviceHexEditor->SetByte(3, 0x77);
  v->SaveDefaultToFile();
  EXPECT_EQ(DefaultGuid, Guid);
  // The file stream holds 24 zeros: its length comes from the device view and its content does not
  // come from the file view, which held 16 bytes of 1.
  EXPECT_EQ(DefaultFile, std::string(24, '\0'));
  std::string device(24, '\x05');
  device[3] = '\x77';
  EXPECT_EQ(DefaultDevice, device);
  // Saving the default also clears the device view's Modified mark, which SetByte had set.
  EXPECT_FALSE(v->DeviceHexEditor->Modified());

  // ReloadFiles gets its images through OnRefreshEeproms, so both views now show the Fresh
  // strings.
  v->ReloadFiles();
  EXPECT_EQ(Text(v->FileHexEditor->Data()), FreshFile);
  EXPECT_EQ(Text(v->DeviceHexEditor->Data()), FreshDevice);

  foundation::TMemoryStream other(std::string(8, '\x33')), otherDevice(std::string(8, '\x44'));
  // A new guid stands for another object. The viewer must ignore these 8-byte images and keep the
  // ones it has.
  v->ReloadEeproms(platform::CreateGuid(), other, otherDevice);
  EXPECT_EQ(Text(v->FileHexEditor->Data()), FreshFile);
  EXPECT_EQ(Text(v->DeviceHexEditor->Data()), FreshDevice);
  // "No Editing" is the file view's alone.
  v->acViewReadOnlyView->trigger();
  EXPECT_TRUE(v->FileHexEditor->ReadOnlyView());
  EXPECT_FALSE(v->DeviceHexEditor->ReadOnlyView());
  v->close();
}

// ---- CSV, go to, replace ---------------------------------------------------------------

TEST_F(EepromViewer, CsvFilesBuildTheDefaultImageAndALineBeyondTheLargestImageChangesNothing) {
  TfrmShowEeproms* v = MakeViewer(std::string(8, '\0'), std::string(8, '\x09'));
  // The heading line is skipped. The count 10 is read as hexadecimal, so the first line fills 16
  // bytes with 0xFF and the second starts right behind them at 0x10. It names no value, so its 4
  // bytes become blanks, and the image is 20 bytes long.
  v->ImportCsvFile(QString::fromStdString(Folder.Write("good.csv", "Address,Count,Value\n0x00,10,0xFF\n0x10,4\n")));
  std::string expected(16, '\xFF');
  expected += std::string(4, ' ');
  EXPECT_EQ(Text(v->DeviceHexEditor->Data()), expected);
  EXPECT_TRUE(v->DeviceHexEditor->Modified());
  EXPECT_TRUE(Messages.empty());

  v->ImportCsvFile(QString::fromStdString(Folder.Write("far.csv", "0x00,2,0x1\n0xFFFFFFFF,10\n")));
  EXPECT_EQ(Text(v->DeviceHexEditor->Data()), expected);
  ASSERT_EQ(Messages.size(), 1u);
  // The message must name the line by number and quote its text, so that the user can find it in
  // the file.
  EXPECT_NE(Messages[0].find("CSV line 2 \"0xFFFFFFFF,10\""), std::string::npos) << Messages[0];
  v->close();
}

TEST_F(EepromViewer, GotoTextsMoveTheActiveViewsCursor) {
  TfrmShowEeproms* v = MakeViewer(std::string(1000, '\0'), std::string(1000, '\0'));
  controls::THexEditor* file = v->ActiveView();
  ASSERT_EQ(file, v->FileHexEditor);
  v->GotoText(QStringLiteral("!0x10"));
  // An exclamation mark counts back from the last byte, 999 - 16 = 983.
  EXPECT_EQ(file->GetCursorPos(), 999 - 16);
  file->SetCursorPos(900);
  v->GotoText(QStringLiteral("+0x100"));
  // A plus sign moves on from the cursor. 900 + 256 = 1156 lies beyond the image, so the cursor
  // stops at the last byte, 999.
  EXPECT_EQ(file->GetCursorPos(), 999);
  v->GotoText(QStringLiteral("12G"));
  // A text that is not a number leaves the cursor where it was and gives one message. Without 0x
  // the digits are decimal, and the message writes that radix in hexadecimal, as Ah.
  EXPECT_EQ(file->GetCursorPos(), 999);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Error: Invalid character G, cannot convert using radix Ah");
  v->close();
}

TEST_F(EepromViewer, ReplaceAllWithAnEmptyReplacementDeletesEveryMatchAndCountsThem) {
  std::string image = "ab--ab--ab--xyz-";
  TfrmShowEeproms* v = MakeViewer(image, image);
  // Deleting matches shortens the image, so the view must first be allowed to change its size.
  v->FileHexEditor->SetNoSizeChange(false);
  WithDialog<forms::site_tools::TdlgReplace>(
      [](forms::site_tools::TdlgReplace& D) {
        D.edFind->setText(QStringLiteral("ab"));
        // "ab" is also valid hex data for the single byte 0xAB. Checking the box fixes the search
        // as text, so the two letters are looked for.
        D.cbFindText->setCheckState(Qt::Checked);
        EXPECT_TRUE(D.btnReplaceAll->isEnabled());
        D.btnReplaceAll->click();
      },
      [&] { v->Replace(); });
  // Three matches of two bytes are gone, so 16 bytes become 10. The replacement field was never
  // filled in, and an empty one still leaves the button enabled.
  EXPECT_EQ(Text(v->FileHexEditor->Data()), "------xyz-");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], "Information: 3 replacemets.");
  EXPECT_EQ(v->StatusPanels[7]->text(), QStringLiteral("-"));
  // Cancelled: nothing changes.
  WithDialog<forms::site_tools::TdlgReplace>([](forms::site_tools::TdlgReplace& D) { D.btnCancel->click(); },
                                             [&] { v->Replace(); });
  EXPECT_EQ(Text(v->FileHexEditor->Data()), "------xyz-");
  v->close();
}

TEST_F(EepromViewer, TheFindDialogDecidesAnUndecidedKindByTheHexDataTest) {
  struct Case {
    const char* text;
    bool isText;
  };
  // Pairs of hex digits are taken as data, while the G in "41 4G" makes that entry text. Blanks
  // alone hold no hex digits and count as text too.
  for (const Case& c : {Case{"41 4A", false}, Case{"41 4G", true}, Case{"   ", true}}) {
    forms::site_tools::TdlgFind dialog(nullptr);
    forms::site_tools::TFindRec rec;
    // A fresh record leaves the kind undecided. Store settles it from the entered text, so each
    // case needs its own dialog and record.
    dialog.Load(rec);
    dialog.edFind->setText(QString::fromLatin1(c.text));
    dialog.Store(rec);
    EXPECT_EQ(rec.BoolFindText, c.isText) << c.text;
  }
  forms::site_tools::TdlgReplace replace(nullptr);
  replace.edReplace->setText(QStringLiteral("x"));
  // A replacement without anything to find is not enough to enable either button.
  EXPECT_FALSE(replace.btnReplace->isEnabled());
  EXPECT_FALSE(replace.btnReplaceAll->isEnabled());
}

// ---- Layout, new image, options ------------------------------------------------------------

TEST_F(EepromViewer, BytesPerRowZeroIsAutomaticOnBothViewsAndANewImageFillsBoth) {
  TfrmShowEeproms* v = MakeViewer(std::string(64, '\0'), std::string(64, '\0'));
  using forms::site_tools::TdlgInputNumber;
  // The same number dialog serves for the row width and for the new image; the hex field for the
  // fill byte is shown only for the latter.
  WithDialog<TdlgInputNumber>(
      [](TdlgInputNumber& D) {
        EXPECT_EQ(D.windowTitle(), QStringLiteral("Change Bytes per row (0=AUTO)"));
        EXPECT_FALSE(D.edtHex->isVisibleTo(&D));
        D.seEdit->setValue(0);
        D.btnOK->click();
      },
      [&] { v->ChangeBytesPerRow(); });
  // The one entry applies to both views, so their rows stay comparable side by side.
  EXPECT_TRUE(v->FileHexEditor->AutoBytesPerRow());
  EXPECT_TRUE(v->DeviceHexEditor->AutoBytesPerRow());

  // Accepted unchanged the new image is 65536 bytes of 0; 16 bytes of $FF when asked.
  WithDialog<TdlgInputNumber>(
      [](TdlgInputNumber& D) {
        EXPECT_EQ(D.windowTitle(), QStringLiteral("Eeprom size in bytes"));
        // The values are checked before OK is pressed, so the result below comes from the dialog's
        // own defaults.
        EXPECT_EQ(D.seEdit->value(), 65536);
        EXPECT_EQ(D.edtHex->value(), 0);
        EXPECT_TRUE(D.edtHex->isVisibleTo(&D));
        D.btnOK->click();
      },
      [&] { v->FileNew(); });
  EXPECT_EQ(Text(v->FileHexEditor->Data()), std::string(65536, '\0'));
  WithDialog<TdlgInputNumber>(
      [](TdlgInputNumber& D) {
        // The second round changes both fields. It also shows that a new image replaces the 65536
        // bytes already there instead of extending them.
        D.seEdit->setValue(16);
        D.edtHex->setValue(0xFF);
        D.btnOK->click();
      },
      [&] { v->FileNew(); });
  EXPECT_EQ(Text(v->FileHexEditor->Data()), std::string(16, '\xFF'));
  EXPECT_EQ(Text(v->DeviceHexEditor->Data()), std::string(16, '\xFF'));
  v->close();
}

TEST_F(EepromViewer, TheOptionsRowsReachThePreviewAndTheSettingsLeaveItsReadOnlyStateBehind) {
  forms::site_tools::TdlgOptions options(nullptr);
  // This view stands in for the viewer: it supplies the settings the dialog loads and takes back
  // the ones it returns.
  controls::THexEditor viewerView;
  options.Load(viewerView.SettingsText());
  EXPECT_TRUE(options.Hexer->ReadOnlyView());
  options.ValueListEditor1->item(11, 1)->setText(QStringLiteral("1024"));
  // An edited row reaches the preview at once, without OK being pressed.
  EXPECT_EQ(options.Hexer->MaxUndo(), 1024);
  options.ValueListEditor1->item(10, 1)->setText(QString());
  // An empty cell is accepted and means no mask character, stored as '\0'.
  EXPECT_EQ(options.Hexer->MaskChar(), '\0');
  options.cbColors->setCurrentIndex(7);  // "Active Field Background"
  // This colour entry has only a background, so the foreground choice is disabled.
  EXPECT_FALSE(options.cbFore->isEnabled());
  EXPECT_TRUE(options.cbBack->isEnabled());
  const QString settings = options.Settings();
  // The preview is read-only inside the dialog. If that state were part of the settings, applying
  // them would lock the real view, which the last check rules out.
  EXPECT_FALSE(settings.contains(QStringLiteral("ReadOnlyView"), Qt::CaseInsensitive));
  EXPECT_FALSE(settings.contains(QStringLiteral("InsertMode"), Qt::CaseInsensitive));
  viewerView.SetSettingsText(settings);
  EXPECT_EQ(viewerView.MaxUndo(), 1024);
  EXPECT_FALSE(viewerView.ReadOnlyView());
}

TEST_F(EepromViewer, AOnePagePrintHasNoPageControlsAndTheDifferencesOfEqualImagesAreEmpty) {
  TfrmShowEeproms* v = MakeViewer(std::string(64, '\x10'), std::string(64, '\x10'));
  forms::site_tools::TfmPrinting printing(v, *v->FileHexEditor, v->acFilePrintSetup);
  // 64 bytes fit on one page, so there is nothing to turn to and the page control is disabled.
  // Nothing is selected in the view, so printing a selection is not offered.
  EXPECT_EQ(printing.PageCount(), 1);
  EXPECT_FALSE(printing.udPage->isEnabled());
  EXPECT_EQ(printing.lblPageCount->text(), QStringLiteral("of 1"));
  EXPECT_FALSE(printing.rbSelection->isEnabled());

  v->ShowChanges();
  forms::site_tools::TfrmChanges* changes = v->ChangesWindow();
  ASSERT_NE(changes, nullptr);
  EXPECT_EQ(changes->FileChangesList->topLevelItemCount(), 0);
  v->FileHexEditor->SetByte(5, 0x99);
  // The second call refreshes the window that is already open, so the pointer taken above stays in
  // use.
  v->ShowChanges();
  ASSERT_EQ(changes->FileChangesList->topLevelItemCount(), 1);
  ASSERT_EQ(changes->DeviceChangesList->topLevelItemCount(), 1);
  EXPECT_EQ(changes->FileChangesList->topLevelItem(0)->text(0), QStringLiteral("05"));
  // The file byte was 0x10 before it became 0x99, and column 2 still shows the 10. The device byte
  // was not edited, so its column 2 is blank.
  EXPECT_EQ(changes->FileChangesList->topLevelItem(0)->text(2), QStringLiteral("10"));
  EXPECT_EQ(changes->DeviceChangesList->topLevelItem(0)->text(2), QString());
  // A reload rebuilds it: each difference once per list.
  FreshFile = FreshDevice;
  // Both fresh images are 32 bytes of 0x22 except for this byte, so address 7 is the only
  // difference. The old row for address 5 must disappear.
  FreshFile[7] = '\x01';
  // ShowChanges is not called again here; the reload itself has to bring the open window up to
  // date.
  v->ReloadFiles();
  ASSERT_EQ(changes->FileChangesList->topLevelItemCount(), 1);
  EXPECT_EQ(changes->DeviceChangesList->topLevelItemCount(), 1);
  EXPECT_EQ(changes->FileChangesList->topLevelItem(0)->text(0), QStringLiteral("07"));
  v->close();
}

// ---- Printing and the settings file ------------------------------------------------------

TEST_F(EepromViewer, PrintingTwoPagesToAPdfFileGivesTwoPages) {
  TfrmShowEeproms* v = MakeViewer(std::string(8192, 'A'), std::string(8192, 'B'));
  // The printer is held by reference and outlives this test, so its output file name is cleared
  // again after printing. Otherwise it would still point into a folder that is removed.
  QPrinter& printer = forms::site_tools::ViewerPrinter();
  const std::string pdf = Folder.Path() + "/pages.pdf";
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  // Only pages 1 and 2 are asked for, and 8192 bytes are enough to fill both.
  ASSERT_TRUE(forms::site_tools::PrintPages(v, *v->FileHexEditor, 1, 2));
  printer.setOutputFileName(QString());
  std::ifstream in(pdf, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int pages = 0;
  // A PDF marks each page with "/Type /Page", but the page tree node "/Type /Pages" begins with
  // the same text. Comparing 12 characters, the length of the longer mark, leaves the tree nodes
  // out of the count.
  for (size_t at = content.find("/Type /Page"); at != std::string::npos; at = content.find("/Type /Page", at + 1))
    pages += content.compare(at, 12, "/Type /Pages") != 0;
  EXPECT_EQ(pages, 2);
  v->close();
}

TEST_F(EepromViewer, TheSettingsWrittenAtCloseAreReadBackByANewViewer) {
  TfrmShowEeproms* v = MakeViewer(std::string(256, '\0'), std::string(256, '\0'));
  v->setGeometry(70, 80, 1000, 500);
  // The size is read back because the window may not take exactly the size requested. The new
  // viewer is compared with what the old one really had.
  const QSize size = v->geometry().size();
  // One call on the viewer sets the offset format of both views, whereas the bytes per row are set
  // on each view.
  v->SetOffsetFormat(QString::fromLatin1(controls::kOffsetFormatHex), 16);
  v->FileHexEditor->SetBytesPerRow(8);
  v->DeviceHexEditor->SetBytesPerRow(8);
  // The path is fetched before closing, because the viewer is deleted soon afterwards.
  const std::string settings = v->SettingsFile();
  v->close();
  // The deferred deletion is carried out here, so the first viewer is gone before the second one
  // reads the file.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(std::filesystem::exists(settings));
  // The same folder leads to the same settings file. MakeViewer is not used, so the values checked
  // come from the constructor alone.
  auto* again = new TfrmShowEeproms(nullptr, Folder.Path());
  EXPECT_EQ(again->FileHexEditor->BytesPerRow(), 8);
  EXPECT_EQ(again->DeviceHexEditor->BytesPerRow(), 8);
  EXPECT_EQ(again->DeviceHexEditor->OffsetFormat(), QString::fromLatin1(controls::kOffsetFormatHex));
  EXPECT_EQ(again->geometry().size(), size);
  // This viewer was never shown or closed, so nothing else deletes it.
  delete again;
}

// Shown modally, the viewer belongs to its owner (a dialog window: no taskbar button of its
// own), is not kept above other windows, blocks the other windows, and the call returns
// when it closes.
TEST_F(EepromViewer, ShownModallyItBelongsToItsOwnerAndReturnsWhenClosed) {
  QWidget owner;
  owner.show();
  TfrmShowEeproms* v = MakeViewer(std::string(64, '\0'), std::string(64, '\0'));
  // The flag is set on purpose, so that the check inside the timer proves ShowModal takes it off.
  v->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The guarded pointer turns null when the viewer is deleted, which a plain pointer could not
  // show.
  QPointer<TfrmShowEeproms> viewer(v);
  bool seen = false;
  // The timer fires inside the modal loop of ShowModal, the only place where the modal state can
  // be seen. Its close call ends that loop; without it ShowModal would not return.
  QTimer::singleShot(0, [&] {
    seen = true;
    EXPECT_EQ(QApplication::activeModalWidget(), v);
    EXPECT_EQ(v->parentWidget(), &owner);
    EXPECT_EQ(v->windowType(), Qt::Dialog);
    EXPECT_FALSE(v->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(v->isVisible());
    v->close();
  });
  v->ShowModal(&owner);
  EXPECT_TRUE(seen);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // Closing only schedules the deletion. No event loop is running here, so the event is delivered
  // by hand before the pointer is checked, and the viewer is gone before owner is destroyed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(viewer.isNull());
}

}  // namespace eeprom_viewer_form_test
