// The typed parameters of a decoded panel event (texts, serial numbers, numbers, dates, raw
// bytes) and the list an event owns them in. Parameters are found by their ParamType tag;
// only the first parameter of a type is ever found, a later one of the same type is
// reachable by index alone. The getters never fail: absence gives the empty value.
#pragma once

#include "comm/events/event_blocks.h"
#include "netmsg/memory_stream.h"
#include "netmsg/persistent_list.h"

#include <cstdint>
#include <memory>
#include <string>

namespace comm {

class TNXCustomParam : public netmsg::TPSPersistent {
  NX_CLASS(TNXCustomParam, netmsg::TPSPersistent)
  HRVS_EVENT_BLOCKS
 public:
  uint16_t ParamType = 0;
};

class TNXParamString : public TNXCustomParam {
  NX_CLASS(TNXParamString, TNXCustomParam)
 public:
  std::string Text;  // UTF-8
  uint16_t LanguageID = 0;
};

class TNXParamSerialNo : public TNXCustomParam {
  NX_CLASS(TNXParamSerialNo, TNXCustomParam)
 public:
  std::string SerialNo;
};

class TNXParamCardSerialNo : public TNXCustomParam {
  NX_CLASS(TNXParamCardSerialNo, TNXCustomParam)
 public:
  std::string CardSerialNo;
};

class TNXParamNumber : public TNXCustomParam {
  NX_CLASS(TNXParamNumber, TNXCustomParam)
 public:
  uint32_t Number = 0;
};

class TNXParamDateTime : public TNXCustomParam {
  NX_CLASS(TNXParamDateTime, TNXCustomParam)
 public:
  double DateTime = 0;  // days since 1899-12-30
};

// Raw bytes, streamed after the published properties as a byte count and the bytes.
class TNXParamRawData : public TNXCustomParam {
  NX_CLASS(TNXParamRawData, TNXCustomParam)
 public:
  netmsg::TNXMemoryStream& Data() { return data_; }
  const netmsg::TNXMemoryStream& Data() const { return data_; }

  void AssignData(const netmsg::TPersistent& source) override;
  void Read_Data(netmsg::TPSReader& reader) override;
  void Write_Data(netmsg::TPSWriter& writer) const override;

 private:
  netmsg::TNXMemoryStream data_;
};

// The counter bytes of one group (GID) of a panel's event buffer.
class TNXParamBlockCounter : public TNXParamRawData {
  NX_CLASS(TNXParamBlockCounter, TNXParamRawData)
 public:
  uint16_t GID = 0;
};

// An owning list of parameters.
class TNXParamList : public netmsg::TPersistentObjectList {
  NX_CLASS(TNXParamList, netmsg::TPersistentObjectList)
 public:
  int Add(std::unique_ptr<TNXCustomParam> AProp);
  void Insert(int Index, std::unique_ptr<TNXCustomParam> AProp);
  std::unique_ptr<TNXCustomParam> Extract(TNXCustomParam* Item);
  TNXCustomParam* First() const { return GetItems(0); }
  TNXCustomParam* Last() const { return GetItems(Count() - 1); }
  int IndexOf(const TNXCustomParam* AProp) const { return TPersistentObjectList::IndexOf(AProp); }
  int Remove(TNXCustomParam* AProp) { return TPersistentObjectList::Remove(AProp); }
  TNXCustomParam* GetItems(int Index) const { return static_cast<TNXCustomParam*>(GetItem(Index)); }
  void SetItems(int Index, std::unique_ptr<TNXCustomParam> AProp);

  // A parameter list source: a copy of every parameter, of its own class. Other sources:
  // the general persistent Assign.
  void Assign(const netmsg::TPersistent& Source) override;

  // The count, then per parameter its class name and its object part. Reading clears the
  // list first and makes only parameter classes; a foreign class name or a cut stream
  // raises the reader's error, the parameters read before it stay.
  virtual void ReadParamList(netmsg::TPSReader& Reader);
  virtual void WriteParamList(netmsg::TPSWriter& Writer) const;

  TNXCustomParam* GetParamTypeObject(uint16_t aParamType) const;
  uint32_t GetParamNumber(uint16_t aParamType) const;
  static uint32_t GetParamNumber(const TNXCustomParam* NXParam);
  std::string GetParamString(uint16_t aParamType, uint16_t& LanguageID) const;
  std::string GetParamSerialNo(uint16_t aParamType) const;
  std::string GetParamCardSerialNo(uint16_t aParamType) const;
  double GetParamDateTime(uint16_t aParamType) const;
  // Appends the parameter's bytes to Stream at its position (the target is not cleared).
  bool GetParamRawData(uint16_t aParamType, foundation::TStream* Stream) const;
  // Replaces Stream's content by the parameter's bytes.
  static bool GetParamRawData(const TNXCustomParam* NXParam, netmsg::TNXMemoryStream* Stream);
};

}  // namespace comm
