/*
 * Posts one body to an http or https address through WinHTTP and collects a 200 answer's body. Two
 * deadlines bound every wait: the operation's `deadline` (which also reflects cancellation) and a
 * local `limit` fixed at the start from the budget. Before each blocking step, WinHTTP's timeouts
 * are reset to the time left, so the total cannot run past the budget. Every failure comes back as
 * an HttpAnswer with `answered` false and a short reason, rather than as an exception.
 */
#include "taxagency/engine/http_post.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>

#include "runtime/scoped_win.h"

namespace kwz::taxagency {
namespace {

struct InternetHandleTraits {
  using Value = HINTERNET;
  static Value Empty() noexcept { return nullptr; }
  static bool IsEmpty(Value v) noexcept { return v == nullptr; }
  static void Release(Value v) noexcept { WinHttpCloseHandle(v); }
};
using ScopedInternet = Scoped<InternetHandleTraits>;

// Every wait of WinHTTP set to `ms`, the time left (0 would mean no limit
// at all: the caller stops before).
// The wait for the answer's first line has a limit of its own.
bool LimitWaits(HINTERNET request, uint32_t ms) {
  // WinHttpSetTimeouts' four values are name resolution, connect, send and receive, all set to the
  // same time left.
  const int wait = static_cast<int>(std::max<uint32_t>(1, ms));
  DWORD responseWait = static_cast<DWORD>(wait);
  return WinHttpSetTimeouts(request, wait, wait, wait, wait) &&
         WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseWait, sizeof responseWait);
}

// The answer it gives has `answered` false and an empty body.
HttpAnswer Failed(const wchar_t* why) {
  HttpAnswer answer;
  answer.failure = why;
  return answer;
}

}  // namespace

HttpAnswer PostOverHttp(const std::wstring& url, const wchar_t* contentType, ByteView body, size_t maxBody,
                        const NetworkDeadline& deadline, std::chrono::milliseconds cap) {
  constexpr const wchar_t* kNoAnswer = L"la autoridad no responde";
  const uint32_t budget = deadline.RemainingMs(cap);
  if (budget == 0) return Failed(L"sin tiempo para esperar a la autoridad");
  // The time this request may take, cut short too when the operation is
  // cancelled (through `deadline`).
  const NetworkDeadline limit{std::chrono::milliseconds(budget)};
  // Takes whichever is smaller. For example, with a 5000 ms budget, after 3000 ms `limit` gives
  // 2000 even if `deadline` allows more, and it gives 0 at once if the operation is cancelled.
  auto remaining = [&] { return std::min(deadline.RemainingMs(cap), limit.RemainingMs(cap)); };

  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // Lengths of -1 make WinHttpCrackUrl point into `url` instead of copying. The parts are not
  // null-terminated, so the lengths returned must be used.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) || parts.dwHostNameLength == 0) {
    return Failed(L"dirección no válida");
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The query (extra info) is kept with the path. An address with neither posts to "/".
  if (parts.lpszExtraInfo) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  ScopedInternet session(WinHttpOpen(L"Kwz", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return Failed(L"WinHttpOpen");
  // The port from the address is used; WinHttpCrackUrl supplies the scheme's default when none is
  // written.
  ScopedInternet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return Failed(kNoAnswer);
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  ScopedInternet request(WinHttpOpenRequest(connection.get(), L"POST", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                            WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
  if (!request || !LimitWaits(request.get(), remaining())) return Failed(kNoAnswer);
  const std::wstring headers = std::wstring(L"Content-Type: ") + contentType + L"\r\n";
  // Sending the whole body in this call requires the total length to equal the body's size. The
  // send may use up part of the time, hence the new check and new timeouts before waiting for the
  // answer.
  if (!WinHttpSendRequest(request.get(), headers.c_str(), static_cast<DWORD>(headers.size()),
                          const_cast<uint8_t*>(body.data()), static_cast<DWORD>(body.size()),
                          static_cast<DWORD>(body.size()), 0) ||
      remaining() == 0 || !LimitWaits(request.get(), remaining()) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    return Failed(kNoAnswer);
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return Failed(kNoAnswer);
  }
  // Any status other than 200 fails.
  if (status != 200) return Failed(L"la autoridad responde con un error HTTP");

  HttpAnswer answer;
  uint8_t piece[16 << 10];
  for (;;) {
    // Timeouts are narrowed again before each piece, so a slow server cannot stretch the total.
    if (remaining() == 0 || !LimitWaits(request.get(), remaining())) return Failed(kNoAnswer);
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), piece, sizeof piece, &got)) return Failed(kNoAnswer);
    if (got == 0) break;
    // The check comes before appending, so the body never exceeds `maxBody`. For example, with
    // `maxBody` at 10000, a first piece of 16384 octets fails right away.
    if (answer.body.size() + got > maxBody) return Failed(L"respuesta demasiado grande");
    answer.body.insert(answer.body.end(), piece, piece + got);
  }
  // Set only after a read returned 0 octets, that is, at the end of the answer.
  answer.answered = true;
  return answer;
}

}  // namespace kwz::taxagency
