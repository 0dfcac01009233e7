// A program whose version record has no "ProductVersion" key. It links no code of the
// foundation, so the record here is the only one in its file.
#include "foundation/version_record.h"

HRVS_VERSION_RECORD(VersionPeerRecord, 1, 4, 2, 15, 0, 0, 0, 0,
                    "CompanyName\0Test company\0"
                    "FileVersion\0"
                    "1.4.2.15\0");

int main() { return 0; }
