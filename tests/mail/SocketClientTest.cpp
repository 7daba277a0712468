// The socket client and the SMTP client on real sockets: the library's
// functions by name, the connection line, pieces and their progress, the
// time-out's message, datagrams read one at a time, and a conversation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MailPeers.h"
#include "delivery/mail/ESockets.h"
#include "delivery/common/ESocketsDns.h"
#include "delivery/mail/EWinSock.h"

namespace {

// Loopback builds the line a socket logs on connecting to the loopback address; it is the first
// line of every conversation log here.
std::string Loopback(std::uint16_t port) {
  return "Connected to 127.0.0.1 port " + std::to_string(port) + "\r\n";
}

// FailureOf returns the text of an EDovaroSocketError thrown by `call`, or "(no failure)" when
// nothing is thrown. A missing failure therefore shows up as a mismatched string, while other
// exception types still propagate.
template <class TCall>
std::string FailureOf(TCall call) {
  try {
    call();
  } catch (const EDovaroSocketError& failure) {
    return failure.what();
  }
  return "(no failure)";
}

}  // namespace

TEST(WinSock, FunctionsAreFoundByName_AMissingOneIsNamed) {
  EXPECT_NE(WinSockProcedure("send"), nullptr);
  try {
    WinSockProcedure("NoSuchSocketFunction");
    FAIL() << "a missing function was found";
  } catch (const EDovaroFuncNotFoundError& failure) {
    // The failure message quotes the function name that was asked for.
    EXPECT_STREQ(failure.what(), "WinSock's function \"NoSuchSocketFunction\" can not be found");
  }
}

TEST(WinSock, EndedLibraryIsStartedAgainByConnect) {
  StartSockets();
  EXPECT_TRUE(SocketsStarted());
  EndSockets();
  EXPECT_FALSE(SocketsStarted());
  // Connect restarts the ended library by itself. The silent peer accepts the connection but never
  // speaks.
  TDovaroClientSocket socket("127.0.0.1", 100, true, PeerPort("VIPC_SILENT_PORT"));
  socket.Connect();
  EXPECT_TRUE(SocketsStarted());
  EXPECT_TRUE(socket.Connected());
}

TEST(ClientSocket, StreamSendsInPiecesAndTimesOutWithItsLogs) {
  const std::uint16_t port = PeerPort("VIPC_SILENT_PORT");
  ASSERT_NE(port, 0);
  // The arguments are host, time-out in milliseconds, stream mode (false selects datagrams, as
  // below) and port.
  TDovaroClientSocket socket("127.0.0.1", 300, true, port);
  socket.Connect();
  ASSERT_TRUE(socket.Connected());
  EXPECT_EQ(socket.ConversationLog(), Loopback(port));

  std::vector<std::size_t> positions;
  socket.SetProgressCallback([&](TDovaroClientSocket&, std::size_t position, std::size_t total) {
    positions.push_back(position);
    EXPECT_EQ(total, 2500u);
  });
  EXPECT_EQ(socket.SendChunked(std::string(2500, 'x')), 2500u);
  // 2500 bytes go out as 1024 + 1024 + 452, which makes three callbacks. Each reported position is
  // the count sent so far plus one: 1025, 2049, 2501.
  EXPECT_EQ(positions, (std::vector<std::size_t>{1025, 2049, 2501}));

  // The silent peer never replies, so ReceiveOrFail waits its 300 ms and throws. The message holds
  // an empty error log, the socket log (the connection line) and the destination.
  EXPECT_EQ(FailureOf([&] { socket.ReceiveOrFail(); }),
            "Socket timeout.\r\n\r\nError log:\r\n\r\n\r\nSocket log:\r\n" + Loopback(port) +
                "\r\n\r\nDestination: 127.0.0.1:" + std::to_string(port));
  EXPECT_TRUE(socket.Connected()) << "a time-out leaves the socket open";
  socket.Disconnect();
  EXPECT_FALSE(socket.Connected());
  // Disconnect also clears the conversation log.
  EXPECT_EQ(socket.ConversationLog(), "");
  EXPECT_EQ(socket.SendBuffer("x", 1), 0) << "nothing is sent on a closed socket";
}

TEST(ClientSocket, APortNobodyListensOnIsAConnectionError) {
  const std::uint16_t port = PeerPort("VIPC_DOWN_PORT");
  TDovaroClientSocket socket("127.0.0.1", 300, true, port);
  const std::string failure = FailureOf([&] { socket.Connect(); });
  // Nothing is logged before a connection: the text stands as the socket log.
  EXPECT_TRUE(failure.starts_with("Error log:\r\n\r\n\r\nSocket log:\r\nConnection error: \""))
      << failure;
  EXPECT_TRUE(failure.ends_with("\r\n\r\nDestination: 127.0.0.1:" + std::to_string(port)))
      << failure;
  EXPECT_FALSE(socket.Connected());
}

TEST(ClientSocket, AHostThatCannotBeResolvedIsNamedWithoutLogs) {
  // The reserved top-level domain never resolves.
  TDovaroClientSocket socket("no-such-host.invalid", 300, true, 25);
  EXPECT_EQ(FailureOf([&] { socket.Connect(); }),
            "Unable to resolve host \"no-such-host.invalid\".");
  EXPECT_FALSE(socket.Connected());
}

TEST(ClientSocket, DatagramsAreReadOneAtATime) {
  // The crafted name server answers "wrong-id.test" twice: another
  // identifier first, then ours.
  TDovaroClientSocket socket("127.0.0.1", 2000, false, PeerPort("VIPC_CRAFTED_DNS_PORT"));
  socket.Connect();
  const std::vector<std::uint8_t> query = MxQuery("wrong-id.test");
  ASSERT_EQ(socket.SendChunked(std::string(query.begin(), query.end())), query.size());
  // In datagram mode each ReceiveWithin returns exactly one datagram. Twelve bytes is the size of
  // a DNS header, and its first two bytes are the message identifier. Only the second reply, which
  // carries the identifier being checked for, is parsed.
  const std::string first = socket.ReceiveWithin();
  const std::string second = socket.ReceiveWithin();
  ASSERT_GE(first.size(), 12u);
  ASSERT_GE(second.size(), 12u);
  EXPECT_EQ(first.substr(0, 2), "BB");
  EXPECT_EQ(second.substr(0, 2), "AA");
  const auto bytes = [](const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  EXPECT_EQ(MxAnswerHost(bytes(second), "wrong-id.test"), "right.wrong-id.test");
}

TEST(ClientSmtp, GreetingCommandsAndARefusal) {
  const std::uint16_t port = PeerPort("VIPC_SMTP_PORT");
  // Connect already reads the greeting into ReplyLog. ReplyLog then holds the latest reply.
  TDovaroClientSMTP smtp("127.0.0.1", port, 5000);
  smtp.Connect();
  EXPECT_TRUE(smtp.ReplyLog().starts_with("220 ")) << smtp.ReplyLog();
  // The empty command is rejected with false and nothing is sent.
  EXPECT_FALSE(smtp.SendCommand("", {250})) << "an empty line is not sent";
  // EHLO's reply has several lines; it is whole at its final line.
  EXPECT_TRUE(smtp.SendCommand("EHLO PC1", {250}));
  EXPECT_TRUE(smtp.ReplyLog().starts_with("250-")) << smtp.ReplyLog();
  EXPECT_NE(smtp.ReplyLog().find("\r\n250 "), std::string::npos) << smtp.ReplyLog();
  // A command that already ends in CR LF is still answered with 250.
  EXPECT_TRUE(smtp.SendCommand("NOOP\r\n", {250}));

  // A reply whose code is not among the accepted ones throws. The text holds the error log
  // followed by the socket log, which records the whole conversation from the connection line and
  // greeting onward.
  const std::string failure = FailureOf([&] { smtp.SendCommand("VRFY ann", {999}); });
  EXPECT_TRUE(failure.starts_with("Error log:\r\n")) << failure;
  EXPECT_NE(failure.find("\r\n\r\nSocket log:\r\n" + Loopback(port) + "220 "), std::string::npos)
      << failure;
  EXPECT_NE(failure.find("\r\nNOOP\r\n250 "), std::string::npos) << failure;
  EXPECT_NE(failure.find("\r\nVRFY ann\r\n"), std::string::npos) << failure;
}

TEST(ClientSmtp, AReplyEndsAtItsFinalLine_AnUnendedOneAfterAQuietSecond) {
  // The slow peer sends its greeting in two pieces. The client keeps reading until the line with a
  // space after the code, so both pieces are gathered.
  TDovaroClientSMTP smtp("127.0.0.1", PeerPort("VIPC_SLOW_TALKER_PORT"), 5000);
  smtp.Connect();
  EXPECT_EQ(smtp.ReplyLog(), "220-first line\r\n220 ready\r\n")
      << "the greeting's first piece is not the whole reply";
  EXPECT_TRUE(smtp.SendCommand("HELO PC1", {250}));
  // After HELO the peer sends only a continuation line and never a final one. SendCommand gives up
  // waiting after a quiet spell and still accepts the 250.
  EXPECT_EQ(smtp.ReplyLog(), "250-partial\r\n") << "the wait for the rest is bounded";
}
