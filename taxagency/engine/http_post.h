#pragma once
// One HTTP POST and its answer's body, within the operation's network time
// and a size cap: for servers that take a request in the body (a
// time-stamping authority).

#include <chrono>
#include <optional>
#include <string>

#include "taxagency/engine/network_deadline.h"
#include "taxagency/format/der.h"

namespace kwz::taxagency {

struct HttpAnswer {
  bool answered = false;  // a complete answer with status 200 came
  Bytes body;
  std::wstring failure;   // why not, in a few words (Spanish), for the detail
};

// POSTs `body` with `contentType` to `url` (http or https) and reads the
// answer of at most `maxBody` octets, waiting at most `cap` nor beyond
// `deadline` in all. Never throws for a network failure; throws
// std::bad_alloc only.
HttpAnswer PostOverHttp(const std::wstring& url, const wchar_t* contentType, ByteView body, size_t maxBody,
                        const NetworkDeadline& deadline, std::chrono::milliseconds cap);

}  // namespace kwz::taxagency
