// Runs one operation of the signing engine from the command line and prints
// its answer (UTF-8), for the script tests that interoperate with openssl.
//
//   kwz-engine-driver.exe firma SOURCE CIFNIF DESTINATION [TSA_URL [NETWORK_MS]]
//   kwz-engine-driver.exe verifica SIGNED DESTINATION [NETWORK_MS]
//
// TSA_URL asks that time-stamping authority for a token over the signature.
// NETWORK_MS sets the operation's total network time (default: the
// component's own).
//
// Exit status: the answer's status code (0 on success), 100 on bad usage.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/win_text.h"
#include "taxagency/engine/operations.h"

int main() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> args(argv + 1, argv + count);
  LocalFree(argv);
  std::wstring answer;
  if (args.size() >= 4 && args.size() <= 6 && args[0] == L"firma") {
    kwz::taxagency::OperationContext context;
    if (args.size() >= 5) context.timeStampUrl = args[4];
    if (args.size() == 6) context.networkTime = std::chrono::milliseconds(std::stoul(args[5]));
    answer = kwz::taxagency::Firma(args[1], args[2], args[3], context);
  } else if ((args.size() == 3 || args.size() == 4) && args[0] == L"verifica") {
    kwz::taxagency::OperationContext context;
    if (args.size() == 4) context.networkTime = std::chrono::milliseconds(std::stoul(args[3]));
    answer = kwz::taxagency::Verifica(args[1], args[2], context);
  } else {
    std::fprintf(stderr, "usage: kwz-engine-driver firma SOURCE CIFNIF DESTINATION [TSA_URL [NETWORK_MS]] | verifica SIGNED DESTINATION [NETWORK_MS]\n");
    return 100;
  }
  std::printf("%s\n", kwz::WideToUtf8(answer).c_str());
  return answer.size() >= 2 ? std::stoi(kwz::WideToUtf8(answer.substr(0, 2))) : 99;
}
