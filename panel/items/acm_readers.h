// The card readers on the access-control modules of the record-based family: per module an
// entry with the module's serial number and its four readers. Both lists are also saved as
// one stored form each (the filer signature, the list's class name, a list start, per item
// its class name and its object part, a list end), so that they travel as one group of the
// programming data stream. Only the properties the base item publishes travel: the serial
// numbers are carried by the family's own records.
#pragma once

#include "foundation/streams.h"
#include "netmsg/object_model/halvion_object.h"
#include "panel/items/item_lists.h"
#include "panel/items/model_creator.h"

#include <cstdint>
#include <memory>
#include <string>

namespace panel {

class TPanelReader : public foundation::TCustomHalvionObject {
  NX_CLASS(TPanelReader, foundation::TCustomHalvionObject)
 public:
  TPanelReader() = default;
  explicit TPanelReader(foundation::IHvxIntfBase* OwnerObject) : TPanelReader() { SetOwner(OwnerObject); }

  // The item's number; stored without a change mark.
  uint32_t ReaderID() const { return No; }
  void SetReaderID(uint32_t Value) { No = Value; }
  const std::string& ReaderSerialNumber() const { return FReaderSerialNumber; }
  void SetReaderSerialNumber(const std::string& Value) { StoreAndMark(*this, FReaderSerialNumber, Value); }

  // The item's copy, then ReaderSerialNumber from another reader.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::string FReaderSerialNumber = "00000000";
};

// The readers of one access module.
class TACMReaderList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TACMReaderList, TPanelReader)
 public:
  // The stored form (see above). Loading clears the list; a stored list class name other
  // than the list's loads nothing. Only registered classes derived from the list's item
  // class are made (through their class info, so entries come with their readers): any
  // other name ends the load with the reader's error (netmsg::EReadError) naming the class,
  // keeping what was read before.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);
};

// One access module's readers. Made through the creator (CreateModelItem), which adds the
// four readers through the virtual CreateReaders.
class TReaderOnACM : public foundation::TCustomHalvionObject {
  NX_CLASS(TReaderOnACM, foundation::TCustomHalvionObject)
 public:
  TReaderOnACM();
  explicit TReaderOnACM(foundation::IHvxIntfBase* OwnerObject) : TReaderOnACM() { SetOwner(OwnerObject); }
  ~TReaderOnACM() override;

  void RunCreationHooks() { CreateReaders(); }
  // Adds four readers.
  virtual void CreateReaders();

  const std::string& ACMSerial() const { return FACMSerial; }
  void SetACMSerial(const std::string& Value) { StoreAndMark(*this, FACMSerial, Value); }
  TACMReaderList& ACMReaderList() const { return *FACMReaderList; }
  // Copies the given list into the own one only while the own list is marked changed,
  // then marks the entry changed; otherwise nothing.
  void SetACMReaderList(const TACMReaderList* Value);
  // The item's number; stored without a change mark.
  uint32_t ReaderOnACMNo() const { return No; }
  void SetReaderOnACMNo(uint32_t Value) { No = Value; }

  // The item's copy; from another entry also ACMSerial and the reader list.
  void Assign(const netmsg::TPersistent& Source) override;

 private:
  std::string FACMSerial;
  std::unique_ptr<TACMReaderList> FACMReaderList;
};

class TReaderOnACMList : public foundation::THalvionObjectList {
  HRVS_OPTION_LIST_BODY(TReaderOnACMList, TReaderOnACM)
 public:
  // As TACMReaderList's.
  void SaveToStream(foundation::TStream& Stream) const;
  void LoadFromStream(foundation::TStream& Stream);
};

}  // namespace panel
