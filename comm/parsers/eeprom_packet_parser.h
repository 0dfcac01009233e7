// The EEPROM packet parser: cuts the address intervals of a module's (or an EEPROM-mapped
// panel's) memory map into fixed-size packets, builds from them the read or write messages
// of a batch (the generic EEPROM read and write of protocol 0009, the module programming of
// protocol 0004, the physical read and write of protocol 000D), and after the batch has run
// merges the replies back into the images: the file image (what the program holds and the
// user edits), the device image (what was last read from or written to the device) and the
// old device image (the device image as it was before the read). It keeps no state of its
// own. Replies come from the device: a reply is taken only as far as its bytes reach and the
// device image extends. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comm/site_info/site_info.h"
#include "foundation/helpers.h"
#include "netmsg/message_lists.h"
#include "netmsg/pid000d_messages.h"
#include "panel/address_intervals.h"
#include "panel/ds_memory_stream.h"

namespace comm {

using foundation::HRESULT;

class TEepromPacket {
 public:
  // BlockSize zero bytes in both arrays, at Address (index).
  TEepromPacket(int32_t aBlockSize, int64_t index, bool aToBroadcast);

  std::vector<uint8_t> FileData;
  std::vector<uint8_t> DeviceData;
  int64_t Address = 0;
  int32_t BlockSize = 0;
  bool ToBroadcast = false;

  // A byte of FileData differs from the same byte of DeviceData.
  bool Different() const { return FileData != DeviceData; }
};

class TEepromPacketList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TEepromPacket* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  void SetItems(int Index, std::unique_ptr<TEepromPacket> Packet) { FItems.at(static_cast<size_t>(Index)) = std::move(Packet); }
  int Add(std::unique_ptr<TEepromPacket> Packet);
  void Clear() { FItems.clear(); }

  // Clears the list and cuts the images into packets: per interval ceil(length / block size)
  // packets of the packet size (the block size, or the usable length, the shorter image's,
  // when that is smaller), the last one keeping its full size past the interval's end. No
  // packet starts outside the usable length; a packet's bytes past it stay 0. Without
  // intervals the usable image is covered from address 0. The block size is BlockSize when
  // IgnoreAddressListBlockSize is set, else the list's own (BlockSize when that is 0).
  // Nothing for an empty image or a block size of 0.
  void Fill(const panel::TAddressIntervalList* AddressList, const panel::TDSMemoryStream& EEpromFile,
            const panel::TDSMemoryStream& EEpromDevice, int32_t BlockSize, bool IgnoreAddressListBlockSize);

 private:
  std::vector<std::unique_ptr<TEepromPacket>> FItems;
};

class TNXEepromParser {
 public:
  // Each builder adds its messages to the batch's in-list, each timed for the panel
  // information; 0 when the packet list was not empty, else E_FAIL.
  static HRESULT ParseAll(const TPanelInfo* PanelInfo, uint16_t BusAddress, const panel::TAddressIntervalList* AddressList,
                          const panel::TDSMemoryStream& EEpromFile, const panel::TDSMemoryStream& EEpromDevice,
                          netmsg::TNXCustomBatchMessage& NXBatchMsg, bool ReadOperation, int32_t MaxBlockSize);
  static HRESULT ParseAllPID0004(const TPanelInfo* PanelInfo, uint16_t BusAddress,
                                 const panel::TAddressIntervalList* AddressList, const panel::TDSMemoryStream& EEpromFile,
                                 const panel::TDSMemoryStream& EEpromDevice, netmsg::TNXCustomBatchMessage& NXBatchMsg,
                                 bool ReadOperation, bool OnWriteSendOnlyChanges, int32_t MaxBlockSize,
                                 uint8_t AddressShiftValue);
  // 0 when a message was added.
  static HRESULT Parse(const TPanelInfo* PanelInfo, bool OnlyChanges, uint16_t BusAddress,
                       const panel::TAddressIntervalList* AddressList, const panel::TDSMemoryStream& EEpromFile,
                       const panel::TDSMemoryStream& EEpromDevice, netmsg::TNXCustomBatchMessage& NXBatchMsg,
                       int32_t MaxBlockSize);
  static HRESULT ParsePhysicalAll(const TPanelInfo* PanelInfo, const std::string& SerialNo,
                                  const panel::TAddressIntervalList* AddressList, const panel::TDSMemoryStream& EEpromFile,
                                  const panel::TDSMemoryStream& EEpromDevice, netmsg::TNXCustomBatchMessage& NXBatchMsg,
                                  bool ReadOperation, int32_t MaxBlockSize, bool WriteToModule,
                                  bool IgnoreAddressListBlockSize);
  // 0 when a message was added.
  static HRESULT ParsePhysical(const TPanelInfo* PanelInfo, bool OnlyChanges, const std::string& SerialNo,
                               const panel::TAddressIntervalList* AddressList, const panel::TDSMemoryStream& EEpromFile,
                               const panel::TDSMemoryStream& EEpromDevice, netmsg::TNXCustomBatchMessage& NXBatchMsg,
                               int32_t MaxBlockSize, bool WriteToModule);
  // The number of packets that differ.
  static int EepromsAreDifferent(const panel::TAddressIntervalList* AddressList, const panel::TDSMemoryStream& EEpromFile,
                                 const panel::TDSMemoryStream& EEpromDevice, int32_t MaxBlockSize);
  // The source's bytes of each 16-byte packet into the destination at its address. False.
  static bool RestoreEEPromData(const panel::TAddressIntervalList* AddressList, const panel::TDSMemoryStream& EEpromSource,
                                panel::TDSMemoryStream& EEpromDestination);

  // Read replies into the device image, then the three-way merge: where the file byte still
  // equals the old device byte the file takes the new device byte; elsewhere the user's byte
  // stays and AtLeastOneByteISDifferent is set. E_FAIL, nothing changed, when no reply was
  // taken.
  static HRESULT UpdateFromReadOperation(const std::string& DebugInfo, panel::TDSMemoryStream& EEpromFile,
                                         panel::TDSMemoryStream& EEpromDevice, panel::TDSMemoryStream& OldEEpromDevice,
                                         const netmsg::TNXCustomBatchMessage& BatchMsg, bool& AtLeastOneByteISDifferent);
  static HRESULT UpdateFromPID0004ReadOperation(const std::string& DebugInfo, panel::TDSMemoryStream& EEpromFile,
                                                panel::TDSMemoryStream& EEpromDevice,
                                                panel::TDSMemoryStream& OldEEpromDevice,
                                                const netmsg::TNXCustomBatchMessage& BatchMsg,
                                                bool& AtLeastOneByteISDifferent);
  static HRESULT UpdateFromReadPhysicalOperation(const std::string& DebugInfo, panel::TDSMemoryStream& EEpromFile,
                                                 panel::TDSMemoryStream& EEpromDevice,
                                                 panel::TDSMemoryStream& OldEEpromDevice,
                                                 const netmsg::TNXCustomBatchMessage& BatchMsg,
                                                 bool& AtLeastOneByteISDifferent);
  static HRESULT UpdateFromReadAllPhysicalOperation(const std::string& DebugInfo, panel::TDSMemoryStream& EEpromFile,
                                                    panel::TDSMemoryStream& EEpromDevice,
                                                    panel::TDSMemoryStream& OldEEpromDevice,
                                                    const netmsg::TNXCustomBatchMessage& BatchMsg,
                                                    bool& AtLeastOneByteISDifferent);
  // From a progress message of a running read-all: every inner read must have succeeded; a
  // byte is taken into the file and the old device image where the user did not change it,
  // or where the file already holds the device's new byte.
  static HRESULT UpdateFromReadAllPhysicalOperation(const std::string& DebugInfo, panel::TDSMemoryStream& EEpromFile,
                                                    panel::TDSMemoryStream& EEpromDevice,
                                                    panel::TDSMemoryStream& OldEEpromDevice,
                                                    const netmsg::TNXBatchProcessProgress& NXReadAllMsg,
                                                    bool& AtLeastOneByteISDifferent);

  // The device image learns what was written: each written range copied from the file image.
  // E_FAIL when no range was copied.
  static HRESULT UpdateFromWriteOperation(const std::string& DebugInfo, const panel::TDSMemoryStream& EEpromFile,
                                          panel::TDSMemoryStream& EEpromDevice,
                                          const netmsg::TNXCustomBatchMessage& BatchMsg);
  static HRESULT UpdateFromPID0004WriteOperation(const std::string& DebugInfo, const panel::TDSMemoryStream& EEpromFile,
                                                 panel::TDSMemoryStream& EEpromDevice,
                                                 const netmsg::TNXCustomBatchMessage& BatchMsg);
  static HRESULT UpdateFromWritePhysicalOperation(const std::string& DebugInfo,
                                                  const panel::TDSMemoryStream& EEpromFile,
                                                  panel::TDSMemoryStream& EEpromDevice,
                                                  const netmsg::TNXCustomBatchMessage& BatchMsg);
  // One acknowledged physical write: the device's bytes of its range kept in the temporary
  // image, then the file's copied into the device image.
  static HRESULT UpdateFromWritePhysicalOperationAcknowledged(const std::string& DebugInfo,
                                                              const panel::TDSMemoryStream& EEpromFile,
                                                              panel::TDSMemoryStream& EEpromDevice,
                                                              panel::TDSMemoryStream& EEpromTempFile,
                                                              const netmsg::TNXPID000D_WritePhysicalMessage* NXMsg);
};

}  // namespace comm
