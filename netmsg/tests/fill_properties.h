// Gives every published property of an object a value other than its default, by kind,
// descending into nested objects: the filled messages of the family tests and of the fuzz
// seed writer. Plain C++ (no test framework), so that the seed writer can use it too.
#pragma once

#include "netmsg/persistent_stream.h"

#include <cstdint>
#include <string>

namespace netmsg::testing {

inline void FillAll(TPersistent& obj, int seed) {
  for (const TPropInfo* p : obj.ClassInfo().Props()) {
    if (p->ReadOnly || p->Name == "GUIDStr" || p->Name == "DataSize") continue;
    switch (p->Kind) {
      case TPropKind::Integer: p->SetOrd(obj, 1000 + seed); break;
      case TPropKind::Char: p->SetOrd(obj, 'a' + seed % 26); break;
      case TPropKind::Boolean: p->SetOrd(obj, !p->GetOrd(obj)); break;
      case TPropKind::Enumeration: p->SetOrd(obj, static_cast<int64_t>(p->EnumCount - 1)); break;
      case TPropKind::Set: p->SetOrd(obj, 0x5); break;
      case TPropKind::Float: p->SetFloat(obj, 45000.25 + seed); break;
      case TPropKind::Int64: p->SetOrd(obj, (int64_t{1} << 40) + seed); break;
      case TPropKind::String:
        if (p->Wide) p->SetWide(obj, u"w\u00E9");
        else p->SetAnsi(obj, "text \xE9 " + std::to_string(seed));
        break;
      case TPropKind::Object:
        if (TPersistent* nested = p->GetObject(obj)) FillAll(*nested, seed + 100);
        break;
      default: break;
    }
  }
}

}  // namespace netmsg::testing
