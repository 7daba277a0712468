/*
 * Sends a report mail over SMTP with one session per recipient. SendMailBySmtp splits the
 * recipients. In direct mode it looks up each recipient's mail exchanger, uses port 25 and drops
 * the login. It then hands each recipient to SendMailToRecipient, which connects, runs the opening
 * commands, RCPT TO and DATA, sends the message and reports progress. A failure for one recipient
 * becomes a warning, with the user and password masked, and does not stop the others.
 */
#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "delivery/mail/ESockets.h"
#include "delivery/common/ESocketsMail.h"
#include "delivery/common/ESocketsSmtp.h"
#include "delivery/mail/ESocketsSystem.h"
#include "delivery/mail/EWinSock.h"
#include "options/ECoreTexts.h"

namespace {

constexpr unsigned kDirectPort = 25;

void Show(ISendProgress* progress, TTextId text) {
  if (progress) progress->ShowText(text);
}

void Warn(const TWarningSink& warn, std::string_view message) {
  if (warn) warn("[SMTP] " + std::string(message));
}

std::optional<std::string> FileBytes(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::vector<TMailAttachment> MailAttachments(const std::vector<TDeliveryFile>& files) {
  std::vector<TMailAttachment> attachments;
  for (const TDeliveryFile& file : files) {
    // Files without a shown name are left out. A file that cannot be read still goes, with no
    // bytes.
    if (!file.ShownName.empty()) attachments.push_back({file.ShownName, FileBytes(file.Path)});
  }
  return attachments;
}

bool OffersNoLogin(const TDovaroClientSMTP& smtp) {
  const auto code = smtp.LastReplyCode();
  return code && std::find(std::begin(kSmtpNoLoginCodes), std::end(kSmtpNoLoginCodes), *code) !=
                     std::end(kSmtpNoLoginCodes);
}

// Greeting, RSET, the login and MAIL FROM. A server that answers AUTH LOGIN
// with 500 or 502 offers no login: the user and password are not sent.
void OpenSession(TDovaroClientSMTP& smtp, const TSmtpSession& session) {
  bool noLogin = false;
  for (const TSmtpCommand& command : SmtpOpeningCommands(session)) {
    // After a server has shown it offers no login, the commands that carry the user or password
    // are skipped.
    if (command.Credential && noLogin) continue;
    smtp.SendCommand(command.Line, command.Accepted);
    // Each login step sets the flag anew from the code of its reply.
    if (command.LoginStep) noLogin = OffersNoLogin(smtp);
  }
}

}  // namespace

bool SendMailToRecipient(const TSmtpMail& mail, const std::string& recipient,
                         ISendProgress* progress, const TWarningSink& warn) {
  // Built outside the try so that the handler can mask the user and password even when the failure
  // comes before the socket has them.
  const TSmtpSession credentials{{}, mail.User, mail.Password, {}};
  try {
    if (!ValidRecipient(recipient)) {
      Warn(warn, "Invalid recipient \"" + CleanHeaderText(recipient) + "\".");
      return false;
    }
    Show(progress, TTextId::Connecting);
    TDovaroClientSMTP smtp(mail.Server, static_cast<std::uint16_t>(mail.Port), mail.TimeoutMs);
    smtp.HideCredentials(mail.User, mail.Password);
    smtp.Connect();

    const std::string from = FromHeaderValue(mail.Sender, SenderDisplayName());
    const std::string charset = AnsiCharset();
    const std::string body = MimeBody(mail.Body, MailAttachments(mail.Attachments), charset);

    Show(progress, TTextId::Connected);
    OpenSession(smtp, {LocalHostName(), mail.User, mail.Password, EnvelopeSender(from)});

    Show(progress, TTextId::SendingMessage);
    const TMailHeaders headers{MailDateNow(),   from,   mail.Subject, recipient,
                               MailTickCount(), charset};
    const std::string message = MailMessageText(headers, body);
    smtp.SendCommand("RCPT TO:<" + recipient + ">", {250, 251});
    smtp.SendCommand("DATA", {354});
    if (progress) {
      smtp.SetProgressCallback(
          [progress](TDovaroClientSocket&, std::size_t position, std::size_t total) {
            // A percentage: 500 of 2000 bytes gives 25, and the min caps the value at 100.
            progress->SetBar(static_cast<int>(std::min<std::size_t>(100, position * 100 / total)));
          });
    }
    smtp.SendCommand(message, {250});
    smtp.SetProgressCallback(nullptr);
    return true;  // the session ends with the socket: no QUIT
  } catch (const std::exception& failure) {
    Warn(warn, MaskedConversation(failure.what(), credentials));
    return false;
  }
}

bool SendMailBySmtp(const TSmtpMail& mail, ISendProgress* progress, const TWarningSink& warn) {
  bool served = false;
  try {
    TSmtpMail session = mail;
    // Direct delivery always uses port 25, whatever mail.Port holds.
    if (session.Direct) session.Port = kDirectPort;
    const std::vector<std::string> recipients = SplitRecipients(mail.Recipients);
    for (std::size_t i = 0; i < recipients.size(); ++i) {
      if (progress) {
        progress->ResetBar();
        progress->SetCounter(static_cast<int>(i + 1), static_cast<int>(recipients.size()));
      }
      if (session.Direct) {
        Show(progress, TTextId::ResolvingDns);
        // Mail exchangers take no login: it stays off for every recipient.
        session.User.clear();
        session.Password.clear();
        // A failed look-up warns and skips only this recipient.
        try {
          session.Server = FindMailExchanger(recipients[i], session.TimeoutMs, session.NameServers,
                                             session.DnsPort);
        } catch (const EDovaroSocketError& failure) {
          Warn(warn, failure.what());
          continue;
        }
      }
      // One delivered recipient makes the result true; later failures do not reset it.
      if (SendMailToRecipient(session, recipients[i], progress, warn)) served = true;
    }
  } catch (const std::exception& failure) {
    Warn(warn, failure.what());
    // A failure outside the per-recipient handling reports false even if some recipients were
    // already sent.
    served = false;
  }
  // Reached on every path, because the handler does not rethrow.
  if (progress) progress->Close();
  return served;
}
