// Special report codes: the codes of events that belong to no zone or user (system events,
// special arming and alarms, troubles, communication events, ...). Each panel family fills
// one list per kind of code from its process-wide map, whose rows say which events the
// family has and in which section each lies. The maps are built once at start with their
// row counts and every row empty (TL -9999, type 0), so fills add nothing unless rows are
// supplied.
#pragma once

#include "foundation/errors.h"
#include "panel/items/pgm_event_catalogues.h"  // EAbstractError
#include "panel/items/report_codes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace panel {


enum class TPanelFamilly : uint8_t {
  pfNone = 0, pfVU = 1, pfOLA = 2, pfBothVU_OLA = 3, pfWQ1430 = 4, pfSolvanta = 5, pfWQ1550 = 6, pfOLAQD = 7
};

constexpr int32_t kEmptyReportCodeTL = -9999;

class TSpecialReportCode : public TPanelReportCode {
  NX_CLASS(TSpecialReportCode, TPanelReportCode)
 public:
  TSpecialReportCode() = default;
  explicit TSpecialReportCode(foundation::IHvxIntfBase* OwnerObject) : TPanelReportCode(OwnerObject) {}

  const std::string& RepDescription() const { return FRepDescription; }
  // Stored when it differs; not marked changed.
  void SetRepDescription(const std::string& Value) { StoreIfDifferent(FRepDescription, Value); }
  int32_t TL() const { return FTL; }
  void SetTL(int32_t Value) { FTL = Value; }
  uint8_t ReportCode() const { return FReportCode; }
  void SetReportCode(uint8_t Value) { StoreAndMark(*this, FReportCode, Value); }
  // The index of the code in the family's memory map of that kind; -1 when not given.
  int32_t Position = -1;

  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::string FRepDescription = "Future Use";
  int32_t FTL = kEmptyReportCodeTL;
  uint8_t FReportCode = 0;
};

struct TSpecialReportCodeRec {
  uint32_t SpecialReportCodeType = 0;
  TPanelFamilly PanelFamilly = TPanelFamilly::pfNone;
  std::string SectionNo;
  int32_t TL = kEmptyReportCodeTL;
  std::string RepDescription;
  int32_t Position = 0;
};

using TSpecialReportCodesMap = std::vector<TSpecialReportCodeRec>;

enum class TSpecialReportCodesMapKind { VU, OLA, OLAQD, WQ, WQ1550, Solvanta };

// The family's process-wide map (built on first use, read only afterwards).
const TSpecialReportCodesMap& SpecialReportCodesMap(TSpecialReportCodesMapKind Kind);

class TSpecialReportCodesList : public foundation::THalvionObjectList {
  HRVS_ITEM_LIST_BODY(TSpecialReportCodesList, foundation::THalvionObjectList, TSpecialReportCode)
  uint32_t SpecialReportCodeType() const { return FSpecialReportCodeType; }
  void SetSpecialReportCodeType(uint32_t Value) { FSpecialReportCodeType = Value; }
  TPanelFamilly PanelFamilly() const { return FPanelFamilly; }
  void SetPanelFamilly(TPanelFamilly Value) { FPanelFamilly = Value; }

  // Raises the list's index error when the source is shorter than the list.
  void SyncList(const foundation::THalvionObjectList* Source) override;
  // Also takes the source's type (not its family) when the source is a special list.
  void CopyList(const foundation::THalvionObjectList* Source) override;

  // Each appends a new item for every matching map row; nothing is cleared first. Here
  // they raise EAbstractError; the family lists implement the ones their panels have.
  virtual void FillSpecialSystemReportCodeList() { throw EAbstractError(); }
  virtual void FillSpecialArmingReportCodeslist() { throw EAbstractError(); }
  virtual void FillSpecialDisarmingReportCodeslist() { throw EAbstractError(); }
  virtual void FillSpecialAlarmReportCodeslist() { throw EAbstractError(); }
  virtual void FillTroubleReportCodeslist() { throw EAbstractError(); }
  virtual void FillTroubleRestoreReportCodeslist() { throw EAbstractError(); }
  virtual void FillCommunicationReportCodeslist() { throw EAbstractError(); }
  virtual void FillCommunicationRestoreReportCodeslist() { throw EAbstractError(); }

  // Where the fills read their rows; unset, the process-wide maps. Lets rows be supplied.
  std::function<const TSpecialReportCodesMap&(TSpecialReportCodesMapKind)> MapSource;

 protected:
  // Appends an item for every row of type Type that TakesRow accepts, in row order.
  void FillType(uint32_t Type);
  // The base list fills nothing itself; a family list names its map.
  virtual TSpecialReportCodesMapKind MapKind() const { return TSpecialReportCodesMapKind::VU; }
  virtual bool CopiesPosition() const { return true; }
  virtual size_t RowLimit() const { return SIZE_MAX; }
  virtual bool TakesRow(uint32_t /*Type*/, size_t /*Row*/, const TSpecialReportCodeRec& /*Rec*/) const {
    return true;
  }

 private:
  uint32_t FSpecialReportCodeType = 0;
  TPanelFamilly FPanelFamilly = TPanelFamilly::pfNone;
};

#define HRVS_SPECIAL_FILLS_1_TO_6                                                      \
  void FillSpecialSystemReportCodeList() override { FillType(1); }                    \
  void FillSpecialArmingReportCodeslist() override { FillType(2); }                   \
  void FillSpecialDisarmingReportCodeslist() override { FillType(3); }                \
  void FillSpecialAlarmReportCodeslist() override { FillType(4); }                    \
  void FillTroubleReportCodeslist() override { FillType(5); }                         \
  void FillTroubleRestoreReportCodeslist() override { FillType(6); }
#define HRVS_SPECIAL_FILLS_17_18                                                       \
  void FillCommunicationReportCodeslist() override { FillType(17); }                  \
  void FillCommunicationRestoreReportCodeslist() override { FillType(18); }

class TVUSpecialReportCodesList : public TSpecialReportCodesList {
  NX_CLASS(TVUSpecialReportCodesList, TSpecialReportCodesList)
 public:
  TVUSpecialReportCodesList() = default;
  explicit TVUSpecialReportCodesList(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  HRVS_SPECIAL_FILLS_1_TO_6

 protected:
  TSpecialReportCodesMapKind MapKind() const override { return TSpecialReportCodesMapKind::VU; }
  bool CopiesPosition() const override { return false; }
  size_t RowLimit() const override { return 100; }
};

// Reads the OLAQD map when PanelFamilly is pfOLAQD, else the OLA map.
class TOLASpecialReportCodesList : public TSpecialReportCodesList {
  NX_CLASS(TOLASpecialReportCodesList, TSpecialReportCodesList)
 public:
  TOLASpecialReportCodesList() = default;
  explicit TOLASpecialReportCodesList(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  HRVS_SPECIAL_FILLS_1_TO_6
  HRVS_SPECIAL_FILLS_17_18
  void FillIPTroubleReportCodeslist() { FillType(9); }
  void FillIPTroubleRestoreReportCodesList() { FillType(10); }
  void FillKeyswitchArmReportCodeslist() { FillType(19); }
  void FillKeyswitchDisarmReportCodeslist() { FillType(20); }

 protected:
  TSpecialReportCodesMapKind MapKind() const override {
    return PanelFamilly() == TPanelFamilly::pfOLAQD ? TSpecialReportCodesMapKind::OLAQD
                                                    : TSpecialReportCodesMapKind::OLA;
  }
};

class TWQSpecialReportCodesList : public TSpecialReportCodesList {
  NX_CLASS(TWQSpecialReportCodesList, TSpecialReportCodesList)
 public:
  TWQSpecialReportCodesList() = default;
  explicit TWQSpecialReportCodesList(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  HRVS_SPECIAL_FILLS_1_TO_6
  HRVS_SPECIAL_FILLS_17_18

 protected:
  TSpecialReportCodesMapKind MapKind() const override { return TSpecialReportCodesMapKind::WQ; }
};

// The RT1590 has no troubles (and restores) in rows 33, 36 and 37 (53, 56 and 57).
class TRT1590SpecialReportCodesList : public TWQSpecialReportCodesList {
  NX_CLASS(TRT1590SpecialReportCodesList, TWQSpecialReportCodesList)
 public:
  TRT1590SpecialReportCodesList() = default;
  explicit TRT1590SpecialReportCodesList(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }

 protected:
  bool TakesRow(uint32_t Type, size_t Row, const TSpecialReportCodeRec& Rec) const override;
};

class TWQ1550SpecialReportCodesList : public TSpecialReportCodesList {
  NX_CLASS(TWQ1550SpecialReportCodesList, TSpecialReportCodesList)
 public:
  TWQ1550SpecialReportCodesList() = default;
  explicit TWQ1550SpecialReportCodesList(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  HRVS_SPECIAL_FILLS_1_TO_6
  virtual void FillZoneTroubleRestoreReportCodesList() { FillType(11); }
  virtual void FillWirelessOutputTroubleRestoreReportCodesList() { FillType(12); }
  virtual void FillWirelessKeypadTroubleRestoreReportCodesList() { FillType(13); }
  virtual void FillWirelessRepeaterTroubleRestoreReportCodesList() { FillType(14); }
  virtual void FillWirelessSirenTroubleRestoreReportCodesList() { FillType(15); }
  virtual void FillRemoteReportCodesList() { FillType(16); }

 protected:
  TSpecialReportCodesMapKind MapKind() const override { return TSpecialReportCodesMapKind::WQ1550; }
};

// Rows that hold nothing (TL -9999) are passed over.
class TSolvanta_SpecialReportCodesList : public TSpecialReportCodesList {
  NX_CLASS(TSolvanta_SpecialReportCodesList, TSpecialReportCodesList)
 public:
  TSolvanta_SpecialReportCodesList() = default;
  explicit TSolvanta_SpecialReportCodesList(foundation::IHvxIntfBase* OwnerObject) { SetOwner(OwnerObject); }
  HRVS_SPECIAL_FILLS_1_TO_6
  void FillModuleTroubleReportCodesList() { FillType(7); }
  void FillModuleTroubleRestoreReportCodesList() { FillType(8); }
  void FillIPTroubleReportCodeslist() { FillType(9); }
  void FillIPTroubleRestoreReportCodesList() { FillType(10); }

 protected:
  TSpecialReportCodesMapKind MapKind() const override { return TSpecialReportCodesMapKind::Solvanta; }
  bool CopiesPosition() const override { return false; }
  bool TakesRow(uint32_t, size_t, const TSpecialReportCodeRec& Rec) const override {
    return Rec.TL != kEmptyReportCodeTL;
  }
};

#undef HRVS_SPECIAL_FILLS_1_TO_6
#undef HRVS_SPECIAL_FILLS_17_18

}  // namespace panel
