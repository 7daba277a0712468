/*
 * Builds the Simple MAPI records of one message from copies of its texts. The constructor first
 * fills every owned string vector. Only then does it size the record vectors and point their char
 * fields into those strings, so later growth cannot move text from under a pointer. Message()
 * returns the finished record.
 */
#include "delivery/mailclient/EMailClientMapiMessage.h"

#include "delivery/common/ESocketsMail.h"
#include "platform/runtime/PathText.h"

std::optional<std::string> RecipientTooLongForMapi(const std::vector<std::string>& recipients) {
  for (const std::string& recipient : recipients)
    if (recipient.size() > kMapiLongestAddress) return recipient;
  return std::nullopt;
}

TMapiMessageData::TMapiMessageData(const std::vector<std::string>& recipients,
                                   std::string_view subject, std::string_view body,
                                   const std::vector<TDeliveryFile>& files)
    : subject_(CleanHeaderText(subject)), body_(body), names_(recipients) {
  // Every text is in place before a record points into it.
  for (const std::string& recipient : recipients)
    addresses_.push_back(std::string(kMapiAddressPrefix) + recipient);
  for (const TDeliveryFile& file : files) {
    paths_.push_back(file.Path);
    // An empty shown name falls back to the path's file name.
    fileNames_.push_back(file.ShownName.empty() ? ExtractFileName(file.Path) : file.ShownName);
  }
  recipients_.resize(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    recipients_[i].RecipientClass = kMapiTo;
    recipients_[i].Name = names_[i].data();
    // Entry i of addresses_ belongs to names_[i], since both follow the recipients' order.
    recipients_[i].Address = addresses_[i].data();
  }
  files_.resize(paths_.size());
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    files_[i].Position = kMapiNoPosition;
    files_[i].PathName = paths_[i].data();
    files_[i].FileName = fileNames_[i].data();
  }
  message_.Subject = subject_.data();
  message_.NoteText = body_.data();
  message_.RecipientCount = static_cast<std::uint32_t>(recipients_.size());
  // An empty list gives a null pointer with a count of 0.
  message_.Recipients = recipients_.empty() ? nullptr : recipients_.data();
  message_.FileCount = static_cast<std::uint32_t>(files_.size());
  message_.Files = files_.empty() ? nullptr : files_.data();
}
