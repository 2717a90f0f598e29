#pragma once
// The Linux build's stand-in for the Windows registry: every key and value in
// one JSON file, so that a test or a developer can read, seed and break it.
//
//   {
//     "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run": {
//       "SorvanelleVPN": {"type": "sz", "value": "\"C:\\Program Files\\...\""}
//     },
//     "HKLM\\Software\\Example": {
//       "Count": {"type": "dword", "value": 1},
//       "Home":  {"type": "expand_sz", "value": "%USERPROFILE%\\x"},
//       "Names": {"type": "multi_sz", "value": ["a", "b"]}
//     },
//     "failures": {
//       "HKCU\\Software\\Example": {"operations": ["write", "delete"], "code": 5,
//                                   "text": "Access is denied"},
//       "*": {"operations": ["open"], "code": 1450, "text": "Insufficient system resources"}
//     }
//   }
//
// Keys are named by their full path, the root first ("HKCU" or "HKLM"). A key
// also exists when a longer path below it is stored, as a parent does in the
// real registry; the roots always exist. Key paths and value names compare
// case-insensitively (ASCII), as Windows compares them; the spelling first
// written is kept. "dword" values are 0..4294967295; "sz" and "expand_sz" hold
// a string (never expanded), "multi_sz" an array of strings, read back joined
// by line feeds.
//
// "failures" makes operations fail as the system would: for the key named (the
// same comparison as above) or for every key ("*"; a named key wins), each of
// "open" (open_key), "create" (create_key), "read", "write" and "delete" (the
// value operations) listed fails with the given code and text. Code 2 is
// reported as NotFound, every other code as Other.
//
// Every change rewrites the whole file atomically, creating its folder, under a
// lock on "<file>.lock" so that processes sharing the file lose no update. A
// missing file is an empty registry. A file that is not of this form makes
// every operation fail with Other (code 1009) and a text naming the fault.

#include <filesystem>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/registry.h"

namespace sorvanelle::platform {

// A registry kept in `file`. Nothing is read before the first operation, and
// every operation reads the file anew, so changes by other processes show.
std::unique_ptr<Registry> make_file_registry(std::filesystem::path file);

// Where make_system_registry keeps its file: $SORVANELLE_REGISTRY_FILE when set,
// else <roaming_app_data_dir()>/sorvanelle-stand-in/registry.json.
Result<std::filesystem::path, std::string> default_registry_file();

}  // namespace sorvanelle::platform
