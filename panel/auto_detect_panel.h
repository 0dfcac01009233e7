// TAutoDetect_Panel: the panel a site works with before it knows the model of the panel
// it is connected to. It has no programming of its own: it creates no family objects,
// reads nothing and publishes the base lists as they are, so identification can run and
// the real panel object can replace it afterwards. Its two report-code lists are made in
// its constructor, so they exist while CreateModelObjects runs. Made through
// CreatePanelObject and freed through TPanelDeleter like every panel.
#pragma once

#include <memory>

#include "panel/panel_base.h"

namespace panel {

class TAutoDetect_Panel : public THalvion_Panel {
  NX_CLASS(TAutoDetect_Panel, THalvion_Panel)

 public:
  TAutoDetect_Panel();
  ~TAutoDetect_Panel() override;

  TUserlist* GetUserList() const override;
  TZoneList* GetZoneList() const override;
  TPartitionList* GetPartitionList() const override;
  TAlarmPermissionList* GetAlarmPermissionList() const override;
  THardwareInputList* GetHardwareInputList() const override;
  TPGMList* GetPGMList() const override;
  TSpecialReportCodesList* GetSpecialSystemReportCodeslist() const override { return FSpecialSystemReportCodeslist; }
  TSpecialReportCodesList* GetSpecialArmingReportCodeslist() const override { return FSpecialArmingReportCodeslist; }
  TSpecialReportCodesList* GetSpecialDisarmingReportCodeslist() const override {
    return FSpecialDisarmingReportCodeslist;
  }
  TSpecialReportCodesList* GetSpecialAlarmReportCodeslist() const override { return FSpecialAlarmReportCodeslist; }
  TSpecialReportCodesList* GetTroubleReportCodeslist() const override { return FTroubleReportCodeslist; }
  TSpecialReportCodesList* GetTroubleRestoreReportCodeslist() const override { return FTroubleRestoreReportCodeslist; }
  std::string GetModuleName(const std::string& SN, uint32_t Version, uint32_t Revision) override { return {}; }
  void FillThePanel() override {}

  virtual void SetZoneReportCodeslist(TZoneReportCodeslist* Value) {}
  virtual TZoneReportCodeslist* GetZoneReportCodeslist() const { return FZoneReportCodeslist.get(); }
  virtual void SetUserReportCodeslist(TUserReportCodeslist* Value) {}
  virtual TUserReportCodeslist* GetUserReportCodeslist() const { return FUserReportCodeslist.get(); }

 protected:
  void CreateModelObjects() override {}
  void FreeModelObjects() override {}

 private:
  std::unique_ptr<TUserReportCodeslist> FUserReportCodeslist;
  std::unique_ptr<TZoneReportCodeslist> FZoneReportCodeslist;
};

}  // namespace panel
