// The text of a notification e-mail as it goes to the SMTP server, and the check of the
// addresses it goes from and to. Recipients and the site name come from operator rows and
// settings that the central station can write: nothing in them may add a header line.
#pragma once

#include <string>
#include <string_view>

namespace receiver {

// An address the envelope and the headers may carry: not empty, exactly one "@", and no
// CR, LF or other control character, blank, "<" or ">".
bool IsSafeEmailAddress(std::string_view Address);

struct TEmailText {
  std::string FromName;     // the display name of From and Sender
  std::string FromAddress;  // checked with IsSafeEmailAddress
  std::string Recipient;    // checked with IsSafeEmailAddress
  std::string Subject;
  std::string Body;  // UTF-8; line breaks CR, LF or CR LF
};

// The whole message: From, Sender, To, Subject, Date (local time), a new Message-ID, and a
// UTF-8 text/plain body, every line ending in CR LF. Header texts lose their control
// characters (blanks in their place); texts that are not plain ASCII become RFC 2047
// encoded words. Dot-stuffing is left to the SMTP client.
std::string ComposeEmailText(const TEmailText& Text);

// An unstructured header text (a subject): as it is when it is printable ASCII, else RFC
// 2047 encoded words ("=?UTF-8?Q?...?="), folded with CR LF and a blank between words.
std::string EncodeHeaderText(std::string_view Text);

// A notice text with its first "%s" replaced by Name (the text is never used as a format
// string, so a translated text cannot read arguments it was not given).
std::string FormatWithName(std::string Text, const std::string& Name);

}  // namespace receiver
