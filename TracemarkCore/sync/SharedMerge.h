// SharedMerge in sync/: cleanURL. Member roles and pasted e-mail lists are in
// team/SharedMerge.h, which needs neither the document nor capture.
//
// The address of a captured page as the team may see it: the page itself,
// without the query and fragment that often carry session tokens and without
// any user name or password. Every shared capture source goes through it.
#pragma once

#include <optional>
#include <string>

namespace tracemark::SharedMerge {

// `text` trimmed of white space and line breaks, cut before its first "?" or
// "#", and without the user information ("user:password@") of its authority:
// what follows "//" at the start or after a scheme, or, for http, https, ws,
// wss and ftp, whatever follows the colon and any slashes. Scheme, host, port
// and path keep their text and percent-escapes. Absent when `text` is absent,
// or nothing is left before the first "?" or "#".
std::optional<std::string> cleanURL(const std::optional<std::string>& text);

}  // namespace tracemark::SharedMerge
