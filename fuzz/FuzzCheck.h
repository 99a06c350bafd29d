// How a broken property is reported: a fuzzer stops at once; a test replaying a finding installs a handler that fails.
#pragma once

using FuzzCheckHandler = void (*)(const char* condition, const char* file, int line);

// Without a handler, or when it returns, the process prints the property and aborts.
void SetFuzzCheckHandler(FuzzCheckHandler handler);
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

#define FUZZ_CHECK(condition) ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))
