// The firmware classes of the OLA panels: the OLA889 line (product 41251) and the OLAQD line
// (the OLA HD classes, product 41325). A class differs from its parent by the capability flags
// its constructor sets (after its parent's) and, for a few, by the transfer-group list they
// fill; the panel factory picks the class from the product and the reported firmware version.
// The set-up runs after every constructor, so it sees each class's final flags.
#pragma once

#include "panel/families/ventrima/ola_panel.h"
#include "panel/families/ventrima/ola_transfer_groups.h"

namespace panel {

class TVentrimaPanel_OLA889 : public TVentrimaPanel_OLA {
  NX_CLASS(TVentrimaPanel_OLA889, TVentrimaPanel_OLA)
 public:
  TVentrimaPanel_OLA889();
  // The list before firmware 1.50: whole tables only.
  void FillGroupAddressList() override;

 protected:
  // Fills the transfer-group table once the lists exist (the most derived class's list).
  void AfterCreateModelObjects() override;
  // The per-item counts of this panel's lists.
  ventrima::TOLATransferCounts TransferCounts() const;
};

#define HRVS_OLA_FIRMWARE_CLASS(Name, Parent) \
  class Name : public Parent {                \
    NX_CLASS(Name, Parent)                    \
   public:                                    \
    Name();                                   \
  };

HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V140, TVentrimaPanel_OLA889)

class TVentrimaPanel_OLA889_V150 : public TVentrimaPanel_OLA889_V140 {
  NX_CLASS(TVentrimaPanel_OLA889_V150, TVentrimaPanel_OLA889_V140)
 public:
  TVentrimaPanel_OLA889_V150();
  // The list from firmware 1.50 on: whole tables, then one group per item.
  void FillGroupAddressList() override;
};

HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V210, TVentrimaPanel_OLA889_V150)
HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V260, TVentrimaPanel_OLA889_V210)

// From 2.70 the zones also carry the tamper and antimask supervision (ola_zones.cpp).
class TVentrimaPanel_OLA889_V270 : public TVentrimaPanel_OLA889_V260 {
  NX_CLASS(TVentrimaPanel_OLA889_V270, TVentrimaPanel_OLA889_V260)
 public:
  TVentrimaPanel_OLA889_V270();
  // The whole panel extra options byte and bits 0 to 3 of the second byte.
  void SetPanelExtraOptions(TKRNPanelExtraOptions* Value) override;
  void FillPanelExtraOptions(TKRNPanelExtraOptions* Value) override;
  void FillZoneProgrammingGroup() override;
  void SetZoneList(TZoneList* Value) override;
};

// From 2.80 also the buzzer options.
class TVentrimaPanel_OLA889_V280 : public TVentrimaPanel_OLA889_V270 {
  NX_CLASS(TVentrimaPanel_OLA889_V280, TVentrimaPanel_OLA889_V270)
 public:
  TVentrimaPanel_OLA889_V280();
  void FillZoneProgrammingGroup() override;
  void SetZoneList(TZoneList* Value) override;
};

HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V290, TVentrimaPanel_OLA889_V280)
HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V300, TVentrimaPanel_OLA889_V290)
HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V310, TVentrimaPanel_OLA889_V300)
HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V320, TVentrimaPanel_OLA889_V310)
HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V330, TVentrimaPanel_OLA889_V320)
HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V450, TVentrimaPanel_OLA889_V330)
HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA889_V460, TVentrimaPanel_OLA889_V450)

class TVentrimaPanel_OLA_VHD : public TVentrimaPanel_OLA889_V290 {
  NX_CLASS(TVentrimaPanel_OLA_VHD, TVentrimaPanel_OLA889_V290)
 public:
  TVentrimaPanel_OLA_VHD();
  // The OLA HD list.
  void FillGroupAddressList() override;

  // The trouble and trouble-restore codes lie in blocks of 120 (ola_report_codes.cpp), each
  // item at its Position; one outside the block is neither read nor written.
  void FillTroubleReportCodes() override;
  void FillTroubleRestoreReportCodes() override;
  void SetTroubleReportCode(int32_t Index, const std::string& Code) override;
  void SetTroubleRestoreReportCode(int32_t Index, const std::string& Code) override;

  // The PGMs' voltage output (bit 4 of the options byte: set for the positive trigger).
  virtual void FillPGMVoltageOutputs();
  virtual void SetPGMVoltageOutput(uint32_t Index, TPGMVoltageOutput Value);
  // The OLA readers and writers, then the voltage outputs.
  void FillPGMGroup() override;
  void SetPGMList(TPGMList* Value) override;
  // The sirens in the OLA HD blocks (28796 on), mirrored as groups 3 to 5.
  void FillWirelessSirens() override;
  void SetWirelessSirenList(TOlaWirelessSirenList* Value) override;
};

HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA_VHD_V120, TVentrimaPanel_OLA_VHD)
HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA_VHD_V130, TVentrimaPanel_OLA_VHD_V120)
HRVS_OLA_FIRMWARE_CLASS(TVentrimaPanel_OLA_VHD_V450, TVentrimaPanel_OLA_VHD_V130)

#undef HRVS_OLA_FIRMWARE_CLASS

}  // namespace panel
