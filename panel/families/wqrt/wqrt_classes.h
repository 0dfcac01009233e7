// RegisterWQRTPanels: the start-up of the WQ/RT/Y family: enters its classes in the class
// registry, so that the stream readers and the panel factory can make them by name (so
// far the bus-module records, the camera settings, the custom WQ/RT panel, the Y43 panel and
// the RT1590 firmware classes). Called once
// at start, after RegisterModuleHolders; later calls do nothing.
#pragma once

namespace panel {

void RegisterWQRTPanels();

}  // namespace panel
