#pragma once
// The page as one HTML document, for a web view that is handed the page as
// text rather than serving it from an origin of ours (the Windows shell):
// script and style inline, the content security policy as a meta element,
// and the script that carries the page's messages to the one bound function.
//
// Only our own document may use that function. Each run picks two random
// texts: the nonce the policy admits the inline script by, and the document
// token. The token is written into the document and into the init script;
// the init script removes the bound function from every document, and hands
// a channel only to the top-level document that carries the token. Every
// message the channel sends names the token, and the native side refuses any
// message that does not (a document that reaches the web view's raw message
// channel does not know it).

#include <string>
#include <string_view>

#include "app/app_context.h"
#include "app/page_permissions.h"
#include "base/result.h"

namespace sorvanelle::app {

// The name the web view binds; the page never calls it directly.
inline constexpr const char* kBoundFunctionName = "__sorvanelle_call";

struct PageSecrets {
  std::string nonce;           // admits the inline script under the policy
  std::string document_token;  // marks our document and its messages
};

// Two fresh texts from the OS random source, or its error.
Result<PageSecrets, std::string> make_page_secrets();

// The policy with the nonce added to script-src (the shell may extend the
// policy by what it injects; nothing else changes).
std::string policy_with_script_nonce(std::string_view policy, std::string_view nonce);

// The document: language, character set, viewport, colour scheme and title as
// the built page has them, the policy meta element first in the head, the
// style, the empty root and the page's module script.
std::string inline_page_document(const AppContext& context, std::string_view script,
                                 std::string_view style, const PageSecrets& secrets);

// Runs in every new document before its own scripts (after the web view's
// binding glue).
std::string page_init_script(const PageSecrets& secrets);

// One call of the bound function: the web view passes its arguments as a
// JSON array, which from our channel is [token, message text].
struct BoundCall {
  Origin origin = Origin::Remote;
  std::string message;  // the message text; empty when the call had none
};
BoundCall read_bound_call(std::string_view request, std::string_view document_token);

}  // namespace sorvanelle::app
