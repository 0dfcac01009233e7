// The printer modules and the listen-in module: the factory's choice of class, the
// event-group lists a printer takes from the selected panel, the images that
// tests/data/build_extra_module_fixtures.py wrote from the layouts read into settings and
// written back, the label texts, and the copies between modules.
#include "foundation/errors.h"
#include "panel/module_factory.h"
#include "panel/modules/extra/listen_in.h"
#include "panel/modules/extra/printer_modules.h"
#include "panel/modules/module_site_services.h"
#include "panel/panel_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace panel::printer_listen_in_test {

using Bytes = std::vector<uint8_t>;

Bytes Fixture(const std::string& Name) {
  const char* dir = std::getenv("HRVS_TEST_DATA");
  std::ifstream in(std::string(dir ? dir : ".") + "/extra_modules/" + Name, std::ios::binary);
  EXPECT_TRUE(in.good()) << Name;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TModulePtr Make(const char* Serial, uint8_t Version, uint8_t Revision) {
  return CreateModule(Serial, nullptr, nullptr, Version, Revision, 173, nullptr, 0, 0);
}

// A module of class T made by the factory for a mapping panel, Image as its file image.
template <class T>
std::unique_ptr<T> WithImage(const char* Serial, uint8_t Revision, const Bytes& Image) {
  TModulePtr module = Make(Serial, 1, Revision);
  auto* typed = dynamic_cast<T*>(module.get());
  EXPECT_NE(typed, nullptr) << Serial;
  if (!typed) return nullptr;
  module.release();
  EXPECT_EQ(typed->EepromManager().EEpromSize(), static_cast<int32_t>(Image.size()));
  typed->EepromManager().EEpromFile().SetBytes(Image);
  return std::unique_ptr<T>(typed);
}

std::unique_ptr<TOBL4PQN4_V1_00> PrinterV100(const Bytes& Image) {
  return WithImage<TOBL4PQN4_V1_00>("0082", 0, Image);
}
std::unique_ptr<TOBL4PQN4_V1_10> PrinterV110(const Bytes& Image) {
  return WithImage<TOBL4PQN4_V1_10>("0082", 16, Image);
}
std::unique_ptr<TKRNLQN3> ListenInV100(const Bytes& Image) { return WithImage<TKRNLQN3>("0015", 0, Image); }
std::unique_ptr<TKRNLQN3_V1_10> ListenInV110(const Bytes& Image) {
  return WithImage<TKRNLQN3_V1_10>("0015", 16, Image);
}

Bytes FileImage(const TPanelModule& Module) { return Module.EepromManager().EEpromFile().Bytes(); }

// Offset -> the bits that differ between two images.
std::map<int, uint8_t> ChangedBits(const Bytes& Before, const Bytes& After) {
  std::map<int, uint8_t> bits;
  EXPECT_EQ(Before.size(), After.size());
  for (size_t i = 0; i < Before.size() && i < After.size(); ++i)
    if (Before[i] != After[i]) bits[static_cast<int>(i)] = static_cast<uint8_t>(Before[i] ^ After[i]);
  return bits;
}

// A label field as the layout stores a Latin text: its bytes, then blanks.
void PutLabel(Bytes& Image, int Offset, int Width, const std::string& Text) {
  for (int i = 0; i < Width; ++i)
    Image[static_cast<size_t>(Offset + i)] = i < static_cast<int>(Text.size()) ? static_cast<uint8_t>(Text[i]) : 32;
}

std::string Padded(const std::string& Text, size_t Width) { return Text + std::string(Width - Text.size(), ' '); }

struct EventValues {
  uint8_t Group;
  int32_t Feature;
  uint16_t Start, End;
  bool Disabled;
};

void ExpectEvent(const TKRN_PGMEvent& Event, const EventValues& v) {
  EXPECT_EQ(Event.EventVal(), v.Group);
  EXPECT_EQ(Event.EventFeatureVal(), v.Feature);
  EXPECT_EQ(Event.EventRangeStart(), v.Start);
  EXPECT_EQ(Event.EventRangeEnd(), v.End);
  EXPECT_EQ(Event.Disabled(), v.Disabled);
}

// ---- Factory -----------------------------------------------------------------------------------

TEST(PrinterAndListenInFactory, FirmwareGivesTheClass) {
  struct Case {
    const char* Serial;
    uint8_t Version, Revision;
    const char* ClassName;
    const char16_t* ModuleName;
    int32_t Size;
    int PGMs;
    int Intervals;
  };
  const Case cases[] = {
      {"0015", 1, 9, "TKRNLQN3", u"KRN-LQN3", 256, 0, 1},
      {"0015", 1, 10, "TKRNLQN3_V1_10", u"KRN-LQN3", 256, 0, 1},
      {"0015", 0, 5, "TKRNLQN3_V1_10", u"KRN-LQN3", 256, 0, 1},
      {"0015", 2, 0, "TKRNLQN3_V1_10", u"KRN-LQN3", 256, 0, 1},
      {"0082", 1, 9, "TOBL4PQN4_V1_00", u"OBL4-PQN4", 32768, 1, 6},
      {"0082", 1, 10, "TOBL4PQN4_V1_10", u"OBL4-PQN4", 32768, 0, 6},
      {"0082", 1, 16, "TOBL4PQN4_V1_10", u"OBL4-PQN4", 32768, 0, 6},
      {"0082", 2, 0, "TOBL4PQN4_V1_10", u"OBL4-PQN4", 32768, 0, 6},
      {"0082", 0, 0, "TOBL4PQN4_V1_10", u"OBL4-PQN4", 32768, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Serial) + " " + std::to_string(c.Version) + "." + std::to_string(c.Revision));
    TModulePtr module = Make(c.Serial, c.Version, c.Revision);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->ClassName(), c.ClassName);
    EXPECT_EQ(module->ModuleName(), c.ModuleName);
    EXPECT_EQ(module->EepromManager().EEpromSize(), c.Size);
    EXPECT_EQ(module->PGMList().Count(), c.PGMs);
    EXPECT_EQ(module->AddressList().Count(), c.Intervals);
    EXPECT_EQ(module->ModuleInputs().Count(), 0);
  }
  auto pqn4 = Make("0082", 1, 0);
  EXPECT_EQ(pqn4->ModuleInputCount(), 16u);
  const auto& printer = dynamic_cast<const TOBL4PQN4&>(*pqn4);
  EXPECT_EQ(printer.NbrZones(), 192);
  EXPECT_EQ(printer.ZoneMessages().Count(), 192);
  EXPECT_EQ(printer.VirtualPGMList().Count(), 30);
  EXPECT_EQ(printer.CBUSList().Count(), 30);
  EXPECT_EQ(printer.VirtualInputList().GetItem(15)->ClassName(), "TVirtualInputs_V1_00");
  const TAddressInterval* last = pqn4->AddressList().GetItem(5);
  EXPECT_EQ(last->StartAddress, 29385);
  EXPECT_EQ(last->EndAddress, 30920);
  EXPECT_EQ(Make("0015", 1, 10)->DefaultFileName(), u"KRN_LQN3_v110.dft");

  auto pqn2 = TOBLPQN::CreatePrinterModule(129, 1, 0);
  ASSERT_NE(pqn2, nullptr);
  EXPECT_EQ(pqn2->ClassName(), "TOBL4PQN2");
  EXPECT_EQ(dynamic_cast<TOBLPQN&>(*pqn2).NbrZones(), 96);
  EXPECT_EQ(TOBLPQN::CreatePrinterModule(131, 1, 0), nullptr);

  auto listenIn = Make("0015", 1, 10);
  const auto& substations = dynamic_cast<TKRNLQN3&>(*listenIn).SubstationList();
  ASSERT_EQ(substations.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(substations.GetItem(i)->ClassName(), "TLQN3_Substation_v1_10");
    EXPECT_EQ(substations.GetItem(i)->ID(), static_cast<uint32_t>(i + 1));
  }
}

// ---- Event-group lists by selected panel -------------------------------------------------------

// Panel classes named as the Ventrima family names them: an OLA889 firmware class under
// TVentrimaPanel_OLA889, and the OLA HD under that firmware class.
class TNamedPanel : public THalvion_Panel {
 public:
  explicit TNamedPanel(const netmsg::TClassInfo& Info) : FInfo(Info) {}
  const netmsg::TClassInfo& ClassInfo() const override { return FInfo; }

 private:
  const netmsg::TClassInfo& FInfo;
};

const netmsg::TClassInfo kOLA889("TVentrimaPanel_OLA889", &THalvion_Panel::StaticClassInfo(), nullptr, {});
const netmsg::TClassInfo kOLA889Firmware("TVentrimaPanel_OLA889_V460", &kOLA889, nullptr, {});
const netmsg::TClassInfo kOLAVHD("TVentrimaPanel_OLA_VHD", &kOLA889Firmware, nullptr, {});

class TSelectedPanelServices : public IModuleSiteServices {
 public:
  THalvion_Panel* Panel = nullptr;
  int Asked = 0;
  THalvion_Panel* SelectedPanel() override {
    ++Asked;
    return Panel;
  }
  int32_t SelectedPanelItemNo() override { return 0; }
  foundation::HRESULT NXModuleReadDataEx(int32_t, const std::string&, uint32_t&, bool) override { return -1; }
  foundation::HRESULT NXModuleWriteDataEx(int32_t, const std::string&, uint32_t&) override { return -1; }
  foundation::HRESULT NXPanelReadDataGroup(void*, uint32_t&, uint32_t) override { return -1; }
  foundation::HRESULT NXPanelReadDataGroup(void*, uint32_t&, uint32_t, uint32_t) override { return -1; }
  foundation::HRESULT NXPanelWriteDataGroup(void*, uint32_t&, uint32_t) override { return -1; }
  foundation::HRESULT NXPanelWriteDataGroup(void*, uint32_t&, uint32_t, uint32_t) override { return -1; }
  foundation::HRESULT ReadLocatingServiceHost(std::string&) override { return -1; }
  void ClearOnLocateIPModule() override {}
};

TEST(PrinterEventLists, FollowThePanelSelectedWhenThePrinterIsMade) {
  auto vhd = CreatePanelObject<TNamedPanel>(kOLAVHD);
  auto ola889 = CreatePanelObject<TNamedPanel>(kOLA889Firmware);
  struct Case {
    THalvion_Panel* Selected;
    const char* ListClass;
  };
  const Case cases[] = {
      {vhd.get(), "TVentrimaPanel_OLAQD_EventList"},
      {ola889.get(), "TVentrimaPanel_OLA889_48_EventList"},
      {nullptr, nullptr},
  };
  TSelectedPanelServices services;
  SetModuleSiteServices(&services);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ListClass ? c.ListClass : "no panel");
    services.Panel = c.Selected;
    services.Asked = 0;
    TModulePtr module = Make("0082", 1, 16);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(services.Asked, 1);
    const auto& printer = dynamic_cast<const TOBLPQN&>(*module);
    EXPECT_EQ(printer.ManualPrinting_EventList().ClassName(),
              c.ListClass ? c.ListClass : "TOBLPQN_ManualPrinting_EventList");
    EXPECT_EQ(printer.EVentList().ClassName(), c.ListClass ? c.ListClass : "TOBLPQN_EventList");
    EXPECT_EQ(printer.ManualPrinting_EventList().Count(), 0);
  }
  SetModuleSiteServices(nullptr);
}

// ---- Printer images ----------------------------------------------------------------------------

// What both printer goldens hold in their common part.
void ExpectCommonPrinterSettings(const TOBL4PQN4& m) {
  const bool partitions[8] = {true, false, true, false, false, true, false, true};
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(m.GetPartition(n), partitions[n - 1]) << n;
  for (int n = 1; n <= 192; ++n) EXPECT_EQ(m.GetZoneStatusPrn(n), n == 1 || n == 8 || n == 9 || n == 96) << n;
  EXPECT_TRUE(m.PrintMiscEvents());
  EXPECT_FALSE(m.PrintArmingDisArmEv());
  EXPECT_TRUE(m.PrintAlarmRestEv());
  EXPECT_FALSE(m.PrintTamperRestEv());
  EXPECT_TRUE(m.PrintTroubleRestEv());
  EXPECT_FALSE(m.PrintSpecialEv());
  EXPECT_TRUE(m.PrintAccessEv());
  EXPECT_TRUE(m.ParallelPort());
  EXPECT_TRUE(m.OfflineStatusIgnored());
  EXPECT_FALSE(m.PaperEmptyIgnored());
  EXPECT_TRUE(m.PrinterFaultIgnored());
  EXPECT_FALSE(m.PrinterBusyIgnored());
  EXPECT_TRUE(m.SerialPort());
  EXPECT_EQ(m.BaudRate(), TBaudRateSetting::brs19200);
  EXPECT_TRUE(m.HomeAutomationEnable());
  EXPECT_EQ(m.HomeAutomationProtocol(), THomeAutomationProtocol::hapClipsalProtocol);

  const EventValues triggers[8] = {{10, 1, 2, 3, false}, {0, 0, 0, 0, true}, {200, 255, 1, 96, false},
                                   {0, 0, 0, 0, true},   {0, 0, 0, 0, true}, {0, 0, 0, 0, true},
                                   {0, 0, 0, 0, true},   {7, 0, 0, 0, false}};
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    ExpectEvent(m.ManualPrinting().Trigger(k), triggers[k]);
  }

  const std::map<std::pair<const TModuleMessageList*, int>, std::string> labels = {
      {{&m.ZoneMessages(), 0}, Padded("Front door", 16)},  {{&m.ZoneMessages(), 95}, Padded("Garage", 16)},
      {{&m.ZoneMessages(), 96}, Padded("Shed", 16)},       {{&m.ZoneMessages(), 191}, Padded("Attic", 16)},
      {{&m.UserMessages(), 0}, Padded("Installer", 16)},   {{&m.UserMessages(), 998}, Padded("Last user", 16)},
      {{&m.UserMessages(), 1}, Padded("", 16)},            {{&m.AreaMessages(), 8}, Padded("Warehouse B", 14)},
      {{&m.DoorMessages(), 31}, Padded("Back gate", 16)},  {{&m.PhoneMessages(), 3}, Padded("Office", 16)},
      {{&m.RemoteMessages(), 7}, Padded("Fob 8", 16)},     {{&m.KswMessages(), 31}, Padded("Keyswitch", 16)},
      {{&m.KeyMessages(), 7}, Padded("Key eight", 16)},    {{&m.ExtraMessages(), 212}, "Twenty-four chars exact!"},
  };
  for (const auto& [where, text] : labels) {
    SCOPED_TRACE(text);
    ASSERT_NE(where.first->GetItem(where.second), nullptr);
    EXPECT_EQ(where.first->GetItem(where.second)->Text(), text);
  }

  const auto* vpgm1 = dynamic_cast<const TVirtual_PGM*>(m.VirtualPGMList().GetItem(0));
  const auto* vpgm30 = dynamic_cast<const TVirtual_PGM*>(m.VirtualPGMList().GetItem(29));
  ASSERT_TRUE(vpgm1 && vpgm30);
  EXPECT_EQ(vpgm1->DeactivationOn(), TDeactivation::daTimer);
  EXPECT_EQ(vpgm1->PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_FALSE(vpgm1->Resend());
  EXPECT_EQ(vpgm1->PGM_Timer(), 15);
  ExpectEvent(vpgm1->PGM_EventActivation(), {3, 4, 5, 6, false});
  ExpectEvent(vpgm1->PGM_EventDeActivation(), {0, 0, 0, 0, true});
  EXPECT_EQ(vpgm30->DeactivationOn(), TDeactivation::daEvent);
  EXPECT_EQ(vpgm30->PGMBaseTime(), TBaseTime::tbtSecond);
  EXPECT_TRUE(vpgm30->Resend());
  ExpectEvent(vpgm30->PGM_EventActivation(), {0, 0, 0, 0, true});
  ExpectEvent(vpgm30->PGM_EventDeActivation(), {8, 9, 10, 11, false});

  const TCBUS_Entry* entry = m.CBUSList().GetItem(0);
  EXPECT_EQ(entry->AppSelection(), TAppSelection::asApp2);
  EXPECT_EQ(entry->OnCommand(), TCBUS_EntryCommandStatus::ofcOn);
  EXPECT_EQ(entry->OffRampPeriod(), TRampPeriod::rp02min);
  EXPECT_EQ(entry->OnRampFinalLevel(), 200);
  const TVirtualInputs* input = m.VirtualInputList().GetItem(0);
  EXPECT_TRUE(input->InputEnabled());
  EXPECT_EQ(input->BaseTime(), TBaseTime::tbtMinute);
  EXPECT_EQ(input->OpenCommand(), TVirtualInputsCommandStatus::csRamp);
  EXPECT_EQ(input->RampThreshold(), 99);
}

TEST(OBL4PQN4_V1_00, FillsTheGoldenAndWritesBackOnlyTheChangedBits) {
  const Bytes golden = Fixture("obl4pqn4_v100.bin");
  auto m = PrinterV100(golden);
  ASSERT_TRUE(m);
  m->FillModule();
  ExpectCommonPrinterSettings(*m);
  EXPECT_TRUE(m->TamperEnable());
  EXPECT_EQ(m->CBUSApp1(), 0x38);
  EXPECT_EQ(m->CBUSApp2(), 0x30);
  const auto* pgm = dynamic_cast<const TTimed_PGM*>(m->PGMList().GetItem(0));
  ASSERT_NE(pgm, nullptr);
  EXPECT_TRUE(pgm->PGM_Timed());
  EXPECT_FALSE(pgm->PGM_Normally_closed());
  EXPECT_EQ(pgm->PGMBaseTime(), TBaseTime::tbtMinute);
  EXPECT_EQ(pgm->PGM_Timer(), 30);
  ExpectEvent(pgm->PGM_EventActivation(), {5, 2, 5, 9, false});
  ExpectEvent(pgm->PGM_EventDeActivation(), {0, 0, 0, 0, true});

  m->SetPartition(2, true);
  m->SetZoneStatusPrn(3, true);
  m->SetBaudRate(TBaudRateSetting::brs57600);
  m->ManualPrinting().ManualPrint_ArmDisarm().SetEventVal(33);
  m->ManualPrinting().ManualPrint_ArmDisarm().SetDisabled(false);
  m->ManualPrinting().ManualPrint_AllEvents().SetDisabled(true);
  dynamic_cast<TTimed_PGM*>(m->PGMList().GetItem(0))->SetPGM_Normally_closed(true);
  m->SetTamperEnable(false);
  m->SetCBUSApp2(0x31);
  dynamic_cast<TVirtual_PGM*>(m->VirtualPGMList().GetItem(0))->SetResend(true);
  m->UserMessages().GetItem(4)->SetText("Guard");
  m->UpdateModule();

  Bytes expected = golden;
  expected[16] |= 0x02;                    // partition 2
  expected[17] |= 0x04;                    // zone 3
  expected[31] = (expected[31] & ~0x06) | 0x06;  // 57600 baud
  expected[46] = 33;                       // ArmDisarm group
  expected[70] = 0;                        // AllEvents disabled: four zero bytes
  expected[32] |= 0x02;                    // output normally closed
  expected[32] &= ~0x10;                   // tamper off
  expected[24871] = 0x31;                  // application 2
  expected[24570] |= 0x08;                 // virtual output 1 resends
  PutLabel(expected, 1742 + 16 * 4, 16, "Guard");
  EXPECT_EQ(ChangedBits(golden, FileImage(*m)), ChangedBits(golden, expected));

  auto again = PrinterV100(FileImage(*m));
  again->FillModule();
  EXPECT_TRUE(again->GetPartition(2));
  EXPECT_TRUE(again->GetZoneStatusPrn(3));
  EXPECT_EQ(again->BaudRate(), TBaudRateSetting::brs57600);
  ExpectEvent(again->ManualPrinting().ManualPrint_ArmDisarm(), {33, 0, 0, 0, false});
  ExpectEvent(again->ManualPrinting().ManualPrint_AllEvents(), {0, 0, 0, 0, true});
  EXPECT_TRUE(dynamic_cast<TTimed_PGM*>(again->PGMList().GetItem(0))->PGM_Normally_closed());
  EXPECT_FALSE(again->TamperEnable());
  EXPECT_EQ(again->CBUSApp2(), 0x31);
  EXPECT_TRUE(dynamic_cast<TVirtual_PGM*>(again->VirtualPGMList().GetItem(0))->Resend());
  EXPECT_EQ(again->UserMessages().GetItem(4)->Text(), Padded("Guard", 16));
}

TEST(OBL4PQN4_V1_10, FillsTheGoldenAndWritesBackOnlyTheChangedBits) {
  const Bytes golden = Fixture("obl4pqn4_v110.bin");
  auto m = PrinterV110(golden);
  ASSERT_TRUE(m);
  m->FillModule();
  ExpectCommonPrinterSettings(*m);
  EXPECT_EQ(m->PGMList().Count(), 0);
  EXPECT_EQ(m->CBusLighting(), 0x38);
  EXPECT_EQ(m->CBusAirCond(), 0xAC);
  EXPECT_EQ(m->CBusSecurityApp(), 0xD0);
  EXPECT_EQ(m->PartitionAffected(), 3);
  EXPECT_TRUE(m->ReportOptions1().GlobalSecurity());
  EXPECT_TRUE(m->ReportOptions1().FutureUse7());
  EXPECT_TRUE(m->ReportOptions2().UserCodeEntered());
  EXPECT_FALSE(m->ReportOptions2().LowBattery());
  EXPECT_TRUE(m->CBUS_EntryMessages().CBusTamper());

  m->SetPartitionAffected(4);
  m->ReportOptions2().SetLowBattery(true);
  m->SetHomeAutomationProtocol(THomeAutomationProtocol::hapAsciiProtocol);
  m->CBUSList().GetItem(0)->SetOffRampPeriod(TRampPeriod::rp05min);
  m->VirtualInputList().GetItem(0)->SetInputClose(TInputClose::icNA);
  dynamic_cast<TVirtual_PGM*>(m->VirtualPGMList().GetItem(29))->SetDeactivationOn(TDeactivation::daEventOrTimer);
  m->ZoneMessages().GetItem(96)->SetText("Porch");
  m->SetZoneStatusPrn(100, true);  // kept in the object only
  m->UpdateModule();

  Bytes expected = golden;
  expected[25129] = 4;
  expected[25131] |= 0x01;
  expected[31] &= ~0x30;
  expected[24886] = 11;
  expected[25180] |= 0x0C;
  expected[24860] |= 0x02;
  PutLabel(expected, 29385, 16, "Porch");
  EXPECT_EQ(ChangedBits(golden, FileImage(*m)), ChangedBits(golden, expected));

  auto again = PrinterV110(FileImage(*m));
  again->FillModule();
  EXPECT_EQ(again->PartitionAffected(), 4);
  EXPECT_TRUE(again->ReportOptions2().LowBattery());
  EXPECT_EQ(again->HomeAutomationProtocol(), THomeAutomationProtocol::hapAsciiProtocol);
  EXPECT_EQ(again->CBUSList().GetItem(0)->OffRampPeriod(), TRampPeriod::rp05min);
  EXPECT_EQ(again->VirtualInputList().GetItem(0)->InputClose(), TInputClose::icNA);
  EXPECT_EQ(dynamic_cast<TVirtual_PGM*>(again->VirtualPGMList().GetItem(29))->DeactivationOn(),
            TDeactivation::daEventOrTimer);
  EXPECT_EQ(again->ZoneMessages().GetItem(96)->Text(), Padded("Porch", 16));
  EXPECT_FALSE(again->GetZoneStatusPrn(100));
}

TEST(OBL4PQN4_V1_10, ZoneFlagsAbove96StayOutOfTheOptionBytes) {
  const Bytes golden = Fixture("obl4pqn4_v110.bin");
  auto a = PrinterV110(golden);
  auto b = PrinterV110(golden);
  a->FillModule();
  b->FillModule();
  for (int n = 97; n <= 192; ++n) a->SetZoneStatusPrn(n, true);
  a->UpdateModule();
  b->UpdateModule();
  EXPECT_EQ(FileImage(*a), FileImage(*b));
  EXPECT_EQ(FileImage(*a), golden);
}

TEST(OBL4PQN4_V1_10, WithoutInternalMappingFillOnlyAsksTheOwnerOnce) {
  auto m = PrinterV110(Fixture("obl4pqn4_v110.bin"));
  m->UseInternalMapping = false;
  int fills = 0;
  m->OnFillModule = [&fills](TPanelModule*) { ++fills; };
  m->FillModule();
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(m->PartitionAffected(), 0);
  EXPECT_FALSE(m->SerialPort());
}

// ---- Labels ------------------------------------------------------------------------------------

TEST(PrinterLabels, AreWrittenAsLcdBytesPaddedWithBlanksAndCutToTheirField) {
  auto m = PrinterV110(Fixture("obl4pqn4_v110.bin"));
  m->UserMessages().GetItem(0)->SetText("Jane Smith");
  m->ExtraMessages().GetItem(0)->SetText("Thirty characters of extra txt");
  m->UpdateModule();
  const Bytes image = FileImage(*m);
  EXPECT_EQ(Bytes(image.begin() + 1742, image.begin() + 1758),
            Bytes({'J', 'a', 'n', 'e', ' ', 'S', 'm', 'i', 't', 'h', 32, 32, 32, 32, 32, 32}));
  const std::string cut = "Thirty characters of ext";
  EXPECT_EQ(Bytes(image.begin() + 19222, image.begin() + 19246), Bytes(cut.begin(), cut.end()));
  EXPECT_EQ(image[19246], ' ');  // extra text 2 untouched
}

TEST(PrinterLabels, RightToLeftCharsetReadsHebrewRunsReorderedAndTrimmed) {
  auto m = PrinterV110(Fixture("obl4pqn4_v110.bin"));
  m->SetChanged(false);
  m->SetPRTCharSet(177);
  EXPECT_FALSE(m->Changed());
  // Without the installation's character tables the default map stays: the Hebrew letters
  // are the bytes 224 to 250 of code page 1255.
  m->CodePage = 1255;
  m->FillModule();
  EXPECT_EQ(m->ZoneMessages().GetItem(1)->Text(), "\u05D0\u05D1\u05D2");
  EXPECT_EQ(m->ZoneMessages().GetItem(0)->Text(), "Front door");

  // Written back, the label is in display order once: the bytes it was read from.
  m->UpdateModule();
  const Bytes golden = Fixture("obl4pqn4_v110.bin");
  const Bytes image = FileImage(*m);
  EXPECT_EQ(Bytes(image.begin() + 222, image.begin() + 238), Bytes(golden.begin() + 222, golden.begin() + 238));
}

// ---- Copies between printers -------------------------------------------------------------------

TEST(PrinterAssign, CopiesTheZoneFlagsBothPrintersHoldAndLeavesEventListAndCharset) {
  auto pqn2 = CreatePanelModule<TOBL4PQN2>();
  pqn2->SetZoneStatusPrn(5, true);
  pqn2->SetBaudRate(TBaudRateSetting::brs9600);
  pqn2->AreaMessages().GetItem(0)->SetText("Lobby");
  pqn2->SetTamperEnable(true);
  auto pqn4 = PrinterV110(Fixture("obl4pqn4_v110.bin"));
  pqn4->SetZoneStatusPrn(150, true);
  pqn4->SetPRTCharSet(177);
  pqn4->Assign(*pqn2);
  EXPECT_TRUE(pqn4->GetZoneStatusPrn(5));
  EXPECT_TRUE(pqn4->GetZoneStatusPrn(150));
  EXPECT_EQ(pqn4->NbrZones(), 192);
  EXPECT_EQ(pqn4->BaudRate(), TBaudRateSetting::brs9600);
  EXPECT_EQ(pqn4->AreaMessages().GetItem(0)->Text(), "Lobby");
  EXPECT_EQ(pqn4->PRTCharSet(), 177);

  pqn4->SetZoneStatusPrn(96, true);
  auto back = CreatePanelModule<TOBL4PQN2>();
  back->Assign(*pqn4);
  EXPECT_EQ(back->NbrZones(), 96);
  EXPECT_TRUE(back->GetZoneStatusPrn(96));
  EXPECT_FALSE(back->TamperEnable());
}

// ---- Listen-in images --------------------------------------------------------------------------

struct SubstationValues {
  const char* Assignment;  // partitions 1 to 8, '1' assigned
  const char* PlayStatus;
  const char* CanPage;     // substations 1 to 4
  TPanicBtnOptions Panic;
};

void ExpectSubstation(const TLQN3_Substation& s, const SubstationValues& v) {
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(s.GetPartition_Assignment(p), v.Assignment[p - 1] == '1') << "assignment " << p;
    EXPECT_EQ(s.GetPlayStatus_Partition(p), v.PlayStatus[p - 1] == '1') << "play " << p;
  }
  for (uint32_t k = 1; k <= 4; ++k) EXPECT_EQ(s.GetCanPage(k), v.CanPage[k - 1] == '1') << "page " << k;
  EXPECT_EQ(s.PanicBtnOptions(), v.Panic);
}

void ExpectCommonListenInSettings(const TKRNLQN3& m) {
  const SubstationValues substations[4] = {
      {"11110000", "10000000", "0100", TPanicBtnOptions::spoFire},
      {"00000000", "00000001", "1011", TPanicBtnOptions::spoMedical},
      {"10000001", "00000000", "0000", TPanicBtnOptions::spoPolice},
      {"11111111", "00111100", "1110", TPanicBtnOptions::spoDisabled},
  };
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE(s + 1);
    ExpectSubstation(*m.SubstationList().GetItem(s), substations[s]);
  }
  const std::pair<const TLQN3_OptionByte*, uint8_t> records[] = {
      {&m.GeneralOptions1(), 0xA5},        {&m.GeneralOptions2(), 0xFF},      {&m.ConnectionOptions1(), 0x05},
      {&m.ConnectionOptions2(), 0xE1},     {&m.SubstationPanicAudible(), 0x09}, {&m.AudioMessageOptions1(), 0x30},
      {&m.AudioMessageOptions2(), 0x81}};
  for (const auto& [record, byte] : records)
    for (int n = 0; n < 8; ++n) EXPECT_EQ(record->Flag(n), ((byte >> n) & 1) != 0) << record->ClassName() << " " << n;
  EXPECT_TRUE(m.ConnectionOptions1().DuressLIMode());
  EXPECT_TRUE(m.AudioMessageOptions1().Goodbye());
  for (int t = 0; t < 13; ++t) EXPECT_EQ(m.Timers().Timer(t), 10 * (t + 1)) << t;
  EXPECT_EQ(m.Timers().TmrCallBackAccessCode(), 105093u);
}

TEST(KRNLQN3, FillsTheGoldenAndNeverTouchesTheFirmware110Bytes) {
  const Bytes golden = Fixture("lqn3_v100.bin");
  auto m = ListenInV100(golden);
  ASSERT_TRUE(m);
  m->FillModule();
  ExpectCommonListenInSettings(*m);
  // Byte 34 = 0101 1001.
  EXPECT_TRUE(m->SystemAudioLabel());
  EXPECT_FALSE(m->PersonalizedAudioLabelsFutureUse1());
  EXPECT_FALSE(m->PersonalizedAudioLabelsFutureUse2());
  EXPECT_TRUE(m->PersonalizedAudioLabelsFutureUse3());
  EXPECT_TRUE(m->PersonalizedAudioLabelsFutureUse4());
  EXPECT_FALSE(m->PersonalizedAudioLabelsFutureUse5());
  EXPECT_TRUE(m->PersonalizedAudioLabelsFutureUse6());
  for (uint32_t p = 1; p <= 8; ++p) EXPECT_FALSE(m->GetPartitionAudioLabels(p));

  m->SetPartitionAudioLabels(2, true);
  m->SetSystemAudioLabel(false);
  m->UpdateModule();
  // Substation 2 never read its own page flag, so the object's (false) is written.
  EXPECT_EQ(ChangedBits(golden, FileImage(*m)), (std::map<int, uint8_t>{{25, 0x02}, {34, 0x01}}));
}

TEST(KRNLQN3_V1_10, FillsTheGoldenAndWritesBackOnlyTheChangedBits) {
  const Bytes golden = Fixture("lqn3_v110.bin");
  auto m = ListenInV110(golden);
  ASSERT_TRUE(m);
  m->FillModule();
  ExpectCommonListenInSettings(*m);
  EXPECT_TRUE(m->SystemAudioLabel());
  EXPECT_TRUE(m->AlarmPersonnalAudioLabel());
  EXPECT_TRUE(m->FireAlarmPersonnalAudioLabel());
  EXPECT_TRUE(m->PersonalizedAudioLabelsFutureUse5());
  EXPECT_FALSE(m->PersonalizedAudioLabelsFutureUse6());
  for (uint32_t p = 1; p <= 8; ++p) {
    EXPECT_EQ(m->GetPartitionAudioLabels(p), p == 1 || p == 5) << p;
    EXPECT_EQ(m->GetPartitionUserLabels(p), p == 8) << p;
  }
  struct ScheduleValues {
    int Substation;
    char Which;
    int StartHour, StartMinute, EndHour, EndMinute;
    uint8_t Days;
  };
  const ScheduleValues schedules[] = {
      {1, 'A', 8, 30, 22, 15, 0x3E}, {1, 'B', 12, 0, 13, 0, 0x81},
      {2, 'A', 23, 59, 23, 59, 0x7F},  // stored 25:61, taken as 23:59
      {2, 'B', 0, 0, 0, 0, 0x00},
  };
  for (const ScheduleValues& v : schedules) {
    SCOPED_TRACE(std::to_string(v.Substation) + v.Which);
    const auto* s = dynamic_cast<const TLQN3_Substation_v1_10*>(m->SubstationList().GetItem(v.Substation - 1));
    ASSERT_NE(s, nullptr);
    const TIntervalSchedule& schedule = v.Which == 'A' ? s->MuteScheduleA() : s->MuteScheduleB();
    EXPECT_EQ(GetHourOfTime(schedule.Schedule_StartTime()), v.StartHour);
    EXPECT_EQ(GetMinuteOfTime(schedule.Schedule_StartTime()), v.StartMinute);
    EXPECT_EQ(GetHourOfTime(schedule.Schedule_EndTime()), v.EndHour);
    EXPECT_EQ(GetMinuteOfTime(schedule.Schedule_EndTime()), v.EndMinute);
    EXPECT_EQ(BitSetToByte(schedule.DaysSchedules()), v.Days);
  }

  m->GeneralOptions2().SetBackGroundMusic(false);
  m->Timers().SetTmrSection029(99);
  m->Timers().SetTmrCallBackAccessCode(700);
  m->SubstationList().GetItem(2)->SetPanicBtnOptions(TPanicBtnOptions::spoFire);
  dynamic_cast<TLQN3_Substation_v1_10*>(m->SubstationList().GetItem(0))
      ->MuteScheduleB()
      .SetDaysSchedules(ByteToBitSet(0x02));
  m->SetAlarmPersonnalAudioLabel(false);
  m->SetPartitionUserLabels(1, true);
  m->UpdateModule();

  Bytes expected = golden;
  expected[25] &= ~0x02;                      // substation 2's own page flag, never read
  expected[74] = 23;                          // the corrected start time is written now
  expected[75] = 59;
  expected[21] = 0xEF;
  expected[44] = 99;
  expected[52] = 0xAA;                        // 000700: digit 0 as A
  expected[53] = 0xA7;
  expected[54] = 0xAA;
  expected[28] = (expected[28] & ~0x30) | 0x30;
  expected[73] = 0x02;
  expected[34] &= ~0x02;
  expected[33] |= 0x01;
  EXPECT_EQ(ChangedBits(golden, FileImage(*m)), ChangedBits(golden, expected));

  auto again = ListenInV110(FileImage(*m));
  again->FillModule();
  EXPECT_FALSE(again->GeneralOptions2().BackGroundMusic());
  EXPECT_EQ(again->Timers().TmrSection029(), 99);
  EXPECT_EQ(again->Timers().TmrCallBackAccessCode(), 700u);
  EXPECT_EQ(again->SubstationList().GetItem(2)->PanicBtnOptions(), TPanicBtnOptions::spoFire);
  EXPECT_FALSE(again->AlarmPersonnalAudioLabel());
  EXPECT_FALSE(again->PersonalizedAudioLabelsFutureUse1());
  EXPECT_TRUE(again->GetPartitionUserLabels(1));
}

TEST(KRNLQN3_V1_10, AnErasedAccessCodeKeepsTheCodeAndTheFillGoesOn) {
  auto m = ListenInV110(Fixture("lqn3_erased_code.bin"));
  m->Timers().SetTmrCallBackAccessCode(4242);
  m->FillModule();
  EXPECT_EQ(m->Timers().TmrCallBackAccessCode(), 4242u);
  // What the fill reads after the code.
  EXPECT_TRUE(m->GeneralOptions1().ModuleTamperInput());
  EXPECT_TRUE(m->AudioMessageOptions2().ToBegin());
  EXPECT_TRUE(m->SubstationPanicAudible().Substation4Feedback());
  EXPECT_TRUE(m->AlarmPersonnalAudioLabel());
  EXPECT_TRUE(m->GetPartitionAudioLabels(5));
  EXPECT_TRUE(m->GetPartitionUserLabels(8));
}

TEST(ListenInAccessCode, ImageBytesAndCodes) {
  struct Case {
    Bytes Image;
    bool Reads;
    uint32_t Code;
  };
  const Case reads[] = {
      {{0x1A, 0x5A, 0x93}, true, 105093}, {{0x10, 0x00, 0x00}, true, 100000}, {{0xAA, 0xAA, 0xAA}, true, 0},
      {{0xFF, 0xFF, 0xFF}, false, 0},     {{0x12, 0x3B, 0x45}, false, 0},
  };
  for (const Case& c : reads) {
    uint32_t code = 77;
    EXPECT_EQ(AccessCodeFromBytes(c.Image, code), c.Reads);
    EXPECT_EQ(code, c.Reads ? c.Code : 77u);
  }
  const std::pair<uint32_t, Bytes> writes[] = {
      {0, {0xAA, 0xAA, 0xAA}}, {105093, {0x1A, 0x5A, 0x93}}, {999999, {0x99, 0x99, 0x99}},
      {1234567, {0x12, 0x34, 0x56}},  // digits beyond the sixth are dropped
  };
  for (const auto& [code, image] : writes) EXPECT_EQ(AccessCodeToBytes(code), image) << code;
}

TEST(KRNLQN3, OnlyTheCallBackDelayMarksTheModuleWhenFilled) {
  const Bytes golden = Fixture("lqn3_v100.bin");
  auto m = ListenInV100(golden);
  Bytes image = golden;
  image[43] = 0;  // the call-back delay as the module holds it: no change
  m->EepromManager().EEpromFile().SetBytes(image);
  m->SetChanged(false);
  m->FillModule();
  EXPECT_EQ(m->Timers().TmrUserAccess(), 10);
  EXPECT_FALSE(m->Timers().Changed());
  EXPECT_FALSE(m->Changed());
  m->EepromManager().EEpromFile().SetBytes(golden);
  m->FillModule();
  EXPECT_TRUE(m->Timers().Changed());
  EXPECT_TRUE(m->Changed());
}

TEST(KRNLQN3_V1_10, MirrorsOfThePersonalLabelsStoreWithoutMarking) {
  auto m = CreatePanelModule<TKRNLQN3_V1_10>();
  m->SetChanged(false);
  m->SetPersonalizedAudioLabelsFutureUse1(true);
  EXPECT_TRUE(m->AlarmPersonnalAudioLabel());
  EXPECT_FALSE(m->Changed());
  m->SetFireAlarmPersonnalAudioLabel(true);
  EXPECT_TRUE(m->PersonalizedAudioLabelsFutureUse2());
  EXPECT_TRUE(m->Changed());
}

// ---- Copies between listen-in modules ----------------------------------------------------------

TEST(ListenInAssign, SubstationsKeepTheirClassAndSchedules) {
  auto v110 = ListenInV110(Fixture("lqn3_v110.bin"));
  v110->FillModule();
  auto v100 = CreatePanelModule<TKRNLQN3>();
  v100->SubstationList().GetItem(0)->SetCanPage(3, true);
  v100->SetPersonalizedAudioLabelsFutureUse1(false);
  v100->SetPersonalizedAudioLabelsFutureUse4(true);
  v110->Assign(*v100);
  const auto* first = dynamic_cast<const TLQN3_Substation_v1_10*>(v110->SubstationList().GetItem(0));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->GetCanPage(3));
  EXPECT_FALSE(first->GetPartition_Assignment(1));
  EXPECT_EQ(GetHourOfTime(first->MuteScheduleA().Schedule_StartTime()), 8);
  EXPECT_EQ(BitSetToByte(first->MuteScheduleB().DaysSchedules()), 0x81);
  EXPECT_TRUE(v110->PersonalizedAudioLabelsFutureUse4());
  EXPECT_FALSE(v110->SubstationList().Changed());
  // The schedule steps still find their schedules.
  v110->UpdateModule();
  EXPECT_EQ(FileImage(*v110)[64], 8);

  // From 1.10 into 1.00 the two mirrors become the personal labels 1 and 2.
  auto filled = ListenInV110(Fixture("lqn3_v110.bin"));
  filled->FillModule();
  auto back = CreatePanelModule<TKRNLQN3>();
  back->Assign(*filled);
  EXPECT_TRUE(back->PersonalizedAudioLabelsFutureUse1());
  EXPECT_TRUE(back->PersonalizedAudioLabelsFutureUse2());
}

TEST(ListenInAssign, ListsSyncTheCommonPartOfAShorterSource) {
  TSubstationList target;
  target.CreateItems(&TLQN3_Substation::StaticClassInfo(), 4);
  TSubstationList source;
  source.CreateItems(&TLQN3_Substation::StaticClassInfo(), 2);
  source.GetItem(1)->SetPanicBtnOptions(TPanicBtnOptions::spoMedical);
  target.GetItem(3)->SetPanicBtnOptions(TPanicBtnOptions::spoFire);
  EXPECT_NO_THROW(target.SyncList(&source));
  EXPECT_EQ(target.GetItem(1)->PanicBtnOptions(), TPanicBtnOptions::spoMedical);
  EXPECT_EQ(target.GetItem(3)->PanicBtnOptions(), TPanicBtnOptions::spoFire);
}

}  // namespace panel::printer_listen_in_test
