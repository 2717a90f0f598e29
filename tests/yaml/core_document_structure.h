#pragma once
// The structure every configuration document must have when a YAML reader of
// the core's family reads it back.

#include <string>
#include <string_view>

namespace sorvanelle::test {

// Empty when `document` has exactly the expected top-level keys (with "tun"
// only in TUN mode), one proxy named "selected" whose keys are plain
// strings, listeners on loopback with LAN access off, and rules that are each
// one "TYPE,payload,target" string, first "GEOIP,private,DIRECT", last
// "MATCH,...". Otherwise what is wrong.
std::string core_document_structure_error(std::string_view document, bool tun);

}  // namespace sorvanelle::test
