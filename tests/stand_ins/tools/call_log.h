#pragma once
// The record every run leaves in the folder's call log.

#include "invocation.h"

namespace sorvanelle::fake_tools {

// Appends {"tool":...,"args":[...]} and a line feed to tools-log.jsonl.
void append_call(const Invocation& call);

}  // namespace sorvanelle::fake_tools
