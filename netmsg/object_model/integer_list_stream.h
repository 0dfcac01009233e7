// Component streaming of TIntegerList: its three defined properties "Min", "Max" and
// "Integers". TIntegerList lives below the message library, so the stream side of it
// lives here; an owner streams its list from its defined-property hooks
// (TPersistent::WriteBinaryProperties / ReadBinaryProperty).
#pragma once

#include <string>
#include <string_view>

#include "foundation/integer_list.h"
#include "netmsg/persistent_stream.h"

namespace foundation {

// Writes the property records of `list`, names prefixed by `prefix`: "Min" and "Max"
// as integers when not 0, "Integers" as vaList, one integer per value, vaNull when the
// list holds values. An empty unbounded list writes nothing.
void WriteIntegerListProperties(netmsg::TPSWriter& writer, const TIntegerList& list,
                                const std::string& prefix = {});

// Reads the value of the record `name` (letter case ignored) into `list` and returns
// true, or returns false without reading when the name is none of the three. "Min" and
// "Max" are stored as read, without the bound rules; "Integers" clears the list and
// adds each value, so bounds read before apply to them. A record that does not hold
// the expected value raises netmsg::EReadError.
bool ReadIntegerListProperty(netmsg::TPSReader& reader, TIntegerList& list,
                             std::string_view name);

}  // namespace foundation
