#include "fuzz/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace {

FuzzCheckHandler handler = nullptr;

} // namespace

void SetFuzzCheckHandler(FuzzCheckHandler newHandler) {
    handler = newHandler;
}

void FuzzCheckFailed(const char* condition, const char* file, int line) {
    if (handler)
        handler(condition, file, line);
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
    std::abort();
}
