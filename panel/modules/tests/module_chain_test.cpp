// The module chain as the panel meets it: a product code, the module's version and
// revision and the panel's product id through CreateModule, to the class made (or none).
// One table, written from the family and firmware tables of the module descriptions, grown
// as the module families come.
#include "panel/module_factory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

namespace panel::module_chain_test {

struct TChainRow {
  uint8_t Family;
  uint8_t Version;
  uint8_t Revision;
  uint32_t Panel;
  const char* ClassName;  // nullptr: no module
};

// Panels: 2 the VU46, 173 the Solvanta, 41250 and 41251 OLA panels, 42014 a WQ/RT panel. The
// table covers every family x panel cell of the module factory and every band of every picker
// at both its ends.
constexpr TChainRow kChain[] = {
    // KRN-875 (family 18): every panel but the Solvanta's access module and the WQ/RT keypad.
    {18, 1, 0, 2, "TKRN875"},
    {18, 1, 0, 41250, "TKRN875"},
    {18, 1, 0, 42014, "TJ50"},
    // KRN-882 (family 19): the Solvanta panel only; the WQ/RT keypad.
    {19, 1, 0, 2, nullptr},
    {19, 1, 0, 173, "TKRN882"},
    {19, 1, 0, 41250, nullptr},
    {19, 1, 0, 42014, "TJ51"},
    // KRN-833 (family 23): every panel; version words 0x100 to 0x129 are firmware 1.00.
    {23, 1, 0x00, 2, "TKRN833_V1_00"},
    {23, 1, 0x29, 2, "TKRN833_V1_00"},
    {23, 1, 0x2A, 2, "TKRN833_V1_30"},
    {23, 1, 0x30, 2, "TKRN833_V1_30"},
    {23, 0, 0x00, 2, "TKRN833_V1_30"},
    {23, 2, 0x00, 2, "TKRN833_V1_30"},
    {23, 1, 0x29, 173, "TKRN833_V1_00"},
    {23, 1, 0x10, 41250, "TKRN833_V1_00"},
    {23, 1, 0x29, 42014, "TKRN833_V1_00"},
    {23, 1, 0x31, 42014, "TKRN833_V1_30"},
    // KRN6-826 (family 28): the Solvanta and OLA panels; the WQ/RT keypad.
    {28, 1, 0, 2, nullptr},
    {28, 1, 0, 173, "TKRN1310"},
    {28, 1, 0, 41250, "TKRN1310"},
    {28, 1, 0, 42014, "TJ52"},
    // KRN6-840 (family 29): every panel but the WQ/RT ones, which make their keypad.
    {29, 1, 0, 2, "TKRN1390"},
    {29, 1, 0, 173, "TKRN1390"},
    {29, 1, 0, 41250, "TKRN1390"},
    {29, 1, 0, 42014, "TJ51LPlus"},
    // KRN6-833AC (family 26): every panel; the version word picks the firmware.
    {26, 1, 0x00, 2, "TKRN1350AC_V1_00"},
    {26, 1, 0x19, 173, "TKRN1350AC_V1_00"},
    {26, 1, 0x30, 41251, "TKRN1350AC_V1_20"},
    {26, 1, 0x1A, 2, "TKRN1350AC_V2_06"},
    {26, 2, 0x01, 173, "TKRN1350AC_V2_00"},
    {26, 2, 0x02, 41251, "TKRN1350AC_V2_02"},
    {26, 2, 0x05, 2, "TKRN1350AC_V2_03"},
    {26, 2, 0x06, 173, "TKRN1350AC_V2_06"},
    // KRN6-FRC (family 176): every panel, whatever the version.
    {176, 1, 0, 2, "TKRN6FRC"},
    {176, 0, 0, 173, "TKRN6FRC"},
    {176, 9, 0x99, 41251, "TKRN6FRC"},
    // OLA-833 (family 30) and J833 Plus (214): the Solvanta and OLA panels; the version word
    // picks the firmware (0x100 to 0x107, 0x108 to 0x152, 0x153 to 0x229, any other).
    {30, 0, 0xFF, 173, "TJ833_V2_30"},
    {30, 1, 0x07, 41250, "TOLA833"},
    {30, 1, 0x08, 173, "TOLA833_V1_08"},
    {30, 1, 0x52, 41250, "TOLA833_V1_08"},
    {30, 1, 0x53, 173, "TJ833_V2_10"},
    {30, 2, 0x29, 41250, "TJ833_V2_10"},
    {30, 2, 0x2A, 173, "TJ833_V2_30"},
    {30, 3, 0x00, 41250, "TJ833_V2_30"},
    {30, 1, 0x07, 2, nullptr},
    {214, 1, 0x00, 173, "TJ833Pus_V1_00"},
    {214, 3, 0x00, 41250, "TJ833Pus_V1_00"},
    {214, 1, 0x00, 2, nullptr},
    // OLA-833R (family 31): the Solvanta and OLA panels.
    {31, 1, 0x07, 173, "TOLA833R"},
    {31, 1, 0x08, 41250, "TOLA833R_V1_08"},
    {31, 1, 0x52, 173, "TOLA833R_V1_08"},
    {31, 1, 0x53, 41250, "TJ833R_V1_60"},
    {31, 0, 0xFF, 173, "TJ833R_V1_60"},
    {31, 1, 0x07, 2, nullptr},
    // J924 (family 208) and J931 (family 210): every panel.
    {208, 1, 0x00, 2, "TJ924"},
    {208, 3, 0x00, 173, "TJ924"},
    {208, 0, 0xFF, 41250, "TJ924"},
    {210, 1, 0x59, 2, "TJ931"},
    {210, 1, 0x60, 173, "TJ931_V1_60"},
    {210, 0, 0xFF, 41250, "TJ931_V1_60"},
    {210, 1, 0x00, 41250, "TJ931"},
    {210, 2, 0x29, 2, "TJ931_V1_60"},
    // KRN6-833 (family 27): never through the chain; the WQ/RT panels make their own keypad.
    {27, 1, 0x20, 2, nullptr},
    {27, 1, 0x20, 173, nullptr},
    {27, 1, 0x20, 41251, nullptr},
    // W952 (family 1): the Solvanta panel only. W959 (family 18) on the Solvanta panel.
    {1, 1, 0, 173, "TW952"},
    {1, 1, 0, 41250, nullptr},
    {18, 1, 0, 173, "TW959"},
    // KRN6 door controllers (family 24): the version word (the revision's decimal digits read
    // as hexadecimal, plus version x 256) picks the firmware; panels 41251 and 41325 take a
    // version of 4 or below as 4.
    {24, 0, 99, 41250, nullptr},
    {24, 1, 99, 41250, "TKRN6_BXN2P"},
    {24, 1, 100, 41250, "TKRN6_BXN2P_V2_00"},
    {24, 2, 0, 41250, "TKRN6_BXN2P_V2_00"},
    {24, 2, 5, 41250, "TKRN6_BXN2P_V2_00"},
    {24, 2, 150, 41250, "TKRN6_BXN31"},
    {24, 2, 221, 41250, "TKRN6_BXN32_V4_21"},
    {24, 4, 0, 41250, "TKRN6_BXN32"},
    {24, 4, 20, 41250, "TKRN6_BXN32"},
    {24, 4, 21, 41250, "TKRN6_BXN32_V4_21"},
    {24, 4, 29, 41250, "TKRN6_BXN32_V4_21"},
    {24, 4, 30, 41250, "TKRN6_BXN32_V4_30"},
    {24, 4, 39, 41250, "TKRN6_BXN32_V4_30"},
    {24, 4, 40, 41250, "TKRN6_BXN32_V4_50"},
    {24, 4, 99, 41250, "TKRN6_BXN32_V4_50"},
    {24, 4, 100, 41250, nullptr},
    {24, 5, 0, 41250, nullptr},
    {24, 255, 255, 41250, "TKRN6_BXN2P"},
    {24, 0, 99, 41251, "TKRN6_BXN32_V4_50"},
    {24, 1, 99, 41251, "TKRN6_BXN32_V4_50"},
    {24, 1, 100, 41251, nullptr},
    {24, 2, 0, 41251, "TKRN6_BXN32"},
    {24, 2, 5, 41251, "TKRN6_BXN32"},
    {24, 2, 150, 41251, nullptr},
    {24, 2, 221, 41251, nullptr},
    {24, 4, 0, 41251, "TKRN6_BXN32"},
    {24, 4, 20, 41251, "TKRN6_BXN32"},
    {24, 4, 21, 41251, "TKRN6_BXN32_V4_21"},
    {24, 4, 29, 41251, "TKRN6_BXN32_V4_21"},
    {24, 4, 30, 41251, "TKRN6_BXN32_V4_30"},
    {24, 4, 39, 41251, "TKRN6_BXN32_V4_30"},
    {24, 4, 40, 41251, "TKRN6_BXN32_V4_50"},
    {24, 4, 99, 41251, "TKRN6_BXN32_V4_50"},
    {24, 4, 100, 41251, nullptr},
    {24, 5, 0, 41251, nullptr},
    {24, 255, 255, 41251, "TKRN6_BXN2P"},
    // The ends of the KRN6 bands the rows above leave out.
    {24, 1, 0, 41250, "TKRN6_BXN2P"},
    {24, 2, 99, 41250, "TKRN6_BXN2P_V2_00"},
    {24, 3, 0, 41250, "TKRN6_BXN31"},
    {24, 3, 99, 41250, "TKRN6_BXN31"},
    // Every family x panel cell (panels 2, 173, 41250, 42014) at version 1 revision 0.
    {16, 1, 0, 2, "TKVUJ49"},
    {16, 1, 0, 173, "TKVUJ49"},
    {16, 1, 0, 41250, "TKVUJ49"},
    {16, 1, 0, 42014, "TKVUJ49"},
    {23, 1, 0, 41250, "TKRN833_V1_00"},
    {26, 1, 0, 42014, "TKRN1350AC_V1_00"},
    {176, 1, 0, 42014, "TKRN6FRC"},
    {208, 1, 0, 42014, "TJ924"},
    {210, 1, 0, 2, "TJ931"},
    {210, 1, 0, 173, "TJ931"},
    {210, 1, 0, 42014, "TJ931"},
    {18, 1, 0, 173, "TW959"},
    {20, 1, 0, 2, "TJ49C"},
    {20, 1, 0, 173, "TJ49C"},
    {20, 1, 0, 41250, "TJ49C"},
    {20, 1, 0, 42014, "TJ51Plus"},
    {29, 1, 0, 41250, "TKRN1390"},
    {17, 1, 0, 2, nullptr},
    {17, 1, 0, 173, "TJ833LX"},
    {17, 1, 0, 41250, "TJ833LX"},
    {17, 1, 0, 42014, "TJ917"},
    {28, 1, 0, 41250, "TKRN1310"},
    {30, 1, 0, 42014, "TJ51LCD"},
    {31, 1, 0, 42014, "TJ51LX"},
    {214, 1, 0, 42014, nullptr},
    {19, 1, 0, 42014, "TJ51"},
    {27, 1, 0, 42014, "TGZ41"},
    {212, 1, 0, 2, nullptr},
    {212, 1, 0, 173, nullptr},
    {212, 1, 0, 41250, "TGZ58"},
    {212, 1, 0, 42014, nullptr},
    {213, 1, 0, 2, nullptr},
    {213, 1, 0, 173, nullptr},
    {213, 1, 0, 41250, "TGZ41"},
    {213, 1, 0, 42014, nullptr},
    {1, 1, 0, 2, nullptr},
    {1, 1, 0, 42014, nullptr},
    {24, 1, 0, 2, "TKRN6_BXN2P"},
    {24, 1, 0, 173, "TKRN6_BXN2P"},
    {24, 1, 0, 42014, "TKRN6_BXN2P"},
    {57, 1, 0, 2, "TZQNRCV4"},
    {57, 1, 0, 173, "TZQNRCV4"},
    {57, 1, 0, 41250, "TZQNRCV4"},
    {57, 1, 0, 42014, "TZQNRCV4"},
    {58, 1, 0, 2, "TWQRCV4"},
    {58, 1, 0, 173, "TWQRCV4"},
    {58, 1, 0, 41250, "TWQRCV4"},
    {58, 1, 0, 42014, "TWQRCV4"},
    {59, 1, 0, 2, nullptr},
    {59, 1, 0, 173, "TWQTQX4"},
    {59, 1, 0, 41250, "TWQTQX4"},
    {59, 1, 0, 42014, "TRT_TQX4"},
    {145, 1, 0, 2, nullptr},
    {145, 1, 0, 173, nullptr},
    {145, 1, 0, 41250, "TOBL4_PGM3_PXD56"},
    {145, 1, 0, 42014, nullptr},
    {148, 1, 0, 2, nullptr},
    {148, 1, 0, 173, nullptr},
    {148, 1, 0, 41250, "TOBL4_PGM3_PXD57_V5_1"},
    {148, 1, 0, 42014, nullptr},
    {22, 1, 0, 2, nullptr},
    {22, 1, 0, 173, nullptr},
    {22, 1, 0, 41250, nullptr},
    {22, 1, 0, 42014, "TWQ_RT_BDMQ4"},
    {112, 1, 0, 2, "TWQ_RT_QP_903"},
    {112, 1, 0, 173, "TWQ_RT_QP_903"},
    {112, 1, 0, 41250, "TWQ_RT_QP_903"},
    {112, 1, 0, 42014, "TWQ_RT_QP_903"},
    {121, 1, 0, 2, "TWQ_RT_MDX_938"},
    {121, 1, 0, 173, "TWQ_RT_MDX_938"},
    {121, 1, 0, 41250, "TWQ_RT_MDX_938"},
    {121, 1, 0, 42014, "TWQ_RT_MDX_938"},
    // The bands of the pickers at both their ends. KVUJ49 (family 16): the revision byte as a
    // decimal number under versions 1 and 2.
    {16, 1, 29, 2, "TKVUJ49"},
    {16, 1, 30, 2, "TKVUJ49_V1_30"},
    {16, 1, 39, 2, "TKVUJ49_V1_30"},
    {16, 1, 40, 2, "TKVUJ49_V1_40"},
    {16, 1, 99, 2, "TKVUJ49_V1_40"},
    {16, 1, 100, 2, nullptr},
    {16, 1, 255, 2, nullptr},
    {16, 2, 0, 2, "TKVUJ49_V1_40"},
    {16, 2, 19, 2, "TKVUJ49_V1_40"},
    {16, 2, 20, 2, "TKVUJ49_V2_20"},
    {16, 2, 99, 2, "TKVUJ49_V2_20"},
    {16, 2, 100, 2, nullptr},
    {16, 2, 255, 2, nullptr},
    {16, 0, 255, 2, "TKVUJ49_V2_20"},
    {16, 3, 0, 2, "TKVUJ49_V2_20"},
    // Versions 0 to 3 at the revisions that bound the bands.
    {16, 0, 19, 173, "TKVUJ49_V2_20"},
    {16, 0, 20, 173, "TKVUJ49_V2_20"},
    {16, 0, 29, 173, "TKVUJ49_V2_20"},
    {16, 0, 30, 173, "TKVUJ49_V2_20"},
    {16, 0, 39, 173, "TKVUJ49_V2_20"},
    {16, 0, 40, 173, "TKVUJ49_V2_20"},
    {16, 0, 99, 173, "TKVUJ49_V2_20"},
    {16, 0, 100, 173, "TKVUJ49_V2_20"},
    {16, 1, 19, 173, "TKVUJ49"},
    {16, 1, 20, 173, "TKVUJ49"},
    {16, 2, 29, 173, "TKVUJ49_V2_20"},
    {16, 2, 30, 41250, "TKVUJ49_V2_20"},
    {16, 2, 39, 41250, "TKVUJ49_V2_20"},
    {16, 2, 40, 41250, "TKVUJ49_V2_20"},
    {16, 3, 19, 2, "TKVUJ49_V2_20"},
    {16, 3, 20, 2, "TKVUJ49_V2_20"},
    {16, 3, 29, 2, "TKVUJ49_V2_20"},
    {16, 3, 30, 2, "TKVUJ49_V2_20"},
    {16, 3, 39, 2, "TKVUJ49_V2_20"},
    {16, 3, 40, 2, "TKVUJ49_V2_20"},
    {16, 3, 99, 2, "TKVUJ49_V2_20"},
    {16, 3, 100, 2, "TKVUJ49_V2_20"},
    // The J49C on the panels that count its partitions and zones.
    {20, 1, 0, 41216, "TJ49C"},
    {20, 1, 0, 41251, "TJ49C"},
    // OLA-833 (30), KRN-833 (23), KRN6-833AC (26), OLA-833R (31), J931 (210).
    {30, 1, 0x00, 41250, "TOLA833"},
    {30, 255, 255, 173, "TJ833_V2_30"},
    {23, 0, 0xFF, 2, "TKRN833_V1_30"},
    {23, 255, 255, 2, "TKRN833_V1_30"},
    {26, 0, 0xFF, 2, "TKRN1350AC_V2_06"},
    {26, 1, 0x1F, 2, "TKRN1350AC_V2_06"},
    {26, 1, 0x20, 2, "TKRN1350AC_V1_20"},
    {26, 1, 0x99, 2, "TKRN1350AC_V1_20"},
    {26, 1, 0x9A, 2, "TKRN1350AC_V2_06"},
    {26, 1, 0xFF, 2, "TKRN1350AC_V2_06"},
    {26, 2, 0x00, 2, "TKRN1350AC_V2_00"},
    {26, 2, 0x03, 2, "TKRN1350AC_V2_03"},
    {26, 255, 255, 2, "TKRN1350AC_V2_06"},
    {31, 1, 0x00, 173, "TOLA833R"},
    {31, 255, 255, 41250, "TJ833R_V1_60"},
    {210, 255, 255, 2, "TJ931_V1_60"},
    // The transceiver (family 59 on the record-based and OLA panels): version 5 any revision,
    // then the version word.
    {59, 5, 0, 173, "TWQTQX4_500"},
    {59, 5, 255, 41250, "TWQTQX4_500"},
    {59, 1, 0x19, 173, "TWQTQX4"},
    {59, 1, 0x1A, 173, "TWQTQX4_200"},
    {59, 1, 0x1F, 173, "TWQTQX4_200"},
    {59, 1, 0x20, 41250, "TWQTQX4_120"},
    {59, 1, 0x99, 41250, "TWQTQX4_120"},
    {59, 1, 0x9A, 41250, "TWQTQX4_200"},
    {59, 1, 0xFF, 41250, "TWQTQX4_200"},
    {59, 0, 0, 173, "TWQTQX4_200"},
    {59, 2, 0, 173, "TWQTQX4_200"},
    {59, 4, 255, 173, "TWQTQX4_200"},
    {59, 6, 0, 173, "TWQTQX4_200"},
    {59, 255, 255, 173, "TWQTQX4_200"},
    // The receivers (57, 58) on the record-based, OLA and WQ/RT panels alike; the transceiver
    // (59) by firmware on the record-based and OLA panels, the WQ/RT holder on 44627.
    {57, 1, 0, 44627, "TZQNRCV4"},
    {58, 1, 0, 44627, "TWQRCV4"},
    {57, 5, 99, 173, "TZQNRCV4"},
    {58, 0, 0x19, 41250, "TWQRCV4"},
    {59, 0, 0x19, 173, "TWQTQX4_200"},
    {59, 1, 0x19, 41250, "TWQTQX4"},
    {59, 1, 0x1A, 41250, "TWQTQX4_200"},
    {59, 1, 0x20, 173, "TWQTQX4_120"},
    {59, 1, 0x99, 173, "TWQTQX4_120"},
    {59, 2, 0x00, 41250, "TWQTQX4_200"},
    {59, 5, 0x00, 41250, "TWQTQX4_500"},
    {59, 5, 0x99, 173, "TWQTQX4_500"},
    {59, 0, 0x19, 44627, "TRT_TQX4"},
    {59, 1, 0x19, 44627, "TRT_TQX4"},
    {59, 1, 0x1A, 44627, "TRT_TQX4"},
    {59, 1, 0x20, 44627, "TRT_TQX4"},
    {59, 1, 0x99, 44627, "TRT_TQX4"},
    {59, 2, 0x00, 44627, "TRT_TQX4"},
    {59, 5, 0x00, 44627, "TRT_TQX4"},
    {59, 5, 0x99, 44627, "TRT_TQX4"},
    // The J833LX (family 17) on the record-based and OLA panels, whatever the firmware.
    {17, 0, 0x19, 173, "TJ833LX"},
    {17, 5, 0x99, 41250, "TJ833LX"},
    // The PGM expander of family 148 on the OLA panels.
    {148, 0, 0, 41250, "TOBL4_PGM3_PXD57_V5_1"},
    {148, 1, 255, 41250, "TOBL4_PGM3_PXD57_V5_1"},
    {148, 2, 0, 41250, "TOBL4_PGM3_PXD57"},
    {148, 4, 255, 41250, "TOBL4_PGM3_PXD57"},
    {148, 5, 0, 41250, "TOBL4_PGM3_PXD57"},
    {148, 5, 9, 41250, "TOBL4_PGM3_PXD57"},
    {148, 5, 10, 41250, "TOBL4_PGM3_PXD57_V5_1"},
    {148, 5, 255, 41250, "TOBL4_PGM3_PXD57_V5_1"},
    {148, 6, 0, 41250, "TOBL4_PGM3_PXD57_V5_1"},
    {148, 255, 255, 41250, "TOBL4_PGM3_PXD57_V5_1"},
    {148, 4, 99, 41250, "TOBL4_PGM3_PXD57"},
    {148, 5, 10, 173, nullptr},
    {148, 4, 99, 173, nullptr},
    {145, 0, 0, 173, nullptr},
    // The touch keypads: families 212 and 213 on the OLA panels only; family 27 on the WQ/RT
    // panels through their keypad factory.
    {27, 1, 0, 42276, "TGZ41"},
    {213, 2, 0, 173, nullptr},
    {212, 2, 0, 2, nullptr},
};

// The pickers whose class does not depend on the version: each cell is checked at the lowest
// and at the highest version and revision.
struct TAnyVersionRow {
  uint8_t Family;
  uint32_t Panel;
  const char* ClassName;
};

constexpr TAnyVersionRow kAnyVersion[] = {
    {17, 173, "TJ833LX"},           {214, 41250, "TJ833Pus_V1_00"},  {18, 2, "TKRN875"},
    {19, 173, "TKRN882"},           {20, 2, "TJ49C"},                {28, 173, "TKRN1310"},
    {29, 2, "TKRN1390"},            {176, 2, "TKRN6FRC"},            {208, 173, "TJ924"},
    {17, 42014, "TJ917"},           {18, 42014, "TJ50"},             {19, 42014, "TJ51"},
    {20, 42014, "TJ51Plus"},        {27, 42014, "TGZ41"},            {28, 42014, "TJ52"},
    {29, 42014, "TJ51LPlus"},       {30, 42014, "TJ51LCD"},          {31, 42014, "TJ51LX"},
    {212, 41250, "TGZ58"},          {213, 41250, "TGZ41"},           {1, 173, "TW952"},
    {18, 173, "TW959"},             {97, 173, "TKRN6_BXN34"},        {97, 41250, "TKRN6_BXN33"},
    {97, 2, "TKRN6_BXN33"},         {97, 42014, "TKRN6_BXN33"},      {97, 41251, "TKRN6_BXN33"},
    {57, 41250, "TZQNRCV4"},        {58, 173, "TWQRCV4"},            {59, 42014, "TRT_TQX4"},
    {145, 41250, "TOBL4_PGM3_PXD56"}, {22, 42014, "TWQ_RT_BDMQ4"},  {112, 2, "TWQ_RT_QP_903"},
    {121, 173, "TWQ_RT_MDX_938"},    {57, 44627, "TZQNRCV4"},        {58, 41250, "TWQRCV4"},
    {59, 44627, "TRT_TQX4"},        {17, 41250, "TJ833LX"},
};

// Classes the system does not make yet: their cells give no module until they come (then this
// list loses them and their rows hold).
const std::set<std::string> kNotYetMade = {};

void ExpectChain(uint8_t Family, uint8_t Version, uint8_t Revision, uint32_t Panel, const char* ClassName) {
  char code[8];
  std::snprintf(code, sizeof code, "00%02X", Family);
  SCOPED_TRACE(std::string(code) + " v" + std::to_string(Version) + " r" + std::to_string(Revision) + " panel " +
               std::to_string(Panel));
  TModulePtr module = CreateModule(code, nullptr, nullptr, Version, Revision, Panel, nullptr, 0, 0);
  if (!ClassName || kNotYetMade.count(ClassName) != 0) {
    EXPECT_EQ(module, nullptr);
    return;
  }
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->ClassName(), ClassName);
  EXPECT_EQ(module->PanelID(), Panel);
}

TEST(ModuleChain, ProductCodeVersionAndPanelPickTheClass) {
  for (const TChainRow& row : kChain) ExpectChain(row.Family, row.Version, row.Revision, row.Panel, row.ClassName);
  for (const TAnyVersionRow& row : kAnyVersion) {
    ExpectChain(row.Family, 0, 0, row.Panel, row.ClassName);
    ExpectChain(row.Family, 255, 255, row.Panel, row.ClassName);
  }
}

// The KRN6-833's firmware classes come only from the keypad factory itself: version word
// (Version x 256 + Revision, raw bytes) to class.
TEST(ModuleChain, KRN1350KeypadsComeFromTheKeypadFactoryByVersionWord) {
  const std::pair<uint16_t, const char*> rows[] = {
      {0x0FF, "TKRN1350_V2_06"}, {0x119, "TKRN1350_V1_00"}, {0x11A, "TKRN1350_V2_06"}, {0x120, "TKRN1350_V1_20"},
      {0x1FF, "TKRN1350_V2_06"}, {0x200, "TKRN1350_V2_00"}, {0x202, "TKRN1350_V2_02"}, {0x205, "TKRN1350_V2_03"},
      {0x206, "TKRN1350_V2_06"}, {0x300, "TKRN1350_V2_06"}, {0x000, "TKRN1350_V2_06"}, {0x100, "TKRN1350_V1_00"},
      {0x11F, "TKRN1350_V2_06"}, {0x199, "TKRN1350_V1_20"}, {0x19A, "TKRN1350_V2_06"}, {0x201, "TKRN1350_V2_00"},
      {0x203, "TKRN1350_V2_03"}, {0xFFFF, "TKRN1350_V2_06"},
  };
  ASSERT_NE(ModuleFactories().CreateKeypad, nullptr);
  for (const auto& [word, className] : rows) {
    SCOPED_TRACE(word);
    TModulePtr keypad = ModuleFactories().CreateKeypad(27, static_cast<uint8_t>(word >> 8),
                                                       static_cast<uint8_t>(word & 0xFF), 2);
    ASSERT_NE(keypad, nullptr);
    EXPECT_EQ(keypad->ClassName(), className);
  }
}

}  // namespace panel::module_chain_test
