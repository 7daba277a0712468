// The MX look-up against real name servers on loopback: dnsmasq for
// well-formed answers, a crafted server for the answers a network can
// bring, a silent one; and the computer's own list of name servers.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "MailPeers.h"
#include "delivery/mail/ESockets.h"

namespace {

// Short waits: every try of an unanswered query costs its whole wait.
constexpr unsigned kLookupTimeoutMs = 600;

// Exchanger calls FindMailExchanger with the short wait and turns only an EDovaroSocketError into
// std::nullopt, copying the error's text into `failure` when one is given; any other exception
// still reaches the test.
std::optional<std::string> Exchanger(const std::string& address,
                                     const std::vector<std::string>& servers, std::uint16_t port,
                                     std::string* failure = nullptr) {
  try {
    return FindMailExchanger(address, kLookupTimeoutMs, servers, port);
  } catch (const EDovaroSocketError& error) {
    if (failure) *failure = error.what();
    return std::nullopt;
  }
}

// QueriesSeen counts the "dns" journal entries ending in "-query-<server>-<domain>", where server
// is "answering" or "silent". It counts every matching entry the journal holds, so a test that may
// run after another query for the same domain subtracts an earlier count.
std::size_t QueriesSeen(const std::string& server, const std::string& domain) {
  const std::vector<std::string> entries = JournalEntries("dns");
  return static_cast<std::size_t>(
      std::count_if(entries.begin(), entries.end(), [&](const std::string& entry) {
        return entry.ends_with("-query-" + server + "-" + domain);
      }));
}

}  // namespace

TEST(MxLookup, DnsmasqAnswers_AnUnknownDomainIsNamedInTheFailure) {
  const std::uint16_t port = PeerPort("VIPC_DNSMASQ_PORT");
  // A port of 0 means this peer is unavailable, and the test is skipped with the peer's own
  // explanation.
  if (port == 0) GTEST_SKIP() << PeerText("VIPC_DNSMASQ_MISSING");
  EXPECT_EQ(Exchanger("ann@example.test", {"127.0.0.1"}, port), "localhost");
  // The domain is matched regardless of letter case, and so is the local part.
  EXPECT_EQ(Exchanger("Ann@EXAMPLE.test", {"127.0.0.1"}, port), "localhost");
  std::string failure;
  EXPECT_EQ(Exchanger("bob@nomx.test", {"127.0.0.1"}, port, &failure), std::nullopt);
  EXPECT_EQ(failure, "Cannot resolve the \"nomx.test\" MX record.");
}

TEST(MxLookup, CraftedAnswers) {
  const std::uint16_t port = PeerPort("VIPC_CRAFTED_DNS_PORT");
  struct TRow {
    const char* address;
    std::optional<std::string> host;
  };
  // Each domain gets its own kind of answer from the crafted server. A std::nullopt host means the
  // look-up must fail, and "no-at-sign.test" shows that an address without "@" is taken whole as
  // the domain.
  const TRow rows[] = {
      {"a@pointer-owner.test", "mx.pointer-owner.test"},
      {"a@written-owner.test", "mx.written-owner.test"},
      {"a@first-wins.test", "second.first-wins.test"},  // whatever the preferences say
      {"a@cname-first.test", "mx.cname-first.test"},
      {"a@nxdomain.test", std::nullopt},
      {"a@truncated.test", std::nullopt},
      {"a@pointer-loop.test", std::nullopt},
      {"no-at-sign.test", "mx.no-at-sign.test"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.address);
    std::string failure;
    EXPECT_EQ(Exchanger(row.address, {"127.0.0.1"}, port, &failure), row.host);
    if (!row.host) {
      EXPECT_TRUE(failure.starts_with("Cannot resolve the \"")) << failure;
      // The prefix "Cannot resolve the \"" is 20 characters, so the domain runs from index 20 to
      // the next quote. For example, "Cannot resolve the \"nxdomain.test\" MX record." yields
      // "nxdomain.test". The count is not taken as a difference, so it relies on each of these
      // domains being asked only here.
      EXPECT_EQ(QueriesSeen("answering", failure.substr(20, failure.find('"', 20) - 20)), 3u)
          << "an answer without a host is asked again, three times";
    }
  }
}

TEST(MxLookup, AReplyToAnotherQueryIsSkipped_TheAnswerAfterItCounts) {
  const std::uint16_t port = PeerPort("VIPC_CRAFTED_DNS_PORT");
  const std::size_t before = QueriesSeen("answering", "wrong-id.test");
  EXPECT_EQ(Exchanger("a@wrong-id.test", {"127.0.0.1"}, port), "right.wrong-id.test");
  // Exactly one more query shows that the reply carrying the other identifier was skipped within
  // the same try, without a retry.
  EXPECT_EQ(QueriesSeen("answering", "wrong-id.test"), before + 1) << "one try sufficed";
}

// The silent peer is listed first and servers are tried in order. Each of its three unanswered
// tries costs the whole kLookupTimeoutMs, about 1.8 s in all, before the answering server is asked
// once.
TEST(MxLookup, ASilentServerGetsThreeTries_ThenTheNextAnswers) {
  const std::uint16_t port = PeerPort("VIPC_CRAFTED_DNS_PORT");
  EXPECT_EQ(Exchanger("a@silent-first.test", {"127.0.0.2", "127.0.0.1"}, port),
            "mx.silent-first.test");
  EXPECT_EQ(QueriesSeen("silent", "silent-first.test"), 3u);
  EXPECT_EQ(QueriesSeen("answering", "silent-first.test"), 1u);
}

TEST(MxLookup, NoServerAnswers_TheDomainIsNamed) {
  const std::uint16_t port = PeerPort("VIPC_CRAFTED_DNS_PORT");
  std::string failure;
  EXPECT_EQ(Exchanger("a@nobody-answers.test", {"127.0.0.2"}, port, &failure), std::nullopt);
  EXPECT_EQ(failure, "Cannot resolve the \"nobody-answers.test\" MX record.");
  // With no server left to fall back on, the failure comes after the silent peer's three tries.
  EXPECT_EQ(QueriesSeen("silent", "nobody-answers.test"), 3u);
}

TEST(NameServers, TheComputersOwnThenTheFallback) {
  const std::vector<std::string> servers = ListNameServers();
  ASSERT_FALSE(servers.empty());
  // The fallback server is always appended last, after whatever the computer itself lists.
  EXPECT_EQ(servers.back(), kFallbackNameServer);
  for (const std::string& server : servers) {
    SCOPED_TRACE(server);
    EXPECT_NE(server, "0.0.0.0");
    EXPECT_EQ(std::count(server.begin(), server.end(), '.'), 3) << "a dotted IPv4 address";
  }
}
