/*
 * Streams a TIntegerList as up to three name-and-value records and reads them back one record per
 * call. Whatever is 0 or empty is left out, so loading into a list that already has content keeps
 * its old bound or values where no record comes.
 */
#include "netmsg/object_model/integer_list_stream.h"

#include <algorithm>
#include <cctype>

namespace foundation {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for a negative char, hence the cast.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void WriteIntegerListProperties(netmsg::TPSWriter& writer, const TIntegerList& list,
                                const std::string& prefix) {
  if (list.Min() != 0) {
    writer.WriteStr(prefix + "Min");
    writer.WriteInteger(list.Min());
  }
  if (list.Max() != 0) {
    writer.WriteStr(prefix + "Max");
    writer.WriteInteger(list.Max());
  }
  if (list.Count() > 0) {
    writer.WriteStr(prefix + "Integers");
    writer.WriteListBegin();
    for (int32_t value : list.Values()) writer.WriteInteger(value);
    writer.WriteListEnd();
  }
}

bool ReadIntegerListProperty(netmsg::TPSReader& reader, TIntegerList& list,
                             std::string_view name) {
  if (SameName(name, "Min")) {
    // LoadBounds sets both bounds, so the other one is handed back unchanged and the two records
    // may come in either order.
    list.LoadBounds(reader.ReadInteger(), list.Max());
  } else if (SameName(name, "Max")) {
    list.LoadBounds(list.Min(), reader.ReadInteger());
  } else if (SameName(name, "Integers")) {
    reader.ReadListBegin();
    // Clearing after ReadListBegin keeps the old values when the record holds no list.
    list.Clear();
    while (!reader.EndOfList()) list.Add(reader.ReadInteger());
    reader.ReadListEnd();
  } else {
    return false;
  }
  return true;
}

}  // namespace foundation
