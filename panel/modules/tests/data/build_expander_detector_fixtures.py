#!/usr/bin/env python3
"""Writes the zone-expander and detector image fixtures byte by byte from their layouts.

Each image is placed by the row tables below (offset and mask of every setting, from the
modules' image layouts), not by the program's writers. Per fixture two files go to
expander_detector_modules/:

  <name>.bin    the image
  <name>.props  what the image holds, one setting a line:
                  path value alt offset mask
                path: a published property of the module, InputN.<property> (input N from 1),
                HWN.<property> (hardware input N), PGM.<field>, Act.<field> and Deact.<field>
                (the output's activation and deactivation event), PatternN (resistor
                pattern N) or an unpublished field of the OQX55 (FMenuColor ...); value: its
                ordinal; alt: another value the test sets before an update ("-" when the
                setting shares its bits with another, so an update alone cannot show it);
                offset and mask: the bits of the image that hold it.
                Lines "# module <code> <version> <revision> <class>" name the modules made
                from the image through the module factory on a Solvanta panel (173).

The same images, each behind a byte that picks its module, seed
tests/fuzz/expander_detector_fuzz.cpp (expander_detector_fuzz/).

Run from this folder: python3 build_expander_detector_fixtures.py
"""
import os

OUT = "expander_detector_modules"
FUZZ = "expander_detector_fuzz"


class Image:
    def __init__(self, size, modules):
        self.bytes = bytearray(size)
        self.modules = modules
        self.lines = []

    def put(self, path, value, offset, mask, alt=None, shift=0):
        """Places value << shift into the mask's bits of byte offset and records the line."""
        self.bytes[offset] = (self.bytes[offset] & ~mask & 0xFF) | ((value << shift) & mask)
        self.lines.append((path, value, "-" if alt is None else alt, offset, mask))

    def flag(self, path, value, offset, bit, alt=True):
        self.put(path, int(value), offset, 1 << bit, int(not value) if alt else None, bit)

    def other(self, offset, value):
        """Bits of a byte that belong to no setting of the module."""
        self.bytes[offset] |= value


# Base-time codes: 0 15 ms, 1 one second, 2 one minute (3 would read back as 0).
def krn6yv2():
    img = Image(32, [("0031", 2, 0, "TKRN6YV2")])
    img.flag("TamperRecognition", True, 16, 0)
    img.put("Input1.InputBaseTime", 2, 16, 48, 1, 4)
    img.put("Input1.InputSpeed", 77, 17, 255, 78)
    img.other(16, 0x80)
    return img


def base_times(img, offsets, codes):
    """Two bits per input, four inputs a byte, input n at bit 2 x ((n - 1) mod 4)."""
    for n, code in enumerate(codes, start=1):
        shift = 2 * ((n - 1) % 4)
        img.put(f"Input{n}.InputBaseTime", code, offsets[(n - 1) // 4], 3 << shift, (code + 1) % 3, shift)


def speeds(img, first, values):
    for n, value in enumerate(values, start=1):
        img.put(f"Input{n}.InputSpeed", value, first + n - 1, 255, (value + 1) & 0xFF)


def obl4yv3():
    img = Image(48, [("0033", 1, 0, "TOBL4YV3")])
    img.flag("TamperRecognition", True, 16, 0)
    base_times(img, [18, 19], [1, 2, 0, 1, 2, 2, 1, 0])
    speeds(img, 25, [10, 20, 30, 40, 50, 60, 70, 255])
    return img


YV5_OUTPUT = [
    # field, value, offset
    ("PGM.PGM_Timer", 90, 20),
    ("Act.EventVal", 12, 21), ("Act.EventFeatureVal", 3, 22), ("Act.EventRangeStart", 4, 23),
    ("Act.EventRangeEnd", 200, 24),
    ("Deact.EventVal", 13, 25), ("Deact.EventFeatureVal", 5, 26), ("Deact.EventRangeStart", 6, 27),
    ("Deact.EventRangeEnd", 7, 28),
]


def obl4yv5(size_modules, code="0034"):
    img = Image(64, size_modules)
    img.flag("TamperRecognition", False, 16, 0)
    img.flag("PGM.PGM_Timed", True, 16, 1)
    img.flag("PGM.PGM_Normally_closed", False, 16, 2)
    img.flag("PGM.PGMBaseTime", True, 16, 3)
    base_times(img, [18, 19], [0, 1, 2, 1, 0, 2, 2, 1])
    for path, value, offset in YV5_OUTPUT:
        img.put(path, value, offset, 255, value + 1)
    img.lines.append(("Act.Disabled", 0, "-", 21, 255))
    img.lines.append(("Deact.Disabled", 0, "-", 25, 255))
    speeds(img, 29, [1, 2, 3, 4, 5, 6, 7, 8])
    return img


def eol_nibbles(img, codes):
    """Pair k in byte 48 + k, first input in the high nibble. Codes: 0 follow the panel,
    1 plain, 2 EOL, 3 ATZ, 4 ATZ and EOL."""
    for n, code in enumerate(codes, start=1):
        offset = 48 + (n - 1) // 2
        shift = 4 if n % 2 else 0
        img.bytes[offset] |= code << shift
        for field, value in (("InputFollowPanelSetting", code == 0), ("InputATZ", code > 2),
                             ("InputEOL", code in (2, 4))):
            # Only the EOL flag changes alone: the others move the code to another family.
            alt = int(not value) if field == "InputEOL" and code != 0 else "-"
            img.lines.append((f"HW{n}.{field}", int(value), alt, offset, 0xF << shift))


def obl4yv5_v5_60():
    img = obl4yv5([("0034", 5, 60, "TOBL4YV5_V5_60")])
    eol_nibbles(img, [0, 1, 2, 3, 4, 1, 2, 0])
    return img


def obl4yv5_v6_00():
    img = obl4yv5([("0034", 6, 0, "TOBL4YV5_V6_00")])
    eol_nibbles(img, [4, 3, 0, 0, 1, 1, 2, 2])
    patterns = [6, 1, 0, 2, 3, 4, 5, 0]   # byte 52 is 0x61: rp_Other, rp_Bosh
    for i, value in enumerate(patterns, start=1):
        shift = 4 if i % 2 else 0
        img.put(f"Pattern{i}", value, 52 + (i - 1) // 2, 0xF << shift, (value + 1) % 7, shift)
    return img


def yvd(count, modules):
    img = Image(64, modules)
    img.flag("TamperRecognition", True, 16, 0)
    base_times(img, [17 + k for k in range(count // 4)], [(n * 5 + 1) % 3 for n in range(count)])
    speeds(img, 25, [(17 * n + 3) & 0xFF for n in range(count)])
    return img


def yv59din():
    return yvd(16, [("0036", 1, 0, "TYV59DIN")])


def yv51din():
    img = yvd(32, [("0037", 1, 0, "TYV51DIN")])
    img.flag("BatteryChargingCurrent", True, 16, 1)
    img.put("ACReportDelayTrouble", 33, 57, 255, 34)
    img.put("ACReportDelayRestore", 44, 58, 255, 45)
    return img


def pir_common(img, pulse_shared):
    img.flag("EdgeProcessing", True, 16, 0)
    img.flag("AlarmIndication", True, 16, 1)
    img.flag("Movement_Signal", False, 16, 2)
    img.flag("Tamper_Recognition", True, 16, 4)
    img.flag("Test_mode", True, 16, 7)
    img.flag("PulseSignalProcessingLevel", True, 16, 3, alt=not pulse_shared)


def krn_detectors():
    img = Image(32, [("0020", 1, 0x99, "TKRN38"), ("0020", 2, 0, "TKRN854"), ("0021", 1, 0, "TKRN39"),
                     ("0021", 2, 0, "TKRN861"), ("0023", 1, 0x10, "TKRN40"), ("0023", 1, 0x9A, "TKRN868")])
    pir_common(img, pulse_shared=True)
    img.flag("NonMovement_Signal", True, 16, 3, alt=False)
    img.put("ShieldLevel", 2, 17, 255, 3)
    img.other(16, 0x40)
    return img


def kf36():
    img = Image(32, [("0025", 1, 0, "TKF36")])
    pir_common(img, pulse_shared=False)
    img.put("ShieldValue", 12, 17, 255, 3)   # beyond the 0 to 10 the setting means: kept
    return img


def kf819():
    img = Image(32, [("0028", 1, 0, "TKF819")])
    pir_common(img, pulse_shared=False)
    img.put("ShieldLevel", 3, 17, 255, 1)
    return img


def kf812():
    img = Image(32, [("0029", 1, 0, "TKF812")])
    img.flag("Sensitivity", True, 16, 0)
    img.flag("AlarmIndication", True, 16, 1)
    img.flag("AlarmLatch", False, 16, 2)
    img.flag("Tamper_Recognition", True, 16, 4)
    img.other(16, 0x08)
    return img


def oqx55():
    img = Image(48, [("0027", 1, 0, "TOQX55")])
    img.put("ShowEvents", 0b0101, 16, 255, 0b1010)
    relays = [(0b10010001, 1), (0b00000110, 0), (0b01100000, 1)]
    for k, (first, creep) in enumerate(relays, start=1):
        img.bytes[17 + 2 * (k - 1)] = first
        img.bytes[18 + 2 * (k - 1)] = creep
        img.lines.append((f"OutputRelay{k}Configuration", first | creep << 8, first ^ 0x01 | creep << 8,
                          17 + 2 * (k - 1), 255))
    img.put("FDisplayOnOff", 2, 31, 255, 1)
    fields = [("FMenuColor", 3, 4), ("MenuBrightness", 2, 5), ("FAlarmCondition", 2, 1), ("FAntiMaskMode", 2, 1),
              ("FAntiMaskResponseTime", 3, 1), ("PIRSensitivity", 1, 5), ("FPIRSecurityLevel", 3, 2),
              ("FPIRPetImmunity", 3, 2), ("PIRCreepZoneSensivity", 6, 1), ("MicrowaveSensitivity", 4, 2),
              ("MicrowaveAntiMaskDistance", 3, 1)]
    for n, (path, value, alt) in enumerate(fields):
        img.put(path, value, 32 + n, 255, alt)
    img.put("WallTamperInputDefinitionEnabled", 1, 43, 255, 0)
    img.put("FOutputRelay2Polarity", 1, 44, 255, 2)
    img.put("FOutputRelay3Polarity", 2, 45, 255, 1)
    img.put("FLanguage", 1, 46, 255)
    img.put("FSeeTrue", 3, 47, 255, 2)
    return img


def oq52mx():
    img = Image(32, [("002B", 1, 0, "TOQ52MX")])
    img.flag("LEDDisplayAlarm", False, 16, 0)
    img.flag("LEDDisplayTrouble", True, 16, 2)
    img.flag("LEDDisplayAntiMask", False, 16, 3)
    img.flag("AntiMask", True, 16, 4)
    img.put("AntiMaskResponseTime", 3, 16, 192, 2, 6)
    img.flag("TamperRecognition", True, 17, 0)
    img.flag("WallTamper", False, 17, 1)
    img.flag("PetImmunity", True, 17, 2)
    img.put("PIRSensitivity", 2, 18, 255, 0)
    img.other(16, 0x22)   # the future-use bits stay as they are
    img.other(17, 0xA8)
    return img


def oq54mx():
    img = Image(32, [("002D", 1, 0, "TOQ54MX")])
    img.put("LEDDisplayOnOff", 0, 16, 1, 1)
    img.put("EdgeProcessing", 0, 17, 8, 1, 3)      # bit 3 clear: dual edge
    img.put("PetImmunity", 0, 17, 4, 1, 2)
    img.put("PIRSensitivity", 4, 18, 255, 1)
    return img


def oq54mw():
    img = Image(32, [("002E", 1, 0, "TOQ54MW")])
    img.put("LensOption", 0, 20, 1, 1)
    img.put("SeeTrue", 0, 20, 2, 1, 1)
    img.put("LEDDisplayOnOff", 1, 16, 1, 0)
    img.put("EdgeProcessing", 0, 18, 1, 1)
    img.put("MWSensitivity", 1, 24, 255, 3)
    img.put("PIRSensitivity", 3, 22, 255, 0)
    return img


FIXTURES = [
    ("krn6yv2", krn6yv2), ("obl4yv3", obl4yv3), ("obl4yv5", lambda: obl4yv5([("0034", 5, 59, "TOBL4YV5")])),
    ("obl4yv5_v5_60", obl4yv5_v5_60), ("obl4yv5_v6_00", obl4yv5_v6_00), ("yv59din", yv59din), ("yv51din", yv51din),
    ("krn_detectors", krn_detectors), ("kf36", kf36), ("kf819", kf819), ("kf812", kf812), ("oqx55", oqx55),
    ("oq52mx", oq52mx), ("oq54mx", oq54mx), ("oq54mw", oq54mw),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(FUZZ, exist_ok=True)
    for pick, (name, make) in enumerate(FIXTURES):
        img = make()
        with open(os.path.join(OUT, name + ".bin"), "wb") as f:
            f.write(img.bytes)
        with open(os.path.join(OUT, name + ".props"), "w") as f:
            for code, version, revision, cls in img.modules:
                f.write(f"# module {code} {version} {revision} {cls}\n")
            for path, value, alt, offset, mask in img.lines:
                f.write(f"{path} {value} {alt} {offset} {mask}\n")
        with open(os.path.join(FUZZ, name + ".seed"), "wb") as f:
            f.write(bytes([pick]) + img.bytes)


if __name__ == "__main__":
    main()
