// Where the shared picture corpora lie at run time, and how a sweep over them is skipped when they are not there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The folder PIXTARN_CORPUS names, or ../shared/testdata beside the source folder; part is "bmp", "png" or
// "photos". Only whole-corpus sweeps read from here: a clone of the repository alone has no corpus.
std::filesystem::path CorpusPath(const std::string& part);

// Empty when the part is there; otherwise why a sweep over it cannot run. Also a failure message when the
// running test does not carry "Corpus" in its name, which is what gives it the ctest label corpus.
std::string CorpusMissingReason(const std::string& part);

// PIXTARN_REQUIRE_CORPUS=1 (set in CI): a missing corpus fails the sweeps instead of skipping them.
bool CorpusRequired();

// First statement of a corpus sweep's body or SetUp: skips the test with the reason when the part is missing,
// or fails it when the corpus is required.
#define SKIP_WITHOUT_CORPUS(part)                                                                                      \
    do {                                                                                                               \
        if (const std::string corpusReason = CorpusMissingReason(part); !corpusReason.empty()) {                       \
            if (CorpusRequired())                                                                                      \
                FAIL() << corpusReason;                                                                                \
            GTEST_SKIP() << corpusReason;                                                                              \
        }                                                                                                              \
    } while (false)
