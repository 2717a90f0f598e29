#include "app/page_document.h"

#include <gtest/gtest.h>

namespace sorvanelle::app {
namespace {

const PageSecrets kSecrets{"n0nce", "t0ken"};

TEST(PageDocument, InlinesThePageUnderItsPolicyWithTheScriptAdmittedByNonce) {
  const AppContext context = build_app_context();
  const std::string html = inline_page_document(
      context, "console.log('</script><script>alert(1)');", "body{} </STYLE><b>", kSecrets);
  const std::string policy = policy_with_script_nonce(context.content_security_policy, "n0nce");
  // The policy comes first, before anything it governs.
  EXPECT_EQ(html.find("<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">"),
            html.find("<meta"));
  EXPECT_NE(html.find("<meta name=\"sorvanelle-document\" content=\"t0ken\">"), std::string::npos);
  EXPECT_NE(html.find("<script type=\"module\" nonce=\"n0nce\">"), std::string::npos);
  // Neither text can end its element early.
  EXPECT_NE(html.find("console.log('<\\/script><script>alert(1)');"), std::string::npos);
  EXPECT_NE(html.find("body{} <\\/STYLE><b>"), std::string::npos);
  const std::size_t close = html.find("</script>");
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(html.find("</script", close + 1), std::string::npos);
  EXPECT_EQ(html.find("</style", html.find("</style>") + 1), std::string::npos);
  EXPECT_NE(html.find("<title>SorvanelleVPN</title>"), std::string::npos);
  EXPECT_NE(html.find("<html lang=\"ru\">"), std::string::npos);
}

TEST(PageDocument, TheNonceJoinsScriptSrcAndNothingElseChanges) {
  const AppContext context = build_app_context();
  const std::string& policy = context.content_security_policy;
  const std::string extended = policy_with_script_nonce(policy, "abc");
  const std::string script_src = "script-src 'self'";
  ASSERT_NE(policy.find(script_src + ";"), std::string::npos) << policy;
  std::string expected = policy;
  expected.insert(policy.find(script_src) + script_src.size(), " 'nonce-abc'");
  EXPECT_EQ(extended, expected);
  EXPECT_EQ(policy_with_script_nonce("default-src 'self'", "abc"),
            "default-src 'self'; script-src 'self' 'nonce-abc'");
}

TEST(PageDocument, FreshSecretsEachRun) {
  auto first = make_page_secrets();
  auto second = make_page_secrets();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->document_token.size(), 48u);
  EXPECT_NE(first->document_token, second->document_token);
  EXPECT_NE(first->nonce, first->document_token);
}

TEST(BoundCall, OnlyOurTokenMakesACallLocal) {
  struct Case {
    const char* request;
    Origin origin;
    const char* message;
  };
  const Case cases[] = {
      {R"(["t0ken","{\"command\":\"x\"}"])", Origin::Local, R"({"command":"x"})"},
      {R"(["other","{\"command\":\"x\"}"])", Origin::Remote, R"({"command":"x"})"},
      {R"(["","m"])", Origin::Remote, "m"},
      {R"(["{\"command\":\"x\"}"])", Origin::Remote, ""},
      {R"(["t0ken","m",1])", Origin::Remote, ""},
      {R"([7,"m"])", Origin::Remote, "m"},
      {R"({"0":"t0ken"})", Origin::Remote, ""},
      {"not json", Origin::Remote, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const BoundCall call = read_bound_call(c.request, "t0ken");
    EXPECT_EQ(call.origin, c.origin);
    EXPECT_EQ(call.message, c.message);
  }
  // No token at all accepts nothing.
  EXPECT_EQ(read_bound_call(R"(["","m"])", "").origin, Origin::Remote);
}

}  // namespace
}  // namespace sorvanelle::app
