// The tool windows of the site manager as the core sees them: the EEPROM viewer, the
// data-stream viewer and the performance test window. The core has no windows: the windowed
// program registers factories that make them (RegisterToolWindowFactories); without a
// factory an entry point answers E_FAIL and nothing is shown.
//
// A window refers to what it shows by the account's number and GUID (TViewerObjectRef), never
// by a pointer: the account may be freed while the window is open, and every callback looks
// it up again. The window belongs to the program; it tells its host when it closes, before it
// goes, and the host then forgets that window alone. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/streams.h"
#include "panel/data_stream.h"
#include "platform/guid.h"

namespace sites {

// What a tool window names as its object: an account of the site tree.
struct TViewerObjectRef {
  int32_t AccountNo = 0;
  platform::Guid AccountGuid;
  bool operator==(const TViewerObjectRef&) const = default;
};

// What a tool window is made with.
struct TToolWindowSetup {
  platform::Guid GuidRef;      // the panel's or module's GUID
  TViewerObjectRef ObjectRef;  // the account
  uint32_t PanelId = 0;        // the panel's product id (data-stream viewer)
};

class IEepromViewer {
 public:
  virtual ~IEepromViewer() = default;
  // The window's own caption ("Eeprom Viewer") and a new one.
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& Caption) = 0;
  const TToolWindowSetup& Setup() const { return FSetup; }
  void SetSetup(const TToolWindowSetup& Value) { FSetup = Value; }
  // New images of Guid's object: the viewer loads its file and device views from them when
  // Guid is its own.
  virtual void ReloadEeproms(const platform::Guid& Guid, foundation::TStream& FileMS, foundation::TStream& DeviceMS) = 0;
  virtual void Show() = 0;

 private:
  TToolWindowSetup FSetup;
};

// The EEPROM viewer's callbacks. Sender is the viewer.
class IEepromViewerHost {
 public:
  virtual ~IEepromViewerHost() = default;
  // The object's images become the viewer's file and device images.
  virtual void OnSaveEeproms(void* Sender, const TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                             foundation::TStream& FileMS, foundation::TStream& DeviceMS) = 0;
  // The streams take the object's file and device images.
  virtual void OnRefreshEeproms(void* Sender, const TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                                foundation::TStream& FileMS, foundation::TStream& DeviceMS) = 0;
  // Writes a factory default file of the object in the "Defaults" folder.
  virtual void OnSaveEepromsDefaultToFile(void* Sender, const TViewerObjectRef& ObjectRef, const platform::Guid& Guid,
                                          foundation::TStream& FileMS, foundation::TStream& DeviceMS) = 0;
  // The viewer is closing: it gets no more reloads.
  virtual void EepromViewerClosed(IEepromViewer* Viewer) = 0;
};

class IDataStreamViewer {
 public:
  virtual ~IDataStreamViewer() = default;
  virtual std::string Caption() const = 0;  // "Control Panel Data"
  virtual void SetCaption(const std::string& Caption) = 0;
  const TToolWindowSetup& Setup() const { return FSetup; }
  void SetSetup(const TToolWindowSetup& Value) { FSetup = Value; }
  // New records of Guid's panel (and its default records, when given).
  virtual void ReloadDataStream(const platform::Guid& Guid, panel::TRecordTypeGroupList& RTGList,
                                panel::TRecordTypeGroupList* DefaultRTGList) = 0;
  virtual void Show() = 0;

 private:
  TToolWindowSetup FSetup;
};

class IDataStreamViewerHost {
 public:
  virtual ~IDataStreamViewerHost() = default;
  // The viewer asks for the panel's records again.
  virtual void OnRefreshDataStream(IDataStreamViewer* Sender, const TViewerObjectRef& ObjectRef,
                                   const platform::Guid& Guid) = 0;
  virtual void DataStreamViewerClosed(IDataStreamViewer* Viewer) = 0;
};

class IPerformanceTestWindow {
 public:
  virtual ~IPerformanceTestWindow() = default;
  virtual void Show() = 0;
};

// The factories the windowed program registers. Each answers a window it owns (null: none
// could be made).
struct TToolWindowFactories {
  std::function<IEepromViewer*(IEepromViewerHost& Host, const TToolWindowSetup& Setup)> MakeEepromViewer;
  std::function<IDataStreamViewer*(IDataStreamViewerHost& Host, const TToolWindowSetup& Setup)> MakeDataStreamViewer;
  // "Performance Test", on the site of the account the reference names.
  std::function<IPerformanceTestWindow*(const TViewerObjectRef& SiteAccount)> MakePerformanceTestWindow;
};

// Registers the program's factories (null: none). Not owned.
void RegisterToolWindowFactories(const TToolWindowFactories* Factories);
const TToolWindowFactories* ToolWindowFactories();

}  // namespace sites
