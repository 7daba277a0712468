/*
 * An SMTP client built on the client socket. Connect waits for the 220 greeting. SendCommand ends
 * the line with CRLF, sends all of it, logs it and waits for a reply whose code is in the accepted
 * list; if it is not, it raises a socket error that carries the conversation log. AwaitReply
 * stores the parsed code for LastReplyCode. HideCredentials keeps the user and password so that
 * MaskedForLog can hide them.
 */
#include <algorithm>

#include "delivery/mail/ESocketsClient.h"
#include "delivery/common/ESocketsSmtp.h"

namespace {

constexpr int kGreeting = 220;

}  // namespace

TDovaroClientSMTP::TDovaroClientSMTP(std::string host, std::uint16_t port, unsigned timeoutMs)
    : TDovaroClientSocket(std::move(host), timeoutMs, true, port) {}

void TDovaroClientSMTP::Connect() {
  TDovaroClientSocket::Connect();
  if (!AwaitReply({kGreeting})) RaiseSocketError(ConversationLog());
}

bool TDovaroClientSMTP::AwaitReply(const std::vector<int>& codes) {
  const std::string received = ReceiveOrFail();
  lastReplyCode_ = SmtpReplyCode(received);
  // A reply without a readable code counts as refused, whatever the list holds.
  return lastReplyCode_ && std::find(codes.begin(), codes.end(), *lastReplyCode_) != codes.end();
}

bool TDovaroClientSMTP::SendCommand(std::string_view line, const std::vector<int>& codes) {
  if (line.empty()) return false;
  std::string text(line);
  if (!text.ends_with("\r\n")) text += "\r\n";
  const bool allSent = SendChunked(text) == text.size();
  bool accepted = false;
  if (allSent) {
    AppendToConversation(text);
    // Clearing here leaves only this command's reply in the reply log.
    ClearReplyLog();
    accepted = AwaitReply(codes);
  }
  if (!allSent || !accepted) RaiseSocketError(ConversationLog());
  return true;
}

void TDovaroClientSMTP::HideCredentials(std::string user, std::string password) {
  user_ = std::move(user);
  password_ = std::move(password);
}

bool TDovaroClientSMTP::ReplyComplete(std::string_view received) const {
  return SmtpReplyComplete(received);
}

std::string TDovaroClientSMTP::MaskedForLog(std::string_view text) const {
  return MaskedConversation(text, TSmtpSession{{}, user_, password_, {}});
}
