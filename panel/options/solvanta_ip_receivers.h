// The IP receivers of the record-based (Solvanta) panels, each bound to one record of
// record type 27, and the panel's utility keys (a number and a label, not bound to records).
//
// Record type 27 (numbers big-endian): group 0 the WAN 1 address (first octet first), 1 the
// WAN 1 port (low 16 bits), 2 and 3 the same for WAN 2, 4 the profile (low 8 bits), 5 the
// reporting format's ordinal, 6 the registration state (read only: byte 0 bit 7 an error
// is present, bits 0-4 its number, bits 5-7 the status), 7 the password (hexadecimal
// digits two a byte, first in the high nibble), 8 the flags, 11 the label, 13 the
// registration account (eight hexadecimal digits).
#pragma once

#include "panel/options/record_items.h"
#include "panel/options/reporting_objects.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

inline constexpr uint32_t kIPReceiverRecordType = 27;

// Stored as its ordinal; any byte is kept.
enum TIPReportingFormatType : uint8_t {
  ipFutureUse0, ipFutureUse1, ipFutureUse2, ipFutureUse3, ipFutureUse4,
  ipADEMCO_CONTACT_ID, ipSIA_FSK_Level2,
  ipFutureUse7, ipFutureUse8, ipFutureUse9, ipFutureUse10, ipFutureUse11, ipFutureUse12,
  ipFutureUse13, ipFutureUse14, ipFutureUse15,
};

// RegistrationErrorNo is the receiver's error number as the panel reports it (0 to 31);
// the base class's RegistrationError set is another field, which the record leaves alone.
#define HRVS_SOLVANTA_IP_RECEIVER(X)                                                 \
  X(TIPReportingFormatType, ReportingFormat, ipADEMCO_CONTACT_ID, public, plain)    \
  X(uint32_t, RegistrationErrorNo, 0, public, quiet)                                 \
  X(std::string, RegistrationAccount, {}, public, plain)

class TSolvanta_IPReceiver : public TRecordBoundItem<TPanel_IPReceiver> {
  HRVS_OPTION_CLASS(TSolvanta_IPReceiver, TRecordBoundItem<TPanel_IPReceiver>, HRVS_SOLVANTA_IP_RECEIVER)
 public:
  TSolvanta_IPReceiver() : TRecordBoundItem(kIPReceiverRecordType) {}
  explicit TSolvanta_IPReceiver(foundation::IHvxIntfBase* OwnerObject) : TSolvanta_IPReceiver() {
    SetOwner(OwnerObject);
  }

  // Stores a different type and marks the receiver changed.
  void SetRecordType(uint32_t Value);
  // Keeps this receiver's GUID, No, ItemIndex, record and shown label whatever reference
  // it is called through, so that a copy never takes over the source's record.
  bool CopyFrom(const TPanel_IPReceiver* Source) override;

  // Group writers (current image, file image), in slot order.
  virtual void SetRecord_Flags();
  // From the address text in its fixed form ("192.168.001.010"): a text in another form, or
  // a part above 255, raises foundation::EConvertError and writes nothing.
  virtual void SetRecord_IPAddressWan1();
  virtual void SetRecord_Wan1();
  virtual void SetRecord_IPPortWan1();
  virtual void SetRecord_IPAddressWan2();
  virtual void SetRecord_Wan2();
  virtual void SetRecord_IPPortWan2();
  virtual void SetRecord_Password();
  virtual void SetRecord_Profile();
  virtual void SetRecord_ReportingFormat();
  virtual void SetRecord_RegistrationAccount();
  virtual void SetRecord_Label();
  // Group readers; each stores directly (the flags through their setters).
  virtual void RetrieveRecord_Label(bool IsDefault);
  virtual void RetrieveRecord_Flags(bool IsDefault);
  virtual void RetrieveRecord_IPAddressWan1(bool IsDefault);
  virtual void RetrieveRecord_Wan1(bool IsDefault);
  virtual void RetrieveRecord_IPPortWan1(bool IsDefault);
  virtual void RetrieveRecord_IPAddressWan2(bool IsDefault);
  virtual void RetrieveRecord_Wan2(bool IsDefault);
  virtual void RetrieveRecord_IPPortWan2(bool IsDefault);
  virtual void RetrieveRecord_Password(bool IsDefault);
  virtual void RetrieveRecord_Profile(bool IsDefault);
  virtual void RetrieveRecord_ReportingFormat(bool IsDefault);
  virtual void RetrieveRecord_RegistrationStatus(bool IsDefault);
  virtual void RetrieveRecord_RegistrationError(bool IsDefault);
  virtual void RetrieveRecord_RegistrationAccount(bool IsDefault);

 protected:
  void WriteGroups() override;
  void ReadGroups(bool IsDefault) override;

 private:
  void WriteAddressBytes(uint32_t GroupID, const uint8_t* Bytes, const char* Operation);
  void ReadAddressBytes(uint32_t GroupID, bool IsDefault, uint8_t* Bytes, const char* Operation);
  void WritePort(uint32_t GroupID, uint32_t Port, const char* Operation);
  void ReadPort(uint32_t GroupID, bool IsDefault, uint32_t& Port, const char* Operation);
  void ReadAddressText(uint32_t GroupID, bool IsDefault, std::string& Text, const char* Operation);
  // Group byte 0 (group length Needed) of a one-byte field.
  void WriteByte(uint32_t GroupID, uint8_t Value, const char* Operation);
  bool ReadByte(uint32_t GroupID, bool IsDefault, size_t Needed, const char* Operation, uint8_t& Value);
};

// Numbered from 1: receiver i reads and writes record i + 1.
class TSolvanta_IPReceiverList : public TRecordBoundList {
  HRVS_RECORD_LIST_BODY(TSolvanta_IPReceiverList, TSolvanta_IPReceiver)
 public:
  // Each item takes the source item at its position where that is an IP receiver of this
  // family, over the positions both lists have.
  void SyncList(const foundation::THalvionObjectList* Source) override;
};

#define HRVS_SOLVANTA_UTILITY_KEY(X) X(std::string, UtilityKeyLabel, {}, public, plain)

class TSolvanta_UtilityKey : public foundation::TCustomHalvionObject {
  HRVS_OPTION_CLASS(TSolvanta_UtilityKey, foundation::TCustomHalvionObject, HRVS_SOLVANTA_UTILITY_KEY)
 public:
  HRVS_OPTION_CONSTRUCTORS(TSolvanta_UtilityKey)
  // The key's number is its No.
  uint32_t UtilityKeyID() const { return No; }
  void SetUtilityKeyID(uint32_t Value);
};

class TSolvanta_UtilityKeyList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TSolvanta_UtilityKeyList, TSolvanta_UtilityKey)
};

}  // namespace panel
